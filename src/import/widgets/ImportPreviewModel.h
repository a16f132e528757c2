#pragma once

#include <QAbstractTableModel>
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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_titles;
    QVector<QStringList> m_rows;
};
