#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

// The preview table's rows: the field titles as the title row, record n as
// row n. A model rather than a cell per item, so tens of thousands of rows
// show at once.
class ImportPreviewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QStringList &titles, const QVector<QStringList> &rows);
    // Names of the rows in place of their counts (the file's own numbers).
    void setRowNames(const QStringList &names);
    // Cells marked with a warning colour and the reason as their tip.
    void setMarks(const QHash<QPair<int, int>, QString> &marks);
    void setBoldRow(int row);
    QString mark(int row, int column) const { return m_marks.value({row, column}); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_titles;
    QVector<QStringList> m_rows;
    QStringList m_rowNames;
    QHash<QPair<int, int>, QString> m_marks;
    int m_boldRow = -1;
};
