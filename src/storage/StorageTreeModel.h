#pragma once

#include "storage/StorageService.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>

// The storage tree for a view: the places the service held when last
// updated, each row a place under its parent in name order, with the tubes
// and free cells under it once the counts are known. The service's tree
// may grow from one place's path to the whole tree (read behind the
// window): a model of its own copy, reset only when the places change.
class StorageTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role { NodeRole = Qt::UserRole + 1, IsBoxRole };
    enum Column { PlaceColumn, UsedColumn, FreeColumn, ColumnCount };

    explicit StorageTreeModel(const StorageService &storage, QObject *parent = nullptr);

    void setHeaders(const QStringList &titles);
    // Takes the service's places and counts anew: a reset when places came,
    // went, moved or were renamed, else the used and free cells that changed.
    void update();
    // Whether the places shown are the service's (an update changes counts alone).
    bool placesCurrent() const { return m_taken && m_generation == m_storage.placesGeneration(); }
    // Used and free cells are shown once the counts have been read.
    void setCountsKnown(bool known);
    bool countsKnown() const { return m_countsKnown; }
    // The place's row (0: none), and its used and free cells under it.
    QModelIndex indexOf(int node, int column = PlaceColumn) const;
    static int nodeAt(const QModelIndex &index);
    int usedUnder(int node) const { return m_totals.value(node).used; }
    int cellsUnder(int node) const { return m_totals.value(node).cells; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Total
    {
        int used = 0;
        int cells = 0;
        bool operator==(const Total &o) const { return used == o.used && cells == o.cells; }
    };
    const StorageNode *node(int id) const;
    QHash<int, Total> totals() const;

    const StorageService &m_storage;
    StoragePlaces m_places;
    quint64 m_generation = 0;
    bool m_taken = false;          // any places taken yet
    QHash<int, int> m_rows;        // ID -> row under its parent
    QHash<int, Total> m_totals;    // ID -> tubes and cells at and below it
    bool m_countsKnown = false;
    QStringList m_headers;
};
