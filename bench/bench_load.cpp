// Loading benchmark: fetches the strain list through the bare client library
// and through the program's data module, and prints times and memory.
//   cryoledger-bench [--rows N] [--keep PATH]
#include "data/FbConnection.h"
#include "browse/SearchComposer.h"
#include "data/SqlQuery.h"
#include "data/TDMod.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void fill(FbConnection &conn, int rows)
{
    conn.executeImmediate(QStringLiteral(
        "execute block as declare i int = 1; begin "
        "while (i <= 50) do begin insert into locations (id, text) values (:i, 'Freezer ' || :i || ', rack ' || mod(:i, 7)); i = i + 1; end "
        "i = 1; while (i <= 10) do begin insert into species (id, name) values (:i, 'Species ' || :i); i = i + 1; end end"));
    conn.executeImmediate(QStringLiteral(
        "execute block as declare i int = 1; begin while (i <= %1) do begin "
        "insert into strains (id, name, speciesid, selmarker, color, comment1, comment2, othermarker, reference, "
        "keyword, phenotype, genotype, orgin, project, strainno, location, allplasmids, strainposition, timeadded) "
        "values (:i, 'Strain ' || :i, mod(:i, 10) + 1, 'kanR, ampR', mod(:i, 13), 'Kept at -80 since spring', "
        "'Checked by PCR', 'his3', 'Smith et al. 2019', 'stock', 'Temperature sensitive', "
        "'MATa ura3-52 leu2-3,112 his3-11,15 trp1-1 ade2-1 can1-100', 'Lab collection', 'Project ' || mod(:i, 20), "
        ":i / 10 + 1, mod(:i, 50) + 1, 'pRS416, pUG6', 'Box ' || mod(:i, 80) || ' pos ' || mod(:i, 81), "
        "'2026-01-01 12:00:00'); i = i + 1; end end").arg(rows));
}

// The bare client: prepare, execute and fetch every row, touching each value.
// Every "?" of the statement is bound to the same text.
double bareFetch(FbConnection &conn, int *rowsOut, const QString &statement = QStringLiteral("select * from strains order by strainno"),
                 const QByteArray &text = QByteArray())
{
    QElapsedTimer t;
    t.start();
    ISC_STATUS_ARRAY st;
    FbTransaction tr(conn, true);
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(st, conn.handle(), &stmt);
    FbConnection::check(st);
    std::vector<char> sqldaMem(XSQLDA_LENGTH(40));
    auto *out = reinterpret_cast<XSQLDA *>(sqldaMem.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 40;
    const QByteArray sql = statement.toUtf8();
    isc_dsql_prepare(st, tr.handle(), &stmt, 0, sql.constData(), 3, out);
    FbConnection::check(st);
    std::vector<char> inMem(XSQLDA_LENGTH(64));
    auto *in = reinterpret_cast<XSQLDA *>(inMem.data());
    in->version = SQLDA_VERSION1;
    in->sqln = 64;
    isc_dsql_describe_bind(st, &stmt, 1, in);
    FbConnection::check(st);
    QByteArray value = text;
    short notNull = 0;
    for (int i = 0; i < in->sqld; ++i) {
        in->sqlvar[i].sqltype = SQL_TEXT + 1;
        in->sqlvar[i].sqlsubtype = 4;
        in->sqlvar[i].sqllen = short(value.size());
        in->sqlvar[i].sqldata = value.data();
        in->sqlvar[i].sqlind = &notNull;
    }
    std::vector<std::vector<char>> buffers(out->sqld);
    std::vector<short> nulls(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        buffers[i].resize(out->sqlvar[i].sqllen + 2);
        out->sqlvar[i].sqldata = buffers[i].data();
        out->sqlvar[i].sqlind = &nulls[i];
    }
    isc_dsql_execute(st, tr.handle(), &stmt, 1, in->sqld ? in : nullptr);
    FbConnection::check(st);
    int rows = 0;
    long checksum = 0;
    while (isc_dsql_fetch(st, &stmt, 1, out) == 0) {
        ++rows;
        for (int i = 0; i < out->sqld; ++i)
            checksum += nulls[i] < 0 ? 0 : static_cast<unsigned char>(out->sqlvar[i].sqldata[0]);
    }
    isc_dsql_free_statement(st, &stmt, DSQL_drop);
    tr.commit();
    *rowsOut = rows;
    if (checksum == 42)
        std::printf(" ");
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 100000;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc)
            rows = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir dir;
    const QString path = keep.isEmpty() ? dir.path() + QStringLiteral("/bench.fdb") : keep;
    QFile schemaFile(QStringLiteral(CRYO_SCHEMA_FILE));
    schemaFile.open(QIODevice::ReadOnly);
    try {
        QFile::remove(path);
        FbConnection::createDatabase(path, QString::fromUtf8(schemaFile.readAll()));
        {
            FbConnection conn;
            conn.open({path, QStringLiteral("SYSDBA"), QString()});
            QElapsedTimer t;
            t.start();
            fill(conn, rows);
            std::printf("filled %d strains in %.0f ms\n", rows, t.nsecsElapsed() / 1e6);
        }
        TDMod dmod;
        dmod.openConnection({path, QStringLiteral("SYSDBA"), QString()});
        int fetched = 0;
        bareFetch(dmod.SQLConnection, &fetched);   // warm the page cache
        double bare = 1e18, ours = 1e18;
        size_t memory = 0;
        long rssDelta = 0;
        for (int round = 0; round < 3; ++round) {
            bare = std::min(bare, bareFetch(dmod.SQLConnection, &fetched));
            dmod.dataset(Chain::Storage).refresh();
            dmod.dataset(Chain::Species).refresh();
            Dataset &strains = dmod.dataset(Chain::Strain);
            strains.close();
            const long before = rssKiB();
            QElapsedTimer t;
            t.start();
            dmod.query(Chain::Strain).close();
            dmod.query(Chain::Strain).open();
            strains.open();
            ours = std::min(ours, t.nsecsElapsed() / 1e6);
            memory = strains.memoryUsed();
            rssDelta = rssKiB() - before;
        }
        Dataset &strains = dmod.dataset(Chain::Strain);
        // Every cell read once, as grids and reports read them.
        QElapsedTimer t;
        t.start();
        qint64 chars = 0;
        for (int r = 0; r < strains.rowCount(); ++r)
            for (int f = 0; f < strains.fieldCount(); ++f)
                chars += strains.text(r, f).size();
        const double readAll = t.nsecsElapsed() / 1e6;
        std::printf("rows: bare client %d, dataset %d\n", fetched, strains.rowCount());
        std::printf("bare client fetch:   %8.1f ms\n", bare);
        std::printf("dataset load:        %8.1f ms  (%.2fx the bare client)\n", ours, ours / bare);
        std::printf("dataset memory:      %8.1f MiB held, RSS grew %.1f MiB; text read back %.1f MiB\n",
                    memory / 1048576.0, rssDelta / 1024.0, chars * 2 / 1048576.0);
        std::printf("read every cell:     %8.1f ms\n", readAll);

        // An all-columns search: the same statement through the bare client and through the grid's dataset.
        const SqlStatement search = SearchComposer::allColumnsModule(0, 0, QStringLiteral("ura3-52"));
        const QString pattern = search.params.first().second.toString();
        const QString bareSql = SqlQuery::translate(search.sql, nullptr);
        double bareSearch = 1e18, oursSearch = 1e18;
        int found = 0;
        for (int round = 0; round < 3; ++round) {
            bareSearch = std::min(bareSearch, bareFetch(dmod.SQLConnection, &found, bareSql, pattern.toUtf8()));
            QElapsedTimer s;
            s.start();
            ServerQuery &q = dmod.query(Chain::Strain);
            q.setSql(search.sql);
            for (const auto &p : search.params)
                q.bindValue(p.first, p.second);
            q.open();
            strains.refresh();
            oursSearch = std::min(oursSearch, s.nsecsElapsed() / 1e6);
        }
        std::printf("all-columns search:  bare client %.1f ms, dataset %.1f ms (%.2fx), %d rows\n", bareSearch,
                    oursSearch, oursSearch / bareSearch, strains.rowCount());
        if (!keep.isEmpty())
            std::printf("database kept at %s\n", qPrintable(path));
    } catch (const CryoError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
