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
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>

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
    // The program's attachments, seen from one of the test's own; or those
    // running a statement with this text.
    QSet<qint64> programAttachments(const QString &statementContaining = QString())
    {
        FbConnection conn;
        conn.open({m_database, QStringLiteral("SYSDBA"), m_password});
        SqlQuery q(conn);
        q.setSql(statementContaining.isEmpty()
                     ? QStringLiteral("select mon$attachment_id from mon$attachments "
                                      "where mon$system_flag = 0 and mon$attachment_id <> current_connection")
                     : QStringLiteral("select distinct mon$attachment_id from mon$statements "
                                      "where mon$attachment_id <> current_connection and mon$state <> 0 "
                                      "and mon$sql_text containing :t"));
        if (!statementContaining.isEmpty())
            q.bindValue(QStringLiteral("t"), statementContaining);
        const RowSet rows = q.select();
        QSet<qint64> ids;
        for (int r = 0; r < rows.rowCount(); ++r)
            ids << rows.value(r, 0).toLongLong();
        return ids;
    }
    // A long strain list whose first rows come at once, the rest not for a
    // long while: the server counts for each further strain the ones before
    // it. Returns once a block after the first has come.
    static constexpr int kLongList = 20000;
    static constexpr int kFastRows = 9500;
    static constexpr const char *kSlowMarker = "s2.ID + 0";
    void startLongReading()
    {
        sqlOnServer(QStringLiteral("execute block as declare i int = %1; begin while (i <= %2) do begin "
                                   "insert into strains (id, name, speciesid, strainno) values (:i, 'strain ' || :i, 0, :i); "
                                   "i = i + 1; end end")
                        .arg(kStrains + 1)
                        .arg(kLongList));
        ServerQuery &query = app().DMod.query(Chain::Strain);
        ListStatement slow = *query.statement();
        slow.condition = QStringLiteral("STRAINS.ID <= %1 or (select count(*) from STRAINS s2 where %2 <= STRAINS.ID) < 0")
                             .arg(kFastRows)
                             .arg(QLatin1String(kSlowMarker));
        slow.order.clear();   // stored order
        QSignalSpy appended(&strains(), &Dataset::rowsAppended);
        query.setStatement(slow);
        strains().refresh();
        QVERIFY(appended.wait(30000));   // a block after the first
        QVERIFY(strains().isFetching());
    }
    bool busy(QTableView *grid)
    {
        return grid->viewport()->testAttribute(Qt::WA_SetCursor) && grid->viewport()->cursor().shape() == Qt::BusyCursor;
    }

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

    // A long list is arriving when the server's end of its reader goes away.
    // The rows that came stay, the user is told once why the rest did not
    // come, the window answers, and once the server is back a refresh reads
    // the list whole on a new attachment. (Run under AddressSanitizer too.)
    void aReadingCutOffPartWay_data()
    {
        QTest::addColumn<QString>("cut");
        // The server ends the reader's attachment and stays: the program's own one lives on.
        QTest::newRow("an administrator ends the reader's attachment") << "attachment";
        // The server shuts down in order: every attachment is ended.
        QTest::newRow("the server stops") << "stop";
        // The connections break with no word from the server.
        QTest::newRow("the server process is killed") << "kill";
    }
    void aReadingCutOffPartWay()
    {
        QFETCH(QString, cut);
        ServerQuery &query = app().DMod.query(Chain::Strain);
        const ListStatement whole = *query.statement();
        startLongReading();
        if (QTest::currentTestFailed())
            return;
        QTableView *grid = window().modulePage(Module::Strain)->grid();
        const int before = strains().rowCount();
        const QSet<qint64> reader = programAttachments(QLatin1String(kSlowMarker));
        QCOMPARE(reader.size(), 1);

        if (cut == QLatin1String("attachment")) {
            sqlOnServer(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(*reader.begin()));
        } else if (cut == QLatin1String("stop")) {
            QVERIFY(server(QStringLiteral("pause")));
        } else {
            const qint64 pid = envValue(QStringLiteral("CRYO_TEST_SERVER_PID")).toLongLong();
            QVERIFY(pid > 0);
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(ui().errors.size(), 1, 30000);
        QVERIFY2(ui().errors.first().startsWith(app().L(QStringLiteral("list_not_read_whole")) + QLatin1Char('\n')),
                 qPrintable(ui().errors.first()));
        QVERIFY2(ui().errors.first().contains(app().L(QStringLiteral("Connection_lost")).section(QLatin1Char('%'), 0, 0)),
                 qPrintable(ui().errors.first()));
        QVERIFY(!strains().isFetching());
        QVERIFY(!busy(grid));
        // The rows kept are the first ones the statement selects, each once.
        const int kept = strains().rowCount();
        QVERIFY2(kept >= before && kept <= kFastRows, qPrintable(QString::number(kept)));
        QCOMPARE(grid->model()->rowCount(), kept);
        for (int row = 0; row < kept; ++row)
            QCOMPARE(strains().intValue(row, QStringLiteral("ID")), qint64(row + 1));
        // The window answers: no wait is left open, and the grid moves on a key.
        QVERIFY(!QApplication::activeModalWidget());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().row(), kept - 1);
        settle();
        QCOMPARE(ui().errors.size(), 1);

        QVERIFY(server(QStringLiteral("resume")));
        query.setStatement(whole);
        refresh();
        QVERIFY2(ui().errors.size() == 1, qPrintable(ui().errors.join('\n')));
        QCOMPARE(strains().rowCount(), kLongList);
        QCOMPARE(grid->model()->rowCount(), kLongList);
        const QSet<qint64> now = programAttachments();
        QVERIFY(!now.isEmpty());
        QVERIFY(!now.contains(*reader.begin()));
    }

    // The window closed while the server works out a long list's next rows:
    // the program ends at once, its reader stopped, and lets go of the server.
    void closingWhileTheServerWorksOnAReading()
    {
        startLongReading();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(programAttachments(QLatin1String(kSlowMarker)).size(), 1);
        QElapsedTimer clock;
        clock.start();
        m_fx->stop();
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(programAttachments().isEmpty(), 10000);
        QVERIFY2(ui().errors.isEmpty(), qPrintable(ui().errors.join('\n')));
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
