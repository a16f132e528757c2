// The program's data paths against the bare client library on the same
// database: each figure the median of alternating runs of the two (the ratio
// the median of each pair's own), memory
// measured in child processes that do nothing else, and the rows' own bytes.
//   cryoledger-bench [--rows N[,N...]] [--runs K] [--keep PATH]
//   cryoledger-bench --rows N --keep PATH --reuse --memory-rounds R
//     only the memory over R rounds of sort, search and reload, round by round
#include "BareClient.h"
#include "BenchSupport.h"
#include "browse/SearchComposer.h"
#include "data/FbConnection.h"
#include "data/IdAllocator.h"
#include "data/SqlQuery.h"
#include "data/TDMod.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

void fill(FbConnection &conn, int rows)
{
    conn.executeImmediate(QStringLiteral(
        "execute block as declare i int = 1; begin "
        "while (i <= 50) do begin insert into locations (id, text) values (:i, 'Freezer ' || :i || ', rack ' || mod(:i, 7)); i = i + 1; end "
        "i = 1; while (i <= 10) do begin insert into species (id, name) values (:i, 'Species ' || :i); i = i + 1; end end"));
    // Names in no particular order, one strain in a hundred on the custom list.
    conn.executeImmediate(QStringLiteral(
        "execute block as declare i int = 1; begin while (i <= %1) do begin "
        "insert into strains (id, name, speciesid, selmarker, color, comment1, comment2, othermarker, reference, "
        "keyword, phenotype, genotype, orgin, project, strainno, location, allplasmids, strainposition, timeadded, "
        "customstrain) "
        "values (:i, 'Strain ' || mod(:i * 7919, %1), mod(:i, 10) + 1, 'kanR, ampR', mod(:i, 13), "
        "'Kept at -80 since spring', 'Checked by PCR', 'his3', 'Smith et al. 2019', 'stock', 'Temperature sensitive', "
        "'MATa ura3-52 leu2-3,112 his3-11,15 trp1-1 ade2-1 can1-100', 'Lab collection', 'Project ' || mod(:i, 20), "
        ":i / 10 + 1, mod(:i, 50) + 1, 'pRS416, pUG6', 'Box ' || mod(:i, 80) || ' pos ' || mod(:i, 81), "
        "'2026-01-01 12:00:00', iif(mod(:i, 100) = 0, 1, null)); i = i + 1; end end").arg(rows));
}

struct Figure
{
    const char *name;
    double program;
    double bare;
    double ratio = 0;   // the median of the runs' own ratios; 0: program / bare
};

// A child process: the RSS growth of the sign-in's reading, every list held,
// the program's way or the bare client's.
int childMemory(const QString &path, bool program)
{
    const long before = rssKiB();
    if (program) {
        TDMod dmod;
        dmod.openConnection({path, QStringLiteral("SYSDBA"), QString()});
        dmod.LoadData();
        for (int c = 0; c < int(Chain::Count); ++c)
            dmod.dataset(Chain(c)).finishFetch();
        std::printf("%ld\n", rssKiB() - before);
    } else {
        // The same statements as the sign-in, every row's bytes kept.
        FbConnection conn;
        conn.open({path, QStringLiteral("SYSDBA"), QString()});
        std::vector<char> bytes;
        for (const ChainDesc &c : ModuleCatalog::chains())
            bareFetch(conn, c.statement.sql(), QByteArray(), &bytes);
        std::printf("%ld\n", rssKiB() - before);
    }
    std::fflush(stdout);
    return 0;
}

double memoryOf(const QString &path, bool program)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {program ? QStringLiteral("--child-program") : QStringLiteral("--child-bare"), path});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
}

// Until the list is done sorting, comparing and reading.
void settleList(Dataset &list)
{
    list.finishSort();
    while (list.isConfirming() || list.isFetching()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

// The list back to its stored statement, held whole.
void holdWholeList(ServerQuery &query, Dataset &list, const ListStatement &stored)
{
    settleList(list);
    query.setStatement(stored);
    query.open();
    list.refresh();
    list.finishFetch();
}

QVector<Figure> measure(const QString &path, int rows, int runs)
{
    QVector<Figure> figures;
    // Memory held after sign-in, each side alone in a child process, before
    // this one opens the database (the embedded engine lets one process in).
    std::vector<double> mp, mb;
    for (int i = 0; i < std::min(runs, 3); ++i) {
        mp.push_back(memoryOf(path, true));
        mb.push_back(memoryOf(path, false));
    }
    const Figure memory{"memory after sign-in (MiB)", median(mp), median(mb)};

    TDMod dmod;
    dmod.openConnection({path, QStringLiteral("SYSDBA"), QString()});
    FbConnection bare;
    bare.open({path, QStringLiteral("SYSDBA"), QString()});
    dmod.LoadData();
    bareFetch(bare, ModuleCatalog::chain(Chain::Strain).statement.sql());   // a warm page cache for both

    const auto alternate = [&](const char *name, const std::function<void()> &program,
                               const std::function<void()> &client, const std::function<void()> &setUp = {}) {
        // Each run of the program is set against the bare client's run next
        // to it: a machine that slows down for a while slows both. Which of
        // the two goes first changes from pair to pair, so a machine slowing
        // down or speeding up over a pair favours neither side.
        std::vector<double> p, b, r;
        for (int i = 0; i < runs; ++i) {
            // Not timed: what puts the program where each of its runs starts.
            if (setUp)
                setUp();
            if (i % 2 == 0) {
                p.push_back(msOf(program));
                b.push_back(msOf(client));
            } else {
                b.push_back(msOf(client));
                p.push_back(msOf(program));
            }
            r.push_back(b.back() > 0 ? p.back() / b.back() : 0);
        }
        figures.append({name, median(p), median(b), median(r)});
    };

    const auto finishAll = [&] {
        for (int c = 0; c < int(Chain::Count); ++c)
            dmod.dataset(Chain(c)).finishFetch();
    };
    const auto closeAll = [&] {
        for (int c = 0; c < int(Chain::Count); ++c) {
            dmod.dataset(Chain(c)).close();
            dmod.query(Chain(c)).close();
        }
    };
    // Sign-in to the first rows on screen: every list as the data module
    // loads them, the long ones with their first block; the bare client reads
    // the same statements, the strains' as far as the same first block.
    alternate("sign-in, first rows", [&] {
        closeAll();
        dmod.LoadData();
    }, [&] {
        for (const ChainDesc &c : ModuleCatalog::chains())
            bareFetch(bare, c.statement.sql(), QByteArray(), nullptr, c.chain == Chain::Strain ? BackgroundFetch::kFirstRows : 0);
    });
    finishAll();
    // Sign-in to every row held: the same, read to the end.
    alternate("sign-in load, all rows", [&] {
        closeAll();
        dmod.LoadData();
        finishAll();
    }, [&] {
        for (const ChainDesc &c : ModuleCatalog::chains())
            bareFetch(bare, c.statement.sql());
    });

    // The strains' rows themselves: the program's list against the bytes a
    // bare client keeps of the same rows.
    std::vector<char> bareRows;
    bareFetch(bare, ModuleCatalog::chain(Chain::Strain).statement.sql(), QByteArray(), &bareRows);
    const Figure held{"rows held (MiB)", double(dmod.dataset(Chain::Strain).memoryUsed()) / (1 << 20),
                      double(bareRows.size()) / (1 << 20)};
    std::vector<char>().swap(bareRows);

    // A selective search: one strain name in ten thousand.
    const SqlStatement search = SearchComposer::oneColumnModule(Module::Strain, 0, QStringLiteral("Strain 4242"), QStringLiteral("NAME"));
    const QByteArray pattern = search.pattern.toUtf8();
    ServerQuery &strains = dmod.query(Chain::Strain);
    alternate("selective search", [&] {
        strains.setStatement(search);
        strains.open();
        dmod.dataset(Chain::Strain).refresh();
        dmod.dataset(Chain::Strain).finishFetch();
    }, [&] { bareFetch(bare, SqlQuery::translate(search.sql(), nullptr), pattern); });

    // A title click on a text column: the rows in name order.
    const SqlStatement byName = SearchComposer::titleClick(Module::Strain, false, 0, QString(), false, QString(), QStringLiteral("NAME"));
    alternate("title click (name)", [&] {
        strains.setStatement(byName);
        strains.open();
        dmod.dataset(Chain::Strain).refresh();
        dmod.dataset(Chain::Strain).finishFetch();
    }, [&] { bareFetch(bare, byName.sql()); });

    // The same click on the list held whole: sorted in memory, no statement.
    const ListStatement stored = ModuleCatalog::chain(Chain::Strain).statement;
    alternate("title click (name), held rows", [&] {
        dmod.dataset(Chain::Strain).sortHeld(byName);
        dmod.dataset(Chain::Strain).finishSort();
    }, [&] { bareFetch(bare, byName.sql()); }, [&] {
        strains.setStatement(stored);
        strains.open();
        dmod.dataset(Chain::Strain).refresh();
        dmod.dataset(Chain::Strain).finishFetch();
    });

    // The same search within the list held whole: the hits from memory in the
    // list; the database's answer, read behind them, is let finish untimed.
    Dataset &strainList = dmod.dataset(Chain::Strain);
    const auto settle = [&] { settleList(strainList); };
    const auto holdWhole = [&] { holdWholeList(strains, strainList, stored); };
    alternate("selective search, held rows", [&] {
        strainList.showHeld(search);
        strainList.finishSort();
    }, [&] { bareFetch(bare, SqlQuery::translate(search.sql(), nullptr), pattern); }, holdWhole);
    holdWhole();

    // The custom list: one strain in a hundred, read to its end.
    alternate("custom-list fill", [&] {
        dmod.reload(Chain::CustomStrain);
        dmod.dataset(Chain::CustomStrain).finishFetch();
    }, [&] { bareFetch(bare, ModuleCatalog::chain(Chain::CustomStrain).statement.sql()); });

    // One strain added: the insert, and the program's list taking its row.
    holdWhole();
    // IDs above and below every one the database holds, so a database kept
    // from an earlier run takes them too; what either side adds it deletes.
    SqlQuery &util = dmod.utilQuery(Chain::Strain);
    util.setSql(QStringLiteral("select max(id), min(id) from strains"));
    const RowSet bounds = util.select();
    int next = int(bounds.intValue(0, 0)) + 1;
    int bareId = std::min(0, int(bounds.intValue(0, 1))) - 1;
    std::vector<int> added, bareAdded;
    const auto bareAdd = [&] {
        bareAdded.push_back(bareId--);
        bareInsert(bare, bareAdded.back());
    };
    const auto bareRemove = [&] {
        bareDelete(bare, bareAdded.back());
        bareAdded.pop_back();
    };
    alternate("one strain added", [&] {
        const int id = next++;
        added.push_back(id);
        util.setSql(QStringLiteral("insert into strains (id, name, strainno, speciesid) values (:id, :name, :no, 1)"));
        util.bindValue(QStringLiteral("id"), id);
        util.bindValue(QStringLiteral("name"), QStringLiteral("added %1").arg(id));
        util.bindValue(QStringLiteral("no"), id);
        util.exec();
        dmod.recordChanged(Module::Strain, id);
    }, bareAdd);

    // Added as "Add new" saves it: the ID and the species' next number drawn first.
    IdAllocator ids(dmod.UtilQuery);
    const auto addDrawn = [&] {
        const int id = ids.GetNextFreeID(QStringLiteral("STRAINS"));
        added.push_back(id);
        util.setSql(QStringLiteral("insert into strains (id, name, strainno, speciesid) values (:id, :name, :no, 1)"));
        util.bindValue(QStringLiteral("id"), id);
        util.bindValue(QStringLiteral("name"), QStringLiteral("added %1").arg(id));
        util.bindValue(QStringLiteral("no"), ids.GetNextSpeciesFreeSTRAINNO(1));
        util.exec();
        dmod.recordChanged(Module::Strain, id);
    };
    alternate("strain added, numbers drawn", addDrawn, bareAdd);

    // One strain deleted, and its row gone from the list.
    const auto removeAdded = [&] {
        const int id = added.back();
        added.pop_back();
        util.setSql(QStringLiteral("delete from strains where id = :id"));
        util.bindValue(QStringLiteral("id"), id);
        util.exec();
        dmod.recordChanged(Module::Strain, id);
    };
    alternate("one strain deleted", removeAdded, bareRemove);

    // The longest the event loop goes unanswered while each command runs as
    // the window runs it, against the bare client doing the same at once.
    const auto stall = [&](const char *name, const std::function<void()> &start, const std::function<void()> &client,
                           const std::function<void()> &setUp = {}) {
        std::vector<double> p, b;
        for (int i = 0; i < runs; ++i) {
            if (setUp)
                setUp();
            p.push_back(stallOf(start, [&] {
                for (int c = 0; c < int(Chain::Count); ++c)
                    if (dmod.dataset(Chain(c)).isFetching() || dmod.dataset(Chain(c)).isSorting()
                        || dmod.dataset(Chain(c)).isConfirming())
                        return false;
                return true;
            }));
            b.push_back(msOf(client));
        }
        figures.append({name, median(p), median(b)});
    };
    const auto showOrAsk = [&](const ListStatement &statement) {
        if (!strainList.showHeld(statement)) {
            strains.setStatement(statement);
            strains.open();
            strainList.refresh();
        }
    };
    stall("stall: sign-in", [&] {
        closeAll();
        dmod.LoadData();
    }, [&] {
        for (const ChainDesc &c : ModuleCatalog::chains())
            bareFetch(bare, c.statement.sql());
    });
    stall("stall: F5", [&] { dmod.reload(Chain::Strain); },
          [&] { bareFetch(bare, ModuleCatalog::chain(Chain::Strain).statement.sql()); }, holdWhole);
    stall("stall: selective search", [&] { showOrAsk(search); },
          [&] { bareFetch(bare, SqlQuery::translate(search.sql(), nullptr), pattern); }, holdWhole);
    stall("stall: title click (name)", [&] { showOrAsk(byName); }, [&] { bareFetch(bare, byName.sql()); }, holdWhole);
    holdWhole();
    stall("stall: strain added", addDrawn, bareAdd);
    stall("stall: strain deleted", removeAdded, bareRemove);
    while (!added.empty())
        removeAdded();
    while (!bareAdded.empty())
        bareRemove();

    // Memory after repeated sorts, searches and reloads: the process's own,
    // after the first round against after the last.
    const auto round = [&] {
        holdWhole();
        showOrAsk(byName);
        settle();
        holdWhole();
        showOrAsk(search);
        settle();
        dmod.reload(Chain::Strain);
        strainList.finishFetch();
    };
    round();
    const double firstRound = rssKiB() / 1024.0;
    for (int i = 0; i < 5; ++i)
        round();
    figures.append({"RSS after 6 rounds / 1 (MiB)", rssKiB() / 1024.0, firstRound});

    figures.append(memory);
    figures.append(held);
    return figures;
}

// Memory round by round over repeated sorts, searches and reloads of the
// strains held whole: the process's RSS, the heap's bytes in use (what a
// leak or a growing cache shows in, whatever the allocator gives back) and
// the list's own rows.
void memoryRounds(const QString &path, int rounds)
{
    TDMod dmod;
    dmod.openConnection({path, QStringLiteral("SYSDBA"), QString()});
    dmod.LoadData();
    for (int c = 0; c < int(Chain::Count); ++c)
        dmod.dataset(Chain(c)).finishFetch();
    Dataset &strains = dmod.dataset(Chain::Strain);
    ServerQuery &query = dmod.query(Chain::Strain);
    const ListStatement stored = ModuleCatalog::chain(Chain::Strain).statement;
    const SqlStatement search = SearchComposer::oneColumnModule(Module::Strain, 0, QStringLiteral("Strain 4242"),
                                                                QStringLiteral("NAME"));
    const SqlStatement byName = SearchComposer::titleClick(Module::Strain, false, 0, QString(), false, QString(),
                                                           QStringLiteral("NAME"));
    const auto settle = [&] { settleList(strains); };
    const auto holdWhole = [&] { holdWholeList(query, strains, stored); };
    const auto showOrAsk = [&](const ListStatement &statement) {
        if (!strains.showHeld(statement)) {
            query.setStatement(statement);
            query.open();
            strains.refresh();
        }
        settle();
    };
    std::printf("%-6s %12s %14s %14s %8s\n", "round", "RSS (MiB)", "heap used", "rows held", "rows");
    for (int i = 0; i <= rounds; ++i) {
        if (i > 0) {
            holdWhole();
            showOrAsk(byName);
            holdWhole();
            showOrAsk(search);
            dmod.reload(Chain::Strain);
            strains.finishFetch();
            holdWhole();   // measured with the whole list held, as at the start
        }
        const struct mallinfo2 heap = mallinfo2();
        std::printf("%-6d %12.1f %10.1f MiB %10.1f MiB %8d\n", i, rssKiB() / 1024.0,
                    double(heap.uordblks + heap.hblkhd) / (1 << 20), double(strains.memoryUsed()) / (1 << 20),
                    strains.rowCount());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && !std::strcmp(argv[1], "--child-program"))
        return childMemory(QString::fromLocal8Bit(argv[2]), true);
    if (argc == 3 && !std::strcmp(argv[1], "--child-bare"))
        return childMemory(QString::fromLocal8Bit(argv[2]), false);

    QList<int> sizes{10000, 100000};
    int runs = 5;
    QString keep;
    bool reuse = false;
    int memoryRoundCount = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) {
            sizes.clear();
            for (const QByteArray &n : QByteArray(argv[++i]).split(','))
                sizes << n.toInt();
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) {
            keep = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(argv[i], "--reuse")) {
            reuse = true;   // a kept database already filled: measured as it is
        } else if (!std::strcmp(argv[i], "--memory-rounds") && i + 1 < argc) {
            memoryRoundCount = std::max(1, std::atoi(argv[++i]));
        }
    }
    QTemporaryDir dir;
    QFile schemaFile(QStringLiteral(CRYO_SCHEMA_FILE));
    schemaFile.open(QIODevice::ReadOnly);
    const QString schema = QString::fromUtf8(schemaFile.readAll());
    try {
        std::printf("%-28s %10s %14s %12s %8s\n", "figure", "strains", "program", "bare client", "ratio");
        for (int rows : sizes) {
            const QString path = keep.isEmpty() ? dir.path() + QStringLiteral("/bench%1.fdb").arg(rows) : keep;
            if (!(reuse && QFile::exists(path))) {
                QFile::remove(path);
                FbConnection::createDatabase(path, schema);
                FbConnection conn;
                conn.open({path, QStringLiteral("SYSDBA"), QString()});
                fill(conn, rows);
            }
            if (memoryRoundCount > 0) {
                memoryRounds(path, memoryRoundCount);
                continue;
            }
            for (const Figure &f : measure(path, rows, runs)) {
                const bool memory = std::strstr(f.name, "MiB") != nullptr;
                std::printf("%-28s %10d %11.1f%s %9.1f%s %7.2fx\n", f.name, rows, f.program, memory ? "   " : " ms",
                            f.bare, memory ? "   " : " ms",
                            f.ratio > 0 ? f.ratio : f.bare > 0 ? f.program / f.bare : 0.0);
            }
            std::fflush(stdout);
            if (keep.isEmpty())
                QFile::remove(path);
        }
        if (!keep.isEmpty())
            std::printf("database kept at %s\n", qPrintable(keep));
    } catch (const CryoError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
