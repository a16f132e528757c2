#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;
class QMenu;
class QTableView;
class SearchNotice;
struct ModuleDesc;

// One module's custom-list page: the grid and the Print / Remove / Clear strip.
class CustomListPage : public QWidget
{
    Q_OBJECT

public:
    // Names and grid from the module's description.
    explicit CustomListPage(const ModuleDesc &module, QWidget *parent = nullptr);

    const QString &prefix() const { return m_prefix; }
    QTableView *grid() const { return m_grid; }
    // The strip over the grid while a search is in force.
    SearchNotice *searchNotice() const { return m_searchNotice; }
    // The drop-down of the split "Print" button; a right click on the grid
    // shows it too once it has items.
    QMenu *printMenu() const { return m_printMenu; }
    // A button of the bottom strip by object name, nullptr when there is none
    // (for tests; the commands use the accessors below).
    QAbstractButton *button(const QString &objectName) const;
    QAbstractButton *printButton() const { return m_printButton; }
    QAbstractButton *removeButton() const;
    QAbstractButton *clearButton() const;

private:
    QString m_prefix;
    QTableView *m_grid = nullptr;
    QMenu *m_printMenu = nullptr;
    QAbstractButton *m_printButton = nullptr;
    QAbstractButton *m_removeButton = nullptr;
    QAbstractButton *m_clearButton = nullptr;
    SearchNotice *m_searchNotice = nullptr;
};
