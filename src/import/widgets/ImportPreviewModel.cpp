/*
 * Holds the preview grid's field titles and record rows in plain lists and serves them through the
 * table-model calls, so the view asks only for the cells it draws. setRows replaces everything
 * inside a model reset and clears the row names, marks and bold row, so those setters must be
 * called after it. Each setter then signals a change over the whole table instead of a reset.
 * Marks are keyed by (row, column) and give a cell its light red background, black text and tip.
 */
#include "import/widgets/ImportPreviewModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

void ImportPreviewModel::setRows(const QStringList &titles, const QVector<QStringList> &rows)
{
    // A reset rather than row inserts, so attached views reread everything, including the column
    // count, which changes with the titles.
    beginResetModel();
    m_titles = titles;
    m_rows = rows;
    // Names, marks and the bold row described the old rows, so they go too; callers set them again
    // afterwards.
    m_rowNames.clear();
    m_marks.clear();
    m_boldRow = -1;
    endResetModel();
}

void ImportPreviewModel::setRowNames(const QStringList &names)
{
    m_rowNames = names;
    // Only the vertical header changes; with no rows the range would run from 0 to -1, so nothing
    // is signalled.
    if (!m_rows.isEmpty())
        emit headerDataChanged(Qt::Vertical, 0, int(m_rows.size()) - 1);
}

void ImportPreviewModel::setMarks(const QHash<QPair<int, int>, QString> &marks)
{
    m_marks = marks;
    // One signal over the whole grid, since marks may sit anywhere; skipped on an empty table,
    // where the corner indexes would be invalid.
    if (!m_rows.isEmpty() && !m_titles.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_titles.size()) - 1));
}

void ImportPreviewModel::setBoldRow(int row)
{
    // -1 means no row is bold; both the old and the new bold row need repainting, so the whole
    // grid is signalled.
    m_boldRow = row;
    if (!m_rows.isEmpty() && !m_titles.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_titles.size()) - 1));
}

int ImportPreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant ImportPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Looked up once and shared by the background, text colour and tip roles.
    const auto marked = m_marks.constFind({index.row(), index.column()});
    if (role == Qt::BackgroundRole)
        return marked != m_marks.cend() ? QVariant(QBrush(QColor(255, 205, 205))) : QVariant();
    if (role == Qt::ForegroundRole)
        return marked != m_marks.cend() ? QVariant(QBrush(Qt::black)) : QVariant();
    if (role == Qt::FontRole) {
        if (index.row() != m_boldRow)
            return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    // A marked cell's tip is its reason; an unmarked cell's tip is its text.
    if (role == Qt::ToolTipRole && marked != m_marks.cend())
        return marked.value();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    const QStringList &row = m_rows.at(index.row());
    // Rows shorter than the titles show blanks past their end: a two-field row under five titles
    // leaves columns 2 to 4 empty.
    return index.column() < row.size() ? row.at(index.column()) : QString();
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < m_titles.size() ? m_titles.at(section) : QVariant();
    // Rows show their name when one was set, otherwise a 1-based count, so section 0 reads 1.
    return section < m_rowNames.size() ? QVariant(m_rowNames.at(section)) : QVariant(section + 1);
}
