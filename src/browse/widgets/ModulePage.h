#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QAction;
class QComboBox;
class QMenu;
class ModuleGuide;
class SearchNotice;
class QTableView;
class TCodedComboBox;
struct ModuleDesc;

// One module's page: the grid, its command bar and its context menu.
class ModulePage : public QWidget
{
    Q_OBJECT

public:
    // Names, grid and species filter from the module's description.
    explicit ModulePage(const ModuleDesc &module, QWidget *parent = nullptr);

    // Look and behaviour shared by the record grids of the module and
    // custom-list pages: read-only, whole rows, several rows at once, movable
    // clickable titles. keepSelectionUnfocused: the selected rows stay marked
    // while another control has the focus. buttonFaceBackground: the grid is
    // painted in the button colour instead of the base colour. Both follow
    // later application palette changes (themes).
    static void setUpRecordGrid(QTableView *grid, bool keepSelectionUnfocused,
                                bool buttonFaceBackground);

    const QString &prefix() const { return m_prefix; }
    QTableView *grid() const { return m_grid; }
    // The strip over the grid while a search is in force.
    SearchNotice *searchNotice() const { return m_searchNotice; }
    // The species filter above the strain grid; nullptr on the other pages.
    TCodedComboBox *speciesFilter() const { return m_speciesFilter; }
    QMenu *popup() const { return m_popup; }
    // The drop-down of the split "Print" button, empty until reports fill it.
    QMenu *printMenu() const { return m_printMenu; }
    // What shows in place of the grid while the module holds no record.
    ModuleGuide *guide() const { return m_guide; }
    void setGuideShown(bool shown);

    // A button of the bottom bar by object name, nullptr when there is none
    // (for tests; the commands use commandButton()).
    QAbstractButton *button(const QString &objectName) const;

    // The bottom bar's commands and the context menu's items by role.
    enum class Command { New, Duplicate, Print, AddCustom, Edit, Delete };
    static constexpr int CommandCount = 6;
    enum class PopupItem { HighlightOn, HighlightOff, New, Duplicate, Edit, CopySequence, AddCustom, OpenFile };
    static constexpr int PopupItemCount = 8;
    QAbstractButton *commandButton(Command command) const;
    // nullptr for an item the module has not (the sequence copy outside oligos).
    QAction *popupAction(PopupItem item) const;

private:
    void buildPopup();
    void buildButtonBar(QWidget *bar);
    void showPopupAtPointer();

    const ModuleDesc &m_module;
    QString m_prefix;
    QTableView *m_grid = nullptr;
    TCodedComboBox *m_speciesFilter = nullptr;
    QMenu *m_popup = nullptr;
    QMenu *m_printMenu = nullptr;
    QAbstractButton *m_commandButtons[CommandCount] = {};
    QAction *m_popupActions[PopupItemCount] = {};
    ModuleGuide *m_guide = nullptr;
    SearchNotice *m_searchNotice = nullptr;
};
