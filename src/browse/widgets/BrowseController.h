#pragma once

#include "context/widgets/WindowParts.h"
#include "data/Module.h"

#include <QObject>
#include <QVector>
#include <functional>

class AppContext;
class QAbstractButton;
class GridBinding;
class QTableView;
class UserInterface;

// The module pages at work: grids bound to their datasets, highlighting from
// the context menus, the grid keys, and the run of a command with its errors
// shown in the standard error box.
class BrowseController : public QObject
{
    Q_OBJECT

public:
    BrowseController(AppContext &app, const WindowParts &window, UserInterface &ui, QObject *parent = nullptr);

    GridBinding *moduleGrid(Module module) const { return m_moduleGrids[int(module)]; }
    GridBinding *customGrid(Module module) const { return m_customGrids[int(module)]; }
    GridBinding *speciesGrid() const { return m_speciesGrid; }
    GridBinding *binding(QTableView *grid) const;

    // Highlight commands: the selected rows of a module grid, or the current species.
    void AlertModuleMulti(Module module, int value);
    void AlertSpecies(int value);

    // Runs a command, showing any error it raises in the standard error box.
    void guarded(const std::function<void()> &command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The "Edit" button that Enter on that grid stands for; nullptr for other grids.
    QAbstractButton *editButtonFor(QObject *grid) const;
    void bindGrids();
    void wireHighlight();
    void showError(const QString &text);

    AppContext &m_app;
    WindowParts m_parts;
    UserInterface &m_ui;
    GridBinding *m_moduleGrids[moduleCount] = {};
    GridBinding *m_customGrids[moduleCount] = {};
    GridBinding *m_speciesGrid = nullptr;
    QVector<GridBinding *> m_all;
};
