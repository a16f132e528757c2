/*
 * Builds the main window's widgets and sends its clicks to pages: a fixed-height header holding
 * the logo, the search bar, the module buttons, a split "Custom list" button and a settings
 * button, above one stacked page control that holds the module pages, the settings page with its
 * own inner stack, and the custom list pages. The constructor builds the header, then the pages,
 * then the menus, then the page switching, because each later step reads pointers that the earlier
 * ones store in m_parts. The header is placed by hand from a 1300-wide design in layoutHeader,
 * which the event filter reruns whenever the header resizes or a caption changes. Clicks either
 * switch pages here through showPage or leave the window as signals.
 */
#include "app/widgets/TFm.h"
#include "base/widgets/AppStyle.h"

#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchController.h"
#include "base/widgets/Mnemonics.h"
#include "base/widgets/Themes.h"
#include "context/widgets/ModuleWindowNames.h"
#include "data/ModuleCatalog.h"
#include "import/ImportDescriptions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Designed geometry of the top area (client area 1300 wide).
const int designWidth = 1300;
// Height of the panel behind the logo and the search bar. The button row starts at 108, so the
// buttons overlap its lower 5 pixels and stay visible only because the panel is created first.
const int panelHeight = 113;
// Top of the row of header buttons, which are all 54 high.
const int buttonRowTop = 108;
// 108 + 54 = 162: the header ends exactly at the bottom edge of the buttons.
const int headerHeight = buttonRowTop + 54;
// The gap that layoutHeader keeps between the hint area and the header's right edge.
const int hintRightMargin = 8;
const int headerButtonWidth = 120;
// Left edges 119 apart while each button is 120 wide, so neighbours share a one-pixel border. The
// array is indexed by a module's number, so that number must be below five.
const int moduleButtonLefts[] = {1, 120, 239, 358, 477};
// Leaves a gap after the fifth module button, which ends at 477 + 120 = 597. The settings button
// sits 119 further on at 837 and again shares a border.
const int customButtonLeft = 718;
const int settingsButtonLeft = 837;

// Name of the dynamic property that makeLink sets on each link label; the event filter reads it to
// tell link labels from other watched widgets.
const char linkProperty[] = "cryoledgerLink";

// The decorative picture left of the search box, as designed.
const QSize emblemSize(70, 79);
// Design left edge of the emblem. layoutHeader moves it with the right edge and hides it whenever
// that position would fall left of logoWidth.
const int emblemLeft = 691;
// Width of the logo label, and also the limit that layoutHeader checks before showing the emblem.
const int logoWidth = 413;

// A picture of the resources at its designed size, sharp on dense screens too.
QPixmap picture(const QString &resource, const QSize &size, qreal ratio)
{
    // Scaled to the device pixel count: a 413 x 108 label at ratio 2 asks for 826 x 216 pixels.
    // The aspect ratio is kept, so the result can come out smaller in one direction.
    QPixmap pixmap = QPixmap(resource).scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // With the ratio set, the pixmap lays out at its designed size but keeps all of its device
    // pixels.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// While the search box holds its "Search" prompt the text is drawn like a
// placeholder; whatever the user types is drawn normally.
void showPromptAsPlaceholder(QLineEdit *edit)
{
    QPalette palette;   // inherits every colour, so themes still apply
    // The comparison is exact, so only the untouched prompt is greyed; one typed or deleted
    // character drops the colour on the next textChanged.
    if (edit->text() == edit->placeholderText())
        // From the application's colours: the box's own Text is this very prompt colour.
        palette.setColor(QPalette::Text, Themes::placeholderColor(QApplication::palette(edit)));
    // The palette is set on every call, even without a colour in it, so a grey Text from an
    // earlier call goes away once the text no longer matches the prompt.
    edit->setPalette(palette);
}

// The logo as drawn, or in the theme's link colour where its ink would not
// stand out from the panel.
QPixmap themedLogo(const QPixmap &logo, const QPalette &palette)
{
    // The panel is painted in the Base role (see paintWhite), so the logo's ink is measured
    // against that colour.
    const QColor panel = palette.color(QPalette::Base);
    const QImage image = logo.toImage().convertToFormat(QImage::Format_ARGB32);
    // Starting at 21 means that a logo with no fully opaque pixel among those sampled comes back
    // unchanged.
    double weakest = 21;
    // Samples every second pixel in both directions, a quarter of all pixels, and only fully
    // opaque ones, so antialiased edges do not count.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qAlpha(image.pixel(x, y)) == 255)
                weakest = std::min(weakest, Themes::contrast(QColor(image.pixel(x, y)), panel));
    // A single sampled pixel below 4.5 is enough for the whole logo to be tinted.
    if (weakest >= 4.5)
        return logo;
    QPixmap tinted = logo;
    QPainter painter(&tinted);
    // SourceIn keeps the logo's alpha and replaces its colour, so the shape stays and only the ink
    // takes on the link colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), palette.color(QPalette::Link));
    return tinted;
}

// Adds a menu item whose object name comes from Latin-1 bytes. When a shortcut is given, the
// window shortcut context makes it fire wherever the focus lies inside the main window, and not
// only while the menu is open.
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

// Same as the QMenuBar overload below; the two are separate because addMenu is not declared on a
// common base of QMenu and QMenuBar.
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

// Pages are created without a parent; adding them to a stacked widget or a layout later gives them
// one.
QWidget *makePage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

// Drawn in the base colour (white in the platform look), following the theme.
void paintWhite(QWidget *widget)
{
    // Auto fill is needed for the role to take effect, because a plain QWidget paints no
    // background of its own.
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::Base);
}

// The grids of the settings pages: read-only, one whole row at a time.
QTableView *makeListGrid(QWidget *parent, const char *name)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setFont(AppStyle::tahomaFont(12));
    // Every column starts 80 wide until widths are set for it.
    grid->horizontalHeader()->setDefaultSectionSize(80);
    // Without highlighting, the header does not mark the columns of the selected row.
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

// Section headings: bold, at size 16 of the AppStyle font.
QLabel *makeHeading(QWidget *parent, const char *name, const QString &text)
{
    auto *heading = new QLabel(text, parent);
    heading->setObjectName(QString::fromLatin1(name));
    QFont font = AppStyle::tahomaFont(16);
    font.setBold(true);
    heading->setFont(font);
    return heading;
}

} // namespace

// The order of the build steps matters: buildHeader and buildPages fill the per-module controls
// that buildMenus extends and that connectPageSwitching connects, so moving connectPageSwitching
// earlier would connect pointers that are still null.
TFm::TFm(QWidget *parent)
    : QMainWindow(parent)
{
    // The pictures live in a static library, whose resources load only when asked for.
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("Fm"));
    setWindowTitle(QStringLiteral("Cryoledger Laboratory Manager"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildHeader returns a widget without a parent, and it is placed into the central widget
    // here.
    m_header = buildHeader();
    m_header->setParent(central);
    layout->addWidget(m_header);

    m_parts.pageControl = new QStackedWidget(central);
    m_parts.pageControl->setObjectName(QStringLiteral("PageControl"));
    // Stretch 1 gives the page control all the height left under the fixed-height header.
    layout->addWidget(m_parts.pageControl, 1);
    setCentralWidget(central);

    buildPages();
    buildMenus();
    connectPageSwitching();
    Mnemonics::keep(this);

    setWindowIcon(QIcon(QStringLiteral(":/images/emblem.png")));
    // Comes last, because designedSize reads the menu bar's size hint, which depends on the menus
    // that buildMenus adds.
    resize(designedSize());
}

// 687 of client height plus the menu bar's own height: a 22-pixel bar gives 1300 x 709.
QSize TFm::designedSize() const
{
    // The designed client area; the menu bar sits inside a Qt window's area.
    return QSize(designWidth, 687 + menuBar()->sizeHint().height());
}

TFm::~TFm() = default;

// Each of these accessors indexes its array by the module's number without a range check; the
// arrays are filled per module in buildHeader, buildPages and buildMenus.
ModulePage *TFm::modulePage(Module module) const
{
    return m_parts.modulePages[int(module)];
}

CustomListPage *TFm::customPage(Module module) const
{
    return m_parts.customPages[int(module)];
}

QPushButton *TFm::moduleButton(Module module) const
{
    return m_parts.moduleButtons[int(module)];
}

const TFm::ModuleControls &TFm::moduleControls(Module module) const
{
    return m_parts.controls[int(module)];
}

// Walks from the page up to the window, and at every level whose parent is a stacked widget makes
// that level current. For example, the settings start page first becomes current in the settings
// stack, and then the settings page becomes current in the outer page control.
void TFm::showPage(QWidget *page)
{
    // Pages of a stacked widget are its direct children.
    for (QWidget *widget = page; widget; widget = widget->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(widget->parentWidget()))
            stack->setCurrentWidget(widget);
    }
}

void TFm::showModulePage(Module module)
{
    // Each ModulePage sits inside a wrapper page from makePage, and that wrapper, not the
    // ModulePage itself, is the entry in the stack.
    showPage(modulePage(module)->parentWidget());
}

// --- building -----------------------------------------------------------

QWidget *TFm::buildHeader()
{
    // Children are placed with setGeometry rather than a layout, and layoutHeader redoes their
    // positions on every resize.
    auto *header = new QWidget;
    header->setFixedHeight(headerHeight);
    // The button row is laid out by position; keep all of it reachable.
    header->setMinimumWidth(960);

    // Created first so that everything else of the header lies above it.
    auto *panel = new QWidget(header);
    panel->setObjectName(QStringLiteral("Panel1"));
    // The base colour, white in the platform look; the logo follows the theme.
    paintWhite(panel);
    m_panel = panel;

    auto *logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("LogoImage"));
    logo->setGeometry(0, 2, logoWidth, 108);
    // The picture as loaded is kept in m_logoPicture, so each new palette tints it from the
    // original rather than from an already tinted copy.
    m_logoPicture = picture(QStringLiteral(":/images/logo.png"), logo->size(), devicePixelRatioF());
    logo->setPixmap(themedLogo(m_logoPicture, palette()));
    logo->setAccessibleName(QStringLiteral("Cryoledger Laboratory Manager"));
    // The window watches the logo for palette changes so that it can tint it again.
    logo->installEventFilter(this);
    m_logo = logo;

    auto *emblem = new QLabel(panel);
    emblem->setObjectName(QStringLiteral("SearchImage"));
    emblem->resize(emblemSize);
    // Its size is fixed by emblemSize; only its position and visibility follow the window's width.
    emblem->setPixmap(picture(QStringLiteral(":/images/emblem.png"), emblemSize, devicePixelRatioF()));
    emblem->setAccessibleName(QStringLiteral("Cryoledger"));
    m_emblem = emblem;

    const QFont searchFont = AppStyle::tahomaFont(13);
    auto *searchEdit = new QLineEdit(panel);
    searchEdit->setObjectName(QStringLiteral("SearchEdit"));
    searchEdit->setFont(searchFont);
    searchEdit->setAccessibleName(QStringLiteral("Search"));
    // A framed box, so it reads as a place to type; the prompt is its text
    // (a click on it clears it) and, once emptied, its placeholder.
    searchEdit->setPlaceholderText(SearchController::prompt());
    searchEdit->setText(SearchController::prompt());
    showPromptAsPlaceholder(searchEdit);
    // Recoloured on every text change. The box itself is the context of the connection, so the
    // connection goes away with the box.
    connect(searchEdit, &QLineEdit::textChanged, searchEdit, [searchEdit] { showPromptAsPlaceholder(searchEdit); });
    searchEdit->installEventFilter(this);   // a new theme recolours the prompt

    auto *searchTarget = new QComboBox(panel);
    searchTarget->setObjectName(QStringLiteral("SearchCombobox"));
    searchTarget->setEditable(true);
    searchTarget->setInsertPolicy(QComboBox::NoInsert);   // typing selects, never adds
    searchTarget->setFont(searchFont);
    searchTarget->setAccessibleName(QStringLiteral("Search in"));
    // The line edit of an editable box is a separate child widget, so it gets the same accessible
    // name and is read out alike.
    searchTarget->lineEdit()->setAccessibleName(searchTarget->accessibleName());
    // Six fixed entries in this order.
    searchTarget->addItems({QStringLiteral("strains"), QStringLiteral("oligos"), QStringLiteral("plasmids"),
                            QStringLiteral("antibodies"), QStringLiteral("inventories"),
                            QStringLiteral("custom list")});

    auto *searchColumn = new QComboBox(panel);
    searchColumn->setObjectName(QStringLiteral("SearchColumnCB"));
    searchColumn->setEditable(true);
    searchColumn->setInsertPolicy(QComboBox::NoInsert);
    // Up to 20 entries are shown before the list scrolls.
    searchColumn->setMaxVisibleItems(20);
    searchColumn->setFont(searchFont);
    searchColumn->setAccessibleName(QStringLiteral("Search column"));
    searchColumn->lineEdit()->setAccessibleName(searchColumn->accessibleName());
    // Starts with this single entry, whose text decides the box's width in layoutHeader.
    searchColumn->addItem(QStringLiteral("all columns"));
    // A new current text can change the box's width, and with it where the search box and the
    // target box go.
    connect(searchColumn, &QComboBox::currentTextChanged, this, [this] { layoutHeader(); });
    m_parts.searchBar.edit = searchEdit;
    m_parts.searchBar.target = searchTarget;
    m_parts.searchBar.column = searchColumn;

    // The hint sits under the buttons in stacking order, so that in a narrow
    // window it never swallows their clicks.
    auto *hint = new QWidget(header);
    hint->setObjectName(QStringLiteral("HintArea"));
    auto *hintLayout = new QVBoxLayout(hint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(2);
    // Starts hidden, like the Hide link below; linkActivated hides both again when Hide is
    // clicked.
    auto *dragLabel = new QLabel(QStringLiteral("Change column titles in \"Settings\" "), hint);
    dragLabel->setObjectName(QStringLiteral("DragColumnLabel"));
    dragLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dragLabel->setWordWrap(true);
    dragLabel->setFont(AppStyle::tahomaFont(12));
    dragLabel->setHidden(true);
    hintLayout->addWidget(dragLabel);
    QLabel *hideLabel = makeLink(hint, "HideLabel", QStringLiteral("Hide"));
    hideLabel->setHidden(true);
    hintLayout->addWidget(hideLabel, 0, Qt::AlignRight);
    // The stretch keeps both labels at the top of the hint area.
    hintLayout->addStretch();
    m_hintArea = hint;
    m_dragColumnLabel = dragLabel;
    m_hideLabel = hideLabel;

    const QFont buttonFont = AppStyle::tahomaFont(13);
    // Gives every header button the same look. The geometry set here is only the designed one, and
    // layoutHeader replaces it.
    auto placeButton = [&](QAbstractButton *button, const char *name, const char *caption, int left) {
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(caption));
        button->setFont(buttonFont);
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(left, buttonRowTop, headerButtonWidth, 54);
    };
    for (Module m : ModuleCatalog::allModules) {
        const ModuleWindowNames &names = ModuleWindow::names(m);
        // Each module button is stored twice: by module number, and in that module's controls,
        // which the menus and page switching use.
        m_parts.moduleButtons[int(m)] = new QPushButton(header);
        placeButton(m_parts.moduleButtons[int(m)], names.button, names.buttonCaption, moduleButtonLefts[int(m)]);
        m_parts.controls[int(m)].button = m_parts.moduleButtons[int(m)];
    }

    auto *customButton = new QToolButton(header);
    placeButton(customButton, "CustomButton", "Custom list", customButtonLeft);
    customButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A click on the main part of the button emits clicked; a click on its arrow opens the menu.
    customButton->setPopupMode(QToolButton::MenuButtonPopup);
    // Parented to the window, because setMenu does not take ownership of the menu.
    auto *customMenu = new QMenu(this);
    customMenu->setObjectName(QStringLiteral("CustomPopup"));
    for (Module m : ModuleCatalog::allModules) {
        const ModuleWindowNames &names = ModuleWindow::names(m);
        // One action per module; connectPageSwitching makes each one show that module's custom
        // list page.
        m_parts.controls[int(m)].customAction =
            addNamedAction(customMenu, names.customAction, QString::fromLatin1(names.customCaption));
    }
    customButton->setMenu(customMenu);
    customMenu->setAccessibleName(QStringLiteral("Custom list"));   // the arrow is read as its menu
    m_parts.customButton = customButton;
    m_parts.customMenu = customMenu;

    m_settingsButton = new QPushButton(header);
    placeButton(m_settingsButton, "SettingsMenuButton", "Settings", settingsButtonLeft);

    // Through this filter, layoutHeader runs again on every resize and every layout request of the
    // header.
    header->installEventFilter(this);
    return header;
}

void TFm::layoutHeader()
{
    // Everything anchored to the right keeps its designed distance from the right edge at the
    // header's current width.
    const int width = m_header->width();
    // Anchored to the right edge as designed for a 1300 wide window.
    auto fromRight = [width](int designLeft) { return width - (designWidth - designLeft); };

    m_panel->setGeometry(0, 0, width, panelHeight);
    // Left of the search box, unless a narrow window would put it over the logo.
    m_emblem->move(fromRight(emblemLeft), 17);
    // At width 1100 the emblem starts at 491, which is right of 413, so it shows; below width 1022
    // it would start left of 413 and is hidden.
    m_emblem->setVisible(fromRight(emblemLeft) >= logoWidth);
    // The column box widens for a longer "all columns" of the language, at the search box's cost.
    QComboBox *column = m_parts.searchBar.column;
    // The caption's width plus 40, held between 145 and 200: a caption 130 wide gives 170, so
    // extra is 25.
    const int columnWidth =
        qBound(145, column->fontMetrics().horizontalAdvance(column->currentText()) + 40, 200);
    const int extra = columnWidth - 145;
    // The search box gives up the extra width while its left edge stays put, and the two boxes
    // after it move left by the same amount. The column box's right edge therefore stays at design
    // 1281, and both 6-pixel gaps between the boxes stay as designed.
    m_parts.searchBar.edit->setGeometry(fromRight(769), 68, 209 - extra, 24);
    m_parts.searchBar.target->setGeometry(fromRight(984) - extra, 68, 146, 24);
    column->setGeometry(fromRight(1136) - extra, 68, columnWidth, 24);

    // Each button as designed, or as wide as its caption in the language in use;
    // a wider one moves the ones after it along.
    int right = 0;
    auto place = [&right](QAbstractButton *button, int designLeft) {
        // A button starts at its design left, or one pixel before the previous button's right edge
        // if that is further right. For example, a first button 150 wide ends at 151, so the
        // second starts at 150 instead of 120, and later buttons move only as far as they still
        // need to.
        const int left = qMax(designLeft, right - 1);
        // Never narrower than the designed 120, even for a short caption.
        const int w = qMax(headerButtonWidth, button->sizeHint().width());
        button->setGeometry(left, buttonRowTop, w, 54);
        right = left + w;
    };
    for (Module m : ModuleCatalog::allModules)
        place(m_parts.moduleButtons[int(m)], moduleButtonLefts[int(m)]);
    place(m_parts.customButton, customButtonLeft);
    place(m_settingsButton, settingsButtonLeft);

    // Right of the buttons, never under them; a long hint wraps.
    const int hintLeft = qMax(width - hintRightMargin - 420, right + 8);
    // From 114 down to the header's bottom at 162, so 48 high. In a narrow window the width falls
    // to 0 rather than going negative.
    m_hintArea->setGeometry(hintLeft, 114, qMax(0, width - hintRightMargin - hintLeft), headerHeight - 114);
}

void TFm::buildPages()
{
    // Page control order as designed; module numbers index the arrays.
    const Module pageOrder[] = {Module::Strain, Module::Oligo, Module::Antibody, Module::Plasmid, Module::Inventory};
    // Wrappers are gathered by module number first, so that the stack can then be filled in
    // pageOrder.
    QWidget *modulePages[ModuleCatalog::moduleCount] = {};
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        QWidget *page = makePage(ModuleWindow::names(m.module).page);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_parts.modulePages[int(m.module)] = new ModulePage(m, page);
        layout->addWidget(m_parts.modulePages[int(m.module)]);
        modulePages[int(m.module)] = page;
    }
    for (Module m : pageOrder)
        m_parts.pageControl->addWidget(modulePages[int(m)]);

    // The settings page takes index five, right after the five module pages.
    m_parts.pageControl->addWidget(buildSettingPage());

    // Custom list pages follow in the order of ModuleCatalog::modules(), not in pageOrder.
    for (const ModuleDesc &m : ModuleCatalog::modules()) {
        QWidget *page = makePage(ModuleWindow::names(m.module).customPage);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_parts.customPages[int(m.module)] = new CustomListPage(m, page);
        layout->addWidget(m_parts.customPages[int(m.module)]);
        m_parts.pageControl->addWidget(page);
    }
    // The first page of pageOrder is shown at the start.
    m_parts.pageControl->setCurrentIndex(0);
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
    // A pointer to member lets one table both build each strip button and store it in its own
    // SettingsStrip field.
    struct StripButton { const char *name; const char *caption; QPushButton *SettingsStrip::*slot; };
    const StripButton stripButtons[] = {
        {"home_button", "Home", &SettingsStrip::home},
        {"usermanagement_button", "User management", &SettingsStrip::userManagement},
        {"renamecolumns_button", "Rename columns", &SettingsStrip::renameColumns},
        {"species_button", "Species", &SettingsStrip::species},
        {"importdata_button", "Import data", &SettingsStrip::importData},
        {"freezers_button", "Storage and freezers", &SettingsStrip::freezers},
        {"antibiotics_button", "Antibiotics", &SettingsStrip::antibiotics},
    };
    const QFont font = AppStyle::tahomaFont(13);
    // The designed 138 wide, wider for a longer translated caption while the window has room.
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 7, 0, 7);
    stripLayout->setSpacing(12);
    for (const StripButton &entry : stripButtons) {
        auto *button = new QPushButton(QString::fromUtf8(entry.caption), strip);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        // At least 120 wide; the Preferred policy lets it grow to fit its caption, and the stretch
        // at the end of the strip takes whatever is left.
        button->setMinimumWidth(120);
        button->setFixedHeight(28);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        stripLayout->addWidget(button);
        // Stores the button in the field that the table entry names.
        m_parts.settingsStrip.*entry.slot = button;
    }
    stripLayout->addStretch(1);
    layout->addWidget(strip);

    m_settingsPageControl = new QStackedWidget(page);
    m_settingsPageControl->setObjectName(QStringLiteral("SettingsPageControl"));
    layout->addWidget(m_settingsPageControl, 1);

    // The settings page itself is recorded, so that pageButton can tell when it is in view.
    m_parts.settingsPages.settingPage = page;
    m_parts.settingsPages.startPage = buildStartPage();
    // Inner stack order: start page at 0, then storage, antibiotics, users, columns, species, the
    // import main page and five import pages.
    m_settingsPageControl->addWidget(m_parts.settingsPages.startPage);

    // Names of the add, edit and delete buttons, in the order that buildReferenceListPage reads
    // them.
    static const char *const storageButtons[3] = {"AddNewLocationButton", "EditLocationButton",
                                                  "DeleteLocationButton"};
    m_parts.locationList = buildReferenceListPage("Storage", "StorageHeading", QStringLiteral("Storage list"), "LocationGrid", storageButtons,
                                            "Add new");
    m_settingsPageControl->addWidget(m_parts.locationList.page);

    static const char *const antibioticButtons[3] = {"AddNewAntibioticButton", "EditAntibioticButton",
                                                     "DeleteAntibioticButton"};
    m_parts.antibioticList = buildReferenceListPage("Antibiotics", "AntibioticsHeading", QStringLiteral("Antibiotic list"), "AntibioticGrid",
                                              antibioticButtons, "Add new");
    m_settingsPageControl->addWidget(m_parts.antibioticList.page);

    static const char *const userButtons[3] = {"AddNewUserButton", "EditUserButton", "DeleteUserButton"};
    m_parts.userList = buildReferenceListPage("USeraccounts", "UserAccountsHeading", QStringLiteral("User accounts"), "UserGrid", userButtons,
                                        "Add new..");
    m_settingsPageControl->addWidget(m_parts.userList.page);

    m_parts.settingsPages.columnsPage = buildColumnsPage();
    m_settingsPageControl->addWidget(m_parts.settingsPages.columnsPage);

    static const char *const speciesButtons[3] = {"AddNewSpeciesButton", "EditSpeciesButton",
                                                  "DeleteSpeciesButton"};
    // Only the species list gets the extra print button with its menu.
    m_parts.speciesList = buildReferenceListPage("SpeciesPage", "SpeciesHeading", QStringLiteral("Species"), "SpeciesGrid",
                                           speciesButtons, "Add new", "Button22", "SpeciesPrintPopup");
    // The species grid also gets its context menu.
    buildSpeciesPopup(m_parts.speciesList.grid);
    m_settingsPageControl->addWidget(m_parts.speciesList.page);

    m_parts.settingsPages.importMainPage = makePage("ImportMainPage");
    m_settingsPageControl->addWidget(m_parts.settingsPages.importMainPage);
    // The import pages follow the import main page in this order, each holding its own wizard.
    for (Module m : {Module::Strain, Module::Plasmid, Module::Antibody, Module::Oligo, Module::Inventory})
        m_settingsPageControl->addWidget(buildImportPage(m));
    // The settings page opens on its start page.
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

    layout->addWidget(makeHeading(page, "StartpageHeading", QStringLiteral("Settings")));
    auto *question = new QLabel(QStringLiteral("What do you want to do?"), page);
    question->setObjectName(QStringLiteral("StartpageQuestionLabel"));
    question->setWordWrap(true);
    question->setFont(AppStyle::tahomaFont(13));
    layout->addWidget(question);
    layout->addSpacing(8);

    m_startLinks.userAccounts = makeLink(page, "UserAccountsLink", QStringLiteral("User accounts"));
    m_startLinks.showHideColumns = makeLink(page, "ShowHideColumnsLink", QStringLiteral("Show/hide columns"));
    m_startLinks.species = makeLink(page, "Label53", QStringLiteral("Species"));
    m_startLinks.storage = makeLink(page, "Label38", QStringLiteral("Storage list"));
    m_startLinks.antibiotics = makeLink(page, "Label46", QStringLiteral("Antibiotic list"));
    m_startLinks.importData = makeLink(page, "ImportDataLink", QStringLiteral("Import data"));
    // Each link with a line saying what it is for.
    const std::pair<QLabel *, const char *> notes[] = {
        {m_startLinks.userAccounts, "UserAccountsNote"}, {m_startLinks.showHideColumns, "ShowHideColumnsNote"},
        {m_startLinks.species, "SpeciesNote"}, {m_startLinks.storage, "StorageNote"},
        {m_startLinks.antibiotics, "AntibioticsNote"}, {m_startLinks.importData, "ImportDataNote"},
    };
    // Matched to notes by position, so both lists must keep the same order and the same six
    // entries.
    const QString noteTexts[] = {
        QStringLiteral("Add or remove users"),
        QStringLiteral("Decide which columns are shown and what they are called."),
        QStringLiteral("Add or remove species"),
        QStringLiteral("Manage the freezers and boxes where strains, oligos and plasmids are stored."),
        QStringLiteral("Manage antibiotics and their abbreviations."),
        QStringLiteral("Import data from a spreadsheet or another source."),
    };
    // Side by side, so the page needs no more height than the links alone.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    int n = 0;
    // Row n holds the link in column 0 and its note in column 1.
    for (const auto &[link, noteName] : notes) {
        auto *note = new QLabel(noteTexts[n], page);
        note->setObjectName(QString::fromLatin1(noteName));
        note->setFont(AppStyle::tahomaFont(12));
        grid->addWidget(link, n, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(note, n, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++n;
    }
    // Column 1 stretches, so the notes take the free width while the links stay only as wide as
    // their text.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

QWidget *TFm::buildColumnsPage()
{
    // Placed by hand without a layout: five columns of controls, each 166 wide.
    QWidget *page = makePage("StrainColumns");
    paintWhite(page);

    // One column of controls per module, in this order across the page.
    struct ModuleColumn
    {
        Module module;
        int left;
    };
    // Left edges 181 to 184 pixels apart, which leaves about 15 pixels between columns.
    const ModuleColumn columns[] = {
        {Module::Strain, 3}, {Module::Oligo, 185}, {Module::Antibody, 366}, {Module::Plasmid, 550},
        {Module::Inventory, 734},
    };
    const int columnWidth = 166;
    const QFont buttonFont = AppStyle::tahomaFont(12);
    for (const ModuleColumn &column : columns) {
        const ModuleWindowNames &names = ModuleWindow::names(column.module);
        // A click renames the module; the commands take it from linkClicked().
        ModuleControls &controls = m_parts.controls[int(column.module)];
        // A link label: the event filter turns its click into moduleNameClicked for this module.
        QLabel *label = makeLink(page, names.settingsLabel, QString::fromLatin1(names.settingsCaption));
        controls.settingsLabel = label;
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // In each column the label sits at top 20, the list runs from 40 to 328, and Select all
        // from 334 to 359.
        label->move(column.left, 20);

        auto *list = new QListWidget(page);
        list->setObjectName(QString::fromLatin1(names.columnList));
        list->setFont(AppStyle::tahomaFont(12));
        list->viewport()->setCursor(Qt::PointingHandCursor);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);   // a double click renames through a prompt
        list->setGeometry(column.left, 40, columnWidth, 288);
        controls.columnList = list;

        auto *selectAll = new QPushButton(QStringLiteral("Select all"), page);
        selectAll->setObjectName(QString::fromLatin1(names.selectAllButton));
        selectAll->setFont(buttonFont);
        selectAll->setCursor(Qt::PointingHandCursor);
        selectAll->setGeometry(column.left, 334, columnWidth, 25);
        controls.selectAllButton = selectAll;
    }

    auto *help = new QLabel(QStringLiteral("Double click to rename column title or module name."), page);
    help->setObjectName(QStringLiteral("ColumnsHelpLabel"));
    help->setFont(AppStyle::tahomaFont(13));
    // Below the columns; the reset button follows at 403.
    help->move(3, 373);

    auto *reset = new QPushButton(QStringLiteral("Reset field titles"), page);
    reset->setObjectName(QStringLiteral("Button1"));
    reset->setFont(buttonFont);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setGeometry(3, 403, columnWidth, 25);
    m_parts.settingsPages.resetTitlesButton = reset;

    // Maps an entry of the search column list to a grid position; never shown.
    auto *itemIndex = new QListWidget(page);
    itemIndex->setObjectName(QStringLiteral("ItemIndexListBox"));
    itemIndex->hide();
    m_parts.searchBar.itemIndex = itemIndex;
    return page;
}

// Returns a ListPage by value that holds pointers to the new widgets. A null printButtonName means
// no print button is made.
TFm::ListPage TFm::buildReferenceListPage(const char *pageName, const char *headingName, const QString &heading, const char *gridName,
                                          const char *const buttonNames[3], const char *addCaption,
                                          const char *printButtonName, const char *printMenuName)
{
    ListPage list;
    QWidget *page = makePage(pageName);
    list.page = page;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    QLabel *title = makeHeading(page, headingName, heading);
    title->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(title);
    list.grid = makeListGrid(page, gridName);
    list.grid->setAccessibleName(heading);   // read by what it lists, as its heading says
    layout->addWidget(list.grid, 1);

    auto *bar = new QWidget(page);
    bar->setFixedHeight(43);
    paintWhite(bar);
    // Only the add button's caption varies; Edit and Delete are fixed.
    const char *captions[3] = {addCaption, "Edit", "Delete"};
    // Pointers to the ListPage fields, so the loop stores each button where it belongs.
    QPushButton **targets[3] = {&list.addButton, &list.editButton, &list.deleteButton};
    const QFont font = AppStyle::tahomaFont(12);
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(QString::fromUtf8(captions[i]), bar);
        button->setObjectName(QString::fromLatin1(buttonNames[i]));
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        // x = 5 + 105 * i gives 5, 110 and 215; at 99 wide each, 6 pixels stay between neighbours.
        button->setGeometry(5 + 105 * i, 3, 99, 37);
        *targets[i] = button;
    }
    // printMenuName is read only when a print button name is given.
    if (printButtonName) {
        // A split button, as on the module pages.
        auto *print = new QToolButton(bar);
        print->setObjectName(QString::fromLatin1(printButtonName));
        // Parented to the window, because setMenu does not take ownership of the menu.
        auto *printMenu = new QMenu(this);
        printMenu->setObjectName(QString::fromLatin1(printMenuName));
        print->setMenu(printMenu);
        printMenu->setAccessibleName(QStringLiteral("Print"));   // the arrow is read as its menu
        print->setPopupMode(QToolButton::MenuButtonPopup);
        print->setToolButtonStyle(Qt::ToolButtonTextOnly);
        print->setText(QStringLiteral("Print"));
        print->setFont(font);
        print->setCursor(Qt::PointingHandCursor);
        // At 320, the fourth slot in the same row.
        print->setGeometry(5 + 105 * 3, 3, 99, 37);
        list.printButton = print;
        list.printMenu = printMenu;
    }
    layout->addWidget(bar);
    return list;
}

// The wizard starts with only its intro page; the page, the wizard and the intro are all stored in
// the module's controls.
QWidget *TFm::buildImportPage(Module module)
{
    const ModuleImportNames &names = ImportDescriptions::of(module);
    ModuleControls &controls = m_parts.controls[int(module)];
    QWidget *page = makePage(names.page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *wizard = new QStackedWidget(page);
    wizard->setObjectName(QString::fromLatin1(names.wizard));
    controls.importPage = page;
    controls.importWizard = wizard;
    controls.importIntro = makePage(names.intro);
    wizard->addWidget(controls.importIntro);
    layout->addWidget(wizard);
    return page;
}

void TFm::buildSpeciesPopup(QTableView *grid)
{
    // Parented to the window, and shared by both ways of opening it below.
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("SpeciesPopup"));
    QMenu *highlight = addNamedMenu(popup, "SpeciesHighlightMenu", QStringLiteral("Highlight"));
    m_parts.speciesPopup.menu = popup;
    m_parts.speciesPopup.highlightOn = addNamedAction(highlight, "On2", QStringLiteral("On"));
    m_parts.speciesPopup.highlightOff = addNamedAction(highlight, "Off2", QStringLiteral("Off"));
    popup->addSeparator();
    m_parts.speciesPopup.addNew = addNamedAction(popup, "Addnew2", QStringLiteral("Add new"));
    m_parts.speciesPopup.duplicate = addNamedAction(popup, "Duplicate2", QStringLiteral("Duplicate"));
    m_parts.speciesPopup.editData = addNamedAction(popup, "Editdata1", QStringLiteral("Edit data"));

    // With this policy the grid emits customContextMenuRequested with a position in its viewport's
    // coordinates, hence the mapping through the viewport.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, popup,
            [grid, popup](const QPoint &pos) { popup->popup(grid->viewport()->mapToGlobal(pos)); });
    // A double click opens the same menu at the mouse position.
    connect(grid, &QAbstractItemView::doubleClicked, popup, [popup] { popup->popup(QCursor::pos()); });
}

void TFm::buildMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *file = addNamedMenu(bar, "FileMenu", QStringLiteral("File"));
    QMenu *createNew = addNamedMenu(file, "CreateNewMenu", QStringLiteral("Create new"));
    // Stores each module's create action with Ctrl plus the given key.
    auto addCreate = [this, createNew](Module m, Qt::Key key) {
        const ModuleWindowNames &names = ModuleWindow::names(m);
        m_parts.controls[int(m)].createAction = addNamedAction(
            createNew, names.createAction, QString::fromLatin1(names.createCaption), QKeySequence(Qt::CTRL | key));
    };
    // Ctrl+S, Ctrl+O, Ctrl+A and Ctrl+P create a strain, an oligo, an antibody and a plasmid;
    // species takes Ctrl+E and inventory Ctrl+I, in this menu order.
    addCreate(Module::Strain, Qt::Key_S);
    addCreate(Module::Oligo, Qt::Key_O);
    addCreate(Module::Antibody, Qt::Key_A);
    addCreate(Module::Plasmid, Qt::Key_P);
    m_parts.mainMenu.createSpecies =
        addNamedAction(createNew, "Species4", QStringLiteral("Species"), QKeySequence(Qt::CTRL | Qt::Key_E));
    addCreate(Module::Inventory, Qt::Key_I);
    file->addSeparator();
    // Ctrl+Q; connectPageSwitching makes it close the window.
    m_parts.mainMenu.exit = addNamedAction(file, "Exit1", QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *tools = addNamedMenu(bar, "ToolsMenu", QStringLiteral("Tools"));
    QMenu *import = addNamedMenu(tools, "ImportMenu", QStringLiteral("Import"));
    // One import item per module, followed by the general file import.
    for (Module m : ModuleCatalog::allModules) {
        const ModuleWindowNames &names = ModuleWindow::names(m);
        m_parts.controls[int(m)].importAction =
            addNamedAction(import, names.importAction, QString::fromLatin1(names.importCaption));
    }
    import->addSeparator();
    m_parts.mainMenu.importFromFile = addNamedAction(import, "ImportFromFile1", QStringLiteral("Import from file..."));
    QMenu *database = addNamedMenu(tools, "DatabaseMenu", QStringLiteral("Database"));
    m_parts.mainMenu.makeCopy = addNamedAction(database, "Makeacopy1", QStringLiteral("Make a copy..."));
    m_parts.mainMenu.loadLocal = addNamedAction(database, "Load1", QStringLiteral("Load local database..."));
    m_parts.mainMenu.loadNetwork = addNamedAction(database, "Setpathmanually1", QStringLiteral("Load network database..."));
    QMenu *columns = addNamedMenu(tools, "ColumnsAndFieldsMenu", QStringLiteral("Columns and fields"));
    m_parts.mainMenu.changeTitles =
        addNamedAction(columns, "Changecolumnorfieldtitles1", QStringLiteral("Change column or field titles"));
    m_parts.mainMenu.renameModules = addNamedAction(columns, "Renamemodules1", QStringLiteral("Rename modules"));
    QMenu *language = addNamedMenu(tools, "LanguageMenu", QStringLiteral("Language"));
    m_parts.mainMenu.english = addNamedAction(language, "English1", QStringLiteral("English"));
    m_parts.mainMenu.french = addNamedAction(language, "Franais1", QStringLiteral("Français"));
    m_parts.mainMenu.spanish = addNamedAction(language, "Espaol1", QStringLiteral("Español"));
    m_parts.mainMenu.swedish = addNamedAction(language, "Swedish1", QStringLiteral("Svenska"));
    m_parts.mainMenu.german = addNamedAction(language, "German1", QStringLiteral("Deutsch"));
    // Not exclusive: the language command sets the ticks itself.
    for (QAction *action : {m_parts.mainMenu.english, m_parts.mainMenu.french, m_parts.mainMenu.spanish, m_parts.mainMenu.swedish, m_parts.mainMenu.german})
        action->setCheckable(true);
    QMenu *theme = addNamedMenu(tools, "ThemeMenu", QStringLiteral("Theme"));
    m_parts.mainMenu.carbon = addNamedAction(theme, "Carbon1", QStringLiteral("Carbon"));
    // "Windows" applies the light style, hence the name.
    m_parts.mainMenu.lightAqua = addNamedAction(theme, "LightAqua1", QStringLiteral("Windows"));
    QMenu *log = addNamedMenu(tools, "LogMenu", QStringLiteral("Log"));
    m_parts.mainMenu.openLog = addNamedAction(log, "Open1", QStringLiteral("Open"));
    m_parts.mainMenu.clearLog = addNamedAction(log, "Clearlog1", QStringLiteral("Clear log"));

    // The Open menu has its own order, different from both the page order and the module numbers;
    // each item clicks that module's button.
    QMenu *open = addNamedMenu(bar, "OpenMenu", QStringLiteral("Open"));
    for (Module m : {Module::Strain, Module::Plasmid, Module::Oligo, Module::Antibody, Module::Inventory}) {
        const ModuleWindowNames &names = ModuleWindow::names(m);
        m_parts.controls[int(m)].openAction =
            addNamedAction(open, names.openAction, QString::fromLatin1(names.openCaption));
    }
    m_parts.mainMenu.settings = addNamedAction(open, "Settings1", QStringLiteral("Settings"));

    // Every list read again: what other installations changed shows.
    QMenu *view = addNamedMenu(bar, "ViewMenu", QStringLiteral("View"));
    // F5 with window context works from anywhere in the window.
    m_parts.mainMenu.refresh = addNamedAction(view, "Refresh1", QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5));

    // Kept in the menu bar but never shown; its items are reached otherwise.
    QMenu *tutorials = addNamedMenu(bar, "Videotutorials1", QStringLiteral("Video tutorials"));
    m_parts.mainMenu.tutorials = tutorials;
    // Hiding the menu's action hides its title in the bar, while the items below can still be
    // triggered.
    tutorials->menuAction()->setVisible(false);
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Firsttimeusers1", QStringLiteral("Getting started"));
    tutorials->addSeparator();
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Addingspecies1", QStringLiteral("Adding species"));
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Addingstorage1", QStringLiteral("Adding storages"));
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Addingstrains1", QStringLiteral("Adding strains"));
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Addingplasmids1", QStringLiteral("Adding plasmids"));
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Addingoligos1", QStringLiteral("Adding oligos"));
    tutorials->addSeparator();
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Useraccounts1", QStringLiteral("Adding user accounts"));
    tutorials->addSeparator();
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Usingthecustomlist1", QStringLiteral("Using the custom list"));
    tutorials->addSeparator();
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Sortingdata1", QStringLiteral("Moving columns and sorting data"));
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Showorhidecolumns1", QStringLiteral("Show or hide columns"));
    tutorials->addSeparator();
    m_parts.mainMenu.tutorialItems << addNamedAction(tutorials, "Importstrains1", QStringLiteral("Import data"));

    QMenu *help = addNamedMenu(bar, "HelpMenu", QStringLiteral("Help"));
    m_parts.mainMenu.about = addNamedAction(help, "Aboutus1", QStringLiteral("About"));
    m_parts.mainMenu.checkUpdates = addNamedAction(help, "UpdateCryoledger1", QStringLiteral("Check for updates"));
    m_parts.mainMenu.homepage = addNamedAction(help, "CryoledgerHomepage1", QStringLiteral("Visit us on Internet"));

    // Added last: these are actions on the window itself, not menu items.
    addPageKeys();
}

void TFm::addPageKeys()
{
    // The platform's usual keys for the commands of the page in view. Ctrl+P
    // already creates a plasmid, so printing takes Ctrl+Shift+P; Delete stays
    // the grid's own key, so text boxes keep it.
    auto add = [this](const char *name, const QList<QKeySequence> &keys, const std::function<void()> &run) {
        // Each action is parented to the window and added to it, because a QAction's shortcut only
        // works once the action is added to a widget.
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
        return action;
    };
    // New and Find use the platform's standard bindings, which can hold more than one key each.
    m_parts.mainMenu.newRecord = add("NewRecordKey", QKeySequence::keyBindings(QKeySequence::New),
                           [this] { clickOnPage(ModulePage::Command::New); });
    m_parts.mainMenu.editRecord = add("EditRecordKey", {QKeySequence(Qt::Key_F2)}, [this] { clickOnPage(ModulePage::Command::Edit); });
    m_parts.mainMenu.print = add("PrintKey", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
                       [this] { clickOnPage(ModulePage::Command::Print); });
    // Focusing the search box and selecting its text means that typing replaces the prompt or the
    // last search.
    m_parts.mainMenu.find = add("FindKey", QKeySequence::keyBindings(QKeySequence::Find), [this] {
        m_parts.searchBar.edit->setFocus(Qt::ShortcutFocusReason);
        m_parts.searchBar.edit->selectAll();
    });
}

// Finds the button that a page key stands for on the page in view, or null. Module pages answer
// every command through commandButton, and custom list pages answer only Print. On the settings
// page, the list page in view answers New, Edit and Print with its add, edit and print buttons;
// any other page gives null.
QAbstractButton *TFm::pageButton(ModulePage::Command command) const
{
    // The outer stack's entry is the wrapper page, so it is compared with each page's parent.
    QWidget *shown = m_parts.pageControl->currentWidget();
    for (Module m : ModuleCatalog::allModules) {
        if (shown == m_parts.modulePages[int(m)]->parentWidget())
            return m_parts.modulePages[int(m)]->commandButton(command);
        if (shown == m_parts.customPages[int(m)]->parentWidget())
            return command == ModulePage::Command::Print ? m_parts.customPages[int(m)]->printButton() : nullptr;
    }
    if (shown != m_parts.settingsPages.settingPage)
        return nullptr;
    // The start, columns and import pages are not listed, so keys do nothing there.
    for (const ListPage *list : {&m_parts.speciesList, &m_parts.locationList, &m_parts.antibioticList, &m_parts.userList}) {
        if (m_settingsPageControl->currentWidget() != list->page)
            continue;
        switch (command) {
        case ModulePage::Command::New: return list->addButton;
        case ModulePage::Command::Edit: return list->editButton;
        // Only the species list is given a print button in buildSettingPage.
        case ModulePage::Command::Print: return list->printButton;
        default: return nullptr;
        }
    }
    return nullptr;
}

void TFm::clickOnPage(ModulePage::Command command)
{
    // A null, hidden or disabled button is ignored, so a key does nothing where the page lacks the
    // command or the command is switched off.
    QAbstractButton *button = pageButton(command);
    if (!button || !button->isVisible() || !button->isEnabled())
        return;
    // A split button offers its menu, as a click on its arrow does.
    if (auto *split = qobject_cast<QToolButton *>(button); split && split->menu())
        split->showMenu();
    else
        button->click();
}

// --- page switching -------------------------------------------------------

void TFm::connectPageSwitching()
{
    // Wires every module's button, Open item and custom list item.
    for (Module m : ModuleCatalog::allModules) {
        connect(m_parts.moduleButtons[int(m)], &QAbstractButton::clicked, this, [this, m] {
            // The inventory button may stand for "Customize"; its receiver decides.
            if (m != Module::Inventory)
                showModulePage(m);
            // Emitted after the page switch, so receivers find the module's page already current
            // (inventory aside).
            emit moduleButtonClicked(m);
        });
        const ModuleControls &controls = m_parts.controls[int(m)];
        // Open items click the module button, so they take exactly the same path, the inventory
        // exception included.
        connect(controls.openAction, &QAction::triggered, m_parts.moduleButtons[int(m)], &QAbstractButton::click);
        connect(controls.customAction, &QAction::triggered, this, [this, m] {
            showPage(customPage(m)->parentWidget());
            emit customListChosen(m);
        });
    }

    connect(m_settingsButton, &QAbstractButton::clicked, this, [this] {
        // Only the strain import wizard is put back to its first page before the start page shows.
        moduleControls(Module::Strain).importWizard->setCurrentIndex(0);
        // showPage also brings the outer stack to the settings page, because the start page sits
        // in the inner stack.
        showPage(m_parts.settingsPages.startPage);
    });
    // The menu item clicks the button, so both share one path.
    connect(m_parts.mainMenu.settings, &QAction::triggered, m_settingsButton, &QAbstractButton::click);

    // "Rename columns" needs the write right first, so it is left to the commands.
    struct Route { QPushButton *button; QWidget *page; };
    // Six of the seven strip buttons are routed here.
    const Route routes[] = {
        {m_parts.settingsStrip.home, m_parts.settingsPages.startPage},
        {m_parts.settingsStrip.userManagement, m_parts.userList.page},
        {m_parts.settingsStrip.species, m_parts.speciesList.page},
        {m_parts.settingsStrip.importData, m_parts.settingsPages.importMainPage},
        {m_parts.settingsStrip.freezers, m_parts.locationList.page},
        {m_parts.settingsStrip.antibiotics, m_parts.antibioticList.page},
    };
    for (const Route &route : routes) {
        QWidget *page = route.page;
        // Each connection captures its own page by value.
        connect(route.button, &QAbstractButton::clicked, this, [this, page] { showPage(page); });
    }

    // QWidget::close sends a close event first, so Exit ends the window the same way its close
    // button does.
    connect(m_parts.mainMenu.exit, &QAction::triggered, this, &QWidget::close);
}

// A link is a plain QLabel; the property and the window's event filter make a left-button release
// on it call linkActivated.
QLabel *TFm::makeLink(QWidget *parent, const char *name, const QString &text)
{
    auto *link = new QLabel(text, parent);
    link->setObjectName(QString::fromLatin1(name));
    QFont font = AppStyle::tahomaFont(13);
    font.setUnderline(true);
    link->setFont(font);
    // The theme's link colour (blue in the platform look).
    link->setForegroundRole(QPalette::Link);
    // The property set next is what the event filter checks on each mouse release.
    link->setCursor(Qt::PointingHandCursor);
    link->setProperty(linkProperty, true);
    link->installEventFilter(this);
    return link;
}

void TFm::linkActivated(QLabel *link)
{
    // The Hide link returns early, so it never emits linkClicked.
    if (link == m_hideLabel) {
        m_dragColumnLabel->hide();
        link->hide();
        emit hideLabelClicked();
        return;
    }
    // "Show/hide columns" needs the write right first, so it only signals.
    struct Route { QLabel *link; QWidget *page; };
    // Links to a fixed page switch there first; showHideColumns and the module labels only emit
    // signals.
    const Route routes[] = {
        {m_startLinks.userAccounts, m_parts.userList.page},
        {m_startLinks.species, m_parts.speciesList.page},
        {m_startLinks.storage, m_parts.locationList.page},
        {m_startLinks.antibiotics, m_parts.antibioticList.page},
        {m_startLinks.importData, m_parts.settingsPages.importMainPage},
    };
    for (const Route &route : routes) {
        if (link == route.link)
            showPage(route.page);
    }
    // Emitted for every link but Hide, after any page switch, with the link's object name.
    emit linkClicked(link->objectName());
    if (link == m_startLinks.userAccounts)
        emit userAccountsLinkClicked();
    else if (link == m_startLinks.showHideColumns)
        emit showHideColumnsLinkClicked();
    // A module's settings label reports which module was clicked.
    for (Module m : ModuleCatalog::allModules) {
        if (link == m_parts.controls[int(m)].settingsLabel)
            emit moduleNameClicked(m);
    }
}

bool TFm::eventFilter(QObject *watched, QEvent *event)
{
    // A caption that changes asks its parent for a new layout: the buttons follow their texts.
    if (watched == m_header && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        // Not consumed: the header still handles its own resize and layout request.
        layoutHeader();
    } else if (event->type() == QEvent::PaletteChange && watched == m_parts.searchBar.edit) {
        // Reapplies the prompt colour from the new palette.
        showPromptAsPlaceholder(m_parts.searchBar.edit);
    } else if (event->type() == QEvent::PaletteChange && watched == m_logo) {
        // Tinted again from the stored original, using the logo's new palette.
        m_logo->setPixmap(themedLogo(m_logoPicture, m_logo->palette()));
    } else if (event->type() == QEvent::MouseButtonRelease && watched->property(linkProperty).toBool()) {
        auto *label = static_cast<QLabel *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the label counts, so pressing and then dragging off
        // the label cancels the click; a counted click is consumed.
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            linkActivated(label);
            return true;
        }
    }
    // Every other event is passed on unchanged.
    return QMainWindow::eventFilter(watched, event);
}
