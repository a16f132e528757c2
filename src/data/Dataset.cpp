#include "data/Dataset.h"

#include "base/CryoError.h"
#include "data/HeldSearch.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// Lists at least this long are sorted on a worker thread.
constexpr size_t kSortOnWorkerFrom = 50000;

Dataset::WaitObserver &waitObserver()
{
    static Dataset::WaitObserver observer;
    return observer;
}

std::function<void()> &idleHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

Dataset::Dataset(QString name, ServerQuery &query, const QStringList &fields, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_query(&query)
{
    setObjectName(m_name);
    for (const QString &f : fields) {
        Field field;
        field.name = f;
        m_fields << field;
    }
}

// A sort or a search of the rows held, done on a worker when the list is long.
struct Dataset::HeldSort
{
    ListStatement statement;
    bool confirm = false;   // the database's answer is read behind it
    Current current = Current::Keep;
    std::vector<int> rows;
    bool sorted = false;
    quint64 generation = 0;
    std::atomic<bool> stop{false};
    std::thread worker;
};

Dataset::~Dataset()
{
    // The workers announce their results to this object: they go first,
    // the reader whatever it is doing (a refused statement's reader too).
    cancelSort();
    stopFetch();
    if (BackgroundFetch *fetch = m_query->backgroundFetch())
        fetch->stop();
}

void Dataset::addLookup(const QString &field, const Lookup &lookup)
{
    const int i = fieldIndex(field);
    Q_ASSERT(i >= 0);
    m_lookups.push_back(lookup);
    m_fields[i].kind = Kind::Lookup;
    m_fields[i].lookup = int(m_lookups.size() - 1);
    m_fields[i].width = lookup.width;
    m_fields[i].column = fieldIndex(lookup.keyField);   // the key field, resolved once
}

void Dataset::addCalculated(const QString &field, int width, Calculator calc)
{
    const int i = fieldIndex(field);
    Q_ASSERT(i >= 0);
    m_fields[i].kind = Kind::Calculated;
    m_fields[i].width = width;
    m_fields[i].calc = std::move(calc);
}

void Dataset::open()
{
    if (m_active)
        return;
    refresh();
}

void Dataset::close()
{
    cancelSort();
    stopFetch();
    if (!m_active)
        return;
    emit aboutToReload();
    dropRows();
    m_active = false;
    m_current = -1;
    mapColumns();
    emit reloaded();
}

void Dataset::refresh()
{
    cancelSort();
    stopFetch();
    if (m_query->fetchesInBackground() && m_query->knowsRows()) {
        // A list that fits in one block is read here at once; only a longer
        // one is read again by a worker, from its own snapshot. A sort or a
        // text search goes to the worker straight away: either can keep the
        // database busy long before it hands over a row.
        RowSet head;
        if (!m_query->sortsAllFirst() && !m_query->searchesText() && !(idleHook() && m_query->filtersRows())
            && m_query->fetchHead(BackgroundFetch::kFirstRows, BackgroundFetch::kFirstWaitMs, &head)) {
            setRows(std::move(head));   // a refused statement threw, leaving the old rows
            return;
        }
        BackgroundFetch *fetch = nullptr;
        try {
            fetch = &m_query->startBackgroundFetch([this] {
                QMetaObject::invokeMethod(this, [this] { takeArrivedRows(); }, Qt::QueuedConnection);
            });
        } catch (const CryoError &) {
            // A worker's attachment made before, and refused now: the list is read here, whole.
        }
        int waitMs = BackgroundFetch::kFirstWaitMs;
        if (fetch) {
            if (const std::function<void()> idle = idleHook()) {
                // The first rows are waited for in slices, the window answering between them.
                QElapsedTimer waited;
                waited.start();
                while (!fetch->firstReady(5, waited.elapsed() >= BackgroundFetch::kFirstWaitMs))
                    idle();
                // What the worker announced meanwhile was not taken: it is, after this.
                QMetaObject::invokeMethod(this, [this] { takeArrivedRows(); }, Qt::QueuedConnection);
                waitMs = 0;
            }
            // Until the statement is open, which also tells whether the worker could attach.
            while (!fetch->firstReady(BackgroundFetch::kFirstWaitMs, true)) {
            }
            if (fetch->attachRefused()) {
                // No second attachment (a server at its limit): the list is read here, whole.
                fetch->stop();
                fetch = nullptr;
            }
        }
        if (fetch) {
            bool whole = false;
            RowSet first = fetch->first(&whole, waitMs);   // a refused statement leaves the old rows
            if (m_query->readsInStoredOrder())
                first.setRecordKeyColumn(first.columnIndex(ServerQuery::recordKeyColumn()));
            // The rest is taken as it is announced, after this command.
            m_fetching = !whole;
            setRows(std::move(first));
            if (m_fetching)
                keyIndex(QStringLiteral("ID"));   // kept up as the rows arrive, for the writes
            return;
        }
    }
    // The old rows go once the database has answered, so a reload never holds
    // two copies; a statement it refuses leaves them in place.
    bool released = false;
    const int oldCurrent = m_current;
    try {
        RowSet rows = m_query->fetch([this, &released] {
            emit aboutToReload();
            released = true;
            dropRows();
        });
        m_current = oldCurrent;
        setRows(std::move(rows), released);
    } catch (...) {
        if (released)
            setRows(RowSet(), true);   // the connection failed in mid-fetch
        throw;
    }
}

void Dataset::refresh(Current current)
{
    std::optional<qint64> record;
    const int idField = fieldIndex(QStringLiteral("ID"));
    if (current == Current::Keep && idField >= 0 && m_current >= 0 && m_current < rowCount()) {
        const QVariant id = value(m_current, idField);
        if (id.isValid())
            record = id.toLongLong();
    }
    m_keepingRecord = true;
    m_keptRecord = record;
    try {
        refresh();
    } catch (...) {
        m_keepingRecord = false;
        throw;
    }
    m_keepingRecord = false;
}

bool Dataset::moveToRecord(qint64 id)
{
    const int p = keyIndex(QStringLiteral("ID")).value(id);
    if (p < 0)
        return false;
    const int row = m_reordered ? (size_t(p) < m_logical.size() ? m_logical[size_t(p)] : -1) : p;
    if (row < 0)
        return false;
    m_current = row;
    return true;
}

void Dataset::dropRows()
{
    m_rows = RowSet();
    m_order.clear();
    m_logical.clear();
    m_reordered = false;
    m_keyIndex.clear();
}

void Dataset::setRows(RowSet rows, bool announced)
{
    if (!announced)
        emit aboutToReload();
    const int oldCurrent = m_current;
    dropRows();
    m_rows = std::move(rows);
    if (!m_fetching)
        m_rows.squeeze();
    m_active = true;
    mapColumns();
    m_awaitedCurrent.reset();
    const bool kept = m_keepingRecord && m_keptRecord && moveToRecord(*m_keptRecord);
    if (m_rows.rowCount() == 0)
        m_current = -1;
    else if (!m_keepingRecord)
        m_current = std::clamp(oldCurrent, 0, m_rows.rowCount() - 1);
    else if (!kept)
        m_current = 0;
    if (m_keepingRecord && m_keptRecord && !kept && m_fetching)
        m_awaitedCurrent = m_keptRecord;   // it may come with a later block
    m_keepingRecord = false;
    emit reloaded();
}

void Dataset::takeArrivedRows(int waitMs)
{
    BackgroundFetch *fetch = m_query->backgroundFetch();
    if (!(m_fetching || m_confirming) || !fetch)
        return;
    BackgroundFetch::Taken taken = fetch->take(waitMs);
    if (m_confirming) {
        confirmRows(taken);
        if (!m_fetching)
            return;   // confirmed, or the rest of the answer arrived with it
    } else {
        for (const RowSet &block : taken.blocks)
            appendRows(block);
    }
    taken.blocks.clear();   // their chunks back to the pool, before it is emptied
    if (taken.ended) {
        // The blocks were copied into the list: the chunks they leave need not stay.
        m_rows.squeeze();
        RowSet::releaseSpareChunks();
        m_fetching = false;
        m_awaitedCurrent.reset();
        emit fetchEnded();
        if (!taken.error.isEmpty())
            emit fetchFailed(taken.error);
    }
}

namespace {

// The order vectors are rebuilt whole by a sort or a reload, which costs a
// pass over the list anyway; room kept then lets the writes that follow
// insert a row without copying a million numbers into fresh memory.
void leaveRoom(std::vector<int> &v, size_t size)
{
    const size_t wanted = size + size / 16 + 1024;
    if (v.capacity() < wanted)
        v.reserve(wanted);
}

} // namespace

void Dataset::appendRows(const RowSet &block, int from)
{
    const int n = block.rowCount() - from;
    if (n <= 0)
        return;
    const int first = rowCount();
    emit aboutToAppendRows(first, first + n - 1);
    const int physicalFirst = m_rows.rowCount();
    for (int r = 0; r < n; ++r)
        m_rows.appendRow(block, from + r);
    if (m_reordered) {
        m_logical.resize(size_t(m_rows.rowCount()), -1);
        for (int r = 0; r < n; ++r) {
            m_order.push_back(physicalFirst + r);
            m_logical[size_t(physicalFirst + r)] = first + r;
        }
    }
    // The indexes grow with the list, so the first write after a long
    // reading finds its row without indexing every row at once.
    for (auto it = m_keyIndex.begin(); it != m_keyIndex.end(); ++it)
        indexRows(it.key(), *it, first);
    if (m_current < 0)
        m_current = 0;
    emit rowsAppended(first, first + n - 1);
    if (m_awaitedCurrent && moveToRecord(*m_awaitedCurrent)) {
        m_awaitedCurrent.reset();
        emit currentMoved();
    }
}

void Dataset::finishFetch()
{
    if (!m_fetching)
        return;
    while (m_fetching) {
        takeArrivedRows(100);
        // The observer may take the last rows itself, when it lets queued
        // announcements run: the end is told after the loop either way.
        if (waitObserver() && m_fetching)
            waitObserver()(*this, rowCount(), false);
    }
    if (waitObserver())
        waitObserver()(*this, rowCount(), true);
}

void Dataset::stopFetch()
{
    if (!m_fetching)
        return;
    if (BackgroundFetch *fetch = m_query->backgroundFetch())
        fetch->stop();
    m_fetching = false;
    m_awaitedCurrent.reset();
    emit fetchEnded();
}

void Dataset::setWaitObserver(WaitObserver observer)
{
    waitObserver() = std::move(observer);
}

void Dataset::setIdleHook(std::function<void()> hook)
{
    idleHook() = std::move(hook);
}

bool Dataset::sortHeld(const ListStatement &statement)
{
    if (!m_query->reorders(statement))
        return false;
    return showHeld(statement, Current::First);
}

bool Dataset::showHeld(const ListStatement &statement, Current current)
{
    if (!m_active || m_fetching || !m_query->isActive() || !m_query->statement())
        return false;
    const ListStatement &held = *m_query->statement();
    // Which columns a row carries depends on whether the statement orders it.
    if (!statement.narrows(held) || statement.order.isEmpty() != held.order.isEmpty()
        || m_query->bindings() != held.bindings())
        return false;
    const bool narrows = !statement.sameRows(held);
    std::optional<HeldFilter> filter;
    if (narrows) {
        filter = HeldFilter::make(statement, m_rows);
        if (!filter)
            return false;
    }
    QVector<int> cols;
    const bool sameOrder = statement.order.join(QLatin1Char(',')).compare(held.order.join(QLatin1Char(',')),
                                                                         Qt::CaseInsensitive) == 0;
    if (!narrows && sameOrder && current == Current::Keep) {
        // The rows shown already (Enter in an empty search box): nothing
        // moves; a sort under way for another statement is given up, the
        // database's answer to these rows still read behind them is not.
        if (m_sort)
            cancelSort();
        return true;
    }
    if (!narrows || !sameOrder) {
        for (const QString &name : statement.order) {
            const int c = m_rows.columnIndex(name);
            if (c < 0 || (m_rows.columns()[c].type == RowSet::Type::Text && m_rows.columns()[c].collation != 0))
                return false;
            cols << c;
        }
        if (cols.isEmpty())
            return false;
    }
    cancelSort();
    auto job = std::make_unique<HeldSort>();
    job->statement = statement;
    job->confirm = narrows;
    job->current = current;
    leaveRoom(job->rows, size_t(m_rows.rowCount()));
    if (m_reordered) {
        job->rows = m_order;
    } else {
        job->rows.resize(size_t(m_rows.rowCount()));
        for (int r = 0; r < m_rows.rowCount(); ++r)
            job->rows[size_t(r)] = r;
    }
    job->generation = ++m_sortGeneration;
    const auto run = [rows = &m_rows, cols, filter](HeldSort &j) {
        if (filter) {
            std::vector<int> hits;
            if (!filter->select(*rows, j.rows, hits, j.stop))
                return;
            j.rows = std::move(hits);
        }
        j.sorted = cols.isEmpty() || rows->sortRows(j.rows, cols, j.stop);
    };
    if (job->rows.size() < kSortOnWorkerFrom) {
        // Done before the window would notice.
        run(*job);
        m_sort = std::move(job);
        takeSort();
        return true;
    }
    HeldSort *j = job.get();
    // The rows are not written while the worker reads them: every write
    // waits for the job first (refreshRow), a reload ends it (cancelSort).
    j->worker = std::thread([this, j, run] {
        run(*j);
        if (j->stop.load())
            return;
        const quint64 generation = j->generation;
        QMetaObject::invokeMethod(this, [this, generation] {
            if (m_sort && m_sort->generation == generation)
                takeSort();
        }, Qt::QueuedConnection);
    });
    m_sort = std::move(job);
    return true;
}

void Dataset::cancelSort()
{
    stopConfirming();
    if (!m_sort)
        return;
    m_sort->stop = true;
    if (m_sort->worker.joinable())
        m_sort->worker.join();
    m_sort.reset();
}

void Dataset::finishSort()
{
    if (m_sort)
        takeSort();
}

void Dataset::takeSort()
{
    std::unique_ptr<HeldSort> sort = std::move(m_sort);
    if (sort->worker.joinable())
        sort->worker.join();
    stopConfirming();
    if (!sort->sorted) {
        // Memory could not tell the database's answer: the database reads it.
        const ListStatement old = *m_query->statement();
        try {
            m_query->adopt(sort->statement);
            close();
            open();
        } catch (const CryoError &e) {
            try {
                m_query->adopt(old);
            } catch (const CryoError &) {
                // The first error is the one that counts.
            }
            emit fetchFailed(e.message());
        }
        return;
    }
    emit aboutToReload();
    const int currentRecord = sort->current == Current::Keep && m_current >= 0 ? physical(m_current) : -1;
    m_order = std::move(sort->rows);
    leaveRoom(m_order, m_order.size());
    leaveRoom(m_logical, size_t(m_rows.rowCount()));
    m_logical.assign(size_t(m_rows.rowCount()), -1);
    for (size_t i = 0; i < m_order.size(); ++i)
        m_logical[size_t(m_order[i])] = int(i);
    m_reordered = true;
    // Rows left out stay in memory: an index other than the ID's would find them first.
    keepOnlyIdIndex();
    if (m_order.empty())
        m_current = -1;
    else if (currentRecord >= 0 && m_logical[size_t(currentRecord)] >= 0)
        m_current = m_logical[size_t(currentRecord)];
    else
        m_current = 0;
    m_query->adopt(sort->statement);
    emit reloaded();
    if (sort->confirm)
        startConfirming();
}

void Dataset::startConfirming()
{
    // The database's own answer follows, read on the worker's attachment and
    // compared row for row: another installation's writes show in it.
    try {
        m_query->startBackgroundFetch([this] {
            QMetaObject::invokeMethod(this, [this] { takeArrivedRows(); }, Qt::QueuedConnection);
        });
    } catch (const CryoError &) {
        return;   // no second attachment: the answer from memory stands
    }
    m_confirming = true;
    m_confirmed = 0;
}

void Dataset::stopConfirming()
{
    if (!m_confirming)
        return;
    m_confirming = false;
    if (BackgroundFetch *fetch = m_query->backgroundFetch())
        fetch->stop();
}

void Dataset::keepFirstRows(int count)
{
    emit aboutToReload();
    m_order.resize(size_t(count));
    leaveRoom(m_logical, size_t(m_rows.rowCount()));
    m_logical.assign(size_t(m_rows.rowCount()), -1);
    for (size_t i = 0; i < m_order.size(); ++i)
        m_logical[size_t(m_order[i])] = int(i);
    m_keyIndex.clear();
    keyIndex(QStringLiteral("ID"));
    m_current = std::min(m_current, count - 1);
    emit reloaded();
}

void Dataset::confirmRows(BackgroundFetch::Taken &taken)
{
    for (size_t b = 0; b < taken.blocks.size(); ++b) {
        const RowSet &block = taken.blocks[b];
        for (int r = 0; r < block.rowCount(); ++r) {
            if (m_confirmed < rowCount() && block.sameRow(r, m_rows, physical(m_confirmed))) {
                ++m_confirmed;
                continue;
            }
            // The database answers otherwise from here on: its rows replace the rest.
            m_confirming = false;
            m_fetching = !taken.ended;
            keepFirstRows(m_confirmed);
            appendRows(block, r);
            for (size_t later = b + 1; later < taken.blocks.size(); ++later)
                appendRows(taken.blocks[later]);
            return;
        }
    }
    if (taken.ended) {
        m_confirming = false;
        if (taken.error.isEmpty() && m_confirmed < rowCount())
            keepFirstRows(m_confirmed);
    }
}

void Dataset::materializeOrder()
{
    if (m_reordered)
        return;
    const int n = m_rows.rowCount();
    leaveRoom(m_order, size_t(n));
    leaveRoom(m_logical, size_t(n));
    m_order.resize(size_t(n));
    m_logical.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_order[size_t(i)] = m_logical[size_t(i)] = i;
    m_reordered = true;
}

void Dataset::insertPhysical(int row, int physicalRow)
{
    materializeOrder();
    emit aboutToInsertRow(row);
    m_order.insert(m_order.begin() + row, physicalRow);
    m_logical.resize(size_t(m_rows.rowCount()), -1);
    // One pass in physical order: following m_order instead jumps through
    // memory and costs tens of milliseconds at a million rows.
    for (int &logical : m_logical)
        logical += logical >= row ? 1 : 0;
    m_logical[size_t(physicalRow)] = row;
    if (m_current >= row)
        ++m_current;
    else if (m_current < 0)
        m_current = row;
    emit rowInserted(row);
}

void Dataset::removeAt(int row)
{
    materializeOrder();
    emit aboutToRemoveRow(row);
    m_logical[size_t(m_order[size_t(row)])] = -1;
    m_order.erase(m_order.begin() + row);
    for (int &logical : m_logical)
        logical -= logical > row ? 1 : 0;
    // The current record gone: the one after it takes its place (the one
    // before when it was the last), and the grid shows it as it does after
    // any other command.
    const bool currentGone = m_current == row;
    if (m_current > row || m_current >= rowCount())
        --m_current;
    emit rowRemoved(row);
    if (currentGone)
        emit currentMoved();
}

std::optional<int> Dataset::placeOf(const RowSet &fetched, int skip) const
{
    QVector<int> columns;
    for (const QString &name : m_query->orderColumns())
        columns << m_rows.columnIndex(name);
    if (m_query->readsInStoredOrder())
        columns << m_rows.recordKeyColumn();
    if (columns.isEmpty() || columns.contains(-1))
        return std::nullopt;
    // The first held row that comes after the fetched one (ties, which ID
    // rules out in the program's orders, after their equals).
    int low = 0, high = rowCount() - (skip >= 0 ? 1 : 0);
    while (low < high) {
        const int mid = (low + high) / 2;
        const int held = physical(skip >= 0 && mid >= skip ? mid + 1 : mid);
        int order = 0;
        for (int c : columns) {
            const std::optional<int> o = fetched.compare(0, m_rows, held, c);
            if (!o)
                return std::nullopt;
            order = *o;
            if (order != 0)
                break;
        }
        if (order < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

int Dataset::refreshRow(qint64 id)
{
    if (!m_active)
        return -1;
    finishFetch();
    finishSort();
    // The database's answer read behind a search from memory predates this write.
    stopConfirming();
    const QString idField = QStringLiteral("ID");
    if (!m_query->knowsRows()) {
        refresh();
        return rowForKey(idField, id);
    }
    const int held = rowForKey(idField, id);
    RowSet fetched = m_query->fetchRow(id);
    if (fetched.rowCount() == 0) {
        if (held >= 0) {
            keepOnlyIdIndex();
            auto ids = m_keyIndex.find(idField);
            if (ids != m_keyIndex.end())
                ids->remove(id);
            removeAt(held);
        }
        return -1;
    }
    bool sameColumns = fetched.columnCount() == m_rows.columnCount();
    for (int c = 0; sameColumns && c < fetched.columnCount(); ++c)
        sameColumns = fetched.columns()[c].name == m_rows.columns()[c].name;
    if (!sameColumns) {
        refresh();
        return rowForKey(idField, id);
    }
    std::optional<int> place = placeOf(fetched, held);
    if (!place) {
        // Only the database can tell where the row goes; it reads the IDs
        // alone, in the statement's order.
        const int position = m_query->positionOf(id);
        place = std::clamp(position < 0 ? rowCount() : position, 0, rowCount() - (held >= 0 ? 1 : 0));
    }
    const int current = m_current;
    // Only the ID index follows the change; indexes on other fields are made again when asked.
    keepOnlyIdIndex();
    if (!m_reordered && held < 0 && *place == rowCount()) {
        // Held in stored order, a row that goes last is the last one stored:
        // there is no order to write down.
        emit aboutToInsertRow(*place);
        m_rows.appendRow(fetched, 0);
        if (m_current < 0)
            m_current = *place;
        emit rowInserted(*place);
        auto ids = m_keyIndex.find(idField);
        if (ids != m_keyIndex.end())
            ids->insert(id, m_rows.rowCount() - 1);
        return *place;
    }
    materializeOrder();   // before the new row joins m_rows
    m_rows.appendRow(fetched, 0);
    const int newPhysical = m_rows.rowCount() - 1;
    if (held == *place) {
        materializeOrder();
        m_logical.resize(size_t(m_rows.rowCount()), -1);
        m_logical[size_t(m_order[size_t(held)])] = -1;
        m_order[size_t(held)] = newPhysical;
        m_logical[size_t(newPhysical)] = held;
        emit rowChanged(held);
    } else {
        if (held >= 0)
            removeAt(held);
        insertPhysical(*place, newPhysical);
        // The current record stays the current one wherever it went.
        if (current == held && held >= 0 && m_current != *place) {
            m_current = *place;
            emit currentMoved();
        }
    }
    auto ids = m_keyIndex.find(idField);
    if (ids != m_keyIndex.end())
        ids->insert(id, newPhysical);
    return *place;
}

void Dataset::mapColumns()
{
    for (Field &f : m_fields) {
        if (f.kind == Kind::Data)
            f.column = m_rows.columnIndex(f.name);
    }
}

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Dataset::isNumeric(int field) const
{
    const Field &f = m_fields[field];
    if (f.kind != Kind::Data || f.column < 0)
        return false;
    const RowSet::Type t = m_rows.columns()[f.column].type;
    return t == RowSet::Type::Integer || t == RowSet::Type::BigInt || t == RowSet::Type::Double;
}

QVariant Dataset::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= m_fields.size())
        return QVariant();
    const Field &f = m_fields[field];
    switch (f.kind) {
    case Kind::Data:
        return f.column < 0 ? QVariant() : m_rows.value(physical(row), f.column);
    case Kind::Lookup: {
        const Lookup &l = m_lookups[f.lookup];
        const QVariant key = value(row, f.column);
        if (!key.isValid() || !l.source)
            return QVariant();
        const int srcRow = l.source->rowForKey(l.sourceKey, key.toLongLong());
        if (srcRow < 0)
            return QVariant();
        QString text = l.source->text(srcRow, l.sourceField);
        if (text.size() > l.width)
            text.truncate(l.width);
        return text;
    }
    case Kind::Calculated: {
        QVariant v = f.calc ? f.calc(*this, row) : QVariant();
        if (f.width > 0 && v.typeId() == QMetaType::QString && v.toString().size() > f.width)
            v = v.toString().left(f.width);
        return v;
    }
    }
    return QVariant();
}

QVariant Dataset::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

QString Dataset::text(int row, int field) const
{
    if (field >= 0 && field < m_fields.size() && m_fields[field].kind == Kind::Data && m_fields[field].column >= 0
        && row >= 0 && row < rowCount())
        return m_rows.text(physical(row), m_fields[field].column);
    const QVariant v = value(row, field);
    return v.isValid() ? v.toString() : QString();
}

QString Dataset::text(int row, const QString &field) const
{
    return text(row, fieldIndex(field));
}

qint64 Dataset::intValue(int row, const QString &field) const
{
    const QVariant v = value(row, field);
    return v.isValid() ? v.toLongLong() : 0;
}

bool Dataset::isNull(int row, const QString &field) const
{
    return !value(row, field).isValid();
}

void Dataset::setCurrentRow(int row)
{
    if (row < -1 || row >= rowCount())
        row = rowCount() ? rowCount() - 1 : -1;
    if (row == m_current)
        return;
    m_awaitedCurrent.reset();   // the user chose another record meanwhile
    m_current = row;
    emit currentMoved();
}

int Dataset::findRow(const QString &field, const QVariant &value) const
{
    const_cast<Dataset *>(this)->finishFetch();
    const int f = fieldIndex(field);
    if (f < 0)
        return -1;
    const bool numeric = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
    if (numeric && f == fieldIndex(QStringLiteral("ID")))
        return rowForKey(field, value.toLongLong());
    const int column = m_fields[f].kind == Kind::Data ? m_fields[f].column : -1;
    if (numeric && column >= 0 && isNumeric(f)) {
        // Straight from the stored cells: a walk over a long list stays short.
        const qint64 wanted = value.toLongLong();
        for (int r = 0; r < rowCount(); ++r) {
            const int p = physical(r);
            if (!m_rows.isNull(p, column) && m_rows.intValue(p, column) == wanted)
                return r;
        }
        return -1;
    }
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant v = this->value(r, f);
        if (numeric ? (v.isValid() && v.toLongLong() == value.toLongLong()) : (v.toString() == value.toString()))
            return r;
    }
    return -1;
}

bool Dataset::locate(const QString &field, const QVariant &value)
{
    const int r = findRow(field, value);
    if (r < 0)
        return false;
    if (r != m_current) {
        m_current = r;
        emit currentMoved();
    }
    return true;
}

void Dataset::keepOnlyIdIndex()
{
    for (auto it = m_keyIndex.begin(); it != m_keyIndex.end();)
        it = it.key() == QLatin1String("ID") ? std::next(it) : m_keyIndex.erase(it);
}

void Dataset::indexRows(const QString &field, KeyIndex &index, int fromRow) const
{
    const int f = fieldIndex(field);
    if (f < 0)
        return;
    const Field &desc = m_fields[f];
    const bool integer = desc.kind == Kind::Data && desc.column >= 0
        && (m_rows.columns()[desc.column].type == RowSet::Type::Integer
            || m_rows.columns()[desc.column].type == RowSet::Type::BigInt);
    for (int r = fromRow; r < rowCount(); ++r) {
        const int p = physical(r);
        qint64 key;
        if (integer) {
            if (m_rows.isNull(p, desc.column))
                continue;
            key = m_rows.intValue(p, desc.column);
        } else {
            const QVariant v = value(r, f);
            if (!v.isValid())
                continue;
            key = v.toLongLong();
        }
        index.insertIfAbsent(key, p);   // the first row wins
    }
}

KeyIndex &Dataset::keyIndex(const QString &field) const
{
    const QString k = field.toUpper();
    auto it = m_keyIndex.find(k);
    if (it == m_keyIndex.end()) {
        it = m_keyIndex.insert(k, KeyIndex());
        indexRows(field, *it, 0);
    }
    return *it;
}

int Dataset::rowForKey(const QString &field, qint64 key) const
{
    const_cast<Dataset *>(this)->finishFetch();
    const int p = keyIndex(field).value(key);
    if (p < 0)
        return -1;
    return m_reordered ? (size_t(p) < m_logical.size() ? m_logical[size_t(p)] : -1) : p;
}
