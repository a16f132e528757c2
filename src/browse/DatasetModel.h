#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

class Dataset;

// A grid's view of a dataset: reads the dataset's rows in place, one column
// per field, and draws nothing it is not asked for.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title;
    };
    enum Roles {
        HighlightRole = Qt::UserRole + 1,   // the record's COLOR reads 1
        RawValueRole,                       // the field's value, invalid when null
        FieldNameRole,                      // on the header: the column's field name
    };

    DatasetModel(Dataset &dataset, QVector<Column> columns, QObject *parent = nullptr);

    Dataset &dataset() const { return m_dataset; }
    const QVector<Column> &columns() const { return m_columns; }
    void setColumns(QVector<Column> columns);
    void setColumn(int column, const Column &c);
    void setTitle(int column, const QString &title);
    // Columns left-aligned whatever their type (record numbers).
    void setLeftAligned(QVector<bool> leftAligned);
    // Custom-list grids do not mark highlighted records.
    void setShowsHighlight(bool on) { m_showsHighlight = on; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool isHighlighted(int row) const;

private:
    void resolveFields();

    Dataset &m_dataset;
    QVector<Column> m_columns;
    QVector<int> m_fieldIndex;
    QVector<bool> m_leftAligned;
    int m_colorField = -1;
    bool m_showsHighlight = true;
};
