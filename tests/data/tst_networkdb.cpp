/*
 * Tests loading a network database and using it from two programs at once, against a live Firebird
 * server named by three environment variables; initTestCase skips every test when any of them is
 * empty. init builds a fresh ProgramFixture with an admin account (rights 0) and a reader (rights
 * 3), and cleanup destroys it, so no program state carries over between tests. Helpers make a
 * uniquely named database through the server, run statements and selects on it over their own
 * connections, and write the credentials file the program reads. openNetworkDialog replaces the
 * controller's dialog runner so a callback can type into the form and click its buttons.
 * StepBarrier holds two threads in lockstep so their inserts meet at every step.
 */
#include "DbFixture.h"
#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "app/widgets/TFm.h"
#include "data/FbConnection.h"
#include "data/RecordGuard.h"
#include "data/SqlQuery.h"
#include "context/widgets/DatabaseController.h"
#include "context/widgets/NetworkDbForm.h"
#include "records/FormCatalog.h"
#include "records/RecordCommands.h"
#include "users/AccountService.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTcpServer>
#include <QUuid>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Lets two threads take each step together; one that stops leaves the other free.
class StepBarrier
{
public:
    // The arrival that brings the count up to m_parties releases everyone and returns without
    // blocking. Example with two parties: the first arrival makes m_waiting 1 and waits; the
    // second makes it 2, which is at least 2, so release() resets the count and advances the
    // generation.
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The round number is taken before counting, so a waiter leaves only when its own round
        // ends; a spurious wakeup, or arrivals for a later round, cannot free it early.
        const long generation = m_generation;
        if (++m_waiting >= m_parties) {
            release();
            return;
        }
        m_changed.wait(lock, [&] { return generation != m_generation; });
    }

    // Lowers the party count for good and frees the waiters if those left now suffice. Example:
    // one thread waits (m_waiting 1) while the other drops; parties become 1, so the waiter is
    // released. When nobody waits, the count stays 0 and the survivor's later arriveAndWait sees 1
    // >= 1 and returns at once.
    void arriveAndDrop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_parties;
        if (m_waiting > 0 && m_waiting >= m_parties)
            release();
    }

private:
    // Called with m_mutex held; the count is reset for the next round before waiters wake and
    // compare generations.
    void release()
    {
        m_waiting = 0;
        ++m_generation;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Two parties until a thread drops out; nothing raises it again.
    int m_parties = 2;
    int m_waiting = 0;
    long m_generation = 0;
};

} // namespace

// "Load network database..." against a real Firebird server on 127.0.0.1, which
// scripts/firebird-server.sh starts and describes in the environment:
// CRYO_TEST_SERVER (127.0.0.1/<port>), CRYO_TEST_SERVER_PASSWORD (SYSDBA) and
// CRYO_TEST_SERVER_DIR (where the server may create databases).
class TestNetworkDb : public QObject
{
    Q_OBJECT

private:
    // Host and port joined by '/', written before the ':' in every database path built here.
    QString m_server;
    QString m_password;
    QString m_dir;
    std::unique_ptr<ProgramFixture> m_fx;

    AppContext &app() { return m_fx->program().app(); }
    ScriptedUi &ui() { return m_fx->ui(); }

    // A new database made by the server itself, so its files belong to the server.
    QString newServerDatabase()
    {
        // Database paths look like server:dir/net-<32 hex digits>.fdb; a new UUID per call keeps
        // each test on its own database.
        const QString path = m_server + QLatin1Char(':') + m_dir + QStringLiteral("/net-")
            + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
        FbConnection::createDatabase(path, TestFolder::schema(), QStringLiteral("SYSDBA"), m_password);
        return path;
    }
    void sqlOn(const QString &database, const QString &statement)
    {
        DbFixture::execIn({database, QStringLiteral("SYSDBA"), m_password}, statement);
    }
    RowSet selectOn(const QString &database, const QString &statement)
    {
        // Uses its own connection rather than the program's, so the result shows what reached the
        // server.
        FbConnection conn;
        conn.open({database, QStringLiteral("SYSDBA"), m_password});
        SqlQuery q(conn);
        q.setSql(statement);
        return q.select();
    }
    // The installation's database password, as an administrator would store it.
    void storeCredentials(const QString &password,
                          QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        // The file sits in the fixture's folder; Truncate lets a later call in the same test
        // replace the stored password.
        QFile f(m_fx->folder().file(QStringLiteral("db.credentials")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Owner read and write only by default;
        // credentialsFileOthersMayReadIsNamedWhenTheServerRefuses widens this to group and others.
        f.setPermissions(permissions);
        f.write(password.toUtf8() + '\n');
    }
    QString storedPath() { return m_fx->setting(QStringLiteral("Database"), QStringLiteral("Path")); }
    static quint16 closedPort()
    {
        // Port 0 lets the system pick a free local port; the listener closes when probe is
        // destroyed on return, leaving that port with no listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();   // free again once probe is gone
    }
    // Opens the network dialog and hands it to step; false when it never opened.
    bool openNetworkDialog(const std::function<void(TNetworkdbForm &)> &step)
    {
        bool opened = false;
        // The runner captures opened and step by reference, so it may only run during the trigger
        // call below. The form's result becomes the dialog's result.
        m_fx->program().findChild<DatabaseController *>()->setDialogRunner([&](QDialog &d) {
            opened = true;
            auto &form = dynamic_cast<TNetworkdbForm &>(d);
            form.show();
            step(form);
            return form.result();
        });
        // opened stays false when the action refuses before any dialog runs, as for the reader
        // account.
        m_fx->program().window().named<QAction>("Setpathmanually1")->trigger();
        return opened;
    }

private slots:
    void initTestCase()
    {
        m_server = qEnvironmentVariable("CRYO_TEST_SERVER");
        m_password = qEnvironmentVariable("CRYO_TEST_SERVER_PASSWORD");
        m_dir = qEnvironmentVariable("CRYO_TEST_SERVER_DIR");
        if (m_server.isEmpty() || m_password.isEmpty() || m_dir.isEmpty())
            QSKIP("No test server: run scripts/firebird-server.sh start and load its environment file");
    }
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("reader"), 3);
    }
    void cleanup() { m_fx.reset(); }

    // The server database is seeded with its own admin account and one species, so the program's
    // lists can only show them if it really switched databases.
    void connectsAndTheNextWriteLandsOnTheServer()
    {
        const QString database = newServerDatabase();
        sqlOn(database, QStringLiteral("insert into useraccount (id, name, rights, pwd) values (1, 'admin', 0, '')"));
        sqlOn(database, QStringLiteral("insert into species (id, name) values (1, 'On the server')"));
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        storeCredentials(m_password);

        bool stillOpen = true;
        QVERIFY(openNetworkDialog([&](TNetworkdbForm &form) {
            form.Edit1->setText(database);
            form.Button1->click();
            // A successful connect closes the dialog, so the form is no longer visible after the
            // click.
            stillOpen = form.isVisible();
        }));
        QVERIFY(!stillOpen);
        QVERIFY2(ui().errors.isEmpty(), qPrintable(ui().errors.join('\n')));
        QCOMPARE(ui().messages, QStringList{QStringLiteral("Connected to: ") + database});
        QCOMPARE(storedPath(), database);
        QCOMPARE(app().DMod.SQLConnection.params().database, database);
        // The lists show the server's rows at once.
        const Dataset &species = app().DMod.dataset(Chain::Species);
        QCOMPARE(species.rowCount(), 1);
        QCOMPARE(species.text(0, QStringLiteral("NAME")), QStringLiteral("On the server"));

        // Two rows: the seeded admin and the account added through the program, read back over a
        // separate connection.
        AccountService(app()).add(QStringLiteral("written"), 3, QString());
        const RowSet rows = selectOn(database, QStringLiteral("select name from useraccount order by id"));
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.text(1, 0), QStringLiteral("written"));

        // The next start opens the server's database again.
        QVERIFY(m_fx->restart(QStringLiteral("admin")));
        QCOMPARE(app().DMod.SQLConnection.params().database, database);
        QCOMPARE(app().DMod.dataset(Chain::User).rowCount(), 2);
    }

    void failedConnectKeepsTheDialogAndThePath_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("wrong host") << "host";
        QTest::newRow("wrong port") << "port";
        QTest::newRow("wrong password") << "password";
        QTest::newRow("wrong password of 300 bytes") << "long password";
        QTest::newRow("missing database") << "path";
    }
    void failedConnectKeepsTheDialogAndThePath()
    {
        QFETCH(QString, fault);
        const QString database = newServerDatabase();
        // Strips the "server:" prefix, leaving the file path on the server; port is the part after
        // '/' in the server address.
        const QString file = database.mid(m_server.size() + 1);
        const QString port = m_server.section(QLatin1Char('/'), 1);
        QString typed = database;
        if (fault == QLatin1String("host"))   // the IPv6 loopback, where the server does not listen
            typed = QStringLiteral("[::1]/") + port + QLatin1Char(':') + file;
        else if (fault == QLatin1String("port"))
            typed = QStringLiteral("127.0.0.1/") + QString::number(closedPort()) + QLatin1Char(':') + file;
        else if (fault == QLatin1String("path"))
            typed = m_server + QLatin1Char(':') + m_dir + QStringLiteral("/missing.fdb");
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // Only the password faults store a wrong password; the long one is 300 'p' characters, and
        // the server's refusal text shows it arrived whole.
        storeCredentials(fault == QLatin1String("password")        ? QStringLiteral("not the password")
                             : fault == QLatin1String("long password") ? QString(300, QLatin1Char('p'))
                                                                       : m_password);
        const QString before = storedPath();

        bool keptOpen = false;
        QStringList errorsAfterFailure;
        QString pathAfterFailure;
        QVERIFY(openNetworkDialog([&](TNetworkdbForm &form) {
            form.Edit1->setText(typed);
            form.Button1->click();
            keptOpen = form.isVisible();
            // Errors and the stored path are captured right after the failed click, before the
            // second, correct attempt adds anything.
            errorsAfterFailure = ui().errors;
            pathAfterFailure = storedPath();
            // The dialog stays usable: the right address connects.
            storeCredentials(m_password);
            form.Edit1->setText(database);
            form.Button1->click();
        }));
        QVERIFY(keptOpen);
        QCOMPARE(errorsAfterFailure.size(), 1);
        QVERIFY(!errorsAfterFailure.first().isEmpty());
        QVERIFY(!errorsAfterFailure.first().startsWith(QLatin1String("Could not conenct")));   // the driver's own text
        if (fault.endsWith(QLatin1String("password")))   // the server judged it: the whole password arrived
            QVERIFY2(errorsAfterFailure.first().contains(QLatin1String("user name and password are not defined")),
                     qPrintable(errorsAfterFailure.first()));
        // A failed connect must not write the typed address into the settings.
        QCOMPARE(pathAfterFailure, before);
        // The single message comes from the second, successful connect.
        QCOMPARE(ui().messages, QStringList{QStringLiteral("Connected to: ") + database});
        QCOMPARE(storedPath(), database);
    }

    void credentialsFileOthersMayReadIsNamedWhenTheServerRefuses()
    {
        const QString database = newServerDatabase();
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // Group and others may read the file while it holds the correct password; the test still
        // expects the server's refusal, with an error that names the file and its readability.
        storeCredentials(m_password, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        bool keptOpen = false;
        QVERIFY(openNetworkDialog([&](TNetworkdbForm &form) {
            form.Edit1->setText(database);
            form.Button1->click();
            keptOpen = form.isVisible();
            // Button2 closes the dialog after the failure.
            form.Button2->click();
        }));
        QVERIFY(keptOpen);
        QCOMPARE(ui().errors.size(), 1);
        const QString error = ui().errors.first();
        const QString file = QDir::toNativeSeparators(m_fx->folder().file(QStringLiteral("db.credentials")));
        QVERIFY2(error.contains(QLatin1String("user name and password are not defined")), qPrintable(error));
        QVERIFY2(error.contains(file) && error.contains(QLatin1String("other users may read")), qPrintable(error));
    }

    void failedConnectLeavesThePathAndNoDatabase()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        storeCredentials(m_password);
        const QString before = storedPath();
        QVERIFY(openNetworkDialog([&](TNetworkdbForm &form) {
            form.Edit1->setText(m_server + QLatin1Char(':') + m_dir + QStringLiteral("/missing.fdb"));
            form.Button1->click();
            // After giving up, the stored path is unchanged and no database connection is open.
            form.Button2->click();   // gives up
        }));
        QCOMPARE(ui().errors.size(), 1);
        QCOMPARE(storedPath(), before);
        QVERIFY(!app().DMod.SQLConnection.isOpen());
    }

    void readOnlyUserGetsTheRightsMessage()
    {
        QVERIFY(m_fx->start(QStringLiteral("reader")));
        // For the reader the action shows the translated rights message, the dialog never opens,
        // and the existing connection stays open.
        QVERIFY(!openNetworkDialog([](TNetworkdbForm &) {}));
        QCOMPARE(ui().messages, QStringList{app().L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action"))});
        QVERIFY(app().DMod.SQLConnection.isOpen());
    }

    void twoInstancesInsertingAtOnceKeepEveryRow()
    {
        const QString database = newServerDatabase();
        sqlOn(database, QStringLiteral("insert into useraccount (id, name, rights, pwd) values (1, 'admin', 0, '')"));
        // 200 accounts per thread, so the final table must hold 1 + 2 * 200 = 401 rows.
        constexpr int perInstance = 200;
        StepBarrier step;
        struct Outcome
        {
            int added = 0;
            QStringList failures;
        };
        // Each thread writes only its own slot, and the slots are read only after both joins.
        Outcome outcomes[2];

        // Each thread is one installation: its own program folder, connection and user list.
        // Both insert their i-th account only once both have finished the one before, so the
        // inserts meet at every step however the machine schedules the threads.
        auto instance = [&](int number) {
            Outcome &out = outcomes[number];
            try {
                // Every thread builds its own folder and AppContext and opens the server database
                // with its own connection.
                TestFolder folder(TestFolder::WithoutDatabase);
                AppContext app(folder.path());
                app.DMod.openConnection({database, QStringLiteral("SYSDBA"), m_password});
                app.SetLoggedInUser(QStringLiteral("admin"));
                app.SetUserRights(0);
                app.DMod.reload(Chain::User);
                AccountService accounts(app);
                for (int i = 0; i < perInstance; ++i) {
                    // Each insert waits for the other thread's previous insert, so the two add()
                    // calls of step i run together.
                    step.arriveAndWait();
                    try {
                        accounts.add(QStringLiteral("%1-%2").arg(number).arg(i), 3, QString());
                        ++out.added;
                    } catch (const CryoError &e) {
                        out.failures << e.message();
                    }
                }
            } catch (const CryoError &e) {
                out.failures << e.message();
            }
            // Dropping out after the loop, or after a setup failure, frees the other thread if it
            // is waiting and lets it step alone afterwards.
            step.arriveAndDrop();
        };
        std::thread first(instance, 0);
        std::thread second(instance, 1);
        first.join();
        second.join();

        QVERIFY2(outcomes[0].failures.isEmpty() && outcomes[1].failures.isEmpty(),
                 qPrintable((outcomes[0].failures + outcomes[1].failures).join('\n')));
        const RowSet rows = selectOn(database, QStringLiteral("select id, name from useraccount order by id"));
        QCOMPARE(rows.rowCount(), 1 + 2 * perInstance);
        QSet<QString> ids;
        QSet<QString> names;
        for (int r = 0; r < rows.rowCount(); ++r) {
            ids << rows.text(r, 0);
            names << rows.text(r, 1);
        }
        // Distinct IDs equal to the row count means no two inserts got the same ID.
        QCOMPARE(ids.size(), rows.rowCount());
        for (int number = 0; number < 2; ++number)
            for (int i = 0; i < perInstance; ++i)
                QVERIFY(names.contains(QStringLiteral("%1-%2").arg(number).arg(i)));
    }

    // Two installations on one server database, each with its own
    // attachment: B's save over a strain A changed meanwhile writes nothing
    // until B keeps its change on top of A's; B's save over a strain A
    // deleted writes nothing and logs nothing.
    void twoInstallationsEditingOneStrainLoseNothing()
    {
        const QString database = newServerDatabase();
        sqlOn(database, QStringLiteral("insert into species (id, name) values (1, 'Yeast')"));
        sqlOn(database, QStringLiteral("insert into strains (id, name, speciesid, strainno, comment1, genotype) "
                                       "values (1, 's1', 1, 1, 'c1-old', 'g-old')"));
        sqlOn(database, QStringLiteral("insert into strains (id, name, speciesid, strainno) values (2, 's2', 1, 2)"));
        TestFolder folderA(TestFolder::WithoutDatabase);
        TestFolder folderB(TestFolder::WithoutDatabase);
        // Each installation gets its own settings file, connection and logged-in user, with full
        // rights, and loads the strain list.
        auto open = [&](TestFolder &folder, const QString &user) {
            auto app = std::make_unique<AppContext>(folder.path());
            app->settings.CreateInifile();
            app->DMod.openConnection({database, QStringLiteral("SYSDBA"), m_password});
            app->SetLoggedInUser(user);
            app->SetUserRights(0);
            app->DMod.reload(Chain::Strain);
            return app;
        };
        const std::unique_ptr<AppContext> a = open(folderA, QStringLiteral("anna"));
        const std::unique_ptr<AppContext> b = open(folderB, QStringLiteral("bert"));
        const FormDesc &form = FormCatalog::moduleForm(Module::Strain);
        // Collects the strain's current value for every form field bound to a column, taken from
        // the row whose ID matches.
        auto read = [&](AppContext &app, int id) {
            RecordCommands::FieldValues values;
            const Dataset &d = app.DMod.dataset(Chain::Strain);
            const int row = d.findRow(QStringLiteral("ID"), id);
            for (const FormField &f : form.fields)
                if (f.column)
                    values.insert(QLatin1String(f.column), d.value(row, QLatin1String(f.column)));
            return values;
        };
        // Both read strain 1 before either saves, so B's read is stale once A saves.
        const RecordCommands::FieldValues readA = read(*a, 1);
        const RecordCommands::FieldValues readB = read(*b, 1);

        RecordCommands::FieldValues typedA = readA;
        typedA[QStringLiteral("COMMENT1")] = QStringLiteral("c1-A");
        RecordCommands(*a).saveEdit(Module::Strain, 1, typedA, readA);

        RecordCommands::FieldValues typedB = readB;
        typedB[QStringLiteral("GENOTYPE")] = QStringLiteral("g-B");
        RecordCommands cmdB(*b);
        try {
            // B's read still holds the old COMMENT1, so its save must be refused, naming only
            // COMMENT1, and leave A's comment and the old genotype in place.
            cmdB.saveEdit(Module::Strain, 1, typedB, readB);
            QFAIL("B's save wrote over A's comment");
        } catch (const RecordChangedError &e) {
            QCOMPARE(e.fields().size(), 1);
            QCOMPARE(e.fields().first().column, QStringLiteral("COMMENT1"));
            QCOMPARE(selectOn(database, QStringLiteral("select comment1 || '/' || genotype from strains where id = 1")).text(0, 0),
                     QStringLiteral("c1-A/g-old"));
            // Merges B's typed change onto the stored row and saves again with the stored values
            // as the new read.
            cmdB.saveEdit(Module::Strain, 1, RecordGuard::merge(typedB, readB, e.stored()), e.stored());
        }
        QCOMPARE(selectOn(database, QStringLiteral("select comment1 || '/' || genotype from strains where id = 1")).text(0, 0),
                 QStringLiteral("c1-A/g-B"));

        // A deletes strain 2 under B's open edit.
        const RecordCommands::FieldValues read2 = read(*b, 2);
        RecordCommands(*a).remove(Module::Strain, 2);
        RecordCommands::FieldValues typed2 = read2;
        typed2[QStringLiteral("COMMENT2")] = QStringLiteral("typed by B");
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, cmdB.saveEdit(Module::Strain, 2, typed2, read2));
        // The refused save must not bring the row back.
        QCOMPARE(selectOn(database, QStringLiteral("select count(*) from strains where id = 2")).text(0, 0), QStringLiteral("0"));
        // B's log holds no line naming s2, so the refused save logged nothing.
        QVERIFY(folderB.logLines().filter(QStringLiteral("s2")).isEmpty());
    }
};

QTEST_MAIN(TestNetworkDb)
#include "tst_networkdb.moc"
