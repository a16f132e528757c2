#pragma once

#include "base/CryoError.h"
#include "data/RowSet.h"
#include "storage/CellNames.h"
#include "storage/StorageSchema.h"
#include "data/Module.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

class AppContext;
class FbConnection;
class SqlBatch;

// A location of the location list as a place of the storage tree: a location
// without a parent is a top-level place (a freezer, a room); one with a size
// is a box.
struct StorageNode
{
    int id = 0;
    int parent = 0;   // 0: top level
    QString name;
    BoxSize size;
    int used = 0;     // tubes in this box itself
};

// The storage tree as read at one moment.
struct StoragePlaces
{
    QVector<StorageNode> nodes;
    QHash<int, int> index;               // ID -> position in nodes
    QHash<int, QVector<int>> children;   // parent ID (0: top level) -> children in name order
};

// One tube in one cell.
struct Placement
{
    int box = 0;
    Cell cell;
    Module module = Module::Strain;
    int recordId = 0;
    QString name;     // the record's name as stored now; empty when the record is gone
};

// Another installation took the cell first.
class CellTakenError : public CryoError
{
public:
    CellTakenError(const QString &message, Module module, int recordId)
        : CryoError(message), m_module(module), m_recordId(recordId) {}
    Module module() const { return m_module; }
    int recordId() const { return m_recordId; }

private:
    Module m_module;
    int m_recordId;
};

// The storage tree and the places of the tubes. Every place, move and
// clearing is one row written in one statement, checked for the user's
// rights first and logged with the record and both places once committed.
// Refusals throw CryoError with the text the user reads; the database's own
// refusal throws DbError.
class StorageService
{
public:
    explicit StorageService(AppContext &app);

    // Whether the tables are there (made on first use of each attachment);
    // when not, why, and nothing else here works.
    bool available();
    QString unavailableReason();

    // The tree as stored now, with the tubes per box unless told not to count
    // them (then each box keeps the count it had, 0 when new).
    void reload(bool withCounts = true);
    // The places as stored now, read through any attachment (a worker's too).
    static StoragePlaces readPlaces(FbConnection &connection);
    // Takes places read elsewhere; each place held keeps its count.
    void adoptPlaces(StoragePlaces places);
    // Reads a place and those above it when it is not held, so a box can be
    // shown before the whole tree has been read; the rest of the tree is
    // held as it was.
    void loadPlace(int id);
    // Changes whenever places come, go, move or are renamed (not with counts).
    quint64 placesGeneration() const { return m_placesGeneration; }
    const StoragePlaces &places() const { return m_places; }
    // The tubes per box: a statement over the tube table alone, whose cost
    // grows with the tubes, read behind the window where there are many
    // (BOXID, count); applyCounts takes its rows.
    static QString countsStatement();
    void applyCounts(const RowSet &counts);
    const QVector<StorageNode> &nodes() const { return m_places.nodes; }
    const StorageNode *node(int id) const;
    // In name order; 0: the top-level places.
    QVector<int> children(int id) const;
    // "Freezer A › Rack 2 › Box 7"
    QString pathText(int id) const;
    // "Freezer A › Rack 2 › Box 7 › C4"
    QString placeText(int box, Cell cell) const;
    // The place and every place below it, depth first in the tree's order
    // (0: the whole tree).
    QVector<int> placesBelow(int id) const;
    // Tubes and cells in a node and everything below it.
    int usedUnder(int id) const;
    int capacityUnder(int id) const;
    // The first box of that name (ignoring case and runs of blanks).
    std::optional<int> findBox(const QString &name) const;
    // Every box a text names: its name, or its path or the end of it
    // ("Freezer A › Box 7", "Rack 2 > Box 7", "Freezer A/Box 7"). Several
    // when a name is used at several places.
    QVector<int> boxesNamed(const QString &text) const;
    // The records of a module with a tube at the place a text names: a box
    // ("Box 7"), a cell of it ("Box 7 C4"), every box below a place
    // ("Freezer A"), or a lettered cell in any box ("C4"). Empty when the
    // text names no place; never throws.
    QVector<qint64> recordsAt(Module module, const QString &text, int limit = 1000);

    // A new location of the list under parent (0: top level), a box when size says so.
    int createNode(const QString &name, int parent, const BoxSize &size);
    // Moves a place under another and sets its size. A box is not made
    // smaller than its used cells, nor a place put below itself.
    void setNode(int id, int parent, const BoxSize &size);
    // Throws, saying how many, while a location holds places or tubes.
    void checkRemovable(int locationId);

    QVector<Placement> contents(int box);
    // "Freezer A › Box 7 › C4 is already taken by DH5alpha (Strains)...", as stored now.
    QString takenText(int box, Cell cell);
    // The record's name as stored now; empty when it is gone.
    QString recordName(Module module, int recordId);
    // Every cell the record's tubes are in.
    QVector<Placement> placesOf(Module module, int recordId);
    void place(Module module, int recordId, int box, Cell cell);
    // Moves one tube; refused when it is no longer where the caller saw it.
    void move(const Placement &from, int box, Cell cell);
    void clear(const Placement &p);
    // The tubes of a record about to be deleted, taken out in the delete's own
    // transaction: a failed delete leaves them where they are. Returns what
    // it read, for clearedText once the batch is committed; nothing without the tables.
    QVector<Placement> clearWith(SqlBatch &batch, Module module, int recordId);
    // The places cleared, for the delete's own log entry (entries of one
    // second replace each other, so the clearing rides on the delete's).
    QString clearedText(const QVector<Placement> &tubes);
    // The first n free cells of a box, along the rows; fewer when it has fewer.
    QVector<Cell> freeCells(int box, int n);
    // The boxes at or below node with at least n free cells, by one
    // statement over the tubes, in no order.
    QVector<int> boxesWithFreeCells(int node, int n);
    // The first box at or below node, in the tree's order, with n free
    // cells, and those cells.
    struct FreeRun
    {
        int box = 0;
        QVector<Cell> cells;
    };
    std::optional<FreeRun> freeCellsUnder(int node, int n);

private:
    void requireReady();
    void requireWriter();
    const StorageNode &box(int id) const;
    Cell checkedCell(int boxId, Cell cell) const;
    [[noreturn]] void throwTaken(int box, Cell cell);
    void logChange(const QString &action, Module module, int recordId, const QString &from, const QString &to);
    bool isBelow(int id, int ancestor) const;

    AppContext &m_app;
    StorageSchema::State m_state;
    quint64 m_checkedGeneration = 0;
    bool m_checked = false;
    StoragePlaces m_places;
    quint64 m_placesGeneration = 0;
};
