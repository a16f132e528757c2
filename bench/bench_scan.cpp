// Scan to open on a large list: the real main window, a code typed into it
// at a hand scanner's pace and Enter, timed from the Enter to the record
// selected on its page; beside it the bare statement that reads the record.
#include "BenchSupport.h"
#include "ProgramFixture.h"

#include "app/widgets/Program.h"
#include "app/widgets/TFm.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "data/Dataset.h"
#include "data/SqlQuery.h"
#include "labels/LabelKey.h"
#include "labels/widgets/ScanController.h"

#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include <cstdio>
#include <vector>

namespace {

void fill(ProgramFixture &fx, int rows)
{
    fx.sql(QStringLiteral(
        "execute block as declare i int = 1; begin "
        "insert into species (id, name) values (1, 'Yeast'); "
        "while (i <= %1) do begin "
        "insert into strains (id, name, speciesid, genotype, strainno, comment1) "
        "values (:i, 'Strain ' || mod(:i * 7919, %1), 1, 'MATa ura3-52 leu2-3,112', :i, 'Kept at -80'); "
        "i = i + 1; end end").arg(rows));
}

qint64 currentId(ProgramFixture &fx)
{
    QTableView *grid = fx.program().window().modulePage(Module::Strain)->grid();
    const Dataset &d = fx.program().app().DMod.moduleDataset(Module::Strain);
    return grid->currentIndex().isValid() ? d.intValue(grid->currentIndex().row(), QStringLiteral("ID")) : -1;
}

// Types the code as a scanner does and times Enter until done() holds.
double scanned(QWidget *target, const QString &code, const std::function<bool()> &done)
{
    QTest::keyClicks(target, code, Qt::NoModifier, 5);
    QElapsedTimer t;
    t.start();
    QTest::keyClick(target, Qt::Key_Return);
    while (!done() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return t.nsecsElapsed() / 1e6;
}

}

int scanBench(int rows, int runs)
{
    ProgramFixture fx;
    fx.addAccount(QStringLiteral("reader"), 3);
    fill(fx, rows);
    if (!fx.start(QStringLiteral("reader"))) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    TFm &window = fx.program().window();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    Dataset &strains = fx.program().app().DMod.moduleDataset(Module::Strain);
    strains.finishFetch();
    QTableView *grid = window.modulePage(Module::Strain)->grid();
    QLineEdit *search = window.searchBar().edit;
    std::vector<double> held, hidden, deleted, bare;
    for (int run = 0; run < runs; ++run) {
        const qint64 id = rows / 2 + 1 + run * 997 % (rows / 2);
        const QString code = LabelKey::format(Module::Strain, id);
        // In the list as it stands, the focus in the grid.
        grid->setFocus();
        held.push_back(scanned(grid, code, [&] { return currentId(fx) == id; }));

        // Hidden by a search: the search is cleared and the record shown.
        search->setFocus();
        search->setText(QStringLiteral("Strain 17"));
        QTest::keyClick(search, Qt::Key_Return);
        QElapsedTimer wait;
        wait.start();
        while ((strains.rowCount() >= rows || strains.isFetching()) && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        qint64 other = id + 1;
        while (strains.rowForKey(QStringLiteral("ID"), other) >= 0)
            ++other;
        hidden.push_back(scanned(grid, LabelKey::format(Module::Strain, other), [&] { return currentId(fx) == other; }));

        // A deleted record's label: the message.
        const qint64 gone = rows + 1 + run;
        fx.sql(QStringLiteral("insert into strains (id, name, strainno) values (:i, 'gone', :i)"), {{QStringLiteral("i"), gone}});
        fx.sql(QStringLiteral("delete from strains where id = :i"), {{QStringLiteral("i"), gone}});
        const int messages = int(fx.ui().messages.size());
        deleted.push_back(scanned(grid, LabelKey::format(Module::Strain, gone),
                                  [&] { return fx.ui().messages.size() > messages; }));

        // The bare statement that reads the record.
        bare.push_back(msOf([&] {
            SqlQuery q(fx.program().app().DMod.SQLConnection);
            q.setSql(QStringLiteral("select * from strains where id = :ID"));
            q.bindValue(QStringLiteral("ID"), id);
            (void)q.select();
        }));
        std::printf("run %d: held %.1f ms, hidden by a search %.1f ms, deleted %.1f ms, bare read %.2f ms\n", run + 1,
                    held.back(), hidden.back(), deleted.back(), bare.back());
    }
    std::printf("scan to record opened on %d strains (median of %d): in the list %.1f ms, hidden by a search "
                "%.1f ms, deleted record's message %.1f ms; the bare statement reading the record %.2f ms\n",
                rows, runs, median(held), median(hidden), median(deleted), median(bare));
    return 0;
}
