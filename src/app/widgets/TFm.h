#pragma once

#include "browse/widgets/ModulePage.h"
#include "data/ModuleCatalog.h"

#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QVector>

class CustomListPage;
class QAbstractButton;
class QAction;
class QComboBox;
class QKeySequence;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

// The main window's widgets: the top panel with the search controls, the
// module button row, the page control with the module, custom-list and
// settings pages, and the main menu. The commands reach them through the
// typed accessors below; every widget and action also carries its designed
// object name.
class TFm : public QMainWindow
{
    Q_OBJECT

public:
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

    explicit TFm(QWidget *parent = nullptr);
    ~TFm() override;

    // The descendant with that object name; it must exist. For tests and
    // tools that check the designed names; the program uses the accessors.
    template<class T>
    T *named(const char *objectName) const
    {
        T *child = findChild<T *>(QString::fromLatin1(objectName));
        Q_ASSERT_X(child, "TFm::named", objectName);
        return child;
    }

    const SearchBar &searchBar() const { return m_searchBar; }
    QToolButton *customButton() const { return m_customButton; }
    QMenu *customMenu() const { return m_customMenu; }
    QPushButton *settingsButton() const { return m_settingsButton; }
    // The column hint and its "Hide" link.
    QLabel *dragColumnLabel() const { return m_dragColumnLabel; }
    QLabel *hideLabel() const { return m_hideLabel; }
    const MainMenu &mainMenu() const { return m_menu; }
    const SettingsStrip &settingsStrip() const { return m_strip; }
    const SettingsPages &settingsPages() const { return m_settingsPages; }
    const ListPage &speciesList() const { return m_speciesList; }
    const ListPage &locationList() const { return m_locationList; }
    const ListPage &antibioticList() const { return m_antibioticList; }
    const ListPage &userList() const { return m_userList; }
    const SpeciesPopup &speciesPopup() const { return m_speciesPopup; }
    const ModuleControls &moduleControls(int module) const;
    const ModuleControls &moduleControls(Module module) const { return moduleControls(int(module)); }

    // The designed size of the window (client area and menu bar).
    QSize designedSize() const;

    // module: 0 strains .. 4 inventories.
    ModulePage *modulePage(int module) const;
    ModulePage *modulePage(Module module) const { return modulePage(int(module)); }
    CustomListPage *customPage(int module) const;
    CustomListPage *customPage(Module module) const { return customPage(int(module)); }
    QPushButton *moduleButton(int module) const;
    QPushButton *moduleButton(Module module) const { return moduleButton(int(module)); }
    QStackedWidget *pageControl() const { return m_pageControl; }
    QStackedWidget *settingsPageControl() const { return m_settingsPageControl; }

    // Makes page current in its page control and in every page control that
    // holds it, e.g. a settings page also brings up Settingpage.
    void showPage(QWidget *page);
    // The module page itself, without the signal a button click gives.
    void showModulePage(int module);
    void showModulePage(Module module) { showModulePage(int(module)); }

signals:
    // A module button or its "Open" item was used. For modules 0 to 3 the page
    // is already showing; the inventory page is left to the receiver, which
    // decides between the page and the "Customize" path.
    void moduleButtonClicked(int module);
    // An item of the custom-list menu was chosen; its page is already showing.
    void customListChosen(int module);
    // "Hide" under the column hint was clicked; both labels are hidden already.
    void hideLabelClicked();
    // A link label of the settings start page or a module name of the columns
    // page was clicked (after any page switch it does itself); the signals
    // below name the ones the commands act on.
    void linkClicked(const QString &objectName);
    void userAccountsLinkClicked();
    void showHideColumnsLinkClicked();
    // The module's name on the columns page: the rename command's.
    void moduleNameClicked(int module);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void addPageKeys();
    // The button of the page in view that a key stands for; nullptr where it has none.
    QAbstractButton *pageButton(ModulePage::Command command) const;
    void clickOnPage(ModulePage::Command command);
    QWidget *buildHeader();
    void buildPages();
    QWidget *buildSettingPage();
    QWidget *buildStartPage();
    QWidget *buildColumnsPage();
    // printButtonName: the page also gets a split "Print" button with a menu of printMenuName.
    ListPage buildReferenceListPage(const char *pageName, const char *headingName, const QString &heading, const char *gridName,
                                    const char *const buttonNames[3], const char *addCaption,
                                    const char *printButtonName = nullptr, const char *printMenuName = nullptr);
    QWidget *buildImportPage(Module module);
    void buildSpeciesPopup(QTableView *grid);
    void layoutHeader();
    QLabel *makeLink(QWidget *parent, const char *name, const QString &text);
    void linkActivated(QLabel *link);
    void connectPageSwitching();

    QWidget *m_header = nullptr;
    QStackedWidget *m_pageControl = nullptr;
    QStackedWidget *m_settingsPageControl = nullptr;
    ModulePage *m_modulePages[ModuleCatalog::moduleCount] = {};
    CustomListPage *m_customPages[ModuleCatalog::moduleCount] = {};
    QPushButton *m_moduleButtons[ModuleCatalog::moduleCount] = {};
    ModuleControls m_moduleControls[ModuleCatalog::moduleCount];
    SearchBar m_searchBar;
    QWidget *m_panel = nullptr;
    QLabel *m_emblem = nullptr;
    QLabel *m_logo = nullptr;
    QPixmap m_logoPicture;   // as drawn, before any theme's tint
    QWidget *m_hintArea = nullptr;
    QLabel *m_dragColumnLabel = nullptr;
    QLabel *m_hideLabel = nullptr;
    QToolButton *m_customButton = nullptr;
    QMenu *m_customMenu = nullptr;
    QPushButton *m_settingsButton = nullptr;
    MainMenu m_menu;
    SettingsStrip m_strip;
    SettingsPages m_settingsPages;
    ListPage m_speciesList;
    ListPage m_locationList;
    ListPage m_antibioticList;
    ListPage m_userList;
    SpeciesPopup m_speciesPopup;
    struct StartLinks
    {
        QLabel *userAccounts = nullptr;
        QLabel *showHideColumns = nullptr;
        QLabel *species = nullptr;
        QLabel *storage = nullptr;
        QLabel *antibiotics = nullptr;
        QLabel *importData = nullptr;
    } m_startLinks;
};
