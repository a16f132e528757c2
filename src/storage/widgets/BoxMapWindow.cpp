/*
 * Shows the storage place tree beside the grid of the box in view, with buttons to add or change
 * places, find free cells, clear cells and print. The tree shows a StorageTreeModel copy of the
 * service's places, and the grid shows BoxMapModel for one box. refresh() shows what the service
 * already holds and posts a low-priority event, so a StorageReader starts reading after the first
 * paint. Its callback queues takeReading on the window's thread, which adopts places and counts
 * into the service and updates the tree. m_selecting keeps the currentChanged handler quiet while
 * the window itself moves the tree's current item.
 */
#include "storage/widgets/BoxMapWindow.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "data/ModuleCatalog.h"
#include "reports/ReportExport.h"
#include "reports/widgets/ReportPreview.h"
#include "storage/BoxMapReport.h"
#include "storage/StorageReader.h"
#include "storage/widgets/PlaceDialog.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Starts the reading behind the window once the window has been painted.
const QEvent::Type kStartReading = QEvent::Type(QEvent::registerEventType());

// The tree takes tubes dropped on a box: they go into its first free cells.
class StorageTree : public QTreeView
{
public:
    // Set by the constructor; called with the ID of the row dropped on and the drag's data.
    std::function<void(int box, const QMimeData *)> dropped;
    using QTreeView::QTreeView;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        // Only drags in the grid's format enter; others are refused.
        if (e->mimeData()->hasFormat(QLatin1String(BoxMapModel::kMimeType)))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        const QModelIndex index = indexAt(e->position().toPoint());
        // An empty area gives an invalid index whose IsBoxRole reads false, so only box rows
        // accept the drop.
        if (index.data(StorageTreeModel::IsBoxRole).toBool())
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dropEvent(QDropEvent *e) override
    {
        const QModelIndex index = indexAt(e->position().toPoint());
        if (index.isValid() && dropped) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
            dropped(StorageTreeModel::nodeAt(index), e->mimeData());
        }
    }
};

} // namespace

BoxMapWindow::BoxMapWindow(AppContext &app, StorageService &storage, UserInterface &ui, QWidget *parent)
    : QWidget(parent, Qt::Window), m_app(app), m_storage(storage), m_ui(ui), m_model(storage), m_treeModel(storage)
{
    setObjectName(QStringLiteral("BoxMapWindow"));
    auto *tree = new StorageTree(this);
    m_tree = tree;
    m_tree->setObjectName(QStringLiteral("StorageTree"));
    m_tree->setModel(&m_treeModel);
    m_tree->setUniformRowHeights(true);   // a tree of thousands of boxes lays out at once
    // Several boxes, racks or freezers are printed together.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    // The place column takes the spare width; fitCountColumns gives the count columns fixed
    // widths.
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(false);
    // readDrag gives the source box and cells; the move runs through guarded so a CryoError shows
    // as a message instead of leaving the drop event.
    tree->dropped = [this](int box, const QMimeData *data) {
        int fromBox = 0;
        QVector<Cell> cells;
        if (BoxMapModel::readDrag(data, &fromBox, &cells))
            guarded([&] { m_model.moveTubes(fromBox, cells, box, std::nullopt); });
    };

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("BoxTitle"));
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("BoxGrid"));
    m_grid->setModel(&m_model);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setDragEnabled(true);
    m_grid->setAcceptDrops(true);
    m_grid->setDropIndicatorShown(true);
    m_grid->setDragDropMode(QAbstractItemView::DragDrop);
    m_grid->setDefaultDropAction(Qt::MoveAction);
    // Drops land on a cell, not between cells.
    m_grid->setDragDropOverwriteMode(true);
    m_grid->setWordWrap(true);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setMouseTracking(true);

    auto makeButton = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_add = makeButton("AddPlaceButton");
    m_change = makeButton("ChangePlaceButton");
    m_free = makeButton("FreeCellsButton");
    m_clear = makeButton("ClearCellsButton");
    m_print = makeButton("PrintBoxButton");
    m_labels = makeButton("PrintLabelsButton");
    m_close = makeButton("CloseBoxMapButton");
    m_close->setDefault(true);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_title);
    rightLayout->addWidget(m_grid, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({340, 640});

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_change, m_free, m_clear, m_print, m_labels})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &BoxMapWindow::addPlace);
    connect(m_change, &QPushButton::clicked, this, &BoxMapWindow::changePlace);
    connect(m_free, &QPushButton::clicked, this, &BoxMapWindow::findFreeCells);
    connect(m_clear, &QPushButton::clicked, this, &BoxMapWindow::clearSelected);
    connect(m_print, &QPushButton::clicked, this, &BoxMapWindow::printBox);
    connect(m_labels, &QPushButton::clicked, this, &BoxMapWindow::printLabels);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        // Only moves made by the user show a new box here; moves made by the window set
        // m_selecting around them.
        if (index.isValid() && !m_selecting)
            guarded([&] { showNode(StorageTreeModel::nodeAt(index)); });
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_print->setEnabled(anyBoxToPrint()); });
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        const QVariant id = i.data(BoxMapModel::RecordIdRole);
        const std::optional<Module> module = ModuleCatalog::moduleAt(i.data(BoxMapModel::ModuleRole).toInt());
        // A record opens only when the cell has a record ID and its module number maps to a known
        // module.
        if (id.isValid() && module)
            emit openRecord(*module, id.toInt());
    });
    connect(&m_model, &BoxMapModel::moveRefused, this, [this](const QString &text) { m_ui.showError(text); });
    // After a move the tree's counts are updated and it follows the box in view.
    connect(&m_model, &BoxMapModel::tubesMoved, this, [this] {
        m_treeModel.update();
        selectNode(m_model.box());
    });

    applyTexts();
    resize(1000, 640);
}

BoxMapWindow::~BoxMapWindow()
{
    // The reading stops before anything it reports to goes.
    m_reader.reset();
}

void BoxMapWindow::applyTexts()
{
    setWindowTitle(m_app.L(QStringLiteral("Storage_window_title")));
    m_treeModel.setHeaders({m_app.L(QStringLiteral("Storage_col_place")), m_app.L(QStringLiteral("Storage_col_used")),
                            m_app.L(QStringLiteral("Storage_col_free"))});
    fitCountColumns();
    m_tree->setAccessibleName(m_app.L(QStringLiteral("Storage_tree_name")));
    m_grid->setAccessibleName(m_app.L(QStringLiteral("Storage_grid_name")));
    m_add->setText(m_app.L(QStringLiteral("Storage_add_place")));
    m_change->setText(m_app.L(QStringLiteral("Storage_change_place")));
    m_free->setText(m_app.L(QStringLiteral("Storage_find_free")));
    m_clear->setText(m_app.L(QStringLiteral("Storage_clear_cells")));
    m_print->setText(m_app.L(QStringLiteral("Storage_print_box")));
    m_labels->setText(m_app.L(QStringLiteral("labels_menu")));
    m_close->setText(m_app.L(QStringLiteral("Storage_close")));
    for (QPushButton *b : {m_add, m_change, m_free, m_clear, m_print, m_labels, m_close})
        b->setAccessibleName(b->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")));
}

void BoxMapWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    QWidget::changeEvent(event);
}

void BoxMapWindow::guarded(const std::function<void()> &command)
{
    // Only CryoError is caught and shown; other exceptions pass through.
    try {
        command();
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

void BoxMapWindow::refresh()
{
    guarded([&] {
        // The box in view wins over the tree's current place; 0 when there is neither.
        const int node = m_model.box() ? m_model.box() : currentNode();
        // Cells marked in the box in view stay marked when it is read anew.
        const QVector<Cell> marked = m_model.box() == node ? m_model.marked() : QVector<Cell>();
        // A reading still running is stopped; what it had read is not shown.
        if (m_reader) {
            m_reader->stop();
            // Taking the stopped reader's result throws away what it had read.
            m_reader->take();
        }
        m_placesShown = false;
        m_countsShown = false;
        // Started once what is posted now has run, the window's first paint
        // included: the map is on screen before the places are read.
        if (!m_readingPosted) {
            m_readingPosted = true;
            // One below low priority, so other posted events, the first paint included, run first.
            QCoreApplication::postEvent(this, new QEvent(kStartReading), Qt::LowEventPriority - 1);
        }
        // The tree shows what the service holds now, before any reading has come.
        placesChanged();
        selectNode(node);
        showNode(node);
        if (!marked.isEmpty())
            m_model.setMarked(marked);
        // Write buttons and tube dragging follow CanWrite on each refresh.
        const bool writer = m_app.CanWrite();
        for (QPushButton *b : {m_add, m_change, m_clear})
            b->setEnabled(writer);
        m_grid->setDragEnabled(writer);
    });
}

void BoxMapWindow::placesChanged()
{
    // Same generation: only the counts change, and the tree's expansion is untouched.
    if (m_treeModel.placesCurrent()) {
        m_treeModel.update();   // the counts alone
        return;
    }
    // What was open stays open when the tree is made anew: the open places
    // are found from the top, never by visiting every place.
    QVector<int> expanded;
    // Recursion descends only into expanded rows, so closed branches cost nothing.
    std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &parent) {
        for (int row = 0; row < m_treeModel.rowCount(parent); ++row) {
            const QModelIndex child = m_treeModel.index(row, 0, parent);
            if (m_tree->isExpanded(child)) {
                expanded << StorageTreeModel::nodeAt(child);
                collect(child);
            }
        }
    };
    collect(QModelIndex());
    const int current = currentNode();
    // The reset moves the current item, and the flag keeps that from loading a box.
    m_selecting = true;
    m_treeModel.update();
    for (int id : std::as_const(expanded))
        m_tree->expand(m_treeModel.indexOf(id));
    m_selecting = false;
    // The current place is found again by ID after the reset.
    if (current)
        selectNode(current);
}

void BoxMapWindow::selectNode(int node)
{
    const QModelIndex index = m_treeModel.indexOf(node);
    // Unknown IDs and the row already current change nothing, so the view does not scroll again.
    if (!index.isValid() || m_tree->currentIndex() == index)
        return;
    // Each ancestor is expanded so the row is visible.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        m_tree->expand(up);
    m_selecting = true;
    // Set under m_selecting: callers show the box themselves.
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_selecting = false;
    m_tree->scrollTo(index);
}

bool BoxMapWindow::event(QEvent *event)
{
    if (event->type() != kStartReading)
        return QWidget::event(event);
    // Cleared before starting, so a refresh during the reading can post a new start.
    m_readingPosted = false;
    startReading();
    return true;
}

void BoxMapWindow::startReading()
{
    m_placesShown = false;
    m_countsShown = false;
    if (!m_reader)
        m_reader = std::make_unique<StorageReader>();
    // The worker is joined before the window goes (the destructor), so it may name it.
    m_reader->start(m_app.DMod.SQLConnection.params(), [this] {
        // The callback runs on the worker; a queued call moves takeReading to the window's thread.
        QMetaObject::invokeMethod(this, [this] { takeReading(); }, Qt::QueuedConnection);
    });
}

void BoxMapWindow::takeReading()
{
    // With no reader the default result is empty and nothing is applied.
    StorageReader::Result result = m_reader ? m_reader->take() : StorageReader::Result();
    if (result.places) {
        m_storage.adoptPlaces(std::move(*result.places));
        placesChanged();
        // A place renamed or moved elsewhere: the box in view says so; a box resized is read anew.
        const StorageNode *n = m_storage.node(m_model.box());
        // The grid is read anew only when the box's rows or columns differ from the grid's,
        // keeping the marked cells across the read.
        if (n && (n->size.rows != m_model.rowCount() || n->size.cols != m_model.columnCount())) {
            const QVector<Cell> marked = m_model.marked();
            guarded([&] { m_model.refresh(); });
            m_model.setMarked(marked);
        }
        // The path may have changed, so the title is rebuilt.
        showTitle(m_model.box() ? m_model.box() : currentNode());
        m_placesShown = true;
        emit placesArrived();
    }
    if (result.counts) {
        // The places stand without their counts when the count failed; the next refresh counts again.
        m_storage.applyCounts(*result.counts);
        m_treeModel.update();
        // The totals are updated before the counts are shown, so the first counts displayed are
        // current.
        m_treeModel.setCountsKnown(true);
        fitCountColumns();
        m_countsShown = true;
        emit countsArrived();
    }
}

void BoxMapWindow::fitCountColumns()
{
    // Wide enough for the largest count, a top-level place's cells, without
    // measuring every row; the place's name has the rest.
    int widest = 0;
    if (m_treeModel.countsKnown())
        for (int row = 0; row < m_treeModel.rowCount(); ++row)
            widest = std::max(widest, m_treeModel.cellsUnder(StorageTreeModel::nodeAt(m_treeModel.index(row, 0))));
    const QFontMetrics metrics(m_tree->font());
    for (int column : {int(StorageTreeModel::UsedColumn), int(StorageTreeModel::FreeColumn)})
        m_tree->setColumnWidth(column, std::max(metrics.horizontalAdvance(m_treeModel.headerData(column, Qt::Horizontal).toString()),
                                                metrics.horizontalAdvance(QString::number(widest)))
                                           + 2 * metrics.averageCharWidth());
}

int BoxMapWindow::currentNode() const
{
    // 0 when the tree has no current item.
    return StorageTreeModel::nodeAt(m_tree->currentIndex());
}

void BoxMapWindow::showNode(int node)
{
    m_model.setBox(node);
    showTitle(node);
}

void BoxMapWindow::showTitle(int node)
{
    const StorageNode *n = m_storage.node(node);
    if (!n)
        m_title->setText(QString());
    else if (!n->size.isBox())
        m_title->setText(m_storage.pathText(node) + QStringLiteral(" \u2014 ")
                         + m_app.L(QStringLiteral("Storage_not_a_box_hint")));
    else
        m_title->setText(m_storage.pathText(node));
    // Finding free cells needs any place, printing labels a box.
    m_free->setEnabled(n != nullptr);
    m_print->setEnabled(anyBoxToPrint());
    m_labels->setEnabled(n && n->size.isBox());
}

bool BoxMapWindow::showRecord(Module module, int recordId)
{
    bool found = false;
    guarded([&] {
        // Nothing loaded yet: refresh first, so placesOf has places to go by.
        if (m_storage.nodes().isEmpty())
            refresh();
        const QVector<Placement> places = m_storage.placesOf(module, recordId);
        if (places.isEmpty())
            return;
        QVector<Cell> cells;
        // Only the first box's cells are marked. Example: a record in box 12 at A1 and A2 and in
        // box 30 at B4 marks A1 and A2 in box 12.
        for (const Placement &p : places)
            if (p.box == places.first().box)
                cells << p.cell;
        markCells(places.first().box, cells);
        found = true;
    });
    return found;
}

void BoxMapWindow::markCells(int box, const QVector<Cell> &cells)
{
    if (!m_storage.node(box)) {
        // Shown before the tree's places have come: the box and those above it.
        m_storage.loadPlace(box);
        placesChanged();
    }
    selectNode(box);
    showNode(box);
    m_model.setMarked(cells);
    if (!cells.isEmpty())
        m_grid->setCurrentIndex(m_model.index(cells.first().row, cells.first().col));
}

QVector<Cell> BoxMapWindow::selectedCells() const
{
    QVector<Cell> cells;
    for (const QModelIndex &i : m_grid->selectionModel()->selectedIndexes())
        cells << Cell{i.row(), i.column()};
    std::sort(cells.begin(), cells.end());
    return cells;
}

bool BoxMapWindow::askPlace(QString *name, BoxSize *size, const QString &presetName, const BoxSize &preset)
{
    PlaceDialog dialog(m_app, this);
    dialog.setValues(presetName, preset);
    // When runner is set it runs the dialog in place of exec.
    if (PlaceDialog::runner ? PlaceDialog::runner(dialog) : dialog.exec()) {
        *name = dialog.name();
        *size = dialog.size();
        return true;
    }
    return false;
}

void BoxMapWindow::addPlace()
{
    QString name;
    // New places start as 9 by 9 with LetterNumber naming, and are created under the current
    // place, or at the top when there is none.
    BoxSize size{9, 9, CellNaming::LetterNumber};
    if (!askPlace(&name, &size, QString(), size))
        return;
    guarded([&] {
        const int id = m_storage.createNode(name, currentNode(), size);
        placesChanged();
        selectNode(id);
        showNode(id);
    });
}

void BoxMapWindow::changePlace()
{
    const StorageNode *n = m_storage.node(currentNode());
    if (!n)
        return;
    QString name;
    BoxSize size;
    const int id = n->id;
    const int parent = n->parent;
    if (!askPlace(&name, &size, n->name, n->size))
        return;
    guarded([&] {
        m_storage.setNode(id, parent, size);
        refresh();
    });
}

void BoxMapWindow::findFreeCells()
{
    const int node = currentNode();
    if (!m_storage.node(node))
        return;
    const std::optional<QString> answer = m_ui.promptText(m_app.L(QStringLiteral("Storage_find_free")),
                                                          m_app.L(QStringLiteral("Storage_how_many")),
                                                          QStringLiteral("1"), false);
    if (!answer)
        return;
    bool ok = false;
    const int n = answer->trimmed().toInt(&ok);
    // The count must be between 1 and kMaxSide squared, the cells of the largest box.
    if (!ok || n < 1 || n > CellNames::kMaxSide * CellNames::kMaxSide) {
        m_ui.showError(m_app.L(QStringLiteral("Storage_how_many_bad")));
        return;
    }
    guarded([&] {
        // Empty when no run of n free cells is found under the place.
        const auto run = m_storage.freeCellsUnder(node, n);
        if (!run) {
            m_ui.showMessage(m_app.L(QStringLiteral("Storage_no_free")).arg(m_storage.pathText(node)).arg(n));
            return;
        }
        placesChanged();
        markCells(run->box, run->cells);
    });
}

void BoxMapWindow::clearSelected()
{
    const QVector<Cell> cells = selectedCells();
    QVector<Placement> tubes;
    // Empty cells in the selection are ignored; only tubes are cleared.
    for (const Cell &c : cells)
        if (const Placement *p = m_model.tubeAt(c))
            tubes << *p;
    if (tubes.isEmpty())
        return;
    if (!m_ui.askYesNo(m_app.L(QStringLiteral("Storage_clear_question")).arg(tubes.size())))
        return;
    guarded([&] {
        for (const Placement &p : tubes)
            m_storage.clear(p);
    });
    // The box is kept before refresh, then shown again with no marks.
    const int box = m_model.box();
    refresh();
    markCells(box, {});
}

QSet<int> BoxMapWindow::chosenPlaces() const
{
    QSet<int> chosen;
    // selectedRows gives one index per selected row.
    for (const QModelIndex &i : m_tree->selectionModel()->selectedRows())
        chosen.insert(StorageTreeModel::nodeAt(i));
    // Nothing selected: the place in view.
    if (chosen.isEmpty() && currentNode())
        chosen.insert(currentNode());
    return chosen;
}

bool BoxMapWindow::anyBoxToPrint() const
{
    // Down from each place chosen until the first box: a freezer's first rack has one.
    for (int id : chosenPlaces()) {
        QVector<int> stack{id};
        // The walk is depth first and ends after as many steps as there are places, so a loop of
        // parents cannot run forever. Example: freezer, then its last rack, then that rack's last
        // box returns true on the third step.
        for (int steps = 0; !stack.isEmpty() && steps <= m_storage.nodes().size(); ++steps) {
            const int next = stack.takeLast();
            if (const StorageNode *n = m_storage.node(next); n && n->size.isBox())
                return true;
            stack += m_storage.children(next);
        }
    }
    return false;
}

QVector<int> BoxMapWindow::boxesToPrint() const
{
    const QSet<int> chosen = chosenPlaces();
    QVector<int> boxes;
    if (chosen.isEmpty())
        return boxes;
    // In the tree's order, each box once: those chosen and those below a chosen place.
    QSet<int> within;
    // This relies on placesBelow listing each place after its parent. Example: chosen rack 5
    // holding boxes 7 and 8 gives within {5, 7, 8} and boxes [7, 8].
    for (int id : m_storage.placesBelow(0)) {
        const StorageNode *n = m_storage.node(id);
        if (!n)
            continue;
        if (chosen.contains(id) || within.contains(n->parent))
            within.insert(id);
        if (n->size.isBox() && within.contains(id))
            boxes << id;
    }
    return boxes;
}

void BoxMapWindow::printBox()
{
    const QVector<int> boxes = boxesToPrint();
    if (boxes.isEmpty())
        return;
    guarded([&] {
        // All boxes go into one report, shown in a modal preview.
        const ReportDocument doc = BoxMapReport::build(m_app, m_storage, boxes);
        ReportPreview preview(doc, m_app, m_ui, this);
        preview.exec();
    });
}
