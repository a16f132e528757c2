#include "browse/widgets/GridBinding.h"

#include "browse/DatasetModel.h"
#include "data/Dataset.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>

GridBinding::GridBinding(QTableView *grid, DatasetModel *model)
    : QObject(grid), m_grid(grid), m_model(model)
{
    // Before the grid's own: its selection moves the current row while a row leaves.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_rowsLeaving = true; });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { m_rowsLeaving = false; });
    grid->setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &GridBinding::showCurrent);
    // A command that moves the record (to a new row, back to an edited one) moves the grid too.
    connect(&model->dataset(), &Dataset::currentMoved, this, [this] {
        if (!m_followingGrid)
            showCurrent();
    });
    // While a list's rows are on their way and none has come yet (the
    // database sorting a long list), the grid shows it is busy.
    const auto showBusy = [this] {
        if (dataset().isFetching() && dataset().rowCount() == 0)
            m_grid->viewport()->setCursor(Qt::BusyCursor);
        else
            m_grid->viewport()->unsetCursor();
    };
    connect(&model->dataset(), &Dataset::reloaded, this, showBusy);
    connect(&model->dataset(), &Dataset::rowsAppended, this, showBusy);
    connect(&model->dataset(), &Dataset::fetchEnded, this, showBusy);
    // "Select all" means every row, also those still on their way.
    grid->installEventFilter(this);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // A row taking its leave moves the grid's current by itself;
                // the dataset decides which record follows.
                if (!current.isValid() || m_rowsLeaving)
                    return;
                // The user moved; the grid already shows it.
                m_followingGrid = true;
                dataset().setCurrentRow(current.row());
                m_followingGrid = false;
            });
}

bool GridBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::SelectAll))
        dataset().finishFetch();
    return QObject::eventFilter(watched, event);
}

Dataset &GridBinding::dataset() const
{
    return m_model->dataset();
}

QVector<int> GridBinding::selectedIds() const
{
    QVector<int> rows;
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QVector<int> ids;
    for (int row : rows)
        ids << int(dataset().intValue(row, QStringLiteral("ID")));
    return ids;
}

int GridBinding::selectedCount() const
{
    return m_grid->selectionModel()->selectedRows().size();
}

int GridBinding::currentId() const
{
    const int row = dataset().currentRow();
    return row < 0 ? 0 : int(dataset().intValue(row, QStringLiteral("ID")));
}

void GridBinding::showCurrent()
{
    const int row = dataset().currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    int column = 0;
    while (column < m_model->columnCount() && m_grid->isColumnHidden(column))
        ++column;
    const QModelIndex index = m_model->index(row, std::min(column, m_model->columnCount() - 1));
    m_grid->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}
