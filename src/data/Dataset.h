#pragma once

#include "data/BackgroundFetch.h"
#include "data/KeyIndex.h"
#include "data/RowSet.h"
#include "data/ServerQuery.h"
#include "data/SqlQuery.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The read-only in-memory copy of a query's rows that grids and reports read.
// Fields are the declared ones, in their declared order: data fields (read
// from the query's column of the same name), lookups and calculated fields.
// Its changes are signals, so a view that goes away takes its connections along.
class Dataset : public QObject
{
    Q_OBJECT

public:
    struct Lookup
    {
        QString keyField;        // field of this dataset holding the key
        const Dataset *source;   // list the text comes from
        QString sourceKey;       // usually ID
        QString sourceField;     // e.g. TEXT or NAME
        int width;               // characters; longer texts are cut
    };
    using Calculator = std::function<QVariant(const Dataset &, int row)>;

    Dataset(QString name, ServerQuery &query, const QStringList &fields, QObject *parent = nullptr);
    ~Dataset() override;

    const QString &name() const { return m_name; }
    ServerQuery &query() { return *m_query; }
    const ServerQuery &query() const { return *m_query; }

    void addLookup(const QString &field, const Lookup &lookup);
    void addCalculated(const QString &field, int width, Calculator calc);

    // Fetching: open fetches once; refresh always fetches anew. A query that
    // fetches in the background returns with its first rows; the rest are
    // appended as they arrive (rowsAppended), until fetchEnded.
    void open();
    void close();
    void refresh();
    // As refresh, but the current record (not its row number) stays current
    // when the new rows hold it, also when it arrives with a later block;
    // else the first row is current. Current::First starts on the first row.
    enum class Current { Keep, First };
    void refresh(Current current);
    bool isActive() const { return m_active; }
    bool isFetching() const { return m_fetching; }
    // Waits until every row has arrived, telling the wait observer how far it got.
    void finishFetch();
    // Stops a fetch in progress, keeping the rows that arrived.
    void stopFetch();
    // Told while a caller waits in finishFetch: the rows so far, and done at the end.
    using WaitObserver = std::function<void(const Dataset &, int rows, bool done)>;
    static void setWaitObserver(WaitObserver observer);
    // Runs, when set, while refresh waits for a worker's first rows, so a
    // window can go on answering meanwhile.
    static void setIdleHook(std::function<void()> hook);

    int rowCount() const { return m_reordered ? int(m_order.size()) : m_rows.rowCount(); }
    int fieldCount() const { return m_fields.size(); }
    const QString &fieldName(int field) const { return m_fields[field].name; }
    int fieldIndex(const QString &name) const;   // ignores case; -1 when absent
    bool isLookup(int field) const { return m_fields[field].kind == Kind::Lookup; }
    bool isNumeric(int field) const;

    QVariant value(int row, int field) const;        // invalid when null
    QVariant value(int row, const QString &field) const;
    QString text(int row, int field) const;
    QString text(int row, const QString &field) const;
    qint64 intValue(int row, const QString &field) const;   // null reads 0
    bool isNull(int row, const QString &field) const;

    // Current row (-1 when empty).
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    void first() { setCurrentRow(rowCount() ? 0 : -1); }
    void last() { setCurrentRow(rowCount() - 1); }
    // Moves to the first row whose field equals value; false when none. These
    // look-ups, and refreshRow, wait for a list still arriving to be whole.
    bool locate(const QString &field, const QVariant &value);
    int findRow(const QString &field, const QVariant &value) const;

    // The row of a key in the given field, through a cached index.
    int rowForKey(const QString &field, qint64 key) const;

    // After a write to the record with this ID: fetches that one row anew and
    // puts it where the statement's order puts it, or takes it out when the
    // statement no longer selects it; the current row stays on its record.
    // A statement that cannot answer for one row is reloaded whole. Returns
    // the record's row, -1 when the list does not hold it.
    int refreshRow(qint64 id);

    size_t memoryUsed() const { return m_rows.memoryUsed(); }

    // Orders the held rows as statement would (the list's statement with
    // another order), without asking the database: a worker sorts them and
    // the list takes the new order when it is done (reloaded, the first row
    // current), the query then holding statement. False when memory cannot tell
    // that order as the database would (rows still arriving, another
    // condition, another collation): the caller asks the database.
    bool sortHeld(const ListStatement &statement);
    // Shows the rows statement selects when it narrows the list's statement
    // (a search within the rows held) or orders them otherwise, found in
    // memory exactly as the database would find them; then reads the
    // database's answer behind it and takes that answer from the first row
    // where it differs (another installation's writes). False when memory
    // cannot tell: the caller asks the database. The current record stays
    // current when it is among the rows shown (Keep), else the first row is;
    // a title click starts on the first row of the new order (First).
    bool showHeld(const ListStatement &statement, Current current = Current::Keep);
    // The database's answer to a search from memory is still being compared.
    bool isConfirming() const { return m_confirming; }
    bool isSorting() const { return bool(m_sort); }
    // Waits for a sort in progress and puts its order in place.
    void finishSort();

signals:
    // Around every change of the rows: a refresh, an open or a close.
    void aboutToReload();
    void reloaded();
    // A command moved the current record (a reload that keeps it in place does not).
    void currentMoved();
    // One record put in, taken out or changed in place by refreshRow.
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // Rows that a background fetch brought, added at the end.
    void aboutToAppendRows(int first, int last);
    void rowsAppended(int first, int last);
    // The background fetch has brought its last row, or failed with message.
    void fetchEnded();
    void fetchFailed(const QString &message);

private:
    enum class Kind { Data, Lookup, Calculated };
    struct Field
    {
        QString name;
        Kind kind = Kind::Data;
        int column = -1;       // data: column of m_rows
        int lookup = -1;       // index into m_lookups
        int width = 0;
        Calculator calc;
    };

    struct HeldSort;
    // Ends a sort in progress; its order is not taken.
    void cancelSort();
    // The order a finished sort found, or the database's when it found none.
    void takeSort();

    void mapColumns();
    // The key index of field, made when first asked for.
    KeyIndex &keyIndex(const QString &field) const;
    // Adds the list's rows from fromRow on to index; a key held keeps its row.
    void indexRows(const QString &field, KeyIndex &index, int fromRow) const;
    // Drops the key indexes but the ID's, which a one-row change keeps up.
    void keepOnlyIdIndex();
    // Appends what the background fetch brought; waits up to waitMs for it.
    void takeArrivedRows(int waitMs = 0);
    void appendRows(const RowSet &block, int from = 0);
    void startConfirming();
    void stopConfirming();
    // Compares what arrived with the rows shown; the database's rows replace them where they differ.
    void confirmRows(BackgroundFetch::Taken &taken);
    void keepFirstRows(int count);
    // Makes the record with this ID current if the rows hold it; true then.
    bool moveToRecord(qint64 id);
    void setRows(RowSet rows, bool announced = false);
    // The rows and all that points into them.
    void dropRows();
    int physical(int row) const { return m_reordered ? m_order[size_t(row)] : row; }
    void materializeOrder();
    void insertPhysical(int row, int physicalRow);
    void removeAt(int row);
    // Where a row of fetched would go among the held rows, leaving out the
    // row skip; empty when the order cannot be told in memory.
    std::optional<int> placeOf(const RowSet &fetched, int skip) const;

    QString m_name;
    ServerQuery *m_query;
    QVector<Field> m_fields;
    std::vector<Lookup> m_lookups;
    RowSet m_rows;
    // Rows in list order as rows of m_rows, and back; unused (m_reordered
    // false) while the list is still as it was fetched.
    std::vector<int> m_order;
    std::vector<int> m_logical;
    bool m_reordered = false;
    bool m_active = false;
    bool m_fetching = false;
    int m_current = -1;
    // A record to make current when a block still arriving brings it.
    std::optional<qint64> m_awaitedCurrent;
    // During refresh(Current::Keep): the record to keep current, if any.
    bool m_keepingRecord = false;
    std::optional<qint64> m_keptRecord;
    // Key to row of m_rows.
    mutable QHash<QString, KeyIndex> m_keyIndex;
    std::unique_ptr<HeldSort> m_sort;
    bool m_confirming = false;
    int m_confirmed = 0;   // rows the database's answer agreed with so far
    quint64 m_sortGeneration = 0;
};
