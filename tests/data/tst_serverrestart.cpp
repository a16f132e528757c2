#include "ProgramFixture.h"

#include "app/widgets/TFm.h"
#include "base/IniFile.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchController.h"
#include "context/AppContext.h"
#include "data/FbConnection.h"
#include "data/SqlQuery.h"
#include "records/RecordCommands.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// A signed-in program on a database of a real Firebird server that goes away
// and comes back. The test runs its own server (scripts/firebird-server.sh),
// so stopping it leaves the other tests' server alone.
class TestServerRestart : public QObject
{
    Q_OBJECT

private:
    static constexpr int kStrains = 1500;   // more than one block: the list's worker reads the rest

    QTemporaryDir m_state;
    QString m_envFile;
    QString m_server;
    QString m_password;
    QString m_dir;
    QString m_database;
    std::unique_ptr<ProgramFixture> m_fx;

    AppContext &app() { return m_fx->program().app(); }
    TFm &window() { return m_fx->program().window(); }
    ScriptedUi &ui() { return m_fx->ui(); }

    static QString script() { return QStringLiteral(CRYO_SCRIPTS_DIR "/firebird-server.sh"); }
    bool server(const QString &action)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("bash"), {script(), action, m_envFile});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString envValue(const QString &name) const
    {
        QFile f(m_envFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(name.toUtf8() + '='))
                return QString::fromUtf8(line.mid(name.size() + 1));
        return {};
    }
    void sqlOnServer(const QString &statement)
    {
        FbConnection conn;
        conn.open({m_database, QStringLiteral("SYSDBA"), m_password});
        conn.executeImmediate(statement);
    }
    int strainsOnServer()
    {
        FbConnection conn;
        conn.open({m_database, QStringLiteral("SYSDBA"), m_password});
        SqlQuery q(conn);
        q.setSql(QStringLiteral("select count(*) from strains"));
        return q.scalar().toInt();
    }
    Dataset &strains() { return app().DMod.dataset(Chain::Strain); }
    void search(const QString &text)
    {
        window().searchBar().target->setCurrentIndex(0);
        window().searchBar().column->setCurrentIndex(0);
        window().searchBar().edit->setText(text);
        m_fx->program().search().runSearch();
        strains().finishFetch();
    }
    void refresh()
    {
        window().mainMenu().refresh->trigger();
        strains().finishFetch();
    }
    RecordCommands::FieldValues strain(const QString &name)
    {
        return {{QStringLiteral("NAME"), name}, {QStringLiteral("STRAINNO"), QStringLiteral("9000")},
                {QStringLiteral("SPECIESID"), 0}, {QStringLiteral("LOCATION"), 0}};
    }
    int searchedLines() const
    {
        int n = 0;
        for (const QString &line : m_fx->folder().logLines())
            n += line.contains(QLatin1String("Searched:")) ? 1 : 0;
        return n;
    }
    // Lets the rows and failures a worker announced reach the lists.
    static void settle() { QCoreApplication::processEvents(); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("CRYO_TEST_SERVER").isEmpty())
            QSKIP("No test server: run scripts/firebird-server.sh start and load its environment file");
        QVERIFY(m_state.isValid());
        m_envFile = m_state.filePath(QStringLiteral("server.env"));
        QVERIFY2(server(QStringLiteral("start")), "the private server did not start");
        m_server = envValue(QStringLiteral("CRYO_TEST_SERVER"));
        m_password = envValue(QStringLiteral("CRYO_TEST_SERVER_PASSWORD"));
        m_dir = envValue(QStringLiteral("CRYO_TEST_SERVER_DIR"));
        QVERIFY(!m_server.isEmpty() && !m_password.isEmpty() && !m_dir.isEmpty());
    }
    void cleanupTestCase()
    {
        if (!m_envFile.isEmpty())
            server(QStringLiteral("stop"));
    }
    void init()
    {
        QVERIFY(server(QStringLiteral("resume")));
        m_database = m_server + QLatin1Char(':') + m_dir + QStringLiteral("/restart-")
            + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
        FbConnection::createDatabase(m_database, TestFolder::schema(), QStringLiteral("SYSDBA"), m_password);
        sqlOnServer(QStringLiteral("insert into useraccount (id, name, rights, pwd) values (1, 'admin', 0, '')"));
        sqlOnServer(QStringLiteral("execute block as declare i int = 1; begin while (i <= %1) do begin "
                                   "insert into strains (id, name, speciesid, strainno) values (:i, 'strain ' || :i, 0, :i); "
                                   "i = i + 1; end end")
                        .arg(kStrains));

        m_fx = std::make_unique<ProgramFixture>();
        IniFile(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Database"), QStringLiteral("Path"), m_database);
        QFile credentials(m_fx->folder().file(QStringLiteral("db.credentials")));
        QVERIFY(credentials.open(QIODevice::WriteOnly | QIODevice::Truncate));
        credentials.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        credentials.write(m_password.toUtf8() + '\n');
        credentials.close();
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        strains().finishFetch();
        QCOMPARE(strains().rowCount(), kStrains);
        QVERIFY2(ui().errors.isEmpty(), qPrintable(ui().errors.join('\n')));
    }
    void cleanup()
    {
        server(QStringLiteral("resume"));
        m_fx.reset();
    }

    // A search while the server is away says so, keeps the grid's rows and logs no search.
    void searchWithTheServerAwayShowsTheErrorAndKeepsTheRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("text search (the list's worker)") << "strain 1";
        QTest::newRow("all items (the program's attachment)") << "";
    }
    void searchWithTheServerAwayShowsTheErrorAndKeepsTheRows()
    {
        QFETCH(QString, text);
        search(QStringLiteral("strain 12"));   // the worker has an attachment of its own now
        const int shown = strains().rowCount();
        QVERIFY(shown > 0 && shown < kStrains);
        const int searched = searchedLines();
        ui().errors.clear();

        QVERIFY(server(QStringLiteral("pause")));
        search(text);
        settle();

        QCOMPARE(ui().errors.size(), 1);
        QVERIFY2(ui().errors.first().contains(app().L(QStringLiteral("Connection_lost")).section(QLatin1Char('%'), 0, 0)),
                 qPrintable(ui().errors.first()));
        QCOMPARE(strains().rowCount(), shown);
        QCOMPARE(window().modulePage(Module::Strain)->grid()->model()->rowCount(), shown);
        QCOMPARE(searchedLines(), searched);
    }

    // Once the server is back, the next command attaches again, the lists'
    // workers included, with the same database and user.
    void theNextCommandAfterTheServerCameBackCarriesOn_data()
    {
        QTest::addColumn<bool>("commandWhileAway");
        QTest::newRow("a refresh failed while the server was away") << true;
        QTest::newRow("the server went and came back unnoticed") << false;
    }
    void theNextCommandAfterTheServerCameBackCarriesOn()
    {
        QFETCH(bool, commandWhileAway);
        search(QStringLiteral("strain 12"));
        const QString user = app().DMod.SQLConnection.params().user;
        ui().errors.clear();

        QVERIFY(server(QStringLiteral("pause")));
        if (commandWhileAway) {
            refresh();
            QCOMPARE(ui().errors.size(), 1);
            QVERIFY2(ui().errors.first().contains(m_database), qPrintable(ui().errors.first()));
            // Still away: the next command tries again and says so.
            refresh();
            QCOMPARE(ui().errors.size(), 2);
        }
        QVERIFY(server(QStringLiteral("resume")));
        // Another installation wrote while this one was cut off.
        sqlOnServer(QStringLiteral("insert into strains (id, name, speciesid, strainno) values (20000, 'written elsewhere', 0, 20000)"));

        // The first command after an unnoticed restart finds the connection lost and says so; nothing is written.
        RecordCommands commands(app());
        if (!commandWhileAway) {
            try {
                commands.saveNew(Module::Strain, strain(QStringLiteral("first try")));
                QFAIL("a write on a lost connection was reported as done");
            } catch (const CryoError &e) {
                QVERIFY2(e.message().contains(m_database), qPrintable(e.message()));
            }
            QCOMPARE(strainsOnServer(), kStrains + 1);
        }
        ui().errors.clear();

        const RecordCommands::Outcome outcome = commands.saveNew(Module::Strain, strain(QStringLiteral("after the restart")));
        QVERIFY(outcome.committed);
        QVERIFY2(outcome.warning.isEmpty(), qPrintable(outcome.warning));
        QCOMPARE(strainsOnServer(), kStrains + 2);

        refresh();   // the search stays in force
        QVERIFY2(ui().errors.isEmpty(), qPrintable(ui().errors.join('\n')));
        QCOMPARE(strains().rowCount(), 111);
        search(QString());
        QCOMPARE(strains().rowCount(), kStrains + 2);
        search(QStringLiteral("strain"));   // the worker reads again, on an attachment of its own
        settle();
        QVERIFY2(ui().errors.isEmpty(), qPrintable(ui().errors.join('\n')));
        QCOMPARE(strains().rowCount(), kStrains);
        QCOMPARE(app().DMod.SQLConnection.params().database, m_database);
        QCOMPARE(app().DMod.SQLConnection.params().user, user);
    }
};

QTEST_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
