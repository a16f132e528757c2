#include "labels/widgets/ScanController.h"

#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "data/Dataset.h"
#include "data/SqlQuery.h"
#include "storage/widgets/BoxMapWindow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

ScanController::ScanController(AppContext &app, UserInterface &ui, Window window, QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_window(std::move(window))
{
    m_pause.setSingleShot(true);
    // Never early: at its end the gap has passed by the controller's clock.
    m_pause.setTimerType(Qt::PreciseTimer);
    m_pause.setInterval(scannerGapMs + 1);
    connect(&m_pause, &QTimer::timeout, this, &ScanController::pauseEnded);
    // Keys go to whichever control has the focus: the window's children are
    // watched from the application, which sees every key first.
    qApp->installEventFilter(this);
}

ScanController::~ScanController()
{
    qApp->removeEventFilter(this);
}

QString ScanController::heldText() const
{
    QString text;
    for (const Held &h : m_held)
        text += h.text;
    return text;
}

bool ScanController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && m_enterTaken) {
        // The release of the Enter that ended a scan: the search box would search on it.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_enterTaken = false;
            return true;
        }
    }
    // The user doing something else while a scanned record's list arrives: theirs is the grid.
    if (m_awaited && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
        && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window.window)
        dropAwaited();
    if (event->type() != QEvent::KeyPress || m_handingOn || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (!m_window.window)
        return false;
    QWidget *top = receiver->window();
    if (top != m_window.window && !qobject_cast<BoxMapWindow *>(top))
        return false;
    return keyPressed(receiver, static_cast<QKeyEvent *>(event));
}

bool ScanController::keyPressed(QWidget *receiver, QKeyEvent *key)
{
    // Scanners set to end a code with a line feed send it as a character of its own.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
        || key->text() == QLatin1String("\n") || key->text() == QLatin1String("\r");
    const bool fast = !m_held.isEmpty() && m_clock->msecs() - m_lastKeyAt <= scannerGapMs;
    if (enter) {
        if (!m_held.isEmpty()) {
            const std::optional<LabelKey::Record> record = fast ? LabelKey::parse(heldText()) : std::nullopt;
            if (record) {
                m_held.clear();
                m_pause.stop();
                m_enterTaken = true;
                take(m_receiver ? m_receiver.data() : receiver, *record);
                return true;
            }
            handOn();
        }
        if (receiver == m_window.searchEdit) {
            if (const std::optional<LabelKey::Record> record = LabelKey::parse(m_window.searchEdit->text())) {
                m_window.searchEdit->clear();
                m_enterTaken = true;
                open(*record);
                return true;
            }
        }
        return false;
    }
    const QString text = key->text();
    // Shift and the like come between a scanner's characters too.
    if (text.isEmpty() && key->modifiers() != Qt::NoModifier && key->key() >= Qt::Key_Shift
        && key->key() <= Qt::Key_ScrollLock)
        return false;
    if (!m_held.isEmpty() && (!fast || receiver != m_receiver))
        handOn();
    if (text.size() != 1 || !LabelKey::isPrefix(heldText() + text)) {
        handOn();
        return false;
    }
    if (m_held.isEmpty())
        m_receiver = receiver;
    m_held.append({key->key(), key->modifiers(), text});
    m_lastKeyAt = m_clock->msecs();
    m_pause.start(scannerGapMs + 1);
    return true;
}

void ScanController::pauseEnded()
{
    // The timer runs on the system's time; the gap is told by the controller's clock.
    if (const qint64 since = m_clock->msecs() - m_lastKeyAt; since <= scannerGapMs) {
        m_pause.start(int(scannerGapMs - since) + 1);
        return;
    }
    // A scanner set to send no Enter: a whole code that came fast is a scan.
    const std::optional<LabelKey::Record> record = LabelKey::parse(heldText());
    if (record && m_held.size() > 6) {
        m_held.clear();
        take(m_receiver, *record);
    } else {
        handOn();
    }
    emit pauseDecided();
}

void ScanController::handOn()
{
    m_pause.stop();
    const QVector<Held> held = std::exchange(m_held, {});
    QWidget *target = m_receiver ? m_receiver.data() : QApplication::focusWidget();
    if (!target)
        return;
    m_handingOn = true;
    for (const Held &h : held) {
        QKeyEvent press(QEvent::KeyPress, h.key, h.modifiers, h.text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, h.key, h.modifiers, h.text);
        QCoreApplication::sendEvent(target, &release);
    }
    m_handingOn = false;
}

void ScanController::take(QWidget *receiver, const LabelKey::Record &record)
{
    if (auto *boxMap = receiver ? qobject_cast<BoxMapWindow *>(receiver->window()) : nullptr)
        mark(*boxMap, record);
    else
        open(record);
}

bool ScanController::exists(const LabelKey::Record &record)
{
    SqlQuery query(m_app.DMod.SQLConnection);
    query.setSql(QStringLiteral("select ID from %1 where ID = :ID")
                     .arg(QLatin1String(ModuleCatalog::module(record.module).table)));
    query.bindValue(QStringLiteral("ID"), record.id);
    if (query.scalar().isValid())
        return true;
    m_ui.showMessage(m_app.L(QStringLiteral("scan_record_unknown")).arg(LabelKey::format(record.module, record.id)));
    return false;
}

bool ScanController::mark(BoxMapWindow &boxMap, const LabelKey::Record &record)
{
    try {
        if (!exists(record))
            return false;
        if (!boxMap.showRecord(record.module, int(record.id))) {
            m_ui.showMessage(m_app.L(QStringLiteral("Storage_record_no_place")));
            return false;
        }
        boxMap.grid()->setFocus(Qt::OtherFocusReason);
        emit marked(record.module, record.id);
        return true;
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
        return false;
    }
}

bool ScanController::open(const LabelKey::Record &record)
{
    dropAwaited();
    try {
        if (!exists(record))
            return false;
        m_window.showModule(record.module);
        return seek(record.module, record.id, false);
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
        return false;
    }
}

bool ScanController::seek(Module module, qint64 id, bool allShown)
{
    Dataset &dataset = m_app.DMod.moduleDataset(module);
    if (const int row = arrivedRow(dataset, id); row >= 0) {
        place(module, row);
        return true;
    }
    // A long list is not waited for behind a dialog: the window stays the
    // user's, and the record is placed when its row comes.
    if (dataset.isFetching()) {
        await(module, id, allShown);
        return true;
    }
    if (!allShown) {
        m_window.showAll(module);
        return seek(module, id, true);
    }
    m_ui.showMessage(m_app.L(QStringLiteral("scan_record_unknown")).arg(LabelKey::format(module, id)));
    return false;
}

int ScanController::arrivedRow(const Dataset &dataset, qint64 id, int from)
{
    const QString idField = QStringLiteral("ID");
    if (!dataset.isFetching())
        return dataset.rowForKey(idField, id);
    // The key index would wait for the whole list; the rows so far are looked at instead.
    for (int row = from; row < dataset.rowCount(); ++row)
        if (dataset.intValue(row, idField) == id)
            return row;
    return -1;
}

void ScanController::place(Module module, int row)
{
    Dataset &dataset = m_app.DMod.moduleDataset(module);
    // The list's own current row too: a reading still arriving keeps it.
    dataset.setCurrentRow(row);
    QTableView *grid = m_window.grid(module);
    const QModelIndex index = grid->model()->index(row, qMax(0, grid->currentIndex().column()));
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(index);
    grid->setFocus(Qt::OtherFocusReason);
    emit opened(module, dataset.intValue(row, QStringLiteral("ID")));
}

void ScanController::await(Module module, qint64 id, bool allShown)
{
    Dataset &dataset = m_app.DMod.moduleDataset(module);
    m_awaited = Awaited{module, id, allShown, {}};
    m_awaited->connections << connect(&dataset, &Dataset::rowsAppended, this, [this, &dataset](int first, int) {
        const int row = arrivedRow(dataset, m_awaited->id, first);
        if (row < 0)
            return;
        const Module module = m_awaited->module;
        dropAwaited();
        place(module, row);
    });
    // Read again or ended: the rows so far looked at anew, the search cleared when the list has not got it.
    m_awaited->connections << connect(&dataset, &Dataset::reloaded, this, &ScanController::awaitedListChanged);
    m_awaited->connections << connect(&dataset, &Dataset::fetchEnded, this, &ScanController::awaitedListChanged);
}

void ScanController::awaitedListChanged()
{
    if (!m_awaited || m_app.DMod.moduleDataset(m_awaited->module).isFetching())
        return;
    const Awaited awaited = *m_awaited;
    dropAwaited();
    try {
        seek(awaited.module, awaited.id, awaited.allShown);
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

void ScanController::dropAwaited()
{
    if (!m_awaited)
        return;
    for (const QMetaObject::Connection &c : m_awaited->connections)
        disconnect(c);
    m_awaited.reset();
}
