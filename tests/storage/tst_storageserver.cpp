/*
 * Creates one fresh database on a Firebird server named by three environment variables, then opens
 * two program contexts on it, each with its own folder and signed in as a different user. The test
 * races the two contexts for one storage cell. In each round two threads spin until both are
 * ready, then place or move their own strain into the same cell. The test demands exactly one
 * winner, a loser's CellTakenError that names the winning record and its strain, and exactly one
 * placement row for that cell in the database. Without the environment variables the whole class
 * is skipped.
 */
#include "TestFolder.h"

#include "context/AppContext.h"
#include "data/FbConnection.h"
#include "data/SqlQuery.h"
#include "storage/StorageService.h"

#include <QUuid>
#include <QtTest>

#include <atomic>
#include <thread>

// Two installations on one database of a real Firebird server on 127.0.0.1
// (scripts/firebird-server.sh start, then its environment file loaded).
class TestStorageServer : public QObject
{
    Q_OBJECT

    QString m_server;
    QString m_password;
    QString m_dir;

    struct Installation
    {
        TestFolder folder;
        std::unique_ptr<AppContext> app;
        std::unique_ptr<StorageService> storage;
    };
    // Builds in the order the context needs: the folder exists as a member first, then the context
    // on its path, its ini file, its signed-in user and its connection, and only then the storage
    // service that takes the context by reference. Every installation connects as SYSDBA with the
    // server password, whatever user name it signs in with.
    std::unique_ptr<Installation> install(const QString &database, const QString &user)
    {
        auto i = std::make_unique<Installation>();
        i->app = std::make_unique<AppContext>(i->folder.path());
        i->app->settings.CreateInifile();
        i->app->SetLoggedInUser(user);
        i->app->DMod.openConnection({database, QStringLiteral("SYSDBA"), m_password});
        i->storage = std::make_unique<StorageService>(*i->app);
        return i;
    }
    QString newServerDatabase()
    {
        // The path has the server:directory/file form, with a 128-bit UUID in the file name, so
        // each data row gets a database of its own. It is created with the test schema before
        // either installation connects.
        const QString path = m_server + QLatin1Char(':') + m_dir + QStringLiteral("/boxes-")
            + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
        FbConnection::createDatabase(path, TestFolder::schema(), QStringLiteral("SYSDBA"), m_password);
        return path;
    }

private slots:
    void initTestCase()
    {
        m_server = qEnvironmentVariable("CRYO_TEST_SERVER");
        m_password = qEnvironmentVariable("CRYO_TEST_SERVER_PASSWORD");
        m_dir = qEnvironmentVariable("CRYO_TEST_SERVER_DIR");
        // All three are required; QSKIP in initTestCase skips every test function of the class.
        if (m_server.isEmpty() || m_password.isEmpty() || m_dir.isEmpty())
            QSKIP("No test server: run scripts/firebird-server.sh start and load its environment file");
    }

    void twoInstallationsTakingOneCellAtOnce_data()
    {
        QTest::addColumn<bool>("byMove");
        QTest::newRow("both place") << false;
        QTest::newRow("both move a tube there") << true;
    }
    void twoInstallationsTakingOneCellAtOnce()
    {
        QFETCH(bool, byMove);
        const QString database = newServerDatabase();
        auto a = install(database, QStringLiteral("anna"));
        auto b = install(database, QStringLiteral("bert"));
        SqlQuery q(a->app->DMod.SQLConnection);
        // The doubled quote escapes the apostrophe in SQL, so the stored names are Anna's strain
        // and Bert's strain, which the loser's message is checked against later.
        q.setSql(QStringLiteral("insert into strains (id, name, strainno) values (1, 'Anna''s strain', 1)"));
        q.exec();
        q.setSql(QStringLiteral("insert into strains (id, name, strainno) values (2, 'Bert''s strain', 2)"));
        q.exec();
        QVERIFY(a->storage->available());
        a->storage->reload();
        const int box = a->storage->createNode(QStringLiteral("Shared box"), 0, {9, 9, CellNaming::LetterNumber});
        if (byMove) {
            // In move mode both records first get a place in row 0, so placesOf has a place to
            // move from. The rounds only use rows 1 and 2, so no source is ever the target.
            a->storage->place(Module::Strain, 1, box, {0, 0});
            a->storage->place(Module::Strain, 2, box, {0, 1});
        }
        QVERIFY(b->storage->available());
        // b reloads only after a has created the box; the 81 cells (9 by 9) show that b read a's
        // node from the shared database.
        b->storage->reload();
        QCOMPARE(b->storage->node(box)->size.cells(), 81);

        // Both at the same moment, many times over: exactly one wins each round.
        for (int round = 0; round < 10; ++round) {
            // Rounds 0 to 8 use row 1, columns 0 to 8; round 9 gives 1 + 9/9 = 2 and 9 % 9 = 0, so
            // row 2, column 0.
            const Cell cell{1 + round / 9, round % 9};
            std::atomic<int> ready{0};
            QString errors[2];
            int takerModule[2] = {-1, -1};
            int takerId[2] = {0, 0};
            bool won[2] = {false, false};
            // Each thread increments ready and busy-waits until both have, so the two calls start
            // as close together as possible. Each thread writes only its own slot of the arrays,
            // and the slots are read only after both joins. Any other CryoError is stored with an
            // "unexpected" prefix, leaves won false and so shows in the failure message.
            auto take = [&](int who, Installation &i, int record) {
                ++ready;
                while (ready.load() < 2) {
                }
                try {
                    if (byMove)
                        i.storage->move(i.storage->placesOf(Module::Strain, record).first(), box, cell);
                    else
                        i.storage->place(Module::Strain, record, box, cell);
                    won[who] = true;
                } catch (const CellTakenError &e) {
                    errors[who] = e.message();
                    takerModule[who] = int(e.module());
                    takerId[who] = e.recordId();
                } catch (const CryoError &e) {
                    errors[who] = QStringLiteral("unexpected: ") + e.message();
                }
            };
            // std::thread copies its arguments; std::ref passes the installation itself, which
            // holds unique_ptrs and cannot be copied.
            std::thread ta(take, 0, std::ref(*a), 1);
            std::thread tb(take, 1, std::ref(*b), 2);
            ta.join();
            tb.join();
            // This fails if both won or both lost, and prints both threads' messages.
            QVERIFY2(won[0] != won[1], qPrintable(errors[0] + QLatin1Char('|') + errors[1]));
            const int loser = won[0] ? 1 : 0;
            const int winnerRecord = won[0] ? 1 : 2;
            // The loser is told which record took the cell.
            QCOMPARE(takerModule[loser], 0);
            QCOMPARE(takerId[loser], winnerRecord);
            QVERIFY2(errors[loser].contains(winnerRecord == 1 ? QStringLiteral("Anna's strain")
                                                              : QStringLiteral("Bert's strain")),
                     qPrintable(errors[loser]));
            // The database itself, not either installation's loaded lists, must hold one row for
            // the cell, and that row must belong to the winner's record.
            q.setSql(QStringLiteral("select count(*), min(recordid) from placement where boxid = :b and boxrow = :r "
                                    "and boxcol = :c"));
            q.bindValue(QStringLiteral("b"), box);
            q.bindValue(QStringLiteral("r"), cell.row);
            q.bindValue(QStringLiteral("c"), cell.col);
            const RowSet rows = q.select();
            QCOMPARE(rows.intValue(0, 0), 1);
            QCOMPARE(int(rows.intValue(0, 1)), winnerRecord);
            if (!byMove) {
                // Clear the round's cell so the next round starts alike.
                a->storage->clear({box, cell, Module::Strain, winnerRecord, QString()});
            }
        }
    }
};

QTEST_MAIN(TestStorageServer)
#include "tst_storageserver.moc"
