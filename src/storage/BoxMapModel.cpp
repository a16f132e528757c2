/*
 * Shows the tubes of one storage box as a table with a cell per grid position, and moves tubes by
 * drag and drop. setBox loads the box's placements from storage into a hash keyed by row × columns
 * + column. data, tubeAt and the marked set share those keys, so they only hold for the box size
 * loaded now. A drag carries the source box and its occupied cells; a drop hands them to
 * moveTubes, which reads storage anew, moves each tube through the storage service and refreshes
 * the model.
 */
#include "storage/BoxMapModel.h"

#include <QColor>
#include <algorithm>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

const char *const BoxMapModel::kMimeType = "application/x-cryoledger-tubes";

BoxMapModel::BoxMapModel(StorageService &storage, QObject *parent)
    : QAbstractTableModel(parent), m_storage(storage)
{
}

void BoxMapModel::setBox(int box)
{
    // Everything is cleared first, so an unknown id or a node that is not a box leaves an empty 0
    // × 0 model with box 0.
    beginResetModel();
    m_box = 0;
    m_size = {};
    m_tubes.clear();
    m_marked.clear();
    const StorageNode *n = m_storage.node(box);
    if (n && n->size.isBox()) {
        m_box = box;
        m_size = n->size;
        try {
            // Key of a cell: in a 9-column box, row 2 column 3 gives 2 × 9 + 3 = 21.
            for (const Placement &p : m_storage.contents(box))
                m_tubes.insert(p.cell.row * m_size.cols + p.cell.col, p);
        } catch (...) {
            // The reset is ended before rethrowing, so attached views are not left inside it; the
            // model keeps the new box id and size.
            endResetModel();
            throw;
        }
    }
    endResetModel();
}

void BoxMapModel::setMarked(const QVector<Cell> &cells)
{
    // Keys use the current column count, so marks belong to the box loaded now; setBox clears
    // them.
    m_marked.clear();
    for (const Cell &c : cells)
        m_marked.insert(c.row * m_size.cols + c.col);
    // Every cell is reported changed, since a mark may have come or gone anywhere.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVector<Cell> BoxMapModel::marked() const
{
    QVector<Cell> cells;
    // Decodes each key: with 9 columns, 21 gives row 2, column 3.
    for (int i : m_marked)
        cells << Cell{i / m_size.cols, i % m_size.cols};
    std::sort(cells.begin(), cells.end());
    return cells;
}

const Placement *BoxMapModel::tubeAt(Cell cell) const
{
    const auto it = m_tubes.constFind(cell.row * m_size.cols + cell.col);
    // Points into the model's hash, so it lasts only until the box is loaded again.
    return it == m_tubes.constEnd() ? nullptr : &*it;
}

QColor BoxMapModel::moduleColour(Module module)
{
    // Light enough for black text, apart enough to tell the modules at a glance.
    static const QColor colours[] = {QColor(0xbb, 0xdd, 0xff), QColor(0xff, 0xe0, 0xa0), QColor(0xc8, 0xee, 0xc0),
                                     QColor(0xf0, 0xc8, 0xf0), QColor(0xdd, 0xdd, 0xcc)};
    // Indexed by the module's number, in the enumeration's order.
    return colours[int(module)];
}

int BoxMapModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_size.rows;
}

int BoxMapModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_size.cols;
}

QVariant BoxMapModel::data(const QModelIndex &index, int role) const
{
    // Cells outside the current box's grid give no data.
    if (!index.isValid() || index.row() >= m_size.rows || index.column() >= m_size.cols)
        return {};
    const Cell cell{index.row(), index.column()};
    const Placement *tube = tubeAt(cell);
    const QString cellName = CellNames::name(m_size, cell);
    switch (role) {
    case Qt::DisplayRole:
        if (!tube)
            return QString();
        // A name longer than kShortName is cut to kShortName − 1 characters plus an ellipsis, so
        // the cell shows kShortName characters; a tube without a name shows "#" and its record id.
        return tube->name.size() > kShortName ? tube->name.left(kShortName - 1) + QChar(0x2026)
                                              : (tube->name.isEmpty() ? QStringLiteral("#%1").arg(tube->recordId)
                                                                      : tube->name);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // The cell name with the full, uncut tube name, or the cell name alone for an empty cell.
        return tube ? cellName + QStringLiteral(": ") + (tube->name.isEmpty() ? QStringLiteral("#%1").arg(tube->recordId)
                                                                                : tube->name)
                    : cellName;
    case Qt::BackgroundRole:
        // A mark outranks the module colour and also colours an empty cell.
        if (m_marked.contains(cell.row * m_size.cols + cell.col))
            return QColor(0xff, 0xd0, 0x40);
        return tube ? QVariant(moduleColour(tube->module)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case ModuleRole:
        return tube ? QVariant(int(tube->module)) : QVariant();
    case RecordIdRole:
        return tube ? QVariant(tube->recordId) : QVariant();
    case FullNameRole:
        return tube ? QVariant(tube->name) : QVariant();
    case MarkedRole:
        // True for a marked cell whether or not it holds a tube.
        return m_marked.contains(cell.row * m_size.cols + cell.col);
    default:
        return {};
    }
}

QVariant BoxMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_size.cols ? QVariant(m_size.naming == CellNaming::Numbered ? QString::number(section + 1)
                                                                                         : QString::number(section + 1))
                                     : QVariant();
    // In a numbered box of 10 columns, row 2 is headed 21; lettered boxes head rows A, B, C.
    if (section >= m_size.rows)
        return {};
    // Numbered boxes count along the rows: a row is headed by its first cell's number.
    return m_size.naming == CellNaming::Numbered ? QString::number(section * m_size.cols + 1)
                                                 : QString(QLatin1Char(char('A' + section)));
}

Qt::ItemFlags BoxMapModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell accepts drops, empty or full; only a cell with a tube can be dragged.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (tubeAt({index.row(), index.column()}))
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList BoxMapModel::mimeTypes() const
{
    return {QLatin1String(kMimeType)};
}

QMimeData *BoxMapModel::mimeData(const QModelIndexList &indexes) const
{
    // The payload is the source box id, the cell count, then a row and a column per cell, each a
    // 32-bit integer.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(m_box);
    QVector<Cell> cells;
    // Empty cells in the selection are left out of the drag.
    for (const QModelIndex &i : indexes)
        if (i.isValid() && tubeAt({i.row(), i.column()}))
            cells << Cell{i.row(), i.column()};
    // Sorted so the first cell, the one moveTubes puts on the drop target, comes first along the
    // rows.
    std::sort(cells.begin(), cells.end());
    out << qint32(cells.size());
    for (const Cell &c : cells)
        out << qint32(c.row) << qint32(c.col);
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kMimeType), bytes);
    return mime;
}

bool BoxMapModel::readDrag(const QMimeData *data, int *fromBox, QVector<Cell> *cells)
{
    if (!data || !data->hasFormat(QLatin1String(kMimeType)))
        return false;
    QDataStream in(data->data(QLatin1String(kMimeType)));
    qint32 box = 0, count = 0;
    in >> box >> count;
    // The count is bounded by kMaxSide squared before that many pairs are read.
    if (in.status() != QDataStream::Ok || count < 0 || count > CellNames::kMaxSide * CellNames::kMaxSide)
        return false;
    cells->clear();
    for (int i = 0; i < count; ++i) {
        qint32 r = 0, c = 0;
        in >> r >> c;
        cells->append({r, c});
    }
    *fromBox = box;
    // A truncated payload fails the stream status, and a drag with no cells is refused.
    return in.status() == QDataStream::Ok && !cells->isEmpty();
}

bool BoxMapModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &parent) const
{
    // Drops are taken only onto a cell, not between or outside cells.
    return parent.isValid() && data && data->hasFormat(QLatin1String(kMimeType));
}

bool BoxMapModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int, const QModelIndex &parent)
{
    int fromBox = 0;
    QVector<Cell> cells;
    // Only moves; a copy or link drop is refused.
    if (action != Qt::MoveAction || !parent.isValid() || !readDrag(data, &fromBox, &cells))
        return false;
    moveTubes(fromBox, cells, m_box, Cell{parent.row(), parent.column()});
    // The view must not clear the source cells itself: the model reads the box anew.
    return false;
}

int BoxMapModel::moveTubes(int fromBox, const QVector<Cell> &cells, int toBox, std::optional<Cell> target)
{
    int moved = 0;
    try {
        const StorageNode *from = m_storage.node(fromBox);
        const StorageNode *to = m_storage.node(toBox);
        // A missing node or a target that is not a box returns 0 with no signal and no refresh.
        if (!from || !to || !to->size.isBox())
            return 0;
        // The source as stored now, so a tube moved elsewhere meanwhile is refused, not guessed at.
        QHash<int, Placement> source;
        for (const Placement &p : m_storage.contents(fromBox))
            source.insert(p.cell.row * from->size.cols + p.cell.col, p);
        QVector<Cell> free;
        // A single tube with a target needs no free cells. Otherwise the target box's free cells
        // are listed once, before any move, so cells emptied by this move are not reused.
        if (cells.size() > 1 || !target)
            free = m_storage.freeCells(toBox, to->size.cells());
        int next = 0;
        // Only the first cell goes to the target; the rest fill free cells.
        for (int i = 0; i < cells.size(); ++i) {
            const auto it = source.constFind(cells[i].row * from->size.cols + cells[i].col);
            // A cell with no tube in storage now is skipped.
            if (it == source.constEnd())
                continue;
            Cell dest;
            // With a target, free cells at or before it are passed over: three tubes dropped on C3
            // put the first on C3 and the others in the first two free cells after it. Without a
            // target, filling starts at the first free cell.
            if (i == 0 && target) {
                dest = *target;
            } else {
                // The rest into the free cells after the first, along the rows.
                while (next < free.size() && target && !(*target < free[next]))
                    ++next;
                // When free cells run out, the remaining tubes stay where they are; the return
                // value tells how many moved.
                if (next >= free.size())
                    break;
                dest = free[next++];
            }
            m_storage.move(*it, toBox, dest);
            ++moved;
        }
    } catch (const CryoError &e) {
        // A refusal ends the loop; tubes moved before it stay moved and are counted.
        emit moveRefused(e.message());
    }
    if (moved > 0)
        emit tubesMoved();
    // Reloads the box, also after a refusal.
    refresh();
    return moved;
}
