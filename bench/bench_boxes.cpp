// Freezer boxes on a large collection: one box's map, the next free cell,
// free cells under a freezer and moving a tube, each against the bare
// client's statement on the same database (medians of alternating runs); the
// box map window opening on it to the map painted, its places and counts
// read behind it, and the event loop's longest stall meanwhile.
//   cryoledger-bench-boxes [--strains N] [--runs K] [--keep PATH] [--reuse]
// --reuse: a database kept at PATH by an earlier run is measured again.
#include "BareClient.h"
#include "BenchSupport.h"
#include "context/AppContext.h"
#include "data/FbConnection.h"
#include "data/SqlQuery.h"
#include "storage/StorageService.h"
#include "storage/widgets/BoxMapWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kBoxSide = 10;

// Strains in 10x10 boxes, 100 boxes to a rack, 10 racks to a freezer; one
// tube per strain, the last box of all left with free cells.
void fill(FbConnection &conn, int strains)
{
    conn.executeImmediate(QStringLiteral(
        "execute block as declare i int = 1; begin while (i <= %1) do begin "
        "insert into strains (id, name, strainno, speciesid, genotype, timeadded) values (:i, 'Strain ' || :i, :i, 1, "
        "'MATa ura3-52 leu2-3,112 his3-11,15', '2026-01-01 12:00:00'); i = i + 1; end end").arg(strains));
    const int boxes = (strains + kBoxSide * kBoxSide - 1) / (kBoxSide * kBoxSide) + 1;
    // IDs: freezers from 1, racks from 1,000,000, boxes from 2,000,000.
    conn.executeImmediate(QStringLiteral(
        "execute block as declare b int = 0; declare r int; begin while (b < %1) do begin "
        "r = b / 100; "
        "if (mod(b, 100) = 0) then begin "
        "  if (mod(r, 10) = 0) then insert into locations (id, text) values (:r / 10 + 1, 'Freezer ' || (:r / 10 + 1)); "
        "  insert into locations (id, text) values (1000000 + :r, 'Rack ' || :r); "
        "  insert into storagenode (id, parentid, boxrows, boxcols, naming) values (1000000 + :r, :r / 10 + 1, 0, 0, 0); "
        "end "
        "insert into locations (id, text) values (2000000 + :b, 'Box ' || :b); "
        "insert into storagenode (id, parentid, boxrows, boxcols, naming) values (2000000 + :b, 1000000 + :r, %2, %2, 0); "
        "b = b + 1; end end").arg(boxes).arg(kBoxSide));
    conn.executeImmediate(QStringLiteral(
        "execute block as declare i int = 0; begin while (i < %1) do begin "
        "insert into placement (boxid, boxrow, boxcol, module, recordid) values "
        "(2000000 + :i / 100, mod(:i, 100) / 10, mod(:i, 10), 0, :i + 1); i = i + 1; end end").arg(strains));
}

// Processor time of the calling thread: on a machine busy with other work
// the wall clock measures the others too.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Tells when a widget has painted.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The bare client: one statement in its own transaction, every row fetched.
int bareRows(FbConnection &conn, const QString &sql, bool readOnly = true)
{
    return int(bareFetch(conn, sql, QByteArray(), nullptr, 0, readOnly));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int strains = 1000000;
    int runs = 9;
    QString keep;
    bool reuse = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--strains") && i + 1 < argc)
            strains = std::max(100, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--reuse"))
            reuse = true;
    }
    QTemporaryDir dir;
    QFile schemaFile(QStringLiteral(CRYO_SCHEMA_FILE));
    schemaFile.open(QIODevice::ReadOnly);
    const QString path = keep.isEmpty() ? dir.path() + QStringLiteral("/boxes.fdb") : keep;
    try {
        if (!reuse || keep.isEmpty() || !QFile::exists(path)) {
            QFile::remove(path);
            FbConnection::createDatabase(path, QString::fromUtf8(schemaFile.readAll()));
            FbConnection conn;
            conn.open({path, QStringLiteral("SYSDBA"), QString()});
            conn.executeImmediate(QStringLiteral("insert into species (id, name) values (1, 'Species 1')"));
            fill(conn, strains);
        }
        AppContext ctx(dir.path() + QLatin1Char('/'));
        ctx.DMod.openConnection({path, QStringLiteral("SYSDBA"), QString()});
        FbConnection bare;
        bare.open({path, QStringLiteral("SYSDBA"), QString()});
        StorageService storage(ctx);
        if (!storage.available())
            throw CryoError(storage.unavailableReason());

        const int fullBox = 2000000 + (strains / 2) / 100;             // a full box in the middle
        const int lastBox = 2000000 + (strains + 99) / 100 - 1;         // the last, with free cells when any
        std::vector<double> openCpu, againCpu, placesP, placesB, treeP, treeB, mapP, mapB, freeP, freeB, moveP, moveB, openP,
            openB, againP, arriveP, countsP, stalls, fullFreezerP, fullFreezerB, freeFreezerP, freeFreezerB;
        const QString bareMap = QStringLiteral(
            "select p.BOXROW, p.BOXCOL, p.MODULE, p.RECORDID, s.NAME from PLACEMENT p "
            "left join STRAINS s on p.MODULE = 0 and s.ID = p.RECORDID where p.BOXID = %1").arg(fullBox);
        const QString bareTree = QStringLiteral("select l.ID, l.TEXT, n.PARENTID, n.BOXROWS, n.BOXCOLS, n.NAMING "
                                                "from LOCATIONS l left join STORAGENODE n on n.ID = l.ID");
        const QString bareFree = QStringLiteral("select BOXROW, BOXCOL from PLACEMENT where BOXID = %1").arg(lastBox);
        // The boxes with a free cell below a freezer, as the bare client would ask.
        const auto bareFreeUnder = [](int freezer) {
            return QStringLiteral(
                "with recursive below (ID) as (select cast(%1 as integer) from RDB$DATABASE union all "
                "select n.ID from below join STORAGENODE n on n.PARENTID = below.ID) "
                "select b.ID from below u join STORAGENODE b on b.ID = u.ID left join PLACEMENT p on p.BOXID = b.ID "
                "where b.BOXROWS > 0 group by b.ID, b.BOXROWS, b.BOXCOLS having b.BOXROWS * b.BOXCOLS - count(p.BOXID) >= 1")
                .arg(freezer);
        };
        const int fullFreezer = 1;                                   // 1,000 full boxes when there are that many
        const int freeFreezer = ((strains + 99) / 100) / 1000 + 1;   // the freezer of the empty box after the last
        // The window as the menu opens it, showing a full box, timed to the map painted.
        const auto openWindow = [&](StorageService &service, std::unique_ptr<BoxMapWindow> &window, NoUi &ui) {
            QElapsedTimer t;
            t.start();
            window = std::make_unique<BoxMapWindow>(ctx, service, ui);
            PaintWatch watch;
            window->grid()->viewport()->installEventFilter(&watch);
            window->refresh();
            window->markCells(fullBox, {});
            window->show();
            while (!watch.painted && t.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            window->grid()->viewport()->removeEventFilter(&watch);
            return t.nsecsElapsed() / 1e6;
        };
        // Warm both.
        storage.reload();
        bareRows(bare, bareMap);
        for (int run = 0; run < runs; ++run) {
            placesP.push_back(msOf([&] { storage.reload(false); }));
            placesB.push_back(msOf([&] { bareRows(bare, bareTree); }));
            treeP.push_back(msOf([&] { storage.reload(); }));
            treeB.push_back(msOf([&] { bareRows(bare, QStringLiteral("select BOXID, count(*) from PLACEMENT group by BOXID")); }));
            NoUi ui;
            {
                // The first opening of a session: no place read yet.
                StorageService first(ctx);
                std::unique_ptr<BoxMapWindow> window;
                QElapsedTimer sinceOpen;
                sinceOpen.start();
                const double cpuBefore = threadCpuMs();
                openP.push_back(openWindow(first, window, ui));
                openCpu.push_back(threadCpuMs() - cpuBefore);
                while (!window->placesShown() && sinceOpen.elapsed() < 60000)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                arriveP.push_back(sinceOpen.nsecsElapsed() / 1e6);
                while (!window->countsShown() && sinceOpen.elapsed() < 60000)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                countsP.push_back(sinceOpen.nsecsElapsed() / 1e6);
                window.reset();
                // Opened again, the places held.
                const double cpuAgain = threadCpuMs();
                againP.push_back(openWindow(first, window, ui));
                againCpu.push_back(threadCpuMs() - cpuAgain);
            }
            openB.push_back(msOf([&] { bareRows(bare, bareMap); }));
            {
                StorageService first(ctx);
                std::unique_ptr<BoxMapWindow> window;
                stalls.push_back(stallOf(
                    [&] {
                        window = std::make_unique<BoxMapWindow>(ctx, first, ui);
                        window->refresh();
                        window->markCells(fullBox, {});
                        window->show();
                    },
                    [&] { return window && window->countsShown(); }));
            }
            fullFreezerP.push_back(msOf([&] { storage.freeCellsUnder(fullFreezer, 1); }));
            fullFreezerB.push_back(msOf([&] { bareRows(bare, bareFreeUnder(fullFreezer)); }));
            freeFreezerP.push_back(msOf([&] { storage.freeCellsUnder(freeFreezer, 1); }));
            freeFreezerB.push_back(msOf([&] { bareRows(bare, bareFreeUnder(freeFreezer)); }));
            mapP.push_back(msOf([&] { storage.contents(fullBox); }));
            mapB.push_back(msOf([&] { bareRows(bare, bareMap); }));
            freeP.push_back(msOf([&] { storage.freeCells(lastBox, 1); }));
            freeB.push_back(msOf([&] { bareRows(bare, bareFree); }));
            // One tube a row down and back, each a write of one row.
            const Placement tube = storage.contents(fullBox).first();
            const Cell there{tube.cell.row, tube.cell.col};
            const int spareBox = 2000000 + (strains + 99) / 100;   // the empty box after the last
            moveP.push_back(msOf([&] { storage.move(tube, spareBox, there); }));
            storage.move({spareBox, there, tube.module, tube.recordId, QString()}, fullBox, there);
            moveB.push_back(msOf([&] {
                bareRows(bare, QStringLiteral("update PLACEMENT set BOXID = %1 where BOXID = %2 and BOXROW = %3 "
                                              "and BOXCOL = %4").arg(spareBox).arg(fullBox).arg(there.row).arg(there.col),
                         false);
            }));
            bareRows(bare, QStringLiteral("update PLACEMENT set BOXID = %1 where BOXID = %2 and BOXROW = %3 "
                                          "and BOXCOL = %4").arg(fullBox).arg(spareBox).arg(there.row).arg(there.col),
                     false);
        }
        std::printf("%-34s %10s %12s %12s %8s\n", "figure", "strains", "program", "bare client", "ratio");
        const auto line = [&](const char *name, const std::vector<double> &p, const std::vector<double> &b) {
            std::printf("%-34s %10d %9.2f ms %9.2f ms %7.2fx\n", name, strains, median(p), median(b),
                        median(b) > 0 ? median(p) / median(b) : 0.0);
        };
        line("box map of a 10x10 box", mapP, mapB);
        line("next free cell", freeP, freeB);
        line("move a tube (one row, logged)", moveP, moveB);
        line("storage places, no counts", placesP, placesB);
        line("storage tree with counts at once", treeP, treeB);
        line("free cells under a full freezer", fullFreezerP, fullFreezerB);
        line("free cells under the last freezer", freeFreezerP, freeFreezerB);
        line("box map window opens, map painted", openP, openB);
        std::printf("%-34s %10d %9.2f ms (processor time of the window's thread)\n", "box map window opens, processor",
                    strains, median(openCpu));
        line("window opens again, places held", againP, openB);
        std::printf("%-34s %10d %9.2f ms (processor time of the window's thread)\n", "opens again, processor",
                    strains, median(againCpu));
        line("places arrive behind the window", arriveP, placesB);
        line("counts arrive behind the window", countsP, treeB);
        std::printf("%-34s %10d %9.2f ms (longest, 10 ms timer)\n", "stall while the window opens", strains,
                    *std::max_element(stalls.begin(), stalls.end()));
        if (!keep.isEmpty())
            std::printf("database kept at %s\n", qPrintable(keep));
    } catch (const CryoError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
