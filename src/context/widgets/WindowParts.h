#pragma once

#include "data/Module.h"

#include <QVector>

class CustomListPage;
class ModulePage;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QWidget;

// The main window's controls the feature controllers wire up. The window
// fills it once when it is built; every pointer lives as long as the window.
// Kept below the features so a controller needs neither the window class nor
// the folder it lives in.
struct WindowParts
{
    // The search controls of the top panel.
    struct SearchBar
    {
        QLineEdit *edit = nullptr;          // SearchEdit
        QComboBox *target = nullptr;        // SearchCombobox
        QComboBox *column = nullptr;        // SearchColumnCB
        // Maps an entry of the column list to a grid position; never shown.
        QListWidget *itemIndex = nullptr;   // ItemIndexListBox
    };

    // A list of the settings area: its page, grid and the buttons under it.
    struct ListPage
    {
        QWidget *page = nullptr;
        QTableView *grid = nullptr;
        QPushButton *addButton = nullptr;
        QPushButton *editButton = nullptr;
        QPushButton *deleteButton = nullptr;
        QToolButton *printButton = nullptr;   // the species list only
        QMenu *printMenu = nullptr;
    };

    // What the window holds for a module outside its two pages.
    struct ModuleControls
    {
        QPushButton *button = nullptr;
        QAction *openAction = nullptr;
        QAction *createAction = nullptr;
        QAction *importAction = nullptr;
        QAction *customAction = nullptr;
        // Its column on the columns page.
        QLabel *settingsLabel = nullptr;
        QListWidget *columnList = nullptr;
        QPushButton *selectAllButton = nullptr;
        // Its import wizard.
        QWidget *importPage = nullptr;
        QStackedWidget *importWizard = nullptr;
        QWidget *importIntro = nullptr;
    };

    // The buttons across the top of the settings area.
    struct SettingsStrip
    {
        QPushButton *home = nullptr;
        QPushButton *userManagement = nullptr;
        QPushButton *renameColumns = nullptr;
        QPushButton *species = nullptr;
        QPushButton *importData = nullptr;
        QPushButton *freezers = nullptr;
        QPushButton *antibiotics = nullptr;
    };

    // The settings area's pages besides the lists.
    struct SettingsPages
    {
        QWidget *settingPage = nullptr;     // Settingpage, the page control's page
        QWidget *startPage = nullptr;
        QWidget *columnsPage = nullptr;     // StrainColumns
        QPushButton *resetTitlesButton = nullptr;
        QWidget *importMainPage = nullptr;
    };

    // The species grid's context menu.
    struct SpeciesPopup
    {
        QMenu *menu = nullptr;
        QAction *highlightOn = nullptr;
        QAction *highlightOff = nullptr;
        QAction *addNew = nullptr;
        QAction *duplicate = nullptr;
        QAction *editData = nullptr;
    };

    // The menu bar's items that are not per module.
    struct MainMenu
    {
        QAction *createSpecies = nullptr;
        QAction *exit = nullptr;
        QAction *makeCopy = nullptr;
        QAction *loadLocal = nullptr;
        QAction *loadNetwork = nullptr;
        QAction *importFromFile = nullptr;   // "Tools" / "Import"
        QAction *changeTitles = nullptr;
        QAction *renameModules = nullptr;
        QAction *english = nullptr;
        QAction *french = nullptr;
        QAction *spanish = nullptr;
        QAction *swedish = nullptr;
        QAction *german = nullptr;
        QAction *carbon = nullptr;
        QAction *lightAqua = nullptr;
        QAction *openLog = nullptr;
        QAction *clearLog = nullptr;
        QAction *settings = nullptr;
        QAction *refresh = nullptr;
        // Keys of the page in view, in no menu: new record, edit, print, find.
        QAction *newRecord = nullptr;
        QAction *editRecord = nullptr;
        QAction *print = nullptr;
        QAction *find = nullptr;
        QMenu *tutorials = nullptr;
        // Its eleven items in menu order; each carries its designed object name.
        QVector<QAction *> tutorialItems;
        QAction *about = nullptr;
        QAction *checkUpdates = nullptr;
        QAction *homepage = nullptr;
    };

    SearchBar searchBar;
    MainMenu mainMenu;
    SettingsStrip settingsStrip;
    SettingsPages settingsPages;
    ListPage speciesList;
    ListPage locationList;
    ListPage antibioticList;
    ListPage userList;
    SpeciesPopup speciesPopup;
    QToolButton *customButton = nullptr;
    QMenu *customMenu = nullptr;
    QStackedWidget *pageControl = nullptr;

    ModulePage *modulePages[moduleCount] = {};
    CustomListPage *customPages[moduleCount] = {};
    QPushButton *moduleButtons[moduleCount] = {};
    ModuleControls controls[moduleCount];

    ModulePage *modulePage(Module module) const { return modulePages[int(module)]; }
    CustomListPage *customPage(Module module) const { return customPages[int(module)]; }
    QPushButton *moduleButton(Module module) const { return moduleButtons[int(module)]; }
    const ModuleControls &moduleControls(Module module) const { return controls[int(module)]; }
};

// Where the feature controllers may take the main window.
class WindowNavigation
{
public:
    virtual ~WindowNavigation() = default;

    // Makes page current in its page control and in every page control that
    // holds it, e.g. a settings page also brings up the settings area.
    virtual void showPage(QWidget *page) = 0;
    // The module page itself, without the signal a button click gives.
    virtual void showModulePage(Module module) = 0;
    // The window, as the parent of dialogs.
    virtual QWidget *windowWidget() = 0;
    virtual void closeWindow() = 0;
};
