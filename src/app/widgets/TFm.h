#pragma once

#include "browse/widgets/ModulePage.h"
#include "context/widgets/WindowParts.h"
#include "data/Module.h"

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
class TFm : public QMainWindow, public WindowNavigation
{
    Q_OBJECT

public:
    using SearchBar = WindowParts::SearchBar;
    using ListPage = WindowParts::ListPage;
    using ModuleControls = WindowParts::ModuleControls;
    using SettingsStrip = WindowParts::SettingsStrip;
    using SettingsPages = WindowParts::SettingsPages;
    using SpeciesPopup = WindowParts::SpeciesPopup;
    using MainMenu = WindowParts::MainMenu;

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

    const SearchBar &searchBar() const { return m_parts.searchBar; }
    QToolButton *customButton() const { return m_parts.customButton; }
    QMenu *customMenu() const { return m_parts.customMenu; }
    QPushButton *settingsButton() const { return m_settingsButton; }
    // The column hint and its "Hide" link.
    QLabel *dragColumnLabel() const { return m_dragColumnLabel; }
    QLabel *hideLabel() const { return m_hideLabel; }
    const MainMenu &mainMenu() const { return m_parts.mainMenu; }
    const SettingsStrip &settingsStrip() const { return m_parts.settingsStrip; }
    const SettingsPages &settingsPages() const { return m_parts.settingsPages; }
    const ListPage &speciesList() const { return m_parts.speciesList; }
    const ListPage &locationList() const { return m_parts.locationList; }
    const ListPage &antibioticList() const { return m_parts.antibioticList; }
    const ListPage &userList() const { return m_parts.userList; }
    const SpeciesPopup &speciesPopup() const { return m_parts.speciesPopup; }
    const ModuleControls &moduleControls(Module module) const;

    // The designed size of the window (client area and menu bar).
    QSize designedSize() const;

    ModulePage *modulePage(Module module) const;
    CustomListPage *customPage(Module module) const;
    QPushButton *moduleButton(Module module) const;
    QStackedWidget *pageControl() const { return m_parts.pageControl; }
    QStackedWidget *settingsPageControl() const { return m_settingsPageControl; }

    // What the feature controllers wire up.
    const WindowParts &parts() const { return m_parts; }

    void showPage(QWidget *page) override;
    void showModulePage(Module module) override;
    QWidget *windowWidget() override { return this; }
    void closeWindow() override { close(); }

signals:
    // A module button or its "Open" item was used. For modules 0 to 3 the page
    // is already showing; the inventory page is left to the receiver, which
    // decides between the page and the "Customize" path.
    void moduleButtonClicked(Module module);
    // An item of the custom-list menu was chosen; its page is already showing.
    void customListChosen(Module module);
    // "Hide" under the column hint was clicked; both labels are hidden already.
    void hideLabelClicked();
    // A link label of the settings start page or a module name of the columns
    // page was clicked (after any page switch it does itself); the signals
    // below name the ones the commands act on.
    void linkClicked(const QString &objectName);
    void userAccountsLinkClicked();
    void showHideColumnsLinkClicked();
    // The module's name on the columns page: the rename command's.
    void moduleNameClicked(Module module);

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
    // The controls the feature controllers wire up.
    WindowParts m_parts;
    QStackedWidget *m_settingsPageControl = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_emblem = nullptr;
    QLabel *m_logo = nullptr;
    QPixmap m_logoPicture;   // as drawn, before any theme's tint
    QWidget *m_hintArea = nullptr;
    QLabel *m_dragColumnLabel = nullptr;
    QLabel *m_hideLabel = nullptr;
    QPushButton *m_settingsButton = nullptr;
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
