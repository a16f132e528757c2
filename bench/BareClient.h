/*
 * Runs statements through the Firebird client library's calls directly, with no layer of the
 * program between. bareFetch prepares a statement in its own transaction, binds every "?" to one
 * shared text buffer, executes it, fetches rows and can append each non-null column's bytes to a
 * caller's vector. bareInsert and bareDelete each run one literal statement with execute_immediate
 * and commit. Every call is followed by FbConnection::check on the shared status array, and each
 * function's transaction is committed before it returns.
 */
#pragma once

// The bare client the benchmarks set the program against: the Firebird client
// library driven directly (prepare, execute, fetch), nothing kept but bytes.
#include "BenchSupport.h"
#include "data/FbConnection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

// The bare client: prepare, execute and fetch every row, keeping each row's
// bytes as fetched (the least any program holding the rows must keep). Every
// "?" of the statement is bound to the same text.
inline size_t bareFetch(FbConnection &conn, const QString &statement, const QByteArray &text = QByteArray(),
                 std::vector<char> *keep = nullptr, size_t limit = 0, bool readOnly = true)
{
    ISC_STATUS_ARRAY st;
    FbTransaction tr(conn, readOnly);
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(st, conn.handle(), &stmt);
    FbConnection::check(st);
    // Room for 40 output columns; prepare fills sqld with how many columns the statement really
    // returns.
    std::vector<char> sqldaMem(XSQLDA_LENGTH(40));
    auto *out = reinterpret_cast<XSQLDA *>(sqldaMem.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 40;
    const QByteArray sql = statement.toUtf8();
    // Dialect 3; the prepare also describes the result columns into out.
    isc_dsql_prepare(st, tr.handle(), &stmt, 0, sql.constData(), 3, out);
    FbConnection::check(st);
    std::vector<char> inMem(XSQLDA_LENGTH(64));
    auto *in = reinterpret_cast<XSQLDA *>(inMem.data());
    in->version = SQLDA_VERSION1;
    in->sqln = 64;
    // Fills in->sqld with the number of "?" markers in the statement.
    isc_dsql_describe_bind(st, &stmt, 1, in);
    FbConnection::check(st);
    QByteArray value = text;
    short notNull = 0;
    for (int i = 0; i < in->sqld; ++i) {
        // The set low bit makes the marker nullable, so the shared indicator notNull (0, not null)
        // is read. Every marker points at the same bytes of value.
        in->sqlvar[i].sqltype = SQL_TEXT + 1;
        in->sqlvar[i].sqlsubtype = 4;
        in->sqlvar[i].sqllen = short(value.size());
        in->sqlvar[i].sqldata = value.data();
        in->sqlvar[i].sqlind = &notNull;
    }
    std::vector<std::vector<char>> buffers(out->sqld);
    std::vector<short> nulls(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        // The 2 extra bytes hold the length prefix that VARYING columns carry ahead of their data.
        buffers[i].resize(out->sqlvar[i].sqllen + 2);
        out->sqlvar[i].sqldata = buffers[i].data();
        out->sqlvar[i].sqlind = &nulls[i];
    }
    // The input descriptor is passed only when the statement has markers.
    isc_dsql_execute(st, tr.handle(), &stmt, 1, in->sqld ? in : nullptr);
    FbConnection::check(st);
    size_t rows = 0;
    std::vector<char> local;
    std::vector<char> &bytes = keep ? *keep : local;
    // Stops when the statement returns no columns (an update, for example), when limit rows are
    // read (0 means no limit), or when fetch returns non-zero, which is 100 at the end of the
    // data.
    while (out->sqld > 0 && (!limit || rows < limit) && isc_dsql_fetch(st, &stmt, 1, out) == 0) {
        ++rows;
        for (int i = 0; i < out->sqld; ++i) {
            const XSQLVAR &v = out->sqlvar[i];
            // A negative indicator marks NULL, and nothing is kept for that column.
            if (nulls[i] < 0)
                continue;
            const char *d = v.sqldata;
            size_t n = size_t(v.sqllen);
            // The mask drops the nullable bit. For 'abc' the buffer holds the length 3 in two
            // bytes, then the three bytes.
            if ((v.sqltype & ~1) == SQL_VARYING) {
                quint16 len;
                std::memcpy(&len, d, 2);
                d += 2;
                n = len;
            }
            // Without keep the bytes are only located, not copied, so the fetch is timed without a
            // copy.
            if (keep)
                bytes.insert(bytes.end(), d, d + n);
        }
    }
    // The statement is dropped before the commit.
    isc_dsql_free_statement(st, &stmt, DSQL_drop);
    tr.commit();
    return rows;
}

// The id is spliced into the text three times, so id 7 inserts name 'bare 7' and strainno 7. The
// statement is run once, with no parameters, and committed.
inline void bareInsert(FbConnection &conn, int id)
{
    ISC_STATUS_ARRAY st;
    FbTransaction tr(conn);
    const QByteArray sql = QStringLiteral("insert into strains (id, name, strainno, speciesid) values (%1, 'bare %1', %1, 1)")
                               .arg(id).toUtf8();
    isc_dsql_execute_immediate(st, conn.handle(), tr.handle(), 0, sql.constData(), 3, nullptr);
    FbConnection::check(st);
    tr.commit();
}

// Deletes the strain row with that id in its own committed transaction.
inline void bareDelete(FbConnection &conn, int id)
{
    ISC_STATUS_ARRAY st;
    FbTransaction tr(conn);
    const QByteArray sql = QStringLiteral("delete from strains where id = %1").arg(id).toUtf8();
    isc_dsql_execute_immediate(st, conn.handle(), tr.handle(), 0, sql.constData(), 3, nullptr);
    FbConnection::check(st);
    tr.commit();
}

