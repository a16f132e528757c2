/*
 * Lets a record dialog choose freezer cells for its record, either picked in a CellPickDialog that
 * embeds a BoxMapWindow or taken as the next free cell of the box last used. For a saved record
 * (ID above 0), takeCell() writes the placement through StorageService at once. For a new record
 * it checks the cell and keeps it in m_pending, and applyPending() writes those cells once the
 * record has an ID. After each accepted cell, showPlaces() redraws the label from the stored
 * placements followed by the pending ones. The file-wide s_lastBox carries the last box between
 * pickers, so successive records go to the same box.
 */
#include "storage/widgets/PlacePicker.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "storage/widgets/BoxMapWindow.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Empty unless set; when set, pickFromMap() calls it instead of exec() and keeps looping while it
// returns nonzero.
std::function<int(CellPickDialog &)> PlacePicker::runner;

namespace {
// The box the last cell was taken from, so "next free cell" fills one box in turn.
int s_lastBox = 0;

} // namespace

PlacePicker::PlacePicker(AppContext &app, StorageService &storage, UserInterface &ui, Module module, int recordId,
                         QWidget *parent)
    : QWidget(parent), m_app(app), m_storage(storage), m_ui(ui), m_module(module), m_recordId(recordId)
{
    setObjectName(QStringLiteral("PlacePicker"));
    placeLabel = new QLabel(this);
    placeLabel->setObjectName(QStringLiteral("PlaceLabel"));
    placeLabel->setWordWrap(true);
    placeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pickButton = new QPushButton(app.L(QStringLiteral("Storage_pick_cell")), this);
    pickButton->setObjectName(QStringLiteral("PickCellButton"));
    nextFreeButton = new QPushButton(app.L(QStringLiteral("Storage_next_free")), this);
    nextFreeButton->setObjectName(QStringLiteral("NextFreeCellButton"));
    // Both buttons are off for users without write rights, while the label still shows the places;
    // the accessible name drops the '&' access-key marker.
    for (QPushButton *b : {pickButton, nextFreeButton}) {
        b->setAutoDefault(false);
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
        b->setEnabled(app.CanWrite());
    }
    placeLabel->setAccessibleName(app.L(QStringLiteral("Storage_place_label")).remove(QLatin1Char(':')).trimmed());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(placeLabel, 1);
    layout->addWidget(pickButton);
    layout->addWidget(nextFreeButton);
    connect(pickButton, &QPushButton::clicked, this, &PlacePicker::pickFromMap);
    connect(nextFreeButton, &QPushButton::clicked, this, &PlacePicker::takeNextFree);
    // If the places cannot be read, the label shows the error, both buttons stay off and
    // showPlaces() is skipped.
    try {
        m_storage.reload(false);   // places only: the counts are the box map's
    } catch (const CryoError &e) {
        placeLabel->setText(e.message());
        pickButton->setEnabled(false);
        nextFreeButton->setEnabled(false);
        return;
    }
    showPlaces();
}

QString PlacePicker::placeText() const
{
    return placeLabel->text();
}

void PlacePicker::showPlaces()
{
    QStringList places;
    try {
        // A new record (ID 0 or below) has nothing stored yet, so only its pending cells are
        // listed. A read error takes the place of the stored places in the label, and the pending
        // cells still follow it.
        if (m_recordId > 0)
            for (const Placement &p : m_storage.placesOf(m_module, m_recordId))
                places << m_storage.placeText(p.box, p.cell);
    } catch (const CryoError &e) {
        places << e.message();
    }
    for (const Placement &p : m_pending)
        places << m_storage.placeText(p.box, p.cell);
    // Example: two stored tubes and one pending cell give three place texts joined by "; ".
    placeLabel->setText(places.isEmpty() ? m_app.L(QStringLiteral("Storage_no_place")) : places.join(QStringLiteral("; ")));
}

int PlacePicker::lastBox() const
{
    // Preference: the box of the last pending cell, then the box of the record's last stored tube,
    // then the box last taken by any picker; 0 means none.
    if (!m_pending.isEmpty())
        return m_pending.last().box;
    // A record's next tube goes beside its others.
    if (m_recordId > 0) {
        // A read error is swallowed, so the choice falls back to s_lastBox.
        try {
            const QVector<Placement> places = m_storage.placesOf(m_module, m_recordId);
            if (!places.isEmpty())
                return places.last().box;
        } catch (const CryoError &) {
        }
    }
    return s_lastBox;
}

bool PlacePicker::takeCell(int box, Cell cell)
{
    try {
        // Any CryoError from place() is shown by the catch below and gives false.
        if (m_recordId > 0) {
            m_storage.place(m_module, m_recordId, box, cell);
        } else {
            // Held until the record is saved; a cell taken meanwhile is named then.
            for (const Placement &p : m_pending)
                if (p.box == box && p.cell == cell)
                    return true;
            // The cell is checked against the box's stored contents now. If it is in use, it is
            // refused with a message naming the place, the holder's name and its module.
            const QVector<Placement> inBox = m_storage.contents(box);
            for (const Placement &p : inBox)
                if (p.cell == cell)
                    throw CellTakenError(m_app.L(QStringLiteral("Storage_cell_taken"))
                                             .arg(m_storage.placeText(box, cell), p.name,
                                                  ModuleCatalog::moduleName(m_app.settings, p.module)),
                                         p.module, p.recordId);
            if (!m_app.CanWrite())
                throw CryoError(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
            // A pending entry carries this picker's module, record ID 0 and an empty name.
            m_pending.append({box, cell, m_module, 0, QString()});
        }
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
        return false;
    }
    // Reached only when the cell was accepted, so s_lastBox and the label change only then.
    s_lastBox = box;
    showPlaces();
    return true;
}

void PlacePicker::pickFromMap()
{
    CellPickDialog dialog(m_app, m_storage, m_ui, window());
    // Opens on lastBox() when there is one; otherwise on whatever the map shows after its refresh.
    if (const int box = lastBox())
        dialog.showBox(box);
    // The dialog stays open on a taken cell, so another can be picked.
    while (runner ? runner(dialog) : dialog.exec()) {
        const std::optional<Cell> cell = dialog.cell();
        if (!dialog.box() || !cell)
            return;
        if (takeCell(dialog.box(), *cell))
            return;
        dialog.showBox(dialog.box());
    }
}

void PlacePicker::takeNextFree()
{
    // With no last box, or when the service no longer has that node, the choice falls to the map.
    const int box = lastBox();
    if (!box || !m_storage.node(box)) {
        pickFromMap();
        return;
    }
    try {
        // Asks for one more free cell than there are pending cells, since pending cells are not
        // stored and may come back here. Example: two pending cells ask for three; if two of those
        // are pending, one is left.
        QVector<Cell> free = m_storage.freeCells(box, int(m_pending.size()) + 1);
        for (const Placement &p : m_pending)
            free.removeAll(p.cell);
        if (free.isEmpty()) {
            m_ui.showMessage(m_app.L(QStringLiteral("Storage_no_free")).arg(m_storage.pathText(box)).arg(1));
            return;
        }
        // takeCell() shows its own errors, so its result is not needed here.
        takeCell(box, free.first());
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

void PlacePicker::applyPending(int recordId, QString *warning)
{
    // A record not yet saved keeps its pending cells.
    if (recordId <= 0)
        return;
    m_recordId = recordId;
    // Each pending cell is tried on its own. The first failure puts the "Saved_but" heading into
    // warning, each failure adds its own line, and the remaining cells are still written.
    for (const Placement &p : m_pending) {
        try {
            m_storage.place(m_module, recordId, p.box, p.cell);
        } catch (const CryoError &e) {
            // warning must point at a string; it is read and written without a check.
            if (warning->isEmpty())
                *warning = m_app.L(QStringLiteral("Saved_but"));
            *warning += QLatin1Char('\n') + e.message();
        }
    }
    // Cleared even when some cells failed; those are reported only through warning.
    m_pending.clear();
}

CellPickDialog::CellPickDialog(AppContext &app, StorageService &storage, UserInterface &ui, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CellPickDialog"));
    setWindowTitle(app.L(QStringLiteral("Storage_pick_title")));
    // A full box map is embedded as a plain child widget. Its own close button is hidden because
    // OK and Cancel close the dialog.
    m_map = new BoxMapWindow(app, storage, ui, this);
    m_map->setWindowFlags(Qt::Widget);
    m_map->findChild<QPushButton *>(QStringLiteral("CloseBoxMapButton"))->hide();
    auto *bar = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bar->button(QDialogButtonBox::Ok)->setText(app.L(QStringLiteral("Storage_ok")));
    bar->button(QDialogButtonBox::Cancel)->setText(app.L(QStringLiteral("Storage_cancel")));
    bar->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(bar, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bar, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking a cell without a record ID, an empty one, accepts at once; double-clicking a
    // filled cell does nothing here.
    connect(m_map->grid(), &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (!i.data(BoxMapModel::RecordIdRole).isValid())
            accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_map, 1);
    layout->addWidget(bar);
    m_map->refresh();
    resize(900, 560);
}

void CellPickDialog::showBox(int box)
{
    // Refreshes before marking so the box is read anew, as after a refused cell; the empty list
    // marks no cells.
    m_map->refresh();
    m_map->markCells(box, {});
}

int CellPickDialog::box() const
{
    return m_map->model().box();
}

std::optional<Cell> CellPickDialog::cell() const
{
    // The picked cell is the grid's current index, taken as row and column. No current index gives
    // nullopt, and pickFromMap() then stops.
    const QModelIndex i = m_map->grid()->currentIndex();
    if (!i.isValid())
        return std::nullopt;
    return Cell{i.row(), i.column()};
}
