#include "app/widgets/TFm.h"

#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/ModulePage.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What the window holds per module, in module order.
struct ModuleWidgets
{
    const char *prefix;
    const char *button;
    const char *buttonCaption;
    const char *page;
    const char *grid;
    const char *customPage;
    const char *customGrid;
    const char *openAction;
    const char *customAction;
    const char *customCaption;
};

const ModuleWidgets modules[TFm::ModuleCount] = {
    {"Strain", "StrainMenuButton", "Strains", "Strainpage", "StrainGrid", "CustomStrainsPage",
     "CustomStrainGrid", "Strains12", "Strains1", "Strains"},
    {"Oligo", "OligoMenuButton", "Oligos", "Oligopage", "OligoGrid", "CustomOligoPage",
     "CustomOligoGrid", "Oligos13", "OligosMenu1", "Oligos"},
    {"Plasmid", "PlasmidsMenuButton", "Plasmids", "Plasmidpage", "PlasmidGrid", "CustomPlasmidPage",
     "CustomPlasmidGrid", "Plasmids3", "Plasmidsmenu1", "Plasmids"},
    {"Antibody", "AntibodyMenuButton", "Proteins", "Antibodypage", "AntibodyGrid", "CustomAntibodyPage",
     "CustomAntibodyGrid", "Antibodies13", "Antibodies1", "Antibodies"},
    {"Inventory", "InventoryMenuButton", "Inventories", "InventoryPage", "InventoryGrid",
     "CustomInventoryPage", "CustomInventoryGrid", "Inventories2", "Inventories1", "Inventories"},
};

// Designed geometry of the top area (client area 1300 wide).
const int designWidth = 1300;
const int panelHeight = 113;
const int buttonRowTop = 108;
const int headerHeight = buttonRowTop + 54;
const int hintRightMargin = 8;

const char linkProperty[] = "cryoledgerLink";

QAction *addNamedAction(QMenu *menu, const char *name, const QString &text,
                        const QKeySequence &shortcut = QKeySequence())
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

QMenu *addNamedMenu(QMenu *parent, const char *name, const QString &title)
{
    QMenu *menu = parent->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

QMenu *addNamedMenu(QMenuBar *parent, const char *name, const QString &title)
{
    QMenu *menu = parent->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

QWidget *makePage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

void paintWhite(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
}

// The grids of the settings pages: read-only, one whole row at a time.
QTableView *makeListGrid(QWidget *parent, const char *name)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setFont(ModulePage::tahomaFont(12));
    grid->horizontalHeader()->setDefaultSectionSize(80);
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

QLabel *makeHeading(QWidget *parent, const QString &text)
{
    auto *heading = new QLabel(text, parent);
    QFont font = ModulePage::tahomaFont(16);
    font.setBold(true);
    heading->setFont(font);
    return heading;
}

} // namespace

TFm::TFm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Fm"));
    setWindowTitle(QStringLiteral("Cryoledger Laboratory Manager"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = buildHeader();
    m_header->setParent(central);
    layout->addWidget(m_header);

    m_pageControl = new QStackedWidget(central);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(m_pageControl, 1);
    setCentralWidget(central);

    buildPages();
    buildMenus();
    connectPageSwitching();

    // The designed client area; the menu bar sits inside a Qt window's area.
    resize(designWidth, 687 + menuBar()->sizeHint().height());
}

TFm::~TFm() = default;

ModulePage *TFm::modulePage(int module) const
{
    Q_ASSERT(module >= 0 && module < ModuleCount);
    return m_modulePages[module];
}

CustomListPage *TFm::customPage(int module) const
{
    Q_ASSERT(module >= 0 && module < ModuleCount);
    return m_customPages[module];
}

QPushButton *TFm::moduleButton(int module) const
{
    Q_ASSERT(module >= 0 && module < ModuleCount);
    return m_moduleButtons[module];
}

void TFm::showPage(QWidget *page)
{
    // Pages of a stacked widget are its direct children.
    for (QWidget *widget = page; widget; widget = widget->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(widget->parentWidget()))
            stack->setCurrentWidget(widget);
    }
}

void TFm::showModulePage(int module)
{
    showPage(modulePage(module)->parentWidget());
}

// --- building -----------------------------------------------------------

QWidget *TFm::buildHeader()
{
    auto *header = new QWidget;
    header->setFixedHeight(headerHeight);
    // The button row is laid out by position; keep all of it reachable.
    header->setMinimumWidth(960);

    // Created first so that everything else of the header lies above it.
    auto *panel = new QWidget(header);
    panel->setObjectName(QStringLiteral("Panel1"));
    paintWhite(panel);

    auto *logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("LogoImage"));
    logo->setGeometry(0, 2, 413, 108);

    const QFont searchFont = ModulePage::tahomaFont(13);
    auto *searchEdit = new QLineEdit(panel);
    searchEdit->setObjectName(QStringLiteral("SearchEdit"));
    searchEdit->setFrame(false);
    searchEdit->setFont(searchFont);
    searchEdit->setText(QStringLiteral("Search"));
    searchEdit->setAccessibleName(QStringLiteral("Search"));

    auto *searchTarget = new QComboBox(panel);
    searchTarget->setObjectName(QStringLiteral("SearchCombobox"));
    searchTarget->setEditable(true);
    searchTarget->setInsertPolicy(QComboBox::NoInsert);   // typing selects, never adds
    searchTarget->setFont(searchFont);
    searchTarget->addItems({QStringLiteral("strains"), QStringLiteral("oligos"), QStringLiteral("plasmids"),
                            QStringLiteral("antibodies"), QStringLiteral("inventories"),
                            QStringLiteral("custom list")});

    auto *searchColumn = new QComboBox(panel);
    searchColumn->setObjectName(QStringLiteral("SearchColumnCB"));
    searchColumn->setEditable(true);
    searchColumn->setInsertPolicy(QComboBox::NoInsert);
    searchColumn->setMaxVisibleItems(20);
    searchColumn->setFont(searchFont);
    searchColumn->addItem(QStringLiteral("all columns"));

    // The hint sits under the buttons in stacking order, so that in a narrow
    // window it never swallows their clicks.
    auto *hint = new QWidget(header);
    hint->setObjectName(QStringLiteral("HintArea"));
    auto *hintLayout = new QVBoxLayout(hint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(2);
    auto *dragLabel = new QLabel(QStringLiteral("Change column titles in \"Settings\" "), hint);
    dragLabel->setObjectName(QStringLiteral("DragColumnLabel"));
    dragLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dragLabel->setFont(ModulePage::tahomaFont(12));
    dragLabel->setHidden(true);
    hintLayout->addWidget(dragLabel);
    QLabel *hideLabel = makeLink(hint, "HideLabel", QStringLiteral("Hide"));
    hideLabel->setHidden(true);
    hintLayout->addWidget(hideLabel, 0, Qt::AlignRight);
    hintLayout->addStretch();

    const QFont buttonFont = ModulePage::tahomaFont(13);
    auto placeButton = [&](QAbstractButton *button, const char *name, const char *caption, int left) {
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(caption));
        button->setFont(buttonFont);
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(left, buttonRowTop, 120, 54);
    };
    const int moduleLefts[ModuleCount] = {1, 120, 239, 358, 477};
    for (int m = 0; m < ModuleCount; ++m) {
        m_moduleButtons[m] = new QPushButton(header);
        placeButton(m_moduleButtons[m], modules[m].button, modules[m].buttonCaption, moduleLefts[m]);
    }

    auto *customButton = new QToolButton(header);
    placeButton(customButton, "CustomButton", "Custom list", 718);
    customButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    customButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto *customMenu = new QMenu(this);
    customMenu->setObjectName(QStringLiteral("CustomPopup"));
    for (const ModuleWidgets &module : modules)
        addNamedAction(customMenu, module.customAction, QString::fromLatin1(module.customCaption));
    customButton->setMenu(customMenu);

    placeButton(new QPushButton(header), "SettingsMenuButton", "Settings", 837);

    header->installEventFilter(this);
    return header;
}

void TFm::layoutHeader()
{
    const int width = m_header->width();
    // Anchored to the right edge as designed for a 1300 wide window.
    auto fromRight = [width](int designLeft) { return width - (designWidth - designLeft); };

    named<QWidget>("Panel1")->setGeometry(0, 0, width, panelHeight);
    named<QLineEdit>("SearchEdit")->setGeometry(fromRight(769), 68, 209, 24);
    named<QComboBox>("SearchCombobox")->setGeometry(fromRight(984), 68, 146, 24);
    named<QComboBox>("SearchColumnCB")->setGeometry(fromRight(1136), 68, 145, 24);

    const int hintWidth = 420;
    named<QWidget>("HintArea")->setGeometry(width - hintRightMargin - hintWidth, 120, hintWidth,
                                            headerHeight - 120);
}

void TFm::buildPages()
{
    // Page control order as designed; module numbers index the arrays.
    const int pageOrder[ModuleCount] = {0, 1, 3, 2, 4};
    QWidget *modulePages[ModuleCount] = {};
    for (int m = 0; m < ModuleCount; ++m) {
        QWidget *page = makePage(modules[m].page);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_modulePages[m] = new ModulePage(QString::fromLatin1(modules[m].prefix),
                                          QString::fromLatin1(modules[m].grid), page);
        layout->addWidget(m_modulePages[m]);
        modulePages[m] = page;
    }
    for (int m : pageOrder)
        m_pageControl->addWidget(modulePages[m]);

    m_pageControl->addWidget(buildSettingPage());

    for (int m = 0; m < ModuleCount; ++m) {
        QWidget *page = makePage(modules[m].customPage);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_customPages[m] = new CustomListPage(QString::fromLatin1(modules[m].prefix),
                                              QString::fromLatin1(modules[m].customGrid), page);
        layout->addWidget(m_customPages[m]);
        m_pageControl->addWidget(page);
    }
    m_pageControl->setCurrentIndex(0);
}

QWidget *TFm::buildSettingPage()
{
    QWidget *page = makePage("Settingpage");
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *strip = new QWidget(page);
    strip->setObjectName(QStringLiteral("SettingsButtonStrip"));
    strip->setFixedHeight(42);
    paintWhite(strip);
    struct StripButton { const char *name; const char *caption; };
    const StripButton stripButtons[] = {
        {"home_button", "Home"},
        {"usermanagement_button", "User management"},
        {"renamecolumns_button", "Rename columns"},
        {"species_button", "Species"},
        {"importdata_button", "Import data"},
        {"freezers_button", "Storage and freezers"},
        {"antibiotics_button", "Antibiotics"},
    };
    const QFont font = ModulePage::tahomaFont(13);
    int left = 0;
    for (const StripButton &entry : stripButtons) {
        auto *button = new QPushButton(QString::fromUtf8(entry.caption), strip);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(left, 7, 138, 28);
        left += 160;
    }
    layout->addWidget(strip);

    m_settingsPageControl = new QStackedWidget(page);
    m_settingsPageControl->setObjectName(QStringLiteral("SettingsPageControl"));
    layout->addWidget(m_settingsPageControl, 1);

    m_settingsPageControl->addWidget(buildStartPage());

    static const char *const storageButtons[3] = {"AddNewLocationButton", "EditLocationButton",
                                                  "DeleteLocationButton"};
    m_settingsPageControl->addWidget(buildReferenceListPage(
        "Storage", QStringLiteral("Locations"), "LocationGrid", storageButtons, "Add new"));

    static const char *const antibioticButtons[3] = {"AddNewAntibioticButton", "EditAntibioticButton",
                                                     "DeleteAntibioticButton"};
    m_settingsPageControl->addWidget(buildReferenceListPage(
        "Antibiotics", QStringLiteral("Antibiotics"), "AntibioticGrid", antibioticButtons, "Add new"));

    static const char *const userButtons[3] = {"AddNewUserButton", "EditUserButton", "DeleteUserButton"};
    m_settingsPageControl->addWidget(buildReferenceListPage(
        "USeraccounts", QStringLiteral("User accounts"), "UserGrid", userButtons, "Add new.."));

    m_settingsPageControl->addWidget(buildColumnsPage());

    static const char *const speciesButtons[3] = {"AddNewSpeciesButton", "EditSpeciesButton",
                                                  "DeleteSpeciesButton"};
    QWidget *species = buildReferenceListPage("SpeciesPage", QStringLiteral("Species"), "SpeciesGrid",
                                              speciesButtons, "Add new", "Button22", "SpeciesPrintPopup");
    buildSpeciesPopup(species->findChild<QTableView *>(QStringLiteral("SpeciesGrid")));
    m_settingsPageControl->addWidget(species);

    m_settingsPageControl->addWidget(makePage("ImportMainPage"));
    m_settingsPageControl->addWidget(buildImportPage("Importpage", "PageControlStrainImport", "ImportPageIntro"));
    m_settingsPageControl->addWidget(
        buildImportPage("ImportPlasmidsPage", "PageControlPlasmidImport", "ImportPageIntroPlasmid"));
    m_settingsPageControl->addWidget(
        buildImportPage("ImportAntibodypage", "PageControlAntibodyImport", "ImportPageIntroAntibody"));
    m_settingsPageControl->addWidget(
        buildImportPage("ImportOligopage", "PageControlOligoImport", "ImportPageIntroOligo"));
    m_settingsPageControl->addWidget(
        buildImportPage("ImportInventory", "MainInvPage", "ImportPageIntroInventory"));
    m_settingsPageControl->setCurrentIndex(0);
    return page;
}

QWidget *TFm::buildStartPage()
{
    QWidget *page = makePage("Startpage");
    paintWhite(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);

    layout->addWidget(makeHeading(page, QStringLiteral("Settings")));
    auto *welcome = new QLabel(
        QStringLiteral("Welcome to the settings of Cryoledger. Here you manage the user accounts, the "
                       "columns of the grids, the species, the storage locations and the antibiotics, "
                       "and import data from a spreadsheet."),
        page);
    welcome->setObjectName(QStringLiteral("StartpageWelcomeLabel"));
    welcome->setWordWrap(true);
    welcome->setFont(ModulePage::tahomaFont(13));
    layout->addWidget(welcome);
    layout->addSpacing(8);

    layout->addWidget(makeLink(page, "UserAccountsLink", QStringLiteral("User accounts")), 0, Qt::AlignLeft);
    layout->addWidget(makeLink(page, "ShowHideColumnsLink", QStringLiteral("Show/hide columns")), 0, Qt::AlignLeft);
    layout->addWidget(makeLink(page, "Label53", QStringLiteral("Species")), 0, Qt::AlignLeft);
    layout->addWidget(makeLink(page, "Label38", QStringLiteral("Storage list")), 0, Qt::AlignLeft);
    layout->addWidget(makeLink(page, "Label46", QStringLiteral("Antibiotic list")), 0, Qt::AlignLeft);
    layout->addWidget(makeLink(page, "ImportDataLink", QStringLiteral("Import data")), 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

QWidget *TFm::buildColumnsPage()
{
    QWidget *page = makePage("StrainColumns");
    paintWhite(page);

    // One column of controls per module, in this order across the page.
    struct ModuleColumn
    {
        const char *label;
        const char *caption;
        const char *list;
        const char *selectAll;
        int left;
    };
    const ModuleColumn columns[] = {
        {"SettingStrainLabel", "Strains", "StrainsChecklistbox", "SelectAll1Button", 3},
        {"SettingOligoLabel", "Oligos", "OligosChecklistbox", "SelectAll2Button", 185},
        {"SettingAntibodyLabel", "Antibodies", "AntibodyCheckListbox", "SelectAll3Button", 366},
        {"SettingPlasmidLabel", "Plasmids", "PlasmidsChecklistbox", "SelectAll4Button", 550},
        {"SettingInventoryLabel", "Inventories", "InventoryChecklistbox", "SelectAll5Button", 734},
    };
    const int columnWidth = 166;
    const QFont buttonFont = ModulePage::tahomaFont(12);
    for (const ModuleColumn &column : columns) {
        // A click renames the module; the commands take it from linkClicked().
        QLabel *label = makeLink(page, column.label, QString::fromLatin1(column.caption));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->move(column.left, 20);

        auto *list = new QListWidget(page);
        list->setObjectName(QString::fromLatin1(column.list));
        list->setFont(ModulePage::tahomaFont(12));
        list->viewport()->setCursor(Qt::PointingHandCursor);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);   // a double click renames through a prompt
        list->setGeometry(column.left, 40, columnWidth, 288);

        auto *selectAll = new QPushButton(QStringLiteral("Select all"), page);
        selectAll->setObjectName(QString::fromLatin1(column.selectAll));
        selectAll->setFont(buttonFont);
        selectAll->setCursor(Qt::PointingHandCursor);
        selectAll->setGeometry(column.left, 334, columnWidth, 25);
    }

    auto *help = new QLabel(QStringLiteral("Double click to rename column title or module name."), page);
    help->setObjectName(QStringLiteral("ColumnsHelpLabel"));
    help->setFont(ModulePage::tahomaFont(13));
    help->move(3, 373);

    auto *reset = new QPushButton(QStringLiteral("Reset field titles"), page);
    reset->setObjectName(QStringLiteral("Button1"));
    reset->setFont(buttonFont);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setGeometry(3, 403, columnWidth, 25);

    // Maps an entry of the search column list to a grid position; never shown.
    auto *itemIndex = new QListWidget(page);
    itemIndex->setObjectName(QStringLiteral("ItemIndexListBox"));
    itemIndex->hide();
    return page;
}

QWidget *TFm::buildReferenceListPage(const char *pageName, const QString &heading, const char *gridName,
                                     const char *const buttonNames[3], const char *addCaption,
                                     const char *printButtonName, const char *printMenuName)
{
    QWidget *page = makePage(pageName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    QLabel *title = makeHeading(page, heading);
    title->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(makeListGrid(page, gridName), 1);

    auto *bar = new QWidget(page);
    bar->setFixedHeight(43);
    paintWhite(bar);
    const char *captions[3] = {addCaption, "Edit", "Delete"};
    const QFont font = ModulePage::tahomaFont(12);
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(QString::fromUtf8(captions[i]), bar);
        button->setObjectName(QString::fromLatin1(buttonNames[i]));
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(5 + 105 * i, 3, 99, 37);
    }
    if (printButtonName) {
        // A split button, as on the module pages.
        auto *print = new QToolButton(bar);
        print->setObjectName(QString::fromLatin1(printButtonName));
        auto *printMenu = new QMenu(this);
        printMenu->setObjectName(QString::fromLatin1(printMenuName));
        print->setMenu(printMenu);
        print->setPopupMode(QToolButton::MenuButtonPopup);
        print->setToolButtonStyle(Qt::ToolButtonTextOnly);
        print->setText(QStringLiteral("Print"));
        print->setFont(font);
        print->setCursor(Qt::PointingHandCursor);
        print->setGeometry(5 + 105 * 3, 3, 99, 37);
    }
    layout->addWidget(bar);
    return page;
}

QWidget *TFm::buildImportPage(const char *pageName, const char *wizardName, const char *introName)
{
    QWidget *page = makePage(pageName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *wizard = new QStackedWidget(page);
    wizard->setObjectName(QString::fromLatin1(wizardName));
    wizard->addWidget(makePage(introName));
    layout->addWidget(wizard);
    return page;
}

void TFm::buildSpeciesPopup(QTableView *grid)
{
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("SpeciesPopup"));
    QMenu *highlight = addNamedMenu(popup, "SpeciesHighlightMenu", QStringLiteral("Highlight"));
    addNamedAction(highlight, "On2", QStringLiteral("On"));
    addNamedAction(highlight, "Off2", QStringLiteral("Off"));
    popup->addSeparator();
    addNamedAction(popup, "Addnew2", QStringLiteral("Add new"));
    addNamedAction(popup, "Duplicate2", QStringLiteral("Duplicate"));
    addNamedAction(popup, "Editdata1", QStringLiteral("Edit data"));

    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, popup,
            [grid, popup](const QPoint &pos) { popup->popup(grid->viewport()->mapToGlobal(pos)); });
    connect(grid, &QAbstractItemView::doubleClicked, popup, [popup] { popup->popup(QCursor::pos()); });
}

void TFm::buildMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *file = addNamedMenu(bar, "FileMenu", QStringLiteral("File"));
    QMenu *createNew = addNamedMenu(file, "CreateNewMenu", QStringLiteral("Create new"));
    addNamedAction(createNew, "Strain1", QStringLiteral("Strain"), QKeySequence(Qt::CTRL | Qt::Key_S));
    addNamedAction(createNew, "Oligo1", QStringLiteral("Oligo"), QKeySequence(Qt::CTRL | Qt::Key_O));
    // The designed name carries the typo.
    addNamedAction(createNew, "Antiobdy1", QStringLiteral("Antibody"), QKeySequence(Qt::CTRL | Qt::Key_A));
    addNamedAction(createNew, "Plasmid1", QStringLiteral("Plasmid"), QKeySequence(Qt::CTRL | Qt::Key_P));
    addNamedAction(createNew, "Species4", QStringLiteral("Species"), QKeySequence(Qt::CTRL | Qt::Key_E));
    addNamedAction(createNew, "Inventory1", QStringLiteral("Inventory"), QKeySequence(Qt::CTRL | Qt::Key_I));
    file->addSeparator();
    addNamedAction(file, "Exit1", QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *tools = addNamedMenu(bar, "ToolsMenu", QStringLiteral("Tools"));
    QMenu *import = addNamedMenu(tools, "ImportMenu", QStringLiteral("Import"));
    addNamedAction(import, "ImportStrains1", QStringLiteral("Strains"));
    addNamedAction(import, "ImportOligos1", QStringLiteral("Oligos"));
    addNamedAction(import, "ImportPlasmids1", QStringLiteral("Plasmids"));
    addNamedAction(import, "ImportAntibodies1", QStringLiteral("Antibodies"));
    addNamedAction(import, "ImportInventories1", QStringLiteral("Inventories"));
    QMenu *database = addNamedMenu(tools, "DatabaseMenu", QStringLiteral("Database"));
    addNamedAction(database, "Makeacopy1", QStringLiteral("Make a copy.."));
    addNamedAction(database, "Load1", QStringLiteral("Load local database.."));
    addNamedAction(database, "Setpathmanually1", QStringLiteral("Load network database.."));
    QMenu *columns = addNamedMenu(tools, "ColumnsAndFieldsMenu", QStringLiteral("Columns and fields"));
    addNamedAction(columns, "Changecolumnorfieldtitles1", QStringLiteral("Change column or field titles"));
    addNamedAction(columns, "Renamemodules1", QStringLiteral("Rename modules"));
    QMenu *language = addNamedMenu(tools, "LanguageMenu", QStringLiteral("Language"));
    // Not exclusive: the language command sets the ticks itself.
    for (QAction *action : {addNamedAction(language, "English1", QStringLiteral("English")),
                            addNamedAction(language, "Franais1", QStringLiteral("Français")),
                            addNamedAction(language, "Espaol1", QStringLiteral("Español")),
                            addNamedAction(language, "Swedish1", QStringLiteral("Svenska")),
                            addNamedAction(language, "German1", QStringLiteral("Deutsch"))})
        action->setCheckable(true);
    QMenu *theme = addNamedMenu(tools, "ThemeMenu", QStringLiteral("Theme"));
    addNamedAction(theme, "Carbon1", QStringLiteral("Carbon"));
    // "Windows" applies the light style, hence the name.
    addNamedAction(theme, "LightAqua1", QStringLiteral("Windows"));
    QMenu *log = addNamedMenu(tools, "LogMenu", QStringLiteral("Log"));
    addNamedAction(log, "Open1", QStringLiteral("Open"));
    addNamedAction(log, "Clearlog1", QStringLiteral("Clear log"));

    QMenu *open = addNamedMenu(bar, "OpenMenu", QStringLiteral("Open"));
    addNamedAction(open, "Strains12", QStringLiteral("Strains"));
    addNamedAction(open, "Plasmids3", QStringLiteral("Plasmids"));
    addNamedAction(open, "Oligos13", QStringLiteral("Oligos"));
    addNamedAction(open, "Antibodies13", QStringLiteral("Antibodies"));
    addNamedAction(open, "Inventories2", QStringLiteral("Inventories"));
    addNamedAction(open, "Settings1", QStringLiteral("Settings"));

    // Kept in the menu bar but never shown; its items are reached otherwise.
    QMenu *tutorials = addNamedMenu(bar, "Videotutorials1", QStringLiteral("Video tutorials"));
    tutorials->menuAction()->setVisible(false);
    addNamedAction(tutorials, "Firsttimeusers1", QStringLiteral("Getting started"));
    tutorials->addSeparator();
    addNamedAction(tutorials, "Addingspecies1", QStringLiteral("Adding species"));
    addNamedAction(tutorials, "Addingstorage1", QStringLiteral("Adding storages"));
    addNamedAction(tutorials, "Addingstrains1", QStringLiteral("Adding strains"));
    addNamedAction(tutorials, "Addingplasmids1", QStringLiteral("Adding plasmids"));
    addNamedAction(tutorials, "Addingoligos1", QStringLiteral("Adding oligos"));
    tutorials->addSeparator();
    addNamedAction(tutorials, "Useraccounts1", QStringLiteral("Adding user accounts"));
    tutorials->addSeparator();
    addNamedAction(tutorials, "Usingthecustomlist1", QStringLiteral("Using the custom list"));
    tutorials->addSeparator();
    addNamedAction(tutorials, "Sortingdata1", QStringLiteral("Moving columns and sorting data"));
    addNamedAction(tutorials, "Showorhidecolumns1", QStringLiteral("Show or hide columns"));
    tutorials->addSeparator();
    addNamedAction(tutorials, "Importstrains1", QStringLiteral("Import data"));

    QMenu *help = addNamedMenu(bar, "HelpMenu", QStringLiteral("Help"));
    addNamedAction(help, "Aboutus1", QStringLiteral("About"));
    addNamedAction(help, "UpdateCryoledger1", QStringLiteral("Check for updates"));
    addNamedAction(help, "CryoledgerHomepage1", QStringLiteral("Visit us on Internet"));
}

// --- page switching -------------------------------------------------------

void TFm::connectPageSwitching()
{
    for (int m = 0; m < ModuleCount; ++m) {
        connect(m_moduleButtons[m], &QAbstractButton::clicked, this, [this, m] {
            // The inventory button may stand for "Customize"; its receiver decides.
            if (m != 4)
                showModulePage(m);
            emit moduleButtonClicked(m);
        });
        connect(named<QAction>(modules[m].openAction), &QAction::triggered, m_moduleButtons[m],
                &QAbstractButton::click);
        connect(named<QAction>(modules[m].customAction), &QAction::triggered, this, [this, m] {
            showPage(customPage(m)->parentWidget());
            emit customListChosen(m);
        });
    }

    auto *settingsButton = named<QPushButton>("SettingsMenuButton");
    connect(settingsButton, &QAbstractButton::clicked, this, [this] {
        named<QStackedWidget>("PageControlStrainImport")->setCurrentIndex(0);
        showPage(named<QWidget>("Startpage"));
    });
    connect(named<QAction>("Settings1"), &QAction::triggered, settingsButton, &QAbstractButton::click);

    // "Rename columns" needs the write right first, so it is left to the commands.
    struct Route { const char *button; const char *page; };
    const Route routes[] = {
        {"home_button", "Startpage"},
        {"usermanagement_button", "USeraccounts"},
        {"species_button", "SpeciesPage"},
        {"importdata_button", "ImportMainPage"},
        {"freezers_button", "Storage"},
        {"antibiotics_button", "Antibiotics"},
    };
    for (const Route &route : routes) {
        QWidget *page = named<QWidget>(route.page);
        connect(named<QPushButton>(route.button), &QAbstractButton::clicked, this,
                [this, page] { showPage(page); });
    }

    connect(named<QAction>("Exit1"), &QAction::triggered, this, &QWidget::close);
}

QLabel *TFm::makeLink(QWidget *parent, const char *name, const QString &text)
{
    auto *link = new QLabel(text, parent);
    link->setObjectName(QString::fromLatin1(name));
    QFont font = ModulePage::tahomaFont(13);
    font.setUnderline(true);
    link->setFont(font);
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    link->setPalette(palette);
    link->setCursor(Qt::PointingHandCursor);
    link->setProperty(linkProperty, true);
    link->installEventFilter(this);
    return link;
}

void TFm::linkActivated(QLabel *link)
{
    const QString name = link->objectName();
    if (name == QLatin1String("HideLabel")) {
        named<QLabel>("DragColumnLabel")->hide();
        link->hide();
        emit hideLabelClicked();
        return;
    }
    // "Show/hide columns" needs the write right first, so it only signals.
    struct Route { const char *link; const char *page; };
    const Route routes[] = {
        {"UserAccountsLink", "USeraccounts"},
        {"Label53", "SpeciesPage"},
        {"Label38", "Storage"},
        {"Label46", "Antibiotics"},
        {"ImportDataLink", "ImportMainPage"},
    };
    for (const Route &route : routes) {
        if (name == QLatin1String(route.link))
            showPage(named<QWidget>(route.page));
    }
    emit linkClicked(name);
}

bool TFm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && event->type() == QEvent::Resize) {
        layoutHeader();
    } else if (event->type() == QEvent::MouseButtonRelease && watched->property(linkProperty).toBool()) {
        auto *label = static_cast<QLabel *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            linkActivated(label);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
