#pragma once

#include "context/widgets/WindowParts.h"
#include "browse/DatasetModel.h"
#include "data/Module.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class AppContext;
class BrowseController;
class QListWidget;
class QTableView;
class UserInterface;

// The "Show/hide/rename columns" page and the module names: which columns each
// module grid shows, in which order and under which titles, kept in the
// settings file; and the names of the modules wherever they appear.
class ColumnLayoutController : public QObject
{
    Q_OBJECT

public:
    ColumnLayoutController(AppContext &app, const WindowParts &window, WindowNavigation &navigation, BrowseController &browse, UserInterface &ui,
                           QObject *parent = nullptr);

    // Start-up: stored order and titles, then the lists, then the visibility.
    void restore();
    // Shutdown: visibility, then order and titles.
    void save();

    QListWidget *list(Module module) const;
    // The module grid's columns in the order shown.
    QVector<DatasetModel::Column> gridColumns(Module module) const;
    // (title, ticked) of each entry of a module's list.
    QVector<QPair<QString, bool>> columnList(Module module) const;
    void CompileColumns();
    void rebuildList(Module module);
    void applyListTicks(Module module);
    void selectAll(Module module);
    void renameColumn(Module module, int entry);
    void renameModule(Module module);

    QString moduleName(Module module) const;
    void RenameModules();
    void FillSearchTitles();
    void MakeButtonUnderlined();

    // The ways onto the page, each behind the write right.
    void showColumnsPage();
    void RenameModulesCommand();
    void RenameColumnsButtonClick();
    void ResetFieldTitles();
    // The inventory module's button and "Open" item.
    void inventoryButtonClicked();
    // The inventory module is named "Customize": its button leads to the renaming page.
    bool inCustomizeState() const;

signals:
    // The module's visible columns changed; the search column list follows.
    void columnsChanged(Module module);

private:
    QTableView *moduleGrid(Module module) const;
    QTableView *customGrid(Module module) const;
    // Left alignment by where each column of the grid stands now.
    void alignColumns(QTableView *grid, Module module);
    void saveOrder(Module module);
    bool refuseWithoutWriteRight();

    AppContext &m_app;
    WindowParts m_parts;
    WindowNavigation &m_nav;
    BrowseController &m_browse;
    UserInterface &m_ui;
};
