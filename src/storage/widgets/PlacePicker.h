#pragma once

#include "storage/StorageService.h"
#include "data/Module.h"

#include <QDialog>
#include <QWidget>
#include <optional>
#include <functional>

class AppContext;
class QLabel;
class QPushButton;
class UserInterface;

// The place row of a record dialog: where the record's tubes are
// ("Freezer A › Rack 2 › Box 7 › C4"), a button that opens the box map to
// pick a cell and one that takes the next free cell. A saved record gets its
// cell at once; a new one gets the cells chosen once it is saved.
class PlacePicker : public QWidget
{
    Q_OBJECT
public:
    PlacePicker(AppContext &app, StorageService &storage, UserInterface &ui, Module module, int recordId,
                QWidget *parent = nullptr);

    // Gives the new record the cells chosen for it; what failed is added to
    // warning (the record itself is saved by then).
    void applyPending(int recordId, QString *warning);
    QString placeText() const;
    const QVector<Placement> &pending() const { return m_pending; }

    // Takes a cell of a box for the record: written now for a saved record,
    // held for a new one. False when refused (the reason is shown).
    bool takeCell(int box, Cell cell);
    void pickFromMap();
    void takeNextFree();

    QLabel *placeLabel = nullptr;
    QPushButton *pickButton = nullptr;
    QPushButton *nextFreeButton = nullptr;

    // Runs the cell picker in place of exec() when set (tests); returns the accepted result.
    static std::function<int(class CellPickDialog &)> runner;

private:
    void showPlaces();
    int lastBox() const;

    AppContext &m_app;
    StorageService &m_storage;
    UserInterface &m_ui;
    Module m_module;
    int m_recordId;
    QVector<Placement> m_pending;
};

// A box map to pick one free cell from: the storage tree, the chosen box, OK.
class CellPickDialog : public QDialog
{
    Q_OBJECT
public:
    CellPickDialog(AppContext &app, StorageService &storage, UserInterface &ui, QWidget *parent = nullptr);
    void showBox(int box);
    int box() const;
    std::optional<Cell> cell() const;
    class BoxMapWindow *map() const { return m_map; }

private:
    class BoxMapWindow *m_map;
};
