/*
 * Qt Test suite that checks the main window shell built by TFm: its designed object names and
 * classes, menu captions and shortcuts, which page each button, menu item or link brings forward
 * and which signals it emits, record grid setup and selection colours, print split buttons, module
 * popups, file filter conversion and the splash cursor. Each `*_data` method fills rows that its
 * test function fetches with QFETCH. init builds a fresh window before every test function and
 * every data row, and cleanup destroys it, so no widget state carries over. The application
 * palette and override cursor are shared, and the tests that change them put them back. The
 * moduleNames table, indexed by the module's enum value, feeds both moduleCommandNames_data and
 * printButtonsAreSplitButtons.
 */
#include "base/widgets/SplashForm.h"
#include "app/widgets/TFm.h"
#include "base/widgets/Mnemonics.h"
#include "app/widgets/WidgetUserInterface.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/ModulePage.h"
#include "data/ModuleCatalog.h"
#include "base/widgets/PakComp.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The designed object names of each module's page commands, in module order.
struct ModuleNames
{
    // Names in the same order as barCaptions in moduleCommandNames_data; index 2 is also read as
    // the module's print split button.
    const char *bar[6];   // "Add new", "Duplicate", "Print", "(+) Custom list", "Edit", "Delete"
    // The menu that must hang on the print button bar[2].
    const char *printMenu;
    // Parallel to popupCaptions; a null entry means the module has no such item, and the data
    // method skips it, so only the Oligo row yields a copy row.
    const char *popup[8];   // On, Off, Add new, Duplicate, Edit data, copy sequence or nullptr, custom, open file
    // Print split button on the module's custom list page, whose menu must be customPrintMenu.
    const char *customPrint;
    const char *customPrintMenu;
    // Expected captions are "Remove" for this button and "Clear list" for customClear.
    const char *customRemove;
    const char *customClear;
};

// Rows are read as moduleNames[int(m)], so the row order (Strain, Oligo, Plasmid, Antibody,
// Inventory) must follow the Module enum values.
const ModuleNames moduleNames[ModuleCatalog::moduleCount] = {
    {{"StrainNewButton", "StrainDuplicateButton", "StrainPrintButton", "AddCustomListButton", "StrainEditButton",
      "DeleteStrainButton"},
     "StrainPrintPopup",
     {"On1", "Off1", "Addnew1", "Duplicate1", "Edit1", nullptr, "CopytoCustomlist1", "Openfile1"},
     "Button38", "CustomStrainPrintPopup", "CustomStrainRemoveButton", "Button39"},
    {{"Button17", "Button19", "Button11", "AddCustomOligoButton", "Button18", "DeleteOligoButton"},
     "OligoPrintPopup",
     {"MenuItem14", "MenuItem15", "Addnew3", "Duplicate3", "Editdata2", "Copy1", "AddtoCustomlist1", "Openfile2"},
     "Button6", "CustomOligoPrintPopup", "CustomOligoRemoveButton", "Button47"},
    {{"Button20", "Button21", "Button43", "AddCustomPlasmidButton", "Button44", "DeletePlasmidButton"},
     "PlasmidPrintPopup",
     {"MenuItem20", "MenuItem21", "Addnew5", "Duplicate5", "Editdata4", nullptr, "AddtoCustomlist3", "Openfile4"},
     "Button48", "CustomPlasmidPrintPopup", "CustomPlasmidRemoveButton", "Button59"},
    {{"Button14", "Button16", "Button40", "AddCustomAntibodyButton", "Button41", "DeleteAntibodyButton"},
     "AntibodyPrintPopup",
     {"MenuItem17", "MenuItem18", "Addnew4", "Duplicate4", "Editdata3", nullptr, "AddtoCustomlist2", "Openfile5"},
     "Button60", "CustomAntibodyPrintPopup", "CustomAntibodyRemoveButton", "Button62"},
    {{"Button13", "Button42", "Button45", "AddCustomInventoryButton", "Button23", "DeleteInventoryButton"},
     "InventoryPrintPopup",
     {"MenuItem294", "MenuItem295", "MenuItem297", "MenuItem298", "MenuItem299", nullptr, "MenuItem301",
      "Openfile3"},
     "Button87", "CustomInventoryPrintPopup", "CustomInventoryRemoveButton", "Button90"},
};

// True when every page control on the way up shows the page's branch.
bool isShowing(QWidget *page)
{
    // Climbs from the widget to the top; at each level whose parent is a stacked widget, that
    // stack must show this branch. Example: for a grid inside Strainpage inside PageControl, the
    // result is true only if PageControl's current widget is Strainpage and every stack in between
    // shows the grid's branch. Window visibility is not checked, so this works on a window that
    // was never shown.
    for (QWidget *widget = page; widget; widget = widget->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(widget->parentWidget())) {
            if (stack->currentWidget() != widget)
                return false;
        }
    }
    // No stack on the way up chose another branch, including the case of no stack at all.
    return true;
}

// Installs a 4x3 model whose cells read "r<row>c<column>" (cell 1,2 reads "r1c2"), replacing any
// earlier model; the grid parents the model, so it is deleted with the window.
QStandardItemModel *fillGrid(QTableView *grid)
{
    auto *model = new QStandardItemModel(4, 3, grid);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            model->setItem(row, column, new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
    grid->setModel(model);
    return model;
}

// Flattens one menu level into captions with separators written as "-"; a submenu shows up only by
// its own caption, so its items need a second call.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// Test object run by QTEST_MAIN; each private slot is a test function, apart from the init and
// cleanup hooks and the `_data` row providers.
class TestMainWindowShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void namedObjects_data();
    void namedObjects();
    void moduleCommandNames_data();
    void moduleCommandNames();
    void namesAreUnique();
    void menuShortcuts_data();
    void menuShortcuts();
    void shortcutsWorkWhileWindowActive();
    void languageItemsAreCheckable();
    void tutorialMenuIsHidden();

    void pageSwitching_data();
    void pageSwitching();
    void inventoryButtonLeavesPageToReceiver();
    void settingsButtonRewindsStrainImport();
    void hideLabelHidesBothHints();
    void columnsPageControls_data();
    void columnsPageControls();

    void speciesFilterOnStrainPageOnly();
    void recordGrids_data();
    void recordGrids();
    void selectionMarkWhenUnfocused_data();
    void selectionMarkWhenUnfocused();
    void printButtonsAreSplitButtons();
    void moduleButtonBar();
    void popupItems_data();
    void popupItems();
    void doubleClickOpensPopupNotEditor();

    void fileFilters_data();
    void fileFilters();
    void splashShowsBusyCursorWhileVisible();

private:
    // Window under test, replaced for every test function and data row.
    std::unique_ptr<TFm> m_fm;
};

// Runs once, before the first test function.
void TestMainWindowShell::initTestCase()
{
    // "Exit" closes the window in one test; the run goes on.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestMainWindowShell::init()
{
    // Each test starts with an unshown window on whatever page the constructor chose.
    m_fm = std::make_unique<TFm>();
}

void TestMainWindowShell::cleanup()
{
    // Destroys the window, including any children a test added, such as the extra wizard page.
    m_fm.reset();
}

// --- names --------------------------------------------------------------

void TestMainWindowShell::namedObjects_data()
{
    // Rows pair an object name with a class that the object must be or inherit.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");

    // Adds one row per name and uses the name as the row tag, so a failure names the object.
    auto rows = [](const char *className, std::initializer_list<const char *> names) {
        for (const char *name : names)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className);
    };
    rows("QWidget", {"Panel1", "Strainpage", "Oligopage", "Antibodypage", "Plasmidpage", "InventoryPage",
                     "Settingpage", "CustomStrainsPage", "CustomOligoPage", "CustomPlasmidPage",
                     "CustomAntibodyPage", "CustomInventoryPage", "Startpage", "Storage", "Antibiotics",
                     "USeraccounts", "StrainColumns", "SpeciesPage", "ImportMainPage", "Importpage",
                     "ImportPlasmidsPage", "ImportAntibodypage", "ImportOligopage", "ImportInventory",
                     "ImportPageIntro", "ImportPageIntroPlasmid", "ImportPageIntroAntibody",
                     "ImportPageIntroOligo", "ImportPageIntroInventory"});
    rows("QLabel", {"LogoImage", "DragColumnLabel", "HideLabel", "Label38", "Label46", "Label53",
                    "UserAccountsLink", "ShowHideColumnsLink", "ImportDataLink", "SettingStrainLabel",
                    "SettingOligoLabel", "SettingAntibodyLabel", "SettingPlasmidLabel", "SettingInventoryLabel"});
    rows("QComboBox", {"SearchCombobox", "SearchColumnCB", "SpeciesCB"});
    rows("QLineEdit", {"SearchEdit"});
    rows("QPushButton", {"StrainMenuButton", "OligoMenuButton", "PlasmidsMenuButton", "AntibodyMenuButton",
                         "InventoryMenuButton", "SettingsMenuButton", "home_button", "usermanagement_button",
                         "renamecolumns_button", "species_button", "importdata_button", "freezers_button",
                         "antibiotics_button", "AddNewSpeciesButton", "EditSpeciesButton", "DeleteSpeciesButton",
                         "AddNewLocationButton", "EditLocationButton", "DeleteLocationButton",
                         "AddNewAntibioticButton", "EditAntibioticButton", "DeleteAntibioticButton",
                         "AddNewUserButton", "EditUserButton", "DeleteUserButton", "SelectAll1Button",
                         "SelectAll2Button", "SelectAll3Button", "SelectAll4Button", "SelectAll5Button", "Button1"});
    rows("QToolButton", {"CustomButton", "Button22"});
    rows("QMenu", {"CustomPopup", "Videotutorials1", "SpeciesPopup", "SpeciesPrintPopup", "StrainPopup",
                   "OligoPopup", "PlasmidPopup", "AntibodyPopup", "InventoryPopup"});
    rows("QListWidget", {"StrainsChecklistbox", "OligosChecklistbox", "AntibodyCheckListbox", "PlasmidsChecklistbox",
                         "InventoryChecklistbox", "ItemIndexListBox"});
    rows("QStackedWidget", {"PageControl", "SettingsPageControl", "PageControlStrainImport",
                            "PageControlPlasmidImport", "PageControlAntibodyImport", "PageControlOligoImport",
                            "MainInvPage"});
    rows("QTableView", {"StrainGrid", "OligoGrid", "PlasmidGrid", "AntibodyGrid", "InventoryGrid",
                        "CustomStrainGrid", "CustomOligoGrid", "CustomPlasmidGrid", "CustomAntibodyGrid",
                        "CustomInventoryGrid", "SpeciesGrid", "LocationGrid", "AntibioticGrid", "UserGrid"});
    rows("QAction", {"Strains1", "OligosMenu1", "Plasmidsmenu1", "Antibodies1", "Inventories1", "ImportStrains1",
                     "ImportOligos1", "ImportPlasmids1", "ImportAntibodies1", "ImportInventories1", "Makeacopy1",
                     "Load1", "Setpathmanually1", "Changecolumnorfieldtitles1", "Renamemodules1", "Carbon1",
                     "LightAqua1", "Open1", "Clearlog1", "Aboutus1", "UpdateCryoledger1", "CryoledgerHomepage1",
                     "On2", "Off2", "Addnew2", "Duplicate2", "Editdata1"});
}

void TestMainWindowShell::namedObjects()
{
    QFETCH(QString, name);
    QFETCH(QString, className);

    // findChild searches all descendants and returns the first match; namesAreUnique checks
    // separately that no second object shares the name.
    QObject *object = m_fm->findChild<QObject *>(name);
    QVERIFY2(object, qPrintable(name));
    // inherits also accepts subclasses; on failure the message shows the actual class.
    QVERIFY2(object->inherits(className.toLatin1()), object->metaObject()->className());
}

// The numbered names are easy to mix up between the modules: each must sit on
// its own module's page, on the control with the right caption.
void TestMainWindowShell::moduleCommandNames_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<QString>("where");   // "bar", "popup" or "custom"
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    // Captions by position, parallel to ModuleNames::bar and ModuleNames::popup; changing the
    // order here or in the table breaks every row.
    const char *const barCaptions[6] = {"Add new", "Duplicate", "Print", "(+) Custom list", "Edit", "Delete"};
    const char *const popupCaptions[8] = {"On", "Off", "Add new", "Duplicate", "Edit data",
                                          "Copy sequence to clipboard", "Add  to Custom list", "Open file..."};
    // The "%s" tag makes the object name the row name.
    auto row = [](Module module, const char *where, const char *name, const char *caption) {
        QTest::addRow("%s", name) << module << QString::fromLatin1(where) << QString::fromLatin1(name)
                                  << QString::fromLatin1(caption);
    };
    // Per module: six bar rows, one row per non-null popup name and three custom-page rows.
    // Example: Strain has one null popup entry, so it gives 6 + 7 + 3 = 16 rows, and Oligo gives
    // 17.
    for (Module m : ModuleCatalog::allModules) {
        const ModuleNames &names = moduleNames[int(m)];
        for (int i = 0; i < 6; ++i)
            row(m, "bar", names.bar[i], barCaptions[i]);
        for (int i = 0; i < 8; ++i) {
            if (names.popup[i])
                row(m, "popup", names.popup[i], popupCaptions[i]);
        }
        row(m, "custom", names.customPrint, "Print");
        row(m, "custom", names.customRemove, "Remove");
        row(m, "custom", names.customClear, "Clear list");
    }
}

void TestMainWindowShell::moduleCommandNames()
{
    QFETCH(Module, module);
    QFETCH(QString, where);
    QFETCH(QString, name);
    QFETCH(QString, caption);

    QString text;
    // A popup action must be the same object whether looked up through the window or inside that
    // module's own popup, which proves it sits in the right module's menu.
    if (where == QLatin1String("popup")) {
        // Also reached through the window, as the commands reach it.
        auto *action = m_fm->named<QAction>(qPrintable(name));
        QCOMPARE(m_fm->modulePage(module)->popup()->findChild<QAction *>(name), action);
        text = action->text();
    } else {
        // Bar names are searched on the module page and custom names on the custom list page, and
        // the window-wide lookup must return that same button.
        QAbstractButton *button = where == QLatin1String("bar") ? m_fm->modulePage(module)->button(name)
                                                                 : m_fm->customPage(module)->button(name);
        QVERIFY(button);
        QCOMPARE(m_fm->named<QAbstractButton>(qPrintable(name)), button);
        text = button->text();
    }
    // Exact comparison, whitespace included.
    QCOMPARE(text, caption);
}

// Two objects of one name would make the commands wire the wrong one.
void TestMainWindowShell::namesAreUnique()
{
    // Counts every named descendant; names starting with "qt_" are skipped because Qt gives its
    // own internal children such names.
    QHash<QString, int> counts;
    for (QObject *object : m_fm->findChildren<QObject *>()) {
        if (!object->objectName().isEmpty() && !object->objectName().startsWith(QLatin1String("qt_")))
            ++counts[object->objectName()];
    }
    // Any name seen twice fails with that name as the message.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));

    // findChildren leaves out the window itself, so its own name and title are checked here.
    QCOMPARE(m_fm->objectName(), QStringLiteral("Fm"));
    QCOMPARE(m_fm->windowTitle(), QStringLiteral("Cryoledger Laboratory Manager"));
}

// --- menu -----------------------------------------------------------------

void TestMainWindowShell::menuShortcuts_data()
{
    // An empty QKeySequence in a row means the action must carry no shortcut at all.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");

    QTest::newRow("Strain") << "Strain1" << "Strain" << QKeySequence(QStringLiteral("Ctrl+S"));
    QTest::newRow("Oligo") << "Oligo1" << "Oligo" << QKeySequence(QStringLiteral("Ctrl+O"));
    QTest::newRow("Antibody") << "Antiobdy1" << "Antibody" << QKeySequence(QStringLiteral("Ctrl+A"));
    QTest::newRow("Plasmid") << "Plasmid1" << "Plasmid" << QKeySequence(QStringLiteral("Ctrl+P"));
    QTest::newRow("Species") << "Species4" << "Species" << QKeySequence(QStringLiteral("Ctrl+E"));
    QTest::newRow("Inventory") << "Inventory1" << "Inventory" << QKeySequence(QStringLiteral("Ctrl+I"));
    QTest::newRow("Exit") << "Exit1" << "Exit" << QKeySequence(QStringLiteral("Ctrl+Q"));
    // The open-page items share their captions with other menus but must carry no shortcut.
    QTest::newRow("Open strains") << "Strains12" << "Strains" << QKeySequence();
    QTest::newRow("Open plasmids") << "Plasmids3" << "Plasmids" << QKeySequence();
    QTest::newRow("Open oligos") << "Oligos13" << "Oligos" << QKeySequence();
    QTest::newRow("Open antibodies") << "Antibodies13" << "Antibodies" << QKeySequence();
    QTest::newRow("Open inventories") << "Inventories2" << "Inventories" << QKeySequence();
    QTest::newRow("Open settings") << "Settings1" << "Settings" << QKeySequence();
    QTest::newRow("Refresh") << "Refresh1" << "Refresh" << QKeySequence(Qt::Key_F5);
    QTest::newRow("French") << "Franais1" << QStringLiteral("Français") << QKeySequence();
    QTest::newRow("Spanish") << "Espaol1" << QStringLiteral("Español") << QKeySequence();
    QTest::newRow("Network database") << "Setpathmanually1" << "Load network database..." << QKeySequence();
    QTest::newRow("Windows theme") << "LightAqua1" << "Windows" << QKeySequence();
    QTest::newRow("About") << "Aboutus1" << "About" << QKeySequence();
    QTest::newRow("Check for updates") << "UpdateCryoledger1" << "Check for updates" << QKeySequence();
    QTest::newRow("Web site") << "CryoledgerHomepage1" << "Visit us on Internet" << QKeySequence();
    // Custom list items that reuse the open-menu captions under different object names.
    QTest::newRow("Custom strains") << "Strains1" << "Strains" << QKeySequence();
    QTest::newRow("Custom inventories") << "Inventories1" << "Inventories" << QKeySequence();
}

void TestMainWindowShell::menuShortcuts()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);

    // findChild is used so that a missing action fails with a plain QVERIFY.
    auto *action = m_fm->findChild<QAction *>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
    // The context is checked only where a shortcut exists; WindowShortcut lets it fire whichever
    // child of the active window has focus.
    if (!shortcut.isEmpty())
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
}

void TestMainWindowShell::shortcutsWorkWhileWindowActive()
{
    // The window must be active before key clicks can reach its shortcuts.
    m_fm->show();
    m_fm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fm.get()));
    // A focused grid is a child that could take the keys first; the shortcuts must still fire.
    m_fm->named<QTableView>("StrainGrid")->setFocus();

    QSignalSpy createStrain(m_fm->named<QAction>("Strain1"), &QAction::triggered);
    QSignalSpy createSpecies(m_fm->named<QAction>("Species4"), &QAction::triggered);
    // Each key click is delivered synchronously, so the spies count without waiting.
    QTest::keyClick(m_fm.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(m_fm.get(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(createStrain.count(), 1);
    QCOMPARE(createSpecies.count(), 1);

    // "Exit" closes the window.
    QTest::keyClick(m_fm.get(), Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q runs the Exit item; initTestCase keeps the application running after this, and
    // cleanup still deletes the window.
    QVERIFY(!m_fm->isVisible());
}

void TestMainWindowShell::languageItemsAreCheckable()
{
    // All five language items start checkable and unchecked.
    for (const char *name : {"English1", "Franais1", "Espaol1", "Swedish1", "German1"}) {
        auto *action = m_fm->named<QAction>(name);
        QVERIFY2(action->isCheckable(), name);
        QVERIFY2(!action->isChecked(), name);
    }
    // Independent ticks: ticking one leaves the other as it was.
    m_fm->named<QAction>("English1")->setChecked(true);
    m_fm->named<QAction>("Swedish1")->setChecked(true);
    // English stays ticked after Swedish is ticked, so the items are not in an exclusive group.
    QVERIFY(m_fm->named<QAction>("English1")->isChecked());
}

void TestMainWindowShell::tutorialMenuIsHidden()
{
    // The tutorials menu stays in the menu bar, but its menu action is hidden.
    auto *tutorials = m_fm->named<QMenu>("Videotutorials1");
    QVERIFY(!tutorials->menuAction()->isVisible());
    QVERIFY(m_fm->menuBar()->actions().contains(tutorials->menuAction()));
    QStringList visibleTitles;
    // Collects the captions of the visible menu bar entries in order, with mnemonic markers
    // removed before comparing.
    for (QAction *action : m_fm->menuBar()->actions()) {
        if (action->isVisible())
            visibleTitles << Mnemonics::plain(action->text());
    }
    QCOMPARE(visibleTitles, QStringList({"File", "Tools", "Open", "View", "Help"}));
}

// --- page switching -------------------------------------------------------

void TestMainWindowShell::pageSwitching_data()
{
    // Rows give the trigger's object name, the page that must end up showing and the int each
    // signal must carry.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("moduleSignal");   // moduleButtonClicked argument, -1 none
    QTest::addColumn<int>("customSignal");   // customListChosen argument, -1 none

    // Module buttons and open-menu items emit moduleButtonClicked with the module index (Strain 0
    // to Antibody 3); the inventory button is tested on its own below.
    QTest::newRow("Strains button") << "StrainMenuButton" << "Strainpage" << 0 << -1;
    QTest::newRow("Oligos button") << "OligoMenuButton" << "Oligopage" << 1 << -1;
    QTest::newRow("Plasmids button") << "PlasmidsMenuButton" << "Plasmidpage" << 2 << -1;
    QTest::newRow("Proteins button") << "AntibodyMenuButton" << "Antibodypage" << 3 << -1;
    QTest::newRow("Open strains") << "Strains12" << "Strainpage" << 0 << -1;
    QTest::newRow("Open oligos") << "Oligos13" << "Oligopage" << 1 << -1;
    QTest::newRow("Open plasmids") << "Plasmids3" << "Plasmidpage" << 2 << -1;
    QTest::newRow("Open antibodies") << "Antibodies13" << "Antibodypage" << 3 << -1;
    // Settings triggers show Startpage, which lies inside SettingsPageControl, so isShowing also
    // checks that the outer page control shows the settings branch.
    QTest::newRow("Settings button") << "SettingsMenuButton" << "Startpage" << -1 << -1;
    QTest::newRow("Open settings") << "Settings1" << "Startpage" << -1 << -1;
    QTest::newRow("Home") << "home_button" << "Startpage" << -1 << -1;
    QTest::newRow("User management") << "usermanagement_button" << "USeraccounts" << -1 << -1;
    QTest::newRow("Species") << "species_button" << "SpeciesPage" << -1 << -1;
    QTest::newRow("Import data") << "importdata_button" << "ImportMainPage" << -1 << -1;
    QTest::newRow("Freezers") << "freezers_button" << "Storage" << -1 << -1;
    QTest::newRow("Antibiotics") << "antibiotics_button" << "Antibiotics" << -1 << -1;
    // Label rows are links: the test clicks them with the mouse instead of calling click() or
    // trigger().
    QTest::newRow("Storage link") << "Label38" << "Storage" << -1 << -1;
    QTest::newRow("Antibiotic link") << "Label46" << "Antibiotics" << -1 << -1;
    QTest::newRow("Species link") << "Label53" << "SpeciesPage" << -1 << -1;
    QTest::newRow("User accounts link") << "UserAccountsLink" << "USeraccounts" << -1 << -1;
    QTest::newRow("Import data link") << "ImportDataLink" << "ImportMainPage" << -1 << -1;
    // Custom list items emit only customListChosen, with the module index from 0 to 4.
    QTest::newRow("Custom strains") << "Strains1" << "CustomStrainsPage" << -1 << 0;
    QTest::newRow("Custom oligos") << "OligosMenu1" << "CustomOligoPage" << -1 << 1;
    QTest::newRow("Custom plasmids") << "Plasmidsmenu1" << "CustomPlasmidPage" << -1 << 2;
    QTest::newRow("Custom antibodies") << "Antibodies1" << "CustomAntibodyPage" << -1 << 3;
    QTest::newRow("Custom inventories") << "Inventories1" << "CustomInventoryPage" << -1 << 4;
}

void TestMainWindowShell::pageSwitching()
{
    QFETCH(QString, trigger);
    QFETCH(QString, page);
    QFETCH(int, moduleSignal);
    QFETCH(int, customSignal);

    // Spies are attached before any page change, so every emission is counted.
    QSignalSpy moduleSpy(m_fm.get(), &TFm::moduleButtonClicked);
    QSignalSpy customSpy(m_fm.get(), &TFm::customListChosen);
    QWidget *target = m_fm->findChild<QWidget *>(page);
    QVERIFY(target);

    if (auto *link = m_fm->findChild<QLabel *>(trigger)) {
        // Links are clicked where the user sees them.
        m_fm->showPage(m_fm->named<QWidget>("Startpage"));
        m_fm->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fm.get()));
        QTest::mouseClick(link, Qt::LeftButton);
    } else {
        // Start from a page that no trigger leads to.
        m_fm->showPage(m_fm->named<QWidget>("StrainColumns"));
        QVERIFY(!isShowing(target));
        // A name that is not a button is taken to be an action.
        if (auto *button = m_fm->findChild<QAbstractButton *>(trigger))
            button->click();
        else
            m_fm->named<QAction>(qPrintable(trigger))->trigger();
    }

    QVERIFY(isShowing(target));
    // Exactly one emission when a value is expected, none otherwise; the first argument of the
    // first emission must equal that value.
    QCOMPARE(moduleSpy.count(), moduleSignal < 0 ? 0 : 1);
    if (moduleSignal >= 0)
        QCOMPARE(moduleSpy.first().first().toInt(), moduleSignal);
    QCOMPARE(customSpy.count(), customSignal < 0 ? 0 : 1);
    if (customSignal >= 0)
        QCOMPARE(customSpy.first().first().toInt(), customSignal);
}

// The inventory button may stand for "Customize": the receiver picks the page.
void TestMainWindowShell::inventoryButtonLeavesPageToReceiver()
{
    // Both the inventory button and the Inventories2 item emit moduleButtonClicked(4) but leave
    // the current page alone.
    QSignalSpy moduleSpy(m_fm.get(), &TFm::moduleButtonClicked);
    QWidget *before = m_fm->pageControl()->currentWidget();

    m_fm->moduleButton(Module::Inventory)->click();
    m_fm->named<QAction>("Inventories2")->trigger();

    QCOMPARE(m_fm->pageControl()->currentWidget(), before);
    QCOMPARE(moduleSpy.count(), 2);
    QCOMPARE(moduleSpy.at(0).first().toInt(), 4);
    QCOMPARE(moduleSpy.at(1).first().toInt(), 4);

    // The receiver switches the page with showModulePage; this shows that call reaches
    // InventoryPage.
    m_fm->showModulePage(Module::Inventory);
    QVERIFY(isShowing(m_fm->named<QWidget>("InventoryPage")));
}

void TestMainWindowShell::settingsButtonRewindsStrainImport()
{
    // A later wizard step is added and shown; showPage also switches the outer stacks, as the next
    // check shows with Importpage in SettingsPageControl.
    auto *wizard = m_fm->named<QStackedWidget>("PageControlStrainImport");
    // addWidget reparents the page into the wizard, so it is deleted with the window.
    auto *later = new QWidget;
    wizard->addWidget(later);
    m_fm->showPage(later);
    QCOMPARE(m_fm->settingsPageControl()->currentWidget(), m_fm->named<QWidget>("Importpage"));

    // One click must rewind three stacks at once: wizard to its intro, settings stack to
    // Startpage, main stack to Settingpage.
    m_fm->named<QPushButton>("SettingsMenuButton")->click();

    QCOMPARE(wizard->currentWidget(), m_fm->named<QWidget>("ImportPageIntro"));
    QCOMPARE(m_fm->settingsPageControl()->currentWidget(), m_fm->named<QWidget>("Startpage"));
    QCOMPARE(m_fm->pageControl()->currentWidget(), m_fm->named<QWidget>("Settingpage"));
}

void TestMainWindowShell::hideLabelHidesBothHints()
{
    // Both hints start hidden, so the test shows them itself before clicking.
    auto *hint = m_fm->named<QLabel>("DragColumnLabel");
    auto *hide = m_fm->named<QLabel>("HideLabel");
    QVERIFY(hint->isHidden());
    QVERIFY(hide->isHidden());

    // Mouse clicks need an exposed window.
    m_fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fm.get()));
    hint->show();
    hide->show();
    QSignalSpy hidden(m_fm.get(), &TFm::hideLabelClicked);

    QTest::mouseClick(hint, Qt::LeftButton);   // the hint itself is no link
    QVERIFY(hint->isVisible());
    QCOMPARE(hidden.count(), 0);

    // A click on HideLabel hides the hint and itself and emits hideLabelClicked once.
    QTest::mouseClick(hide, Qt::LeftButton);
    QVERIFY(hint->isHidden());
    QVERIFY(hide->isHidden());
    QCOMPARE(hidden.count(), 1);
}

// Each module's label, column list and "Select all" button stand in one column
// of the page, so the names must match up with the positions.
void TestMainWindowShell::columnsPageControls_data()
{
    // Rows name a module's label, column list and select-all button, plus the shared x position of
    // that column.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("selectAll");
    QTest::addColumn<int>("left");

    // Every column lays out the same way at its own x. Example for oligos: label at (185, 20),
    // list at (185, 40) sized 166x288, button at (185, 334).
    QTest::newRow("strains") << "SettingStrainLabel" << "StrainsChecklistbox" << "SelectAll1Button" << 3;
    QTest::newRow("oligos") << "SettingOligoLabel" << "OligosChecklistbox" << "SelectAll2Button" << 185;
    QTest::newRow("antibodies") << "SettingAntibodyLabel" << "AntibodyCheckListbox" << "SelectAll3Button" << 366;
    QTest::newRow("plasmids") << "SettingPlasmidLabel" << "PlasmidsChecklistbox" << "SelectAll4Button" << 550;
    QTest::newRow("inventories") << "SettingInventoryLabel" << "InventoryChecklistbox" << "SelectAll5Button"
                                 << 734;
}

void TestMainWindowShell::columnsPageControls()
{
    QFETCH(QString, label);
    QFETCH(QString, list);
    QFETCH(QString, selectAll);
    QFETCH(int, left);

    QWidget *page = m_fm->named<QWidget>("StrainColumns");
    auto *title = m_fm->named<QLabel>(qPrintable(label));
    auto *columns = m_fm->named<QListWidget>(qPrintable(list));
    auto *button = m_fm->named<QPushButton>(qPrintable(selectAll));
    // All three must be direct children of StrainColumns, so their positions are in page
    // coordinates.
    for (QWidget *widget : {static_cast<QWidget *>(title), static_cast<QWidget *>(columns),
                            static_cast<QWidget *>(button)})
        QCOMPARE(widget->parentWidget(), page);
    QCOMPARE(title->pos(), QPoint(left, 20));
    QCOMPARE(columns->geometry(), QRect(left, 40, 166, 288));
    QCOMPARE(button->pos(), QPoint(left, 334));
    QCOMPARE(button->text(), QStringLiteral("Select all"));
    // Checked on every row; the hidden list and the reset button are shared by all columns.
    QVERIFY(m_fm->named<QListWidget>("ItemIndexListBox")->isHidden());
    QCOMPARE(m_fm->named<QPushButton>("Button1")->text(), QStringLiteral("Reset field titles"));

    // A click on the module label is the rename command's, and leaves the page as it is.
    m_fm->showPage(page);
    m_fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fm.get()));
    // linkClicked carries the clicked label's object name, here the row's label name.
    QSignalSpy links(m_fm.get(), &TFm::linkClicked);
    QTest::mouseClick(title, Qt::LeftButton);
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.first().first().toString(), label);
    QVERIFY(isShowing(page));
}

// --- module pages -----------------------------------------------------------

void TestMainWindowShell::speciesFilterOnStrainPageOnly()
{
    // Only the strain page has a species filter: a 190 px SpeciesCB inside Strainpage.
    QComboBox *filter = m_fm->modulePage(Module::Strain)->speciesFilter();
    QVERIFY(filter);
    QCOMPARE(filter->objectName(), QStringLiteral("SpeciesCB"));
    QCOMPARE(filter->width(), 190);
    QVERIFY(m_fm->named<QWidget>("Strainpage")->isAncestorOf(filter));
    // Other module pages must report no filter and hold no combo box at all.
    for (Module module : ModuleCatalog::allModules) {
        if (module == Module::Strain)
            continue;
        QVERIFY(!m_fm->modulePage(module)->speciesFilter());
        QVERIFY(!m_fm->modulePage(module)->findChild<QComboBox *>());
    }
    // Exactly one SpeciesCB in the whole window.
    QCOMPARE(m_fm->findChildren<QComboBox *>(QStringLiteral("SpeciesCB")).size(), 1);
}

void TestMainWindowShell::recordGrids_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("page");
    // True when the grid's Base colour must equal the application's Button colour instead of its
    // Base colour.
    QTest::addColumn<bool>("buttonFace");

    // Only the strain and plasmid grids take the button face colour.
    QTest::newRow("StrainGrid") << "StrainGrid" << "Strainpage" << true;
    QTest::newRow("OligoGrid") << "OligoGrid" << "Oligopage" << false;
    QTest::newRow("PlasmidGrid") << "PlasmidGrid" << "Plasmidpage" << true;
    QTest::newRow("AntibodyGrid") << "AntibodyGrid" << "Antibodypage" << false;
    QTest::newRow("InventoryGrid") << "InventoryGrid" << "InventoryPage" << false;
    QTest::newRow("CustomStrainGrid") << "CustomStrainGrid" << "CustomStrainsPage" << false;
    QTest::newRow("CustomOligoGrid") << "CustomOligoGrid" << "CustomOligoPage" << false;
    QTest::newRow("CustomPlasmidGrid") << "CustomPlasmidGrid" << "CustomPlasmidPage" << false;
    QTest::newRow("CustomAntibodyGrid") << "CustomAntibodyGrid" << "CustomAntibodyPage" << false;
    QTest::newRow("CustomInventoryGrid") << "CustomInventoryGrid" << "CustomInventoryPage" << false;
}

void TestMainWindowShell::recordGrids()
{
    QFETCH(QString, grid);
    QFETCH(QString, page);
    QFETCH(bool, buttonFace);

    auto *view = m_fm->findChild<QTableView *>(grid);
    QVERIFY(view);
    QVERIFY(m_fm->findChild<QWidget *>(page)->isAncestorOf(view));
    // Every record grid is read-only, selects whole rows with extended selection, has movable and
    // clickable column headers, a visible row header, grid lines, a custom context menu, a
    // pointing hand cursor on its viewport and 12 px Tahoma.
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(view->horizontalHeader()->sectionsMovable());
    QVERIFY(view->horizontalHeader()->sectionsClickable());
    QVERIFY(!view->verticalHeader()->isHidden());
    QVERIFY(view->showGrid());
    QCOMPARE(view->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(view->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(view->font().pixelSize(), 12);

    // QApplication::palette(view) is the palette the application would give a widget of this
    // class, which is the reference for both colour choices.
    const QPalette app = QApplication::palette(view);
    const QColor expected = buttonFace ? app.color(QPalette::Active, QPalette::Button)
                                       : app.color(QPalette::Active, QPalette::Base);
    QCOMPARE(view->palette().color(QPalette::Active, QPalette::Base), expected);

    // Row multi-selection with Ctrl, and nothing to edit.
    fillGrid(view);
    // Selects row 0, then adds row 2 the way a Ctrl+click would.
    view->selectRow(0);
    // Select together with Rows adds to the current selection and widens index (2, 0) to its whole
    // row, so two rows end up selected.
    view->selectionModel()->select(view->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 2);
}

void TestMainWindowShell::selectionMarkWhenUnfocused_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("keepsMark");

    // The four main module grids drop the selection colour when unfocused; the inventory grid and
    // all custom list grids keep it.
    QTest::newRow("StrainGrid") << "StrainGrid" << false;
    QTest::newRow("OligoGrid") << "OligoGrid" << false;
    QTest::newRow("PlasmidGrid") << "PlasmidGrid" << false;
    QTest::newRow("AntibodyGrid") << "AntibodyGrid" << false;
    QTest::newRow("InventoryGrid") << "InventoryGrid" << true;
    QTest::newRow("CustomStrainGrid") << "CustomStrainGrid" << true;
    QTest::newRow("CustomOligoGrid") << "CustomOligoGrid" << true;
    QTest::newRow("CustomPlasmidGrid") << "CustomPlasmidGrid" << true;
    QTest::newRow("CustomAntibodyGrid") << "CustomAntibodyGrid" << true;
    QTest::newRow("CustomInventoryGrid") << "CustomInventoryGrid" << true;
}

void TestMainWindowShell::selectionMarkWhenUnfocused()
{
    QFETCH(QString, grid);
    QFETCH(bool, keepsMark);

    auto *view = m_fm->findChild<QTableView *>(grid);
    QVERIFY(view);
    const QPalette palette = view->palette();
    const QColor activeMark = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor inactiveMark = palette.color(QPalette::Inactive, QPalette::Highlight);
    // Keeping the mark means the inactive highlight and highlighted text equal the active ones;
    // dropping it means the inactive highlight equals the inactive base, which must differ from
    // the active highlight.
    if (keepsMark) {
        QCOMPARE(inactiveMark, activeMark);
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::HighlightedText),
                 palette.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        QCOMPARE(inactiveMark, palette.color(QPalette::Inactive, QPalette::Base));
        QVERIFY(inactiveMark != activeMark);
    }

    // What is drawn: a selected cell of the unfocused grid.
    m_fm->showPage(view);
    m_fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fm.get()));
    fillGrid(view);
    view->selectRow(1);
    // Focus moves to SearchEdit so the grid paints its selection as unfocused.
    view->clearFocus();
    m_fm->named<QLineEdit>("SearchEdit")->setFocus();
    QVERIFY(!view->hasFocus());
    // Samples 3 px in from the right edge of cell (1, 2), at mid-height, away from the cell text
    // and the grid lines.
    const QRect cell = view->visualRect(view->model()->index(1, 2));
    const QImage image = view->viewport()->grab().toImage();
    const QColor drawn = image.pixelColor(cell.right() - 3, cell.center().y());
    // A kept mark must paint exactly the active highlight; otherwise any other colour passes, and
    // its hex name is shown on failure.
    if (keepsMark)
        QCOMPARE(drawn.rgb(), activeMark.rgb());
    else
        QVERIFY2(drawn.rgb() != activeMark.rgb(), qPrintable(drawn.name()));

    // A theme switch keeps the rule.
    QPalette themed = QApplication::palette();
    // The new theme changes both highlight and base, so either rule can be seen to follow it.
    themed.setColor(QPalette::Highlight, QColor(10, 120, 30));
    themed.setColor(QPalette::Base, QColor(250, 250, 240));
    // The old palette is saved so later tests see the original colours.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(themed);
    // Without a running event loop Qt does not announce the change itself.
    QEvent change(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(view, &change);
    // Read before restoring; after the restore and second event the view is back on the old
    // colours.
    const QPalette after = view->palette();
    QApplication::setPalette(saved);
    QApplication::sendEvent(view, &change);
    // Keeping grids take the new highlight for the inactive group; the others take the new
    // inactive base.
    if (keepsMark)
        QCOMPARE(after.color(QPalette::Inactive, QPalette::Highlight), QColor(10, 120, 30));
    else
        QCOMPARE(after.color(QPalette::Inactive, QPalette::Highlight),
                 after.color(QPalette::Inactive, QPalette::Base));
}

void TestMainWindowShell::printButtonsAreSplitButtons()
{
    // Species print button plus, per module, the bar print button with its menu and the custom
    // list print button with its menu.
    struct PrintButton { const char *button; const char *menu; QWidget *page; };
    QVector<PrintButton> buttons = {{"Button22", "SpeciesPrintPopup", m_fm->named<QWidget>("SpeciesPage")}};
    for (Module m : ModuleCatalog::allModules) {
        buttons.append({moduleNames[int(m)].bar[2], moduleNames[int(m)].printMenu, m_fm->modulePage(m)});
        buttons.append({moduleNames[int(m)].customPrint, moduleNames[int(m)].customPrintMenu, m_fm->customPage(m)});
    }
    for (const PrintButton &print : buttons) {
        auto *button = m_fm->named<QToolButton>(print.button);
        QVERIFY2(print.page->isAncestorOf(button), print.button);
        // MenuButtonPopup splits the button: the face runs the command and the arrow opens the
        // menu.
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(button->menu(), m_fm->named<QMenu>(print.menu));
        QCOMPARE(button->text(), QStringLiteral("Print"));
    }
    // The page accessors must return the same menus as the window-wide name lookup.
    QCOMPARE(m_fm->modulePage(Module::Oligo)->printMenu(), m_fm->named<QMenu>("OligoPrintPopup"));
    QCOMPARE(m_fm->customPage(Module::Oligo)->printMenu(), m_fm->named<QMenu>("CustomOligoPrintPopup"));
    QCOMPARE(m_fm->named<QToolButton>("CustomButton")->menu(), m_fm->named<QMenu>("CustomPopup"));
    // The custom list button's menu holds exactly five actions, separators included.
    QCOMPARE(m_fm->named<QMenu>("CustomPopup")->actions().size(), 5);
}

void TestMainWindowShell::moduleButtonBar()
{
    // Plasmid bar: each button's caption, x position and its 37 px height, in bar order.
    ModulePage *page = m_fm->modulePage(Module::Plasmid);
    struct Expected { QString name; QString caption; int left; };
    const Expected expected[] = {
        {"Button20", "Add new", 5},
        {"Button21", "Duplicate", 110},
        {"Button43", "Print", 223},
        {"AddCustomPlasmidButton", "(+) Custom list", 336},
        {"Button44", "Edit", 476},
        {"DeletePlasmidButton", "Delete", 586},
    };
    for (const Expected &e : expected) {
        QAbstractButton *button = page->button(e.name);
        QVERIFY2(button, qPrintable(e.name));
        QCOMPARE(button->text(), e.caption);
        QCOMPARE(button->x(), e.left);
        QCOMPARE(button->height(), 37);
    }
    // button() searches only its own page, so a strain name is not found on the plasmid page.
    QVERIFY(!page->button(QStringLiteral("StrainNewButton")));
    CustomListPage *custom = m_fm->customPage(Module::Strain);
    QCOMPARE(custom->button(QStringLiteral("Button39"))->text(), QStringLiteral("Clear list"));
    // Custom list buttons are 99x37.
    QCOMPARE(custom->button(QStringLiteral("CustomStrainRemoveButton"))->size(), QSize(99, 37));
}

void TestMainWindowShell::popupItems_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<QStringList>("items");

    // Every popup starts with a Highlight submenu and ends with the custom list and open-file
    // items; only Oligo adds a copy item and a separator between them.
    const QStringList head = {"Highlight", "-", "Add new", "Duplicate", "Edit data", "-"};
    const QStringList tail = {"Add  to Custom list", "-", "Open file..."};
    QTest::newRow("Strain") << Module::Strain << head + tail;
    QTest::newRow("Oligo") << Module::Oligo << head + QStringList{"Copy sequence to clipboard", "-"} + tail;
    QTest::newRow("Plasmid") << Module::Plasmid << head + tail;
    QTest::newRow("Antibody") << Module::Antibody << head + tail;
    QTest::newRow("Inventory") << Module::Inventory << head + tail;
}

void TestMainWindowShell::popupItems()
{
    QFETCH(Module, module);
    QFETCH(QStringList, items);

    ModulePage *page = m_fm->modulePage(module);
    QMenu *popup = page->popup();
    // The popup's name is the page prefix plus "Popup", for example "OligoPopup" for the oligo
    // page.
    QCOMPARE(popup->objectName(), page->prefix() + "Popup");
    QCOMPARE(actionTexts(popup), items);
    // The first entry must be a submenu holding exactly On and Off.
    QMenu *highlight = popup->actions().first()->menu();
    QVERIFY(highlight);
    QCOMPARE(actionTexts(highlight), QStringList({"On", "Off"}));
    // Copy1 exists on the oligo page and nowhere else among the module pages.
    QCOMPARE(page->findChild<QAction *>(QStringLiteral("Copy1")) != nullptr, module == Module::Oligo);
}

void TestMainWindowShell::doubleClickOpensPopupNotEditor()
{
    // Oligo page shown and window exposed so mouse events reach the grid viewport.
    m_fm->showModulePage(Module::Oligo);
    m_fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fm.get()));
    ModulePage *page = m_fm->modulePage(Module::Oligo);
    QTableView *grid = page->grid();
    fillGrid(grid);
    // Clicks land in the middle of cell (1, 1) of the filled grid.
    const QPoint cell = grid->visualRect(grid->model()->index(1, 1)).center();

    // QTest's double click sends only the second click's event.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    // QTRY_VERIFY keeps the event loop running until the popup shows or the timeout passes.
    QTRY_VERIFY(page->popup()->isVisible());
    // No QLineEdit under the viewport means the double click opened no cell editor.
    QVERIFY(!grid->viewport()->findChild<QLineEdit *>());   // no cell editor
    page->popup()->hide();

    // The right click goes through the context-menu request.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, cell, grid->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(grid->viewport(), &rightClick);
    QTRY_VERIFY(page->popup()->isVisible());
    page->popup()->hide();
}

// --- dialogs --------------------------------------------------------------

void TestMainWindowShell::fileFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    // Rows turn "description|pattern" pairs into Qt filters: blanks before the bar are dropped,
    // pairs are joined by ";;", ";" inside a pattern becomes a space, and empty input gives empty
    // output.
    QTest::newRow("one pair") << "Cryoledger database|*.fdb" << "Cryoledger database (*.fdb)";
    QTest::newRow("blank before bar") << "All files |*.*" << "All files (*.*)";
    QTest::newRow("two pairs") << "PDF file|*.pdf|Text file|*.txt" << "PDF file (*.pdf);;Text file (*.txt)";
    QTest::newRow("several patterns") << "Tables|*.csv;*.txt" << "Tables (*.csv *.txt)";
    QTest::newRow("empty") << "" << "";
}

void TestMainWindowShell::fileFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(WidgetUserInterface::qtFilter(filter), expected);
}

void TestMainWindowShell::splashShowsBusyCursorWhileVisible()
{
    // The test relies on an empty override cursor stack at the start.
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        // The splash is 408x149 and frameless; showAndPaint shows it and pushes a wait cursor, and
        // close pops it again.
        TSplashForm splash;
        QCOMPARE(splash.size(), QSize(408, 149));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        splash.showAndPaint();
        QVERIFY(splash.isVisible());
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        splash.close();
        QVERIFY(!QGuiApplication::overrideCursor());
        splash.close();   // closing twice must not pop someone else's cursor
    }
    // Another owner's cursor sits under the guards; nested SplashGuards must show the wait cursor
    // while any is alive and then leave the cross cursor in place.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    {
        SplashGuard outer;
        {
            SplashGuard inner;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Removes the test's own cross cursor so the stack is empty again.
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        // Destroying a shown splash without close must still remove its wait cursor.
        TSplashForm destroyedWhileShown;
        destroyedWhileShown.showAndPaint();
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Generates main, which creates the application object and runs every test function in declaration
// order.
QTEST_MAIN(TestMainWindowShell)
#include "tst_mainwindowshell.moc"
