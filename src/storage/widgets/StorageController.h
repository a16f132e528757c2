#pragma once

#include "storage/StorageService.h"
#include "data/Module.h"

#include <optional>

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class AppContext;
class BoxMapWindow;
class QAction;
class QMenu;
class QWidget;
class UserInterface;

// The freezer boxes from the main window: "Freezer boxes..." opens the box
// map, "Where is it?" shows the current record's box with its cells marked.
class StorageController : public QObject
{
    Q_OBJECT
public:
    // currentRecord: the module and ID of the record in view, none when no module page shows.
    using CurrentRecord = std::function<std::optional<std::pair<Module, int>>()>;
    StorageController(AppContext &app, UserInterface &ui, QMenu *menu, QWidget *mainWindow,
                      CurrentRecord currentRecord, QObject *parent = nullptr);
    ~StorageController() override;

    StorageService &storage() { return m_storage; }
    // The box map, opened when not yet; nullptr when the feature is off (said to the user).
    BoxMapWindow *openBoxMap();
    // Jumps to the box of the record's first tube with its cells marked.
    bool showRecord(Module module, int recordId);
    void markCells(int box, const QVector<Cell> &cells);

    QAction *boxMapAction = nullptr;
    QAction *whereAction = nullptr;

signals:
    void openRecord(Module module, int recordId);
    void printLabels(BoxMapWindow *boxMap);

private:
    void applyTexts();

    AppContext &m_app;
    UserInterface &m_ui;
    QWidget *m_mainWindow;
    CurrentRecord m_currentRecord;
    StorageService m_storage;
    QPointer<BoxMapWindow> m_window;
};
