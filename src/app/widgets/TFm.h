#pragma once

#include <QMainWindow>
#include <QString>

class CustomListPage;
class ModulePage;
class QAction;
class QKeySequence;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;

// The main window's widgets: the top panel with the search controls, the
// module button row, the page control with the module, custom-list and
// settings pages, and the main menu. Every widget and action carries its
// object name, so the commands wired later find them with named<T>().
class TFm : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int ModuleCount = 5;   // 0 strains, 1 oligos, 2 plasmids, 3 antibodies, 4 inventories

    explicit TFm(QWidget *parent = nullptr);
    ~TFm() override;

    // The descendant with that object name; it must exist.
    template<class T>
    T *named(const char *objectName) const
    {
        T *child = findChild<T *>(QString::fromLatin1(objectName));
        Q_ASSERT_X(child, "TFm::named", objectName);
        return child;
    }

    // The designed size of the window (client area and menu bar).
    QSize designedSize() const;

    ModulePage *modulePage(int module) const;
    CustomListPage *customPage(int module) const;
    QPushButton *moduleButton(int module) const;
    QStackedWidget *pageControl() const { return m_pageControl; }
    QStackedWidget *settingsPageControl() const { return m_settingsPageControl; }

    // Makes page current in its page control and in every page control that
    // holds it, e.g. a settings page also brings up Settingpage.
    void showPage(QWidget *page);
    // The module page itself, without the signal a button click gives.
    void showModulePage(int module);

signals:
    // A module button or its "Open" item was used. For modules 0 to 3 the page
    // is already showing; the inventory page is left to the receiver, which
    // decides between the page and the "Customize" path.
    void moduleButtonClicked(int module);
    // An item of the custom-list menu was chosen; its page is already showing.
    void customListChosen(int module);
    // "Hide" under the column hint was clicked; both labels are hidden already.
    void hideLabelClicked();
    // A link label of the settings start page was clicked (after any page
    // switch it does itself).
    void linkClicked(const QString &objectName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    QWidget *buildHeader();
    void buildPages();
    QWidget *buildSettingPage();
    QWidget *buildStartPage();
    QWidget *buildColumnsPage();
    // printButtonName: the page also gets a split "Print" button with a menu of printMenuName.
    QWidget *buildReferenceListPage(const char *pageName, const QString &heading, const char *gridName,
                                    const char *const buttonNames[3], const char *addCaption,
                                    const char *printButtonName = nullptr, const char *printMenuName = nullptr);
    QWidget *buildImportPage(const char *pageName, const char *wizardName, const char *introName);
    void buildSpeciesPopup(QTableView *grid);
    void layoutHeader();
    QLabel *makeLink(QWidget *parent, const char *name, const QString &text);
    void linkActivated(QLabel *link);
    void connectPageSwitching();

    QWidget *m_header = nullptr;
    QStackedWidget *m_pageControl = nullptr;
    QStackedWidget *m_settingsPageControl = nullptr;
    ModulePage *m_modulePages[ModuleCount] = {};
    CustomListPage *m_customPages[ModuleCount] = {};
    QPushButton *m_moduleButtons[ModuleCount] = {};
};
