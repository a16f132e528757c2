/*
 * Presents the storage service's place tree as a three-column Qt item model: the place, its used
 * cells and its free cells. update() copies the service's places. Depending on the service's
 * generation number, it either resets the model and rebuilds the ID-to-row table and per-place
 * totals, or keeps the tree and signals only the count cells that changed. Each index carries its
 * place ID as internal id, so index, parent, data and flags all look the place up through node();
 * ID 0 stands for the invisible root. The count columns stay blank until setCountsKnown(true).
 */
#include "storage/StorageTreeModel.h"

#include <algorithm>
#include <functional>
#include <utility>

StorageTreeModel::StorageTreeModel(const StorageService &storage, QObject *parent)
    : QAbstractItemModel(parent), m_storage(storage)
{
}

void StorageTreeModel::setHeaders(const QStringList &titles)
{
    m_headers = titles;
    // The signal covers every column whatever the number of titles given; headerData falls back to
    // the base class for sections past the list.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

const StorageNode *StorageTreeModel::node(int id) const
{
    const auto it = m_places.index.constFind(id);
    // The index maps an ID to its position in nodes; the pointer goes into m_places and no longer
    // holds once update() replaces the nodes.
    return it == m_places.index.constEnd() ? nullptr : &m_places.nodes[*it];
}

QHash<int, StorageTreeModel::Total> StorageTreeModel::totals() const
{
    QHash<int, Total> out;
    out.reserve(m_places.nodes.size());
    // Bottom up from the top-level places: a parent's count is its children's.
    // Places in a loop of parents are reached from none and show nowhere.
    std::function<Total(int)> sum = [&](int id) {
        const StorageNode *n = node(id);
        // A child ID with no node adds nothing of its own but still passes up its children's
        // totals. Example: a rack holding two boxes of 81 cells with 5 and 7 tubes totals used 12,
        // cells 162.
        Total t{n ? n->used : 0, n ? n->size.cells() : 0};
        // value() gives an empty vector for a place without children, which ends the recursion.
        for (int child : m_places.children.value(id)) {
            const Total c = sum(child);
            t.used += c.used;
            t.cells += c.cells;
        }
        out.insert(id, t);
        return t;
    };
    for (int top : m_places.children.value(0))
        sum(top);
    return out;
}

void StorageTreeModel::update()
{
    // The first call, or a new generation in the service, rebuilds everything; otherwise the
    // tree's shape is kept.
    if (!m_taken || m_storage.placesGeneration() != m_generation) {
        beginResetModel();
        m_places = m_storage.places();
        m_generation = m_storage.placesGeneration();
        m_taken = true;
        m_rows.clear();
        // An index carries only the ID, so indexOf needs this table for the row under the parent.
        for (auto it = m_places.children.cbegin(); it != m_places.children.cend(); ++it)
            for (int row = 0; row < it->size(); ++row)
                m_rows.insert(it->at(row), row);
        // Totals are computed inside the reset so views reading data after endResetModel see the
        // new counts.
        m_totals = totals();
        endResetModel();
        return;
    }
    // The same places: only the counts may differ, told a parent's children at a time.
    m_places.nodes = m_storage.places().nodes;
    // The old totals are kept in was only to find the rows whose counts differ.
    const QHash<int, Total> was = std::exchange(m_totals, totals());
    // While counts are hidden the totals are still refreshed, so a later setCountsKnown(true)
    // shows current numbers.
    if (!m_countsKnown)
        return;
    for (auto it = m_places.children.cbegin(); it != m_places.children.cend(); ++it) {
        const QVector<int> &kids = *it;
        int first = -1, last = -1;
        // For each parent, one span from the first to the last changed row is signalled, unchanged
        // rows in between included. Example: rows 2 and 5 changed gives one dataChanged over rows
        // 2..5, Used to Free.
        for (int row = 0; row < kids.size(); ++row) {
            if (was.value(kids[row]) == m_totals.value(kids[row]))
                continue;
            if (first < 0)
                first = row;
            last = row;
        }
        // Rows under a parent missing from the nodes are skipped: indexOf would give the invalid
        // index, which stands for the root.
        if (first < 0 || (it.key() != 0 && !node(it.key())))
            continue;
        const QModelIndex parent = it.key() == 0 ? QModelIndex() : indexOf(it.key());
        emit dataChanged(index(first, UsedColumn, parent), index(last, FreeColumn, parent));
    }
}

void StorageTreeModel::setCountsKnown(bool known)
{
    if (m_countsKnown == known)
        return;
    m_countsKnown = known;
    // Every row under every shown parent is signalled, so the count columns fill in or go blank at
    // once.
    for (auto it = m_places.children.cbegin(); it != m_places.children.cend(); ++it) {
        if (it->isEmpty() || (it.key() != 0 && !node(it.key())))
            continue;
        const QModelIndex parent = it.key() == 0 ? QModelIndex() : indexOf(it.key());
        emit dataChanged(index(0, UsedColumn, parent), index(int(it->size()) - 1, FreeColumn, parent));
    }
}

QModelIndex StorageTreeModel::indexOf(int id, int column) const
{
    const auto row = m_rows.constFind(id);
    if (row == m_rows.constEnd() || !node(id))
        return QModelIndex();
    return createIndex(*row, column, quintptr(id));
}

int StorageTreeModel::nodeAt(const QModelIndex &index)
{
    // An invalid index maps to 0, the root whose children are the top-level places.
    return index.isValid() ? int(index.internalId()) : 0;
}

QModelIndex StorageTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column-0 items have children, so a parent in another column has none.
    if (column < 0 || column >= ColumnCount || row < 0 || parent.column() > 0)
        return QModelIndex();
    const auto kids = m_places.children.constFind(nodeAt(parent));
    if (kids == m_places.children.constEnd() || row >= kids->size())
        return QModelIndex();
    return createIndex(row, column, quintptr(kids->at(row)));
}

QModelIndex StorageTreeModel::parent(const QModelIndex &child) const
{
    const StorageNode *n = child.isValid() ? node(nodeAt(child)) : nullptr;
    // A top-level place, parent 0, has the invisible root as its parent.
    if (!n || n->parent == 0)
        return QModelIndex();
    return indexOf(n->parent);
}

int StorageTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const auto kids = m_places.children.constFind(nodeAt(parent));
    return kids == m_places.children.constEnd() ? 0 : int(kids->size());
}

int StorageTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant StorageTreeModel::data(const QModelIndex &index, int role) const
{
    const StorageNode *n = index.isValid() ? node(nodeAt(index)) : nullptr;
    if (!n)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == PlaceColumn)
            return n->size.isBox() ? QStringLiteral("%1 (%2x%3)").arg(n->name).arg(n->size.rows).arg(n->size.cols)
                                   : n->name;
        if (m_countsKnown) {
            const Total t = m_totals.value(n->id);
            if (index.column() == UsedColumn)
                return QString::number(t.used);
            if (t.cells > 0)
                return QString::number(std::max(0, t.cells - t.used));
        }
        return QString();
    case Qt::TextAlignmentRole:
        if (index.column() != PlaceColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case NodeRole:
        return n->id;
    case IsBoxRole:
        return n->size.isBox();
    default:
        return QVariant();
    }
}

QVariant StorageTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags StorageTreeModel::flags(const QModelIndex &index) const
{
    const StorageNode *n = index.isValid() ? node(nodeAt(index)) : nullptr;
    if (!n)
        return Qt::NoItemFlags;
    // Tubes are dropped on a box; the view takes the drop itself.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (n->size.isBox() ? Qt::ItemIsDropEnabled : Qt::NoItemFlags);
}
