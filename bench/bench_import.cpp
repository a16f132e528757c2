// Import benchmark: the same strain rows inserted by the bare client library
// (one prepared statement, one transaction) and by the program's import, and
// the import at a second size to show how it grows; prints times only.
//   cryoledger-bench-import [--rows N] [--large M] [--runs R]
#include "context/AppContext.h"
#include "data/FbConnection.h"
#include "import/Importer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <sys/resource.h>
#include <cstdio>
#include <vector>

namespace {

// Field parameters of the strain import and a typical value of each.
const char *const kFields[][2] = {
    {"name", "Strain %1"},
    {"allplasmids", "pRS416, pUG6"},
    {"selmarker", "kanR, ampR"},
    {"othermarker", "his3"},
    {"genotype", "MATa ura3-52 leu2-3,112 his3-11,15 trp1-1 ade2-1 can1-100"},
    {"phenotype", "Temperature sensitive"},
    {"orgin", "Lab collection"},
    {"comment1", "Kept at -80 since spring"},
    {"comment2", "Checked by PCR"},
    {"reference", "Smith et al. 2019"},
    {"keyword", "stock"},
    {"project", "Project %1"},
    {"strainposition", "Box %1"},
};
// The number of rows in kFields, 13 here. Both inserts bind this many text columns after their
// fixed ones.
constexpr int kFieldCount = int(sizeof kFields / sizeof kFields[0]);

QString schema()
{
    QFile f(QStringLiteral(CRYO_SCHEMA_FILE));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Each call makes a new database file in dir. Species 1 and location 1 are the rows that both the
// bare insert (ints[1], ints[2]) and the import request refer to.
QString freshDatabase(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    FbConnection::createDatabase(path, schema());
    FbConnection conn;
    conn.open({path});
    conn.executeImmediate(QStringLiteral("insert into species (id, name) values (1, 'E. coli')"));
    conn.executeImmediate(QStringLiteral("insert into locations (id, text) values (1, 'Freezer')"));
    return path;
}

// Processor time of the whole process, the embedded engine's threads with it.
double cpuMs()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    // User and system time are added together. For example, 1 s + 250000 µs of user time and 0 s +
    // 500000 µs of system time give 1000 + 750 = 1750 ms.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Elapsed and processor time of one timed part. On a machine shared with other
// jobs the elapsed times swing; the processor times much less.
struct Timed
{
    double wall = 0;
    double cpu = 0;
};

// Only texts containing %1 take the row number, so field 0 at row 7 gives "Strain 7"; the other
// texts stay fixed.
QString value(int field, int row)
{
    const QString v = QLatin1String(kFields[field][1]);
    return v.contains(QLatin1String("%1")) ? v.arg(row) : v;
}

// The bare client: the statement prepared once, every row bound as ready
// UTF-8 bytes and executed, one commit.
Timed bareInsert(const QString &path, int rows)
{
    // All texts are converted to UTF-8 before the clock starts, so conversion is not timed; the
    // program's import gets its texts as strings.
    QVector<QVector<QByteArray>> data(rows);
    for (int r = 0; r < rows; ++r)
        for (int f = 0; f < kFieldCount; ++f)
            data[r] << value(f, r + 1).toUtf8();
    const QByteArray stamp = QByteArrayLiteral("15.12.2026 14:00:00");

    FbConnection conn;
    conn.open({path});
    QElapsedTimer t;
    t.start();
    const double cpuStart = cpuMs();
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    // Transaction parameters: writable, read committed with record versions, and waiting on lock
    // conflicts.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_wait};
    isc_start_transaction(st, &tr, 1, conn.handle(), short(sizeof tpb), tpb);
    FbConnection::check(st);
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(st, conn.handle(), &stmt);
    FbConnection::check(st);
    // Five fixed columns, then one per field, for 18 markers in all.
    QByteArray sql = "INSERT INTO STRAINS (id, speciesid, location, strainno, timeadded";
    QByteArray marks = ") VALUES (?, ?, ?, ?, ?";
    for (int f = 0; f < kFieldCount; ++f) {
        sql += QByteArray(", ") + kFields[f][0];
        marks += ", ?";
    }
    sql += marks + ")";
    // No output descriptor is needed, because an insert returns no rows.
    isc_dsql_prepare(st, &tr, &stmt, 0, sql.constData(), 3, nullptr);
    FbConnection::check(st);
    const int params = 5 + kFieldCount;
    std::vector<char> mem(XSQLDA_LENGTH(params));
    auto *in = reinterpret_cast<XSQLDA *>(mem.data());
    in->version = SQLDA_VERSION1;
    in->sqln = short(params);
    isc_dsql_describe_bind(st, &stmt, 1, in);
    FbConnection::check(st);
    // In order: id, speciesid, location and strainno. Species and location stay 1, matching
    // freshDatabase; id and strainno are set to the row number on each pass.
    ISC_LONG ints[4] = {0, 1, 1, 0};
    short notNull = 0;
    for (int i = 0; i < 4; ++i) {
        // SQL_LONG with the nullable bit set, so the shared notNull indicator is read.
        in->sqlvar[i].sqltype = SQL_LONG + 1;
        in->sqlvar[i].sqllen = sizeof(ISC_LONG);
        in->sqlvar[i].sqlscale = 0;
        in->sqlvar[i].sqldata = reinterpret_cast<char *>(&ints[i]);
        in->sqlvar[i].sqlind = &notNull;
    }
    // Markers from index 4 on (timeadded and the 13 fields) are sent as text for the server to
    // convert.
    for (int i = 4; i < params; ++i) {
        in->sqlvar[i].sqltype = SQL_TEXT + 1;
        in->sqlvar[i].sqlsubtype = 4;
        in->sqlvar[i].sqlind = &notNull;
    }
    // The timestamp text is bound once and shared by every row.
    in->sqlvar[4].sqldata = const_cast<char *>(stamp.constData());
    in->sqlvar[4].sqllen = short(stamp.size());
    // Per row only the integers and the text pointers and lengths change. data outlives the loop,
    // so the pointers stay valid through each execute.
    for (int r = 0; r < rows; ++r) {
        ints[0] = r + 1;
        ints[3] = r + 1;
        for (int f = 0; f < kFieldCount; ++f) {
            QByteArray &bytes = data[r][f];
            in->sqlvar[5 + f].sqldata = bytes.data();
            in->sqlvar[5 + f].sqllen = short(bytes.size());
        }
        isc_dsql_execute(st, &tr, &stmt, 1, in);
        FbConnection::check(st);
    }
    isc_dsql_free_statement(st, &stmt, DSQL_drop);
    // One commit covers all rows.
    isc_commit_transaction(st, &tr);
    FbConnection::check(st);
    return {t.nsecsElapsed() / 1e6, cpuMs() - cpuStart};
}

// Times of one run of the program's import, in ms.
struct ImportTimes
{
    double import = 0;   // inserts and commit
    double importCpu = 0;
    double reload = 0;   // the grid's list read again
};

// The program's import, as the wizard runs it after "Import".
ImportTimes programImport(const QTemporaryDir &dir, const QString &path, int rows)
{
    // Strain import into location 1 with species 1, the rows freshDatabase adds.
    ImportRequest request;
    request.module = Module::Strain;
    request.locationId = 1;
    request.speciesId = 1;
    QStringList numbers;
    for (int r = 1; r <= rows; ++r)
        numbers << QString::number(r);
    // strainno gets 1..rows, the same numbers the bare insert writes.
    request.set(QStringLiteral("strainno"), numbers);
    for (int f = 0; f < kFieldCount; ++f) {
        QStringList column;
        column.reserve(rows);
        for (int r = 1; r <= rows; ++r)
            column << value(f, r);
        request.set(QLatin1String(kFields[f][0]), column);
    }

    AppContext app(dir.path() + QLatin1Char('/'));
    app.DMod.openConnection({path});
    ImportTimes times;
    QElapsedTimer t;
    // The clock starts after the request is built and the connection is opened, as in the bare
    // insert, which leaves its setup untimed.
    t.start();
    const double cpuStart = cpuMs();
    // A progress callback for every row, as the wizard's bar gets.
    int shown = 0;
    // The callback only records the count it is given.
    Importer(app).run(request, [&shown](int done, int) { shown = done; });
    const double total = t.nsecsElapsed() / 1e6;
    const double totalCpu = cpuMs() - cpuStart;
    // The run ends with the reload; timed again on its own to take it apart.
    t.restart();
    const double reloadCpuStart = cpuMs();
    app.DMod.reload(Chain::Strain);
    times.reload = t.nsecsElapsed() / 1e6;
    times.import = total - times.reload;
    // The reload's processor time is taken off the same way.
    times.importCpu = totalCpu - (cpuMs() - reloadCpuStart);
    return times;
}

// Returns the argument after name, or fallback when the flag is absent or is the last argument.
// Text that is not a number gives 0.
int argValue(const QStringList &args, const QString &name, int fallback)
{
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    const int rows = argValue(args, QStringLiteral("--rows"), 10000);
    const int large = argValue(args, QStringLiteral("--large"), 100000);
    const int runs = std::max(1, argValue(args, QStringLiteral("--runs"), 3));
    QTemporaryDir dir;
    try {
        // Alternating, each on a fresh database; the best run of each counts.
        double bare = 1e300, import = 1e300, reload = 1e300, bareCpu = 1e300, importCpu = 1e300;
        for (int run = 0; run < runs; ++run) {
            // The run number goes into each file name, so every run inserts into an empty
            // database.
            const Timed b = bareInsert(freshDatabase(dir, QStringLiteral("bare%1.fdb").arg(run)), rows);
            bare = std::min(bare, b.wall);
            bareCpu = std::min(bareCpu, b.cpu);
            const ImportTimes t =
                programImport(dir, freshDatabase(dir, QStringLiteral("import%1.fdb").arg(run)), rows);
            import = std::min(import, t.import);
            importCpu = std::min(importCpu, t.importCpu);
            reload = std::min(reload, t.reload);
        }
        std::printf("%d strain rows, best of %d runs\n", rows, runs);
        std::printf("  bare client, one prepared insert, one transaction: %9.1f ms\n", bare);
        // Ratios use the best times of each side. For example, 700 ms against 500 ms prints 1.40x.
        std::printf("  program import (inserts and commit):               %9.1f ms  (%.2fx the bare client)\n",
                    import, import / bare);
        std::printf("  the strain list read again for the grid:           %9.1f ms\n", reload);
        std::printf("  import with the grid refreshed:                    %9.1f ms  (%.2fx the bare client)\n",
                    import + reload, (import + reload) / bare);
        std::printf("  processor time, bare client / import:      %8.1f / %.1f ms  (%.2fx)\n", bareCpu, importCpu,
                    importCpu / bareCpu);
        // A --large of 0 or less skips the second size.
        if (large > 0) {
            const ImportTimes big = programImport(dir, freshDatabase(dir, QStringLiteral("large.fdb")), large);
            std::printf("%d strain rows, one run\n", large);
            // Compared with the best small import. For example, 10000 rows in 700 ms and 100000
            // rows in 8400 ms print 12.00x.
            std::printf("  program import (inserts and commit):               %9.1f ms  (%.2fx the %d-row import)\n",
                        big.import, big.import / import, rows);
            std::printf("  the strain list read again for the grid:           %9.1f ms\n", big.reload);
            std::printf("  import with the grid refreshed:                    %9.1f ms  (%.2fx the %d-row one)\n",
                        big.import + big.reload, (big.import + big.reload) / (import + reload), rows);
        }
    } catch (const CryoError &e) {
        // A CryoError from either side ends the bench with its message and exit code 1.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
