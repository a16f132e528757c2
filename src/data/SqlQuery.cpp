/*
 * Wraps the Firebird client's DSQL calls. Statement owns one statement handle with its input and
 * output descriptors, and runs prepare, then bind, then execute, then fetch, turning fetched rows
 * into a RowSet whole or in timed blocks. SqlQuery translates :name parameters into ? marks, keeps
 * one prepared statement per text and per connection generation, and runs each exec or select in
 * its own transaction, committed at the end. SqlBatch keeps one transaction and its prepared
 * statements across many executions until commit(). translate and setBinding are also used on
 * their own by other code.
 */
#include "data/SqlQuery.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>
#include <functional>
#include <algorithm>
#include <limits>

namespace {

struct SqldaDeleter
{
    // allocSqlda allocates with calloc, so the descriptor is released with free.
    void operator()(XSQLDA *p) const { std::free(p); }
};
using Sqlda = std::unique_ptr<XSQLDA, SqldaDeleter>;

Sqlda allocSqlda(int n)
{
    // A count of zero still gets room for one variable.
    if (n < 1)
        n = 1;
    // calloc zeroes the block, so sqld and every data and indicator pointer start at zero.
    auto *p = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    p->version = SQLDA_VERSION1;
    p->sqln = short(n);
    return Sqlda(p);
}

// The low byte of sqlsubtype holds a text column's character set id; the high byte holds its
// collation (see describe).
TextCodec::Charset charsetOf(const XSQLVAR &v)
{
    // Character set NONE marks text written by older installations.
    return (v.sqlsubtype & 0xFF) == 0 ? TextCodec::Charset::Windows1252 : TextCodec::Charset::Utf8;
}

// Turns a byte length into characters: a UTF8 VARCHAR(10) has sqllen 40, and 40 / 4 gives 10.
int bytesPerChar(const XSQLVAR &v)
{
    switch (v.sqlsubtype & 0xFF) {
    case 4: return 4;    // UTF8
    case 3: return 3;    // UNICODE_FSS
    default: return 1;
    }
}

// Owns one DSQL statement handle; every API status is passed to the connection's verify.
class Statement
{
public:
    FbConnection &connection() const { return m_conn; }

    explicit Statement(FbConnection &conn) : m_conn(conn)
    {
        ISC_STATUS_ARRAY status;
        if (!conn.isOpen())
            throw DbError(QStringLiteral("The database is not open."));
        isc_dsql_allocate_statement(status, conn.handle(), &m_stmt);
        m_conn.verify(status);
    }
    ~Statement()
    {
        if (m_stmt) {
            ISC_STATUS_ARRAY status;
            // DSQL_drop releases the handle; the status is not checked in a destructor.
            isc_dsql_free_statement(status, &m_stmt, DSQL_drop);
        }
    }

    void prepare(isc_tr_handle *tr, const QByteArray &sql)
    {
        ISC_STATUS_ARRAY status;
        // Twenty output columns are guessed first. If the statement has more (say 35, so sqld 35 >
        // sqln 20), the descriptor is remade at 35 and described again.
        m_out = allocSqlda(20);
        // Dialect 3; a length of 0 tells the client the text ends at its terminating zero, which
        // QByteArray provides.
        isc_dsql_prepare(status, tr, &m_stmt, 0, sql.constData(), 3, m_out.get());
        m_conn.verify(status);
        if (m_out->sqld > m_out->sqln) {
            const int n = m_out->sqld;
            m_out = allocSqlda(n);
            isc_dsql_describe(status, &m_stmt, 1, m_out.get());
            m_conn.verify(status);
        }
        // Parameters take the same two steps, with a first guess of ten.
        m_in = allocSqlda(10);
        isc_dsql_describe_bind(status, &m_stmt, 1, m_in.get());
        m_conn.verify(status);
        if (m_in->sqld > m_in->sqln) {
            const int n = m_in->sqld;
            m_in = allocSqlda(n);
            isc_dsql_describe_bind(status, &m_stmt, 1, m_in.get());
            m_conn.verify(status);
        }
        // Binding and fetching rewrite the descriptions; each run starts from these.
        m_describedIn.assign(m_in->sqlvar, m_in->sqlvar + m_in->sqld);
        m_describedOut.assign(m_out->sqlvar, m_out->sqlvar + m_out->sqld);
        // One buffer slot per parameter, kept until the next prepare.
        m_slots.assign(m_in->sqld, Slot());
        m_cursorMayBeOpen = false;
    }

    // Binds one row of values. Each parameter keeps its buffer from row to
    // row, so a batch allocates only when a value outgrows the ones before,
    // and text is encoded straight into it.
    void bind(const QVector<QVariant> &values, const QStringList &names)
    {
        const int n = m_in->sqld;
        // Values beyond the parameter count are ignored; too few throws before anything is sent.
        if (values.size() < n)
            throw DbError(QStringLiteral("Missing value for a statement parameter."));
        for (int i = 0; i < n; ++i) {
            XSQLVAR &v = m_in->sqlvar[i];
            v = m_describedIn[i];
            Slot &slot = m_slots[i];
            const QVariant &value = values[i];
            // The indicator points at the slot's own flag, so it stays valid until execute.
            v.sqlind = &slot.null;
            slot.null = 0;
            if (value.isNull() || !value.isValid()) {
                slot.null = -1;
                // The low bit marks the variable as nullable, so the database reads the indicator.
                v.sqltype = short(v.sqltype | 1);
                // Room for the column's length, at least 8 bytes, plus 2 for a varying-length
                // prefix.
                v.sqldata = slot.room(std::max<int>(v.sqllen, 8) + 2);
                continue;
            }
            const int base = v.sqltype & ~1;
            const int type = value.typeId();
            const bool numeric = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
                || type == QMetaType::ULongLong || type == QMetaType::Bool;
            // Only unscaled integer columns take a number directly; scaled ones and other types
            // take the value as text below.
            if (numeric && (base == SQL_LONG || base == SQL_SHORT || base == SQL_INT64) && v.sqlscale == 0) {
                // In the column's own type when the value fits, which the
                // database takes without a conversion; else as a 64-bit
                // number it refuses with its own message.
                const qint64 x = value.toLongLong();
                // Eight bytes hold any of the three widths.
                v.sqldata = slot.room(sizeof x);
                // For example, 70000 for a SQL_SHORT column does not fit 16 bits, so it goes as a
                // 64-bit number and the database reports the overflow.
                if (base == SQL_LONG && x >= std::numeric_limits<qint32>::min()
                    && x <= std::numeric_limits<qint32>::max()) {
                    const qint32 y = qint32(x);
                    std::memcpy(v.sqldata, &y, sizeof y);
                    v.sqllen = sizeof y;
                } else if (base == SQL_SHORT && x >= std::numeric_limits<qint16>::min()
                           && x <= std::numeric_limits<qint16>::max()) {
                    const qint16 y = qint16(x);
                    std::memcpy(v.sqldata, &y, sizeof y);
                    v.sqllen = sizeof y;
                } else {
                    std::memcpy(v.sqldata, &x, sizeof x);
                    v.sqltype = SQL_INT64;
                    v.sqllen = sizeof x;
                }
                // The nullable bit is put back on whichever type was chosen.
                v.sqltype = short((v.sqltype & ~1) | 1);
            } else if (type == QMetaType::Double && (base == SQL_DOUBLE || base == SQL_FLOAT)) {
                const double x = value.toDouble();
                v.sqldata = slot.room(sizeof x);
                std::memcpy(v.sqldata, &x, sizeof x);
                // A FLOAT column is sent a DOUBLE too, which the database converts.
                v.sqltype = SQL_DOUBLE | 1;
                v.sqllen = sizeof x;
            } else {
                // Everything else travels as text; the database converts it and
                // refuses what does not fit, with its own message.
                const bool isText = base == SQL_TEXT || base == SQL_VARYING;
                // Non-text columns get their text in UTF8.
                const TextCodec::Charset cs = isText ? charsetOf(v) : TextCodec::Charset::Utf8;
                QString converted;
                const QString *s = &converted;
                if (type == QMetaType::QString)
                    s = static_cast<const QString *>(value.constData());
                else if (type == QMetaType::QDate)
                    converted = value.toDate().toString(Qt::ISODate);
                else if (type == QMetaType::QDateTime)
                    converted = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else
                    converted = value.toString();
                // At least one byte, so an empty text has somewhere to point.
                char *out = slot.room(std::max<qsizetype>(TextCodec::encodedSpace(s->size(), cs), 1));
                const qsizetype size = TextCodec::encodeInto(*s, cs, out);
                // A negative size means some character has no form in the column's character set;
                // the error names the parameter and the text that cannot be stored.
                if (size < 0)
                    throw UnstorableTextError(i < names.size() ? names[i] : QString(), TextCodec::unstorable(*s, cs));
                if (size > TextTooLongError::kMaxBytes)
                    throw TextTooLongError(i < names.size() ? names[i] : QString(), size);
                v.sqldata = out;
                v.sqltype = SQL_TEXT | 1;
                v.sqllen = short(size);
                // UTF8 gets subtype 4; otherwise the column's character set id is kept and its
                // collation bits are dropped.
                v.sqlsubtype = short(cs == TextCodec::Charset::Utf8 ? 4 : v.sqlsubtype & 0xFF);
                v.sqlscale = 0;
            }
        }
    }

    void execute(isc_tr_handle *tr)
    {
        ISC_STATUS_ARRAY status;
        // A cursor left by an earlier run must close before this statement runs again.
        if (m_cursorMayBeOpen)
            closeCursor();
        // A statement with no parameters gets no input descriptor.
        isc_dsql_execute(status, tr, &m_stmt, 1, m_in->sqld ? m_in.get() : nullptr);
        m_conn.verify(status);
        // Only a statement that returns rows opens a cursor.
        m_cursorMayBeOpen = m_out->sqld > 0;
    }

    // Rows the last execution inserted, updated or deleted.
    int rowsAffected()
    {
        // The reply holds the item byte, a 2-byte length, then sub-items of an item byte, a 2-byte
        // length and a value. Inserts, updates and deletes are summed: 3 updated and 2 deleted
        // give 5, and selected rows are not counted.
        const char items[] = {isc_info_sql_records};
        char buffer[64];
        ISC_STATUS_ARRAY status;
        isc_dsql_sql_info(status, &m_stmt, sizeof items, items, sizeof buffer, buffer);
        m_conn.verify(status);
        if (buffer[0] != isc_info_sql_records)
            return 0;
        const int length = isc_vax_integer(buffer + 1, 2);
        int total = 0;
        for (const char *p = buffer + 3; p < buffer + 3 + length && *p != isc_info_end;) {
            const char item = *p++;
            const int len = isc_vax_integer(p, 2);
            p += 2;
            const int value = isc_vax_integer(p, short(len));
            p += len;
            if (item == isc_info_req_insert_count || item == isc_info_req_update_count
                || item == isc_info_req_delete_count)
                total += value;
        }
        return total;
    }

    // A cursor left open by a run that ended early; a statement without one
    // answers with an error, which says nothing here.
    void closeCursor()
    {
        ISC_STATUS_ARRAY status;
        // DSQL_close ends the cursor but keeps the statement prepared; its status is not checked.
        isc_dsql_free_statement(status, &m_stmt, DSQL_close);
        m_cursorMayBeOpen = false;
    }

    // afterFirst runs once the database has answered the first fetch, so a
    // statement it refuses never gets that far.
    // With blocks, the rows go out in sets of blocks->first rows, then
    // blocks->rows each, as they come; what is left at the end is returned.
    // A block goes out early, with what it has, once waitMs passed since the
    // last one: rows that a search finds slowly show as they are found.
    struct Blocks
    {
        int first;
        int rows;
        int waitMs;
        std::function<void(RowSet &&)> opened;    // the columns, before the first row
        std::function<bool(RowSet &&)> deliver;   // false stops the reading
    };

    // Output columns of the described statement, and where each value goes in
    // one buffer of total bytes (dates and other types set to arrive as text).
    QVector<RowSet::Column> describe(std::vector<size_t> *offsets, size_t *total)
    {
        // Restores the types as prepared, because an earlier describe rewrote some of them.
        std::copy(m_describedOut.begin(), m_describedOut.end(), m_out->sqlvar);
        const int n = m_out->sqld;
        QVector<RowSet::Column> columns;
        columns.reserve(n);
        offsets->assign(size_t(n), 0);
        *total = 0;
        for (int i = 0; i < n; ++i) {
            XSQLVAR &v = m_out->sqlvar[i];
            RowSet::Column c;
            // An alias is preferred over the column's own name.
            c.name = QString::fromUtf8(v.aliasname, v.aliasname_length);
            if (c.name.isEmpty())
                c.name = QString::fromUtf8(v.sqlname, v.sqlname_length);
            const int base = v.sqltype & ~1;
            switch (base) {
            case SQL_SHORT:
            case SQL_LONG:
                c.type = v.sqlscale ? RowSet::Type::Double : RowSet::Type::Integer;
                // The scale is kept as digits after the point: NUMERIC(9,2) has sqlscale -2, so
                // scale 2 and type Double.
                c.scale = -v.sqlscale;
                break;
            case SQL_INT64:
                c.type = v.sqlscale ? RowSet::Type::Double : RowSet::Type::BigInt;
                c.scale = -v.sqlscale;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                c.type = RowSet::Type::Double;
                break;
            case SQL_BOOLEAN:
                c.type = RowSet::Type::Boolean;
                break;
            case SQL_TYPE_DATE:
            case SQL_TYPE_TIME:
            case SQL_TIMESTAMP:
                // Read as they are and written out as ISO text (see dateText).
                c.type = RowSet::Type::Text;
                break;
            case SQL_TEXT:
            case SQL_VARYING:
                c.type = RowSet::Type::Text;
                c.charset = charsetOf(v);
                c.charLength = v.sqllen / bytesPerChar(v);
                // The collation id sits in the high byte of sqlsubtype.
                c.collation = (v.sqlsubtype >> 8) & 0xFF;
                break;
            default:
                // Dates, times and anything else arrive as text: 64 characters
                // of UTF8, which take up to four bytes each.
                c.type = RowSet::Type::Text;
                // The nullable bit is kept while the column is asked for as a 256-byte UTF8
                // VARCHAR.
                v.sqltype = short(SQL_VARYING | (v.sqltype & 1));
                v.sqllen = 64 * 4;
                v.sqlsubtype = 4;
                break;
            }
            columns << c;
            (*offsets)[size_t(i)] = *total;
            *total += size_t(v.sqllen) + 2 + 8;
            *total = (*total + 7) & ~size_t(7);
        }
        return columns;
    }

    // The result's columns, as fetchAll will fill them.
    QVector<RowSet::Column> columns()
    {
        std::vector<size_t> offsets;
        size_t total = 0;
        // Describes the output without fetching, so columns are known before execute.
        return describe(&offsets, &total);
    }

    RowSet fetchAll(const std::function<void()> &afterFirst = {}, const Blocks *blocks = nullptr)
    {
        const int n = m_out->sqld;
        std::vector<size_t> offsets;
        size_t total = 0;
        const QVector<RowSet::Column> columns = describe(&offsets, &total);
        // One shared buffer holds a single row; every fetch overwrites it, so values are copied
        // into the RowSet before the next fetch.
        std::vector<char> buffer(total + 8);
        std::vector<short> nulls(n);
        for (int i = 0; i < n; ++i) {
            m_out->sqlvar[i].sqldata = buffer.data() + offsets[i];
            m_out->sqlvar[i].sqlind = &nulls[i];
        }

        // Blocks are handed on and let go, so their chunks serve the next ones.
        const auto fresh = [&] {
            RowSet set(columns);
            if (blocks)
                set.fillFullChunks();
            return set;
        };
        RowSet rows = fresh();
        ISC_STATUS_ARRAY status;
        bool first = true;
        bool delivered = false;
        QElapsedTimer sinceDelivery;
        if (blocks) {
            // The timer starts before the first fetch, so a slow first block can go out with fewer
            // than first rows once waitMs has passed.
            sinceDelivery.start();
            if (blocks->opened)
                blocks->opened(RowSet(columns));
        }
        for (;;) {
            const ISC_STATUS rc = isc_dsql_fetch(status, &m_stmt, 1, m_out.get());
            // 100 means the cursor has no more rows; any other nonzero code is an error.
            if (rc != 0 && rc != 100)
                m_conn.verify(status);
            if (first) {
                first = false;
                // Runs once, after the first answer, even when that answer is an empty result.
                if (afterFirst)
                    afterFirst();
            }
            if (rc == 100)
                break;
            // Checked before the new row is stored, so a block holds exactly first or rows rows.
            // With first 50, the 51st fetch sends out the 50 already stored, and that 51st row
            // opens the next set.
            if (blocks
                && (rows.rowCount() >= (delivered ? blocks->rows : blocks->first)
                    || (rows.rowCount() > 0 && sinceDelivery.elapsed() >= blocks->waitMs))) {
                delivered = true;
                if (!blocks->deliver(std::move(rows)))
                    return RowSet(columns);
                rows = fresh();
                sinceDelivery.restart();
            }
            rows.beginRow();
            for (int i = 0; i < n; ++i) {
                const XSQLVAR &v = m_out->sqlvar[i];
                // Null values are skipped, so nothing is set for them in the row.
                if ((v.sqltype & 1) && nulls[i] < 0)
                    continue;
                const char *d = v.sqldata;
                switch (v.sqltype & ~1) {
                case SQL_SHORT: {
                    qint16 x;
                    std::memcpy(&x, d, 2);
                    store(rows, i, v, x);
                    break;
                }
                case SQL_LONG: {
                    qint32 x;
                    std::memcpy(&x, d, 4);
                    store(rows, i, v, x);
                    break;
                }
                case SQL_INT64: {
                    qint64 x;
                    std::memcpy(&x, d, 8);
                    store(rows, i, v, x);
                    break;
                }
                case SQL_FLOAT: {
                    float x;
                    std::memcpy(&x, d, 4);
                    rows.setDouble(i, x);
                    break;
                }
                case SQL_DOUBLE:
                case SQL_D_FLOAT: {
                    double x;
                    std::memcpy(&x, d, 8);
                    rows.setDouble(i, x);
                    break;
                }
                case SQL_BOOLEAN:
                    rows.setBool(i, *d != 0);
                    break;
                case SQL_TYPE_DATE:
                case SQL_TYPE_TIME:
                case SQL_TIMESTAMP: {
                    const QByteArray text = dateText(v.sqltype & ~1, d);
                    rows.setBytes(i, text.constData(), text.size());
                    break;
                }
                case SQL_TEXT:
                    // CHAR arrives at its full byte length, trailing padding included.
                    rows.setBytes(i, d, v.sqllen);
                    break;
                case SQL_VARYING: {
                    quint16 len;
                    // VARCHAR data starts with its 2-byte length.
                    std::memcpy(&len, d, 2);
                    rows.setBytes(i, d + 2, len);
                    break;
                }
                default:
                    break;
                }
            }
        }
        return rows;
    }

    QString plan()
    {
        const char items[] = {isc_info_sql_get_plan};
        // 16384 bytes for the plan text; the reply holds the item byte, a 2-byte length, then the
        // text.
        std::vector<char> buffer(16384);
        ISC_STATUS_ARRAY status;
        isc_dsql_sql_info(status, &m_stmt, sizeof items, items, short(buffer.size()), buffer.data());
        m_conn.verify(status);
        // Any other first byte means no plan came back, so the plan is empty.
        if (buffer[0] != isc_info_sql_get_plan)
            return QString();
        const int length = isc_vax_integer(buffer.data() + 1, 2);
        return QString::fromUtf8(buffer.data() + 3, length).trimmed();
    }

    int outputCount() const { return m_out ? m_out->sqld : 0; }
    // Drops the handle without freeing it, so the destructor leaves it alone.
    void forget() { m_stmt = 0; }
    int inputCount() const { return m_in ? m_in->sqld : 0; }

private:
    // "2024-02-29", "13:45:07", "2024-02-29 13:45:07"; a fraction of a second
    // shows in ten-thousandths ("13:45:07.1230") only when there is one. The
    // database's own text form would be "29-FEB-2024 13:45:07.0000".
    static QByteArray dateText(int type, const char *d)
    {
        struct tm t = {};
        int fraction = 0;
        QByteArray out;
        if (type == SQL_TYPE_DATE || type == SQL_TIMESTAMP) {
            ISC_DATE date;
            std::memcpy(&date, d, sizeof date);
            // isc_decode_sql_date fills a struct tm, whose years count from 1900 and whose months
            // count from 0.
            isc_decode_sql_date(&date, &t);
            out = QByteArray::number(t.tm_year + 1900).rightJustified(4, '0') + '-'
                + QByteArray::number(t.tm_mon + 1).rightJustified(2, '0') + '-'
                + QByteArray::number(t.tm_mday).rightJustified(2, '0');
        }
        if (type == SQL_TYPE_TIME || type == SQL_TIMESTAMP) {
            ISC_TIME time;
            // A timestamp stores its date first and its time after it.
            std::memcpy(&time, d + (type == SQL_TIMESTAMP ? sizeof(ISC_DATE) : 0), sizeof time);
            isc_decode_sql_time(&time, &t);
            // ISC_TIME counts ten-thousandths of a second: 13:45:07.123 leaves 1230, written
            // ".1230".
            fraction = int(time % ISC_TIME_SECONDS_PRECISION);
            if (!out.isEmpty())
                out += ' ';
            out += QByteArray::number(t.tm_hour).rightJustified(2, '0') + ':'
                + QByteArray::number(t.tm_min).rightJustified(2, '0') + ':'
                + QByteArray::number(t.tm_sec).rightJustified(2, '0');
            if (fraction)
                out += '.' + QByteArray::number(fraction).rightJustified(4, '0');
        }
        return out;
    }

    static void store(RowSet &rows, int col, const XSQLVAR &v, qint64 x)
    {
        // Unscaled values stay integers.
        if (v.sqlscale == 0) {
            rows.setInt(col, x);
            return;
        }
        // One division by an exact power of ten: 12345 at scale -2 reads as
        // the same double as the literal 123.45, where ten divisions would not.
        double scale = 1.0;
        // sqlscale -2 multiplies scale up to 100.
        for (int s = v.sqlscale; s < 0; ++s)
            scale *= 10.0;
        rows.setDouble(col, double(x) / scale);
    }

    FbConnection &m_conn;
    isc_stmt_handle m_stmt = 0;
    Sqlda m_out;
    Sqlda m_in;
    std::vector<XSQLVAR> m_describedIn;
    std::vector<XSQLVAR> m_describedOut;
    // One parameter's bound bytes and null flag, reused by every run.
    struct Slot
    {
        std::vector<char> bytes;
        short null = 0;
        // Grows only and never shrinks; bind takes the pointer again on each run, because growing
        // may move the bytes.
        char *room(size_t size)
        {
            if (bytes.size() < size)
                bytes.resize(size);
            return bytes.data();
        }
    };
    std::vector<Slot> m_slots;
    // Closing a statement without an open cursor costs an error in the client.
    bool m_cursorMayBeOpen = false;
};

// Characters that may continue a :name parameter in translate.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

// Copies the SQL with each :name outside quotes and comments turned into ?, and appends the names
// to names in order. "where ID = :id and N = :Id" gives "where ID = ? and N = ?" with names [id,
// Id].
QString SqlQuery::translate(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A doubled quote stays inside the quoted part, so 'it''s :x' is copied whole with no
        // parameter; an unclosed quote runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A line comment is copied up to its newline, which the next step copies as a plain
            // character.
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            // An unclosed block comment runs to the end of the text.
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1));
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void SqlQuery::setSql(const QString &sql)
{
    // The same text again keeps its prepared statement.
    if (sql != m_sql)
        m_prepared.reset();
    m_sql = sql;
    // Values are cleared even when the text stays the same.
    m_values.clear();
}

void setBinding(Bindings &bindings, const QString &name, const QVariant &value)
{
    // A leading colon is dropped, and names match without regard to case, so binding ":Name" and
    // then "name" changes one entry, still keyed "Name".
    const QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (auto &pair : bindings) {
        if (pair.first.compare(key, Qt::CaseInsensitive) == 0) {
            pair.second = value;
            return;
        }
    }
    bindings.append({key, value});
}

void SqlQuery::bindValue(const QString &name, const QVariant &value)
{
    setBinding(m_values, name, value);
}

QVariant SqlQuery::valueFor(const QString &name) const
{
    for (const auto &pair : m_values) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    // A missing value throws before any transaction begins, since boundValues runs first.
    throw DbError(QStringLiteral("No value bound for parameter \"%1\".").arg(name));
}

struct SqlQuery::Prepared
{
    // Notes the connection's generation at prepare time.
    Prepared(FbConnection &connection) : statement(connection), generation(connection.generation()) {}
    ~Prepared()
    {
        // A statement of an attachment that is gone went with it.
        if (generation != connection().generation())
            statement.forget();
    }
    FbConnection &connection() const { return statement.connection(); }

    Statement statement;
    quint64 generation;
    QStringList names;
};

SqlQuery::SqlQuery(FbConnection &connection) : m_connection(&connection) {}
SqlQuery::~SqlQuery() = default;
SqlQuery::SqlQuery(SqlQuery &&) noexcept = default;
SqlQuery &SqlQuery::operator=(SqlQuery &&) noexcept = default;

SqlQuery::Prepared &SqlQuery::prepared(FbTransaction &tr)
{
    // A statement prepared on an earlier attachment is prepared again on this one.
    if (m_prepared && m_prepared->generation != m_connection->generation())
        m_prepared.reset();
    if (!m_prepared) {
        auto p = std::make_unique<Prepared>(*m_connection);
        // Names are collected in the order of their ? marks, which is the order bind expects
        // values.
        const QByteArray text = translate(m_sql, &p->names).toUtf8();
        p->statement.prepare(tr.handle(), text);
        m_prepared = std::move(p);
    }
    return *m_prepared;
}

void SqlQuery::prepare()
{
    // Preparing runs in a short transaction of its own, committed at once, so open() reports a
    // refused statement early.
    FbTransaction tr(*m_connection, true);
    prepared(tr);
    tr.commit();
}

QString SqlQuery::plan()
{
    FbTransaction tr(*m_connection, true);
    const QString text = prepared(tr).statement.plan();
    tr.commit();
    return text;
}

QVector<QVariant> SqlQuery::boundValues() const
{
    // One value per occurrence in the text, so a name used twice is sent twice.
    QStringList names;
    translate(m_sql, &names);
    QVector<QVariant> values;
    for (const QString &name : names)
        values << valueFor(name);
    return values;
}

int SqlQuery::exec()
{
    const QVector<QVariant> values = boundValues();
    // The file is checked with Use::Write before the transaction begins.
    m_connection->checkFileUnchanged(FbConnection::Use::Write);
    FbTransaction tr(*m_connection);
    Prepared &p = prepared(tr);
    p.statement.bind(values, p.names);
    p.statement.execute(tr.handle());
    // Counted before commit, from the statement's own info.
    const int affected = p.statement.rowsAffected();
    tr.commit();
    return affected;
}

RowSet SqlQuery::select(const std::function<void()> &answered)
{
    const QVector<QVariant> values = boundValues();
    m_connection->checkFileUnchanged(FbConnection::Use::Read);
    FbTransaction tr(*m_connection, true);
    Prepared &p = prepared(tr);
    p.statement.bind(values, p.names);
    p.statement.execute(tr.handle());
    RowSet rows = p.statement.fetchAll(answered);
    // Closing the cursor here lets the next execute start without one.
    p.statement.closeCursor();
    tr.commit();
    return rows;
}

bool SqlQuery::selectInBlocks(int firstRows, int blockRows, int waitMs, const std::function<void(RowSet &&)> &opened,
                              const std::function<bool(RowSet &&)> &deliver, bool snapshot)
{
    const QVector<QVariant> values = boundValues();
    m_connection->checkFileUnchanged(FbConnection::Use::Read);
    std::optional<FbTransaction> tr;
    // The snapshot flag picks the transaction kind; the other branch uses the same kind as select.
    if (snapshot)
        tr.emplace(*m_connection, FbTransaction::Snapshot{});
    else
        tr.emplace(*m_connection, true);
    Prepared &p = prepared(*tr);
    p.statement.bind(values, p.names);
    // Accepted once prepared and bound: a statement that sorts every row does
    // that sorting inside execute, which a waiting caller need not sit through.
    if (opened)
        opened(RowSet(p.statement.columns()));
    p.statement.execute(tr->handle());
    bool stopped = false;
    // Blocks hold at least one row: firstRows 0 gives 1.
    const Statement::Blocks blocks{std::max(firstRows, 1), std::max(blockRows, 1), waitMs, {},
                                   [&](RowSet &&rows) {
                                       // Records a stop, so the leftover rows are not delivered
                                       // afterwards.
                                       stopped = !deliver(std::move(rows));
                                       return !stopped;
                                   }};
    RowSet rest = p.statement.fetchAll({}, &blocks);
    p.statement.closeCursor();
    tr->commit();
    if (stopped)
        return false;
    // The leftover rows go out even when empty, so deliver is called at least once when the read
    // reaches the end.
    deliver(std::move(rest));
    return true;
}

QVariant SqlQuery::scalar()
{
    RowSet rows = select();
    // No rows or no columns gives a null QVariant.
    if (rows.rowCount() == 0 || rows.columnCount() == 0)
        return QVariant();
    return rows.value(0, 0);
}

struct SqlBatch::State
{
    explicit State(FbConnection &c) : tr(c), st(c) {}
    // Declared before the statements, so it is destroyed after them.
    FbTransaction tr;
    Statement st;
    // The last statement run() prepared, kept for a run of the same text
    // (one more row per record), released before the transaction.
    QByteArray otherText;
    QStringList otherNames;
    // Kept with its text and names, so repeating the same SQL skips preparing it again.
    std::unique_ptr<Statement> other;
};

SqlBatch::SqlBatch(FbConnection &connection, const QString &sql)
{
    const QByteArray text = SqlQuery::translate(sql, &m_names).toUtf8();
    // The file is checked before the batch's transaction opens, and every later exec and run
    // shares that one transaction.
    connection.checkFileUnchanged(FbConnection::Use::Write);
    m_state = std::make_unique<State>(connection);
    m_state->st.prepare(m_state->tr.handle(), text);
}

// The statement goes before its transaction.
SqlBatch::~SqlBatch() = default;

void SqlBatch::exec(const QVector<QVariant> &values)
{
    m_state->st.bind(values, m_names);
    // Nothing is committed here; the work waits for commit().
    m_state->st.execute(m_state->tr.handle());
}

void SqlBatch::run(const QString &sql, const QVector<QVariant> &values)
{
    State &s = *m_state;
    QStringList names;
    const QByteArray text = SqlQuery::translate(sql, &names).toUtf8();
    if (!s.other || s.otherText != text) {
        // The old statement is released and its text cleared first, so a prepare that throws
        // leaves nothing that matches.
        s.other.reset();
        s.otherText.clear();
        auto st = std::make_unique<Statement>(s.st.connection());
        st->prepare(s.tr.handle(), text);
        s.other = std::move(st);
        s.otherText = text;
        s.otherNames = names;
    }
    s.other->bind(values, s.otherNames);
    s.other->execute(s.tr.handle());
}

void SqlBatch::commit()
{
    m_state->tr.commit();
}

// One row per column of the table: trimmed name, type code, scale and length in characters;
// without a character length, the byte length is divided by the character set's bytes per
// character, or by 1 when that is unknown.
RowSet describeColumns(FbConnection &connection, const QString &table)
{
    SqlQuery q(connection);
    q.setSql(QStringLiteral(
        "select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$field_scale, "
        "coalesce(f.rdb$character_length, f.rdb$field_length / coalesce(cs.rdb$bytes_per_character, 1)) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id "
        "where rf.rdb$relation_name = :tablename"));
    // Unquoted table names are stored in upper case in the system tables, so the name is compared
    // in upper case.
    q.bindValue(QStringLiteral("tablename"), table.toUpper());
    return q.select();
}
