#include "DatasetRows.h"
#include "DbFixture.h"
#include "ProgramFixture.h"

#include "app/widgets/TFm.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "browse/widgets/GridBinding.h"
#include "data/BackgroundFetch.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

constexpr int kStrains = 20000;

// Each strain's rank counted the slow way: many seconds of work over the list.
const QString kSlow = QStringLiteral("(select count(*) from STRAINS s2 where s2.GENOTYPE <= STRAINS.GENOTYPE)");

enum class Write { Add, Delete, EditMoves };

QString fillStrains()
{
    return QStringLiteral("execute block as declare i int = 1; begin "
                          "insert into species (id, name) values (1, 'Yeast'); "
                          "while (i <= %1) do begin insert into strains (id, name, strainno, speciesid, genotype) "
                          "values (:i, 'Strain ' || mod(:i * 7919, %1), :i, 1, 'MATa ura3-52 ' || :i); i = i + 1; end end")
        .arg(kStrains);
}

// The strains meeting a condition, in an order.
ListStatement strainsWhere(const QString &condition, const QStringList &order = {"NAME", "ID"})
{
    ListStatement s = ListStatement::ordered(QStringLiteral("STRAINS"), order);
    s.condition = condition;
    return s;
}

} // namespace

Q_DECLARE_METATYPE(ListStatement)

// The strain list arrives in blocks on a worker thread: the first rows at
// once, the rest while the program goes on. Whatever happens meanwhile, the
// list ends up holding exactly what one whole read of its statement holds.
class TestBackgroundFetch : public QObject
{
    Q_OBJECT

private:
    DbFixture m_db;

    Dataset &strains() { return m_db.dmod().dataset(Chain::Strain); }
    ServerQuery &query() { return m_db.dmod().query(Chain::Strain); }

    // The statement's rows read whole, on the program's own attachment.
    QStringList wholeRead()
    {
        query().setFetchesInBackground(false);
        strains().refresh();
        const QStringList rows = datasetRows(strains());
        query().setFetchesInBackground(true);
        return rows;
    }

    void startFetch()
    {
        strains().refresh();
        // The first block, or whatever arrived in the first moment (none while
        // the database still sorts): the rest is still on its way.
        QVERIFY(strains().isFetching());
        QVERIFY(strains().rowCount() <= BackgroundFetch::kFirstRows);
    }

    void settle()
    {
        strains().finishFetch();
        // What a stopped reading announced before it was waited for arrives
        // now: rows it should not add would show.
        QCoreApplication::sendPostedEvents();
    }

    // A new statement read to its end, against a whole read of it.
    void readAnew(const ListStatement &statement, int rows)
    {
        query().setStatement(statement);
        strains().refresh();
        settle();
        QCOMPARE(strains().rowCount(), rows);
        QCOMPARE(datasetRows(strains()), wholeRead());
    }

    bool busy(const QTableView &grid)
    {
        return grid.viewport()->testAttribute(Qt::WA_SetCursor) && grid.viewport()->cursor().shape() == Qt::BusyCursor;
    }

    int attachments()
    {
        return m_db.scalar(QStringLiteral("select count(*) from mon$attachments where mon$system_flag = 0")).toInt();
    }

private slots:
    void init()
    {
        m_db.open();
        m_db.dmod().SQLConnection.executeImmediate(fillStrains());
        m_db.dmod().LoadData();
    }
    void cleanup() { m_db.close(); }

    void rowsArriveWhileTheGridGrows()
    {
        const QStringList expected = wholeRead();
        QCOMPARE(expected.size(), kStrains);
        DatasetModel model(strains(), {{QStringLiteral("NAME"), QStringLiteral("Name")}});
        QSignalSpy appended(&strains(), &Dataset::rowsAppended);
        QSignalSpy ended(&strains(), &Dataset::fetchEnded);
        startFetch();
        QCOMPARE(model.rowCount(), strains().rowCount());
        QVERIFY(ended.wait(20000));
        QVERIFY(!strains().isFetching());
        QVERIFY(appended.size() >= 1);
        QCOMPARE(model.rowCount(), kStrains);
        QCOMPARE(datasetRows(strains()), expected);
    }

    // A write during the fetch waits for the fetch's end, then puts its row in
    // place: once, where the order puts it.
    void writesDuringTheFetchWaitForIt_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<bool>("byName");
        QTest::newRow("add") << Write::Add << false;
        QTest::newRow("add, sorted by name") << Write::Add << true;
        QTest::newRow("delete a row not yet arrived") << Write::Delete << false;
        QTest::newRow("edit moves a row, sorted by name") << Write::EditMoves << true;
    }
    void writesDuringTheFetchWaitForIt()
    {
        QFETCH(Write, write);
        QFETCH(bool, byName);
        if (byName)
            query().setStatement(strainsWhere(QString()));
        startFetch();
        qint64 id = 0;
        switch (write) {
        case Write::Add:
            id = kStrains + 1;
            m_db.exec(QStringLiteral("insert into strains (id, name, strainno, speciesid) values (:id, 'Strain 15', :id, 1)"),
                      {{"id", id}});
            break;
        case Write::Delete:
            id = kStrains - 3;
            m_db.exec(QStringLiteral("delete from strains where id = :id"), {{"id", id}});
            break;
        case Write::EditMoves:
            id = 2;
            m_db.exec(QStringLiteral("update strains set name = 'Strain 99999' where id = :id"), {{"id", id}});
            break;
        }
        m_db.dmod().recordChanged(Module::Strain, id);
        QVERIFY(!strains().isFetching());
        const QStringList after = datasetRows(strains());
        QCOMPARE(after, wholeRead());
        QCOMPARE(after.size(), kStrains + (write == Write::Add ? 1 : write == Write::Delete ? -1 : 0));
    }

    // A search or title click during the fetch replaces it: no row of the old
    // statement joins the new list.
    void newStatementDuringTheFetchReplacesIt()
    {
        startFetch();
        readAnew(strainsWhere(QStringLiteral("STRAINNO > 19000")), 1000);
    }

    // A statement that sorts every row, or a search whose hits lie far apart,
    // keeps the database busy before the first row comes: the command returns
    // without waiting for it, and a new one stops it.
    void aLongReadingDoesNotHoldTheCommand_data()
    {
        QTest::addColumn<ListStatement>("statement");
        QTest::newRow("sort") << strainsWhere(QStringLiteral("%1 > 0").arg(kSlow));
        ListStatement search = strainsWhere(QStringLiteral("%1 < 0").arg(kSlow), {"STRAINNO", "ID"});
        search.searched = {{QStringLiteral("NAME"), false}};
        search.pattern = QStringLiteral("%STRAIN 1%");
        QTest::newRow("search with no hit near") << search;
    }
    void aLongReadingDoesNotHoldTheCommand()
    {
        QFETCH(ListStatement, statement);
        QTableView grid;
        new GridBinding(&grid, new DatasetModel(strains(), {{QStringLiteral("NAME"), QStringLiteral("Name")}}, &grid));
        settle();
        QVERIFY(!busy(grid));
        query().setStatement(statement);
        strains().refresh();
        QVERIFY(strains().isFetching());
        QCOMPARE(strains().rowCount(), 0);
        QVERIFY(busy(grid));   // nothing to show yet, and the grid says why
        readAnew(strainsWhere(QStringLiteral("STRAINNO > 19990")), 10);
        QVERIFY(!busy(grid));
    }

    void aRefusedStatementKeepsTheRows()
    {
        settle();
        const QStringList before = datasetRows(strains());
        query().setStatement(strainsWhere(QString(), {"NO_SUCH_COLUMN"}));
        QVERIFY_THROWS_EXCEPTION(DbError, strains().refresh());
        QCOMPARE(datasetRows(strains()), before);
        QVERIFY(!strains().isFetching());
    }

    // The worker makes its attachment itself; where the database refuses it,
    // the list is read whole on the program's own, as at once as while the
    // window answers between waits, and no reader is left running.
    void aListWithoutASecondAttachmentIsReadHere_data()
    {
        QTest::addColumn<bool>("windowAnswers");
        QTest::newRow("at once") << false;
        QTest::newRow("window answering meanwhile") << true;
    }
    void aListWithoutASecondAttachmentIsReadHere()
    {
        QFETCH(bool, windowAnswers);
        const QStringList expected = wholeRead();
        query().detachBackground();
        m_db.dmod().SQLConnection.executeImmediate(
            QStringLiteral("create trigger refuse_attachments on connect as declare i int; begin i = 1 / 0; end"));
        if (windowAnswers)
            Dataset::setIdleHook([] { QCoreApplication::processEvents(); });
        QSignalSpy failed(&strains(), &Dataset::fetchFailed);
        strains().refresh();
        Dataset::setIdleHook({});
        QVERIFY(!strains().isFetching());
        QCOMPARE(datasetRows(strains()), expected);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(failed.size(), 0);
        QCOMPARE(strains().rowCount(), kStrains);
        QCOMPARE(attachments(), 1);
    }

    // Whatever needs every row waits for it, and tells how far it got.
    void lookUpsWaitForTheWholeList()
    {
        QVector<int> counts;
        bool done = false;
        Dataset::setWaitObserver([&](const Dataset &, int rows, bool finished) {
            counts << rows;
            done = finished;
            if (!finished)   // as the progress window lets the arrivals in while it waits
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        startFetch();
        QVERIFY(strains().findRow(QStringLiteral("ID"), kStrains) >= 0);
        Dataset::setWaitObserver({});
        QVERIFY(!strains().isFetching());
        QCOMPARE(strains().rowCount(), kStrains);
        QVERIFY(done);
        QVERIFY(!counts.isEmpty());
        QVERIFY(std::is_sorted(counts.begin(), counts.end()));
        QCOMPARE(counts.last(), kStrains);
    }

    // The ID index grows with the blocks: every record, whichever block
    // brought it, is found at its own row.
    void everyIdFoundAtItsRowAfterTheFetch_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("stored order") << false;
        QTest::newRow("sorted by name") << true;
    }
    void everyIdFoundAtItsRowAfterTheFetch()
    {
        QFETCH(bool, byName);
        if (byName)
            query().setStatement(strainsWhere(QString()));
        startFetch();
        settle();
        for (qint64 id = 1; id <= kStrains; ++id) {
            const int row = strains().rowForKey(QStringLiteral("ID"), id);
            QVERIFY2(row >= 0, qPrintable(QString::number(id)));
            QCOMPARE(strains().value(row, QStringLiteral("ID")).toLongLong(), id);
        }
        QCOMPARE(strains().rowForKey(QStringLiteral("ID"), kStrains + 1), -1);
    }

    void selectAllInTheGridTakesEveryRow()
    {
        QTableView grid;
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
        auto *model = new DatasetModel(strains(), {{QStringLiteral("NAME"), QStringLiteral("Name")}}, &grid);
        new GridBinding(&grid, model);
        startFetch();
        QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!strains().isFetching());
        QCOMPARE(grid.selectionModel()->selectedRows().size(), kStrains);
    }

    // The reader's attachment is shut down part-way (from another attachment,
    // as an administrator or a server going down does): the list keeps the
    // rows that came, says why the rest did not, is no longer reading, and
    // the next reading works on a new attachment.
    void aReadingThatFailsPartWay_data()
    {
        QTest::addColumn<ListStatement>("statement");
        QTest::addColumn<bool>("rowsFirst");   // some blocks have come before the attachment goes
        // In stored order: the first 9,500 strains at once, then none for a long while.
        QTest::newRow("after some blocks") << strainsWhere(QStringLiteral("ID <= 9500 or %1 < 0").arg(kSlow), {}) << true;
        QTest::newRow("before the first row, the database sorting")
            << strainsWhere(QStringLiteral("%1 > 0").arg(kSlow)) << false;
    }
    void aReadingThatFailsPartWay()
    {
        QFETCH(ListStatement, statement);
        QFETCH(bool, rowsFirst);
        QTableView grid;
        new GridBinding(&grid, new DatasetModel(strains(), {{QStringLiteral("NAME"), QStringLiteral("Name")}}, &grid));
        settle();
        QSignalSpy failed(&strains(), &Dataset::fetchFailed);
        QSignalSpy ended(&strains(), &Dataset::fetchEnded);
        QSignalSpy appended(&strains(), &Dataset::rowsAppended);
        query().setStatement(statement);
        strains().refresh();
        if (rowsFirst)
            QVERIFY(appended.wait(30000));   // a block after the first
        QVERIFY(strains().isFetching());
        QCOMPARE(busy(grid), !rowsFirst);
        const int before = strains().rowCount();

        m_db.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id <> current_connection "
                                 "and mon$system_flag = 0"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QVERIFY(!strains().isFetching());
        QVERIFY(!busy(grid));
        // The rows kept are the first ones the statement selects, each once,
        // whatever block was on its way when the attachment went.
        const int kept = strains().rowCount();
        QVERIFY(kept >= before && kept <= (rowsFirst ? 9500 : 0));
        QCOMPARE(grid.model()->rowCount(), kept);
        const QStringList rows = datasetRows(strains());
        query().setStatement(strainsWhere(QStringLiteral("ID <= %1").arg(kept), {}));
        QCOMPARE(rows, wholeRead());
        // Nothing more comes, and the next reading takes a new attachment.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(failed.size(), 1);
        readAnew(strainsWhere(QStringLiteral("STRAINNO > 19990")), 10);
        QCOMPARE(failed.size(), 1);
    }

    // A list goes away while its first block is still being read (the
    // database sorting before its first row): its reader is stopped at once
    // and waited for, and its attachment let go. (Run under AddressSanitizer
    // too: a call from the reader into the list gone would be a use after free.)
    void closingDuringTheFirstBlock_data()
    {
        QTest::addColumn<QString>("closed");
        QTest::newRow("the list") << "list";
        QTest::newRow("the list, its query at once after") << "list and query";
        QTest::newRow("the database, with every list") << "database";
    }
    void closingDuringTheFirstBlock()
    {
        QFETCH(QString, closed);
        settle();
        const ListStatement sorting = strainsWhere(QStringLiteral("%1 > 0").arg(kSlow));
        QElapsedTimer clock;
        if (closed == QLatin1String("database")) {
            query().setStatement(sorting);
            strains().refresh();
            QVERIFY(strains().isFetching());
            QCOMPARE(strains().rowCount(), 0);
            clock.start();
            m_db.close();
        } else {
            auto slowQuery = std::make_unique<ServerQuery>(QStringLiteral("Slow"), m_db.dmod().SQLConnection, sorting);
            slowQuery->setFetchesInBackground(true);
            auto list = std::make_unique<Dataset>(QStringLiteral("Slow"), *slowQuery,
                                                  QStringList{QStringLiteral("ID"), QStringLiteral("NAME")});
            list->refresh();
            QVERIFY(list->isFetching());
            QCOMPARE(list->rowCount(), 0);
            QCOMPARE(attachments(), 3);
            clock.start();
            list.reset();
            if (closed == QLatin1String("list and query"))
                slowQuery.reset();
            QCoreApplication::sendPostedEvents();
            slowQuery.reset();
            QCOMPARE(attachments(), 2);   // the program's own and the strain list's reader
        }
        // Stopped, not waited out: the sort alone takes many seconds.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    // The same in the whole program: a list whose reading fails part-way is
    // said once to be incomplete, with the rows that came on screen and the
    // window usable; a window closed while a list's first block is still
    // being read ends at once.
    void theWindowDuringAReading_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("the reading fails after two blocks") << true;
        QTest::newRow("the window closed during the first block") << false;
    }
    void theWindowDuringAReading()
    {
        QFETCH(bool, fails);
        m_db.close();
        ProgramFixture fx;
        fx.addAccount(QStringLiteral("admin"), 0);
        {
            FbConnection conn;
            conn.open({fx.folder().databasePath(), QStringLiteral("SYSDBA"), QString()});
            conn.executeImmediate(fillStrains());
        }
        QVERIFY(fx.start(QStringLiteral("admin")));
        AppContext &app = fx.program().app();
        Dataset &list = app.DMod.moduleDataset(Module::Strain);
        list.finishFetch();
        QTableView *grid = fx.program().window().modulePage(Module::Strain)->grid();
        app.DMod.query(Chain::Strain)
            .setStatement(fails ? strainsWhere(QStringLiteral("ID <= 9500 or %1 < 0").arg(kSlow), {})
                                : strainsWhere(QStringLiteral("%1 > 0").arg(kSlow)));
        list.refresh();
        QVERIFY(list.isFetching());
        if (!fails) {
            QVERIFY(busy(*grid));
            QElapsedTimer clock;
            clock.start();
            fx.stop();
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
            QCoreApplication::sendPostedEvents();
            QVERIFY(fx.ui().errors.isEmpty());
            return;
        }
        QSignalSpy appended(&list, &Dataset::rowsAppended);
        QVERIFY(appended.wait(30000));   // a block after the first
        fx.sql(QStringLiteral("delete from mon$attachments where mon$attachment_id <> current_connection "
                              "and mon$system_flag = 0"));
        QTRY_COMPARE_WITH_TIMEOUT(fx.ui().errors.size(), 1, 30000);
        QVERIFY2(fx.ui().errors.first().startsWith(app.L(QStringLiteral("list_not_read_whole")) + QLatin1Char('\n')),
                 qPrintable(fx.ui().errors.first()));
        QVERIFY(!list.isFetching());
        QCOMPARE(grid->model()->rowCount(), list.rowCount());
        QVERIFY(!busy(*grid));
        // Usable: the next reading of the list comes whole, and says nothing.
        app.DMod.query(Chain::Strain).setStatement(strainsWhere(QStringLiteral("STRAINNO > 19990")));
        list.refresh();
        list.finishFetch();
        QCOMPARE(grid->model()->rowCount(), 10);
        QCOMPARE(fx.ui().errors.size(), 1);
    }

    // The list's reader keeps one attachment from reading to reading, and
    // makes a new one after a reading it stopped; closing the database
    // mid-fetch stops the worker and lets go of it.
    void closingDuringTheFetchLetsGoOfTheDatabase()
    {
        settle();
        QCOMPARE(attachments(), 2);
        for (int i = 0; i < 3; ++i) {
            i == 1 ? startFetch() : m_db.dmod().reload(Chain::Strain);   // the second one stopped by the third
            if (i != 1)
                settle();
            QCOMPARE(attachments(), 2);
        }
        QCOMPARE(strains().rowCount(), kStrains);
        startFetch();
        const FbConnection::Params params = m_db.dmod().SQLConnection.params();
        m_db.dmod().closeConnection();
        QVERIFY(!strains().isFetching());
        m_db.dmod().openConnection(params);
        QCOMPARE(attachments(), 1);
        m_db.dmod().reload(Chain::Strain);
        settle();
        QCOMPARE(strains().rowCount(), kStrains);
    }
};

QTEST_MAIN(TestBackgroundFetch)
#include "tst_backgroundfetch.moc"
