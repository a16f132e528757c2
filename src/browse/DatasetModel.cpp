/*
 * Presents a Dataset as a flat Qt table model without copying its data: rows are the dataset's
 * rows, and columns are the Column list. Each column's field name is resolved once into
 * m_fieldIndex, which data() uses for every cell. The constructor turns the dataset's reload,
 * insert, remove, append and row-change signals into the matching model begin/end calls and
 * dataChanged signals, so views follow each change. data() answers display text, raw values, the
 * COLOR highlight and alignment.
 */
#include "browse/DatasetModel.h"

#include "data/Dataset.h"

DatasetModel::DatasetModel(Dataset &dataset, QVector<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_columns(std::move(columns))
{
    // Must run before any view asks for data, since data() reads fields through m_fieldIndex.
    resolveFields();
    connect(&m_dataset, &Dataset::aboutToReload, this, &DatasetModel::beginResetModel);
    // Field indexes are resolved again before endResetModel, so the table matches the reloaded
    // dataset's fields before views read it again.
    connect(&m_dataset, &Dataset::reloaded, this, [this] {
        resolveFields();
        endResetModel();
    });
    // A single record written: only its row changes, the grid keeps its place.
    connect(&m_dataset, &Dataset::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(&m_dataset, &Dataset::rowInserted, this, &DatasetModel::endInsertRows);
    connect(&m_dataset, &Dataset::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&m_dataset, &Dataset::rowRemoved, this, &DatasetModel::endRemoveRows);
    // Rows of a background fetch: the grid grows where it stands.
    connect(&m_dataset, &Dataset::aboutToAppendRows, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&m_dataset, &Dataset::rowsAppended, this, &DatasetModel::endInsertRows);
    connect(&m_dataset, &Dataset::rowChanged, this, [this](int row) {
        // With no columns, index(row, -1) would be invalid, so no signal is sent.
        if (columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DatasetModel::resolveFields()
{
    // Keeps one entry per column, in column order. A negative index is treated as "field absent"
    // by data(), and the same holds for COLOR in isHighlighted.
    m_fieldIndex.clear();
    for (const Column &c : m_columns)
        m_fieldIndex << m_dataset.fieldIndex(c.field);
    m_colorField = m_dataset.fieldIndex(QStringLiteral("COLOR"));
}

void DatasetModel::setColumns(QVector<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    resolveFields();
    endResetModel();
}

void DatasetModel::setColumn(int column, const Column &c)
{
    // An out-of-range column is ignored without any signal.
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column] = c;
    // Only this column's field is resolved again. Every cell of the column is then reported
    // changed, because it now shows another field.
    m_fieldIndex[column] = m_dataset.fieldIndex(c.field);
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void DatasetModel::setTitle(int column, const QString &title)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // Only the header changes, so no dataChanged is sent.
    m_columns[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::setLeftAligned(QVector<bool> leftAligned)
{
    m_leftAligned = std::move(leftAligned);
    // Skipped when empty, because index(rowCount()-1, ...) would otherwise be index(-1, ...).
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::TextAlignmentRole});
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // An inactive dataset shows no rows. A valid parent also gets 0, which keeps the model flat.
    return parent.isValid() || !m_dataset.isActive() ? 0 : m_dataset.rowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

bool DatasetModel::isHighlighted(int row) const
{
    if (m_colorField < 0)
        return false;
    const QVariant v = m_dataset.value(row, m_colorField);
    // Only a valid value that converts to 1 counts. Null, 0 or 2 all read as not highlighted.
    return v.isValid() && v.toLongLong() == 1;
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // A column past the end of m_fieldIndex yields -1 and so shows nothing.
    const int field = m_fieldIndex.value(index.column(), -1);
    switch (role) {
    case Qt::DisplayRole:
        return field < 0 ? QVariant() : QVariant(m_dataset.text(index.row(), field));
    case RawValueRole:
        return field < 0 ? QVariant() : m_dataset.value(index.row(), field);
    case HighlightRole:
        return m_showsHighlight && isHighlighted(index.row());
    case Qt::TextAlignmentRole: {
        // Numeric fields are right-aligned unless their column is flagged left. For example, a
        // numeric record-number column with flag true gives AlignLeft|AlignVCenter. Columns beyond
        // m_leftAligned count as not flagged.
        const bool left = m_leftAligned.value(index.column(), false);
        const bool numeric = field >= 0 && m_dataset.isNumeric(field);
        return int((numeric && !left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return QVariant();   // the row indicator carries no numbers
    // The range check keeps m_columns[section] within bounds when a view asks for a section the
    // model does not have.
    if (section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == FieldNameRole)
        return m_columns[section].field;
    return QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
