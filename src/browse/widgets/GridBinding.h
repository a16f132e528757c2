#pragma once

#include <QObject>
#include <QVector>

class Dataset;
class DatasetModel;
class QTableView;

// Keeps a grid and its dataset in step: the grid's current row is the
// dataset's current record, and after every reload the grid returns to the
// dataset's current record.
class GridBinding : public QObject
{
    Q_OBJECT

public:
    GridBinding(QTableView *grid, DatasetModel *model);

    QTableView *grid() const { return m_grid; }
    DatasetModel *model() const { return m_model; }
    Dataset &dataset() const;

    // IDs of the selected rows, in row order.
    QVector<int> selectedIds() const;
    // ID of the current record; 0 when the grid is empty.
    int currentId() const;
    int selectedCount() const;

    // Shows the dataset's current record as the grid's current, selected row.
    void showCurrent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_grid;
    DatasetModel *m_model;
    bool m_followingGrid = false;
    bool m_rowsLeaving = false;
};
