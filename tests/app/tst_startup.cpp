/*
 * Runs the whole program in a temporary program folder and checks its start-up, sign-in and
 * shutdown. Each test gets a fresh ProgramFixture from init, which holds the folder, a scripted UI
 * that records messages, errors and questions, and the running program. A test seeds accounts and
 * rows by SQL, then signs in through a callback that drives the TLoginForm. It then stops the
 * program and reads back the settings file and the activity log lines. When the
 * ProgramFolderVariable environment variable is set, the custom main runs the program instead of
 * the tests, so the signal tests can start a signed-in copy of this binary and end it from
 * outside.
 */
#include "LoopbackHttpServer.h"
#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "base/IniFile.h"
#include "app/widgets/Program.h"
#include "app/widgets/TFm.h"
#include "browse/widgets/ModulePage.h"
#include "base/widgets/PakComp.h"
#include "users/PasswordHash.h"
#include "users/widgets/LoginForm.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <unistd.h>

// Start-up, sign-in and shutdown of a whole program in a temporary program folder.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    // A new fixture is made per test and dropped in cleanup, so no settings, log lines or database
    // rows carry from one test to the next.
    std::unique_ptr<ProgramFixture> m_fx;

    // Reads one key of the program's English settings file through the fixture; the tests compare
    // a key with QString() to show it was never written.
    QString setting(const char *section, const char *key)
    {
        return m_fx->setting(QString::fromLatin1(section), QString::fromLatin1(key));
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
    }
    void cleanup() { m_fx.reset(); }

    // Seeds three strains under species 3 and signs in. It then changes the window size, species
    // filter, column width and order, and the help labels, and stops the program. Each change is
    // checked as one settings key, and a second start must apply them again.
    void signInFillsTheWindowAndCloseSavesSettings()
    {
        m_fx->addAccount(QStringLiteral("Admin"), 0, QStringLiteral("pw"));
        m_fx->sql(QStringLiteral("insert into species (id, name) values (3, 'Yeast')"));
        for (int i = 1; i <= 3; ++i)
            m_fx->sql(QStringLiteral("insert into strains (id, name, strainno, speciesid) values (:id, :n, :id, 3)"),
                {{"id", i}, {"n", QStringLiteral("strain %1").arg(i)}});
        // Filled once per call of the sign-in callback; comparing it with a one-entry list shows
        // the callback ran once and the database path was already stored when the form opened.
        QStringList pathSeenAtLogin;
        {
            QVERIFY(m_fx->signIn([&](TLoginForm &form) {
                pathSeenAtLogin << setting("Database", "Path");
                // signInAs builds a callable, applied here to the form so the real sign-in runs
                // after the path is recorded.
                return ProgramFixture::signInAs(QStringLiteral("Admin"), QStringLiteral("pw"))(form);
            }));
            QCOMPARE(pathSeenAtLogin, QStringList{m_fx->folder().databasePath()});
            m_fx->show();
            Program &program = m_fx->program();
            QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join('\n')));
            TFm &w = program.window();
            QCOMPARE(w.pageControl()->currentWidget()->objectName(), QStringLiteral("Strainpage"));
            // With no size kept, the default grown to the designed size (the test screen has room).
            QCOMPARE(w.size(), QSize(1200, 700).expandedTo(w.designedSize()));
            // Three rows were seeded; row 0 of column 1 reading "strain 1" shows column 1 is the
            // name column before any move.
            QCOMPARE(w.modulePage(Module::Strain)->grid()->model()->rowCount(), 3);
            QCOMPARE(w.modulePage(Module::Strain)->grid()->model()->index(0, 1).data().toString(), QStringLiteral("strain 1"));
            QCOMPARE(program.app().loggedInUser(), QStringLiteral("Admin"));
            QCOMPARE(program.app().version, 53);

            // Each change below maps to one key checked after stop: Width and Height become 1000
            // and 600, Species id 3, Straingrid key 2 becomes 133, StrainGridOrder_user starts
            // with GENOTYPE, and GridHelp becomes 0.
            w.resize(1000, 600);
            w.modulePage(Module::Strain)->speciesFilter()->SetKeyValue(3);
            w.modulePage(Module::Strain)->grid()->horizontalHeader()->resizeSection(1, 133);
            // moveSection works on visual positions, so the column at position 2 goes to 0 and the
            // resized name column shifts from position 1 to position 2.
            w.modulePage(Module::Strain)->grid()->horizontalHeader()->moveSection(2, 0);   // Genotype first
            // Both help labels are hidden; the settings record this as HelpLabel GridHelp 0.
            w.named<QLabel>("HideLabel")->hide();
            w.named<QLabel>("DragColumnLabel")->hide();
            // Saves the settings and writes the closing log line; the references to the program
            // and window stay inside this block so none is used after stop.
            m_fx->stop();
        }
        QCOMPARE(setting("App_size", "Width"), QStringLiteral("1000"));
        QCOMPARE(setting("App_size", "Height"), QStringLiteral("600"));
        QCOMPARE(setting("Species", "id"), QStringLiteral("3"));
        QCOMPARE(setting("Straingrid", "2"), QStringLiteral("133"));   // Name moved to position 2
        QCOMPARE(setting("StrainGridOrder_user", "0"), QStringLiteral("GENOTYPE"));
        QCOMPARE(setting("HelpLabel", "GridHelp"), QStringLiteral("0"));
        QCOMPARE(setting("User", "Name"), QStringLiteral("Admin"));
        const QStringList log = m_fx->folder().logLines();
        QVERIFY(log.size() >= 1);
        // A log line holds the user, the action and the result, each pair separated by two spaces.
        QCOMPARE(log.last(), QStringLiteral("Admin  Closed Cryoledger  Ok"));

        // The next start restores what was saved.
        QVERIFY(m_fx->start(QStringLiteral("Admin"), QStringLiteral("pw")));
        Program &again = m_fx->program();
        QCOMPARE(again.window().size(), QSize(1000, 600));
        QCOMPARE(again.window().modulePage(Module::Strain)->speciesFilter()->KeyValue(), 3);
        // Genotype heading column 0 of the model shows the saved order is rebuilt into the grid,
        // not only into the header's visual order.
        QCOMPARE(again.window().modulePage(Module::Strain)->grid()->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Genotype"));
        QCOMPARE(again.window().modulePage(Module::Strain)->grid()->horizontalHeader()->sectionSize(2), 133);
        QVERIFY(again.window().named<QLabel>("HideLabel")->isHidden());
    }

    // Cancelling at the sign-in window keeps the database path, which is stored earlier, but saves
    // no window size and creates no log file.
    void cancelledLoginSavesNothing()
    {
        m_fx->addAccount(QStringLiteral("Admin"), 0, QStringLiteral("pw"));
        {
            // The callback returns false after Cancel, so signIn reports that no one signed in.
            QVERIFY(!m_fx->signIn([](TLoginForm &form) {
                form.Cancelbutton->click();
                return false;
            }));
            m_fx->stop();
        }
        QCOMPARE(setting("Database", "Path"), m_fx->folder().databasePath());   // written before the login
        QCOMPARE(setting("App_size", "Width"), QString());
        // These tests treat cluster.dll as the activity log; only a sign-in creates it, so its
        // absence shows nothing was logged.
        QVERIFY(!QFile::exists(m_fx->folder().file(QStringLiteral("cluster.dll"))));
    }

    void signInRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("messages");
        // A placeholder for each expected message; the translated text replaces it once the
        // program exists to supply it.
        const QStringList invalid{QStringLiteral("Invalid password")};
        QTest::newRow("right password") << "Admin" << "pw" << true << QStringList();
        QTest::newRow("wrong password") << "Admin" << "PW" << false << invalid;
        // A name differing only in letter case matches no account, so the sign-in fails without
        // the invalid password message.
        QTest::newRow("name letter case differs: ignored") << "admin" << "pw" << false << QStringList();
        QTest::newRow("empty password account, empty box") << "Guest" << "" << true << QStringList();
        QTest::newRow("empty password account, typed text") << "Guest" << "x" << false << invalid;
        QTest::newRow("older clear password") << "Old" << "Secret" << true << QStringList();
        QTest::newRow("older clear password, wrong case") << "Old" << "secret" << false << invalid;
    }
    void signInRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, messages);
        m_fx->addAccount(QStringLiteral("Admin"), 0, QStringLiteral("pw"));
        m_fx->addAccount(QStringLiteral("Guest"), 3, QString());
        // Inserted by plain SQL rather than addAccount, so the PWD column holds the clear text;
        // the rows expect a case-sensitive match against it.
        m_fx->sql(QStringLiteral("insert into useraccount (id, name, rights, pwd) values (3, 'Old', 2, 'Secret')"));
        QCOMPARE(m_fx->signIn(ProgramFixture::signInAs(name, password)), signedIn);
        // The translation is read only after signIn, because the program that supplies L() exists
        // from then on.
        for (QString &m : messages)
            m = m_fx->program().app().L(QStringLiteral("invalid_password"));
        QCOMPARE(m_fx->ui().messages, messages);
        // A successful sign-in writes exactly one log line; a refused one writes none and leaves
        // the log empty.
        QCOMPARE(m_fx->folder().logLines().size(), signedIn ? 1 : 0);
    }

    // With no accounts, the form offers to create the first one. A save with differing passwords
    // must not complete, and the next save with matching ones must. The new account gets rights 0,
    // is the only user row, and has its PWD stored hashed. Exactly one message is shown across the
    // whole exchange.
    void emptyDatabaseCreatesTheFirstAdministrator()
    {
        QVERIFY(m_fx->signIn([](TLoginForm &form) {
            // Declining unless the form is in first-account mode makes the QVERIFY fail instead of
            // signing in some other way.
            if (!form.isCreatingFirstAccount())
                return false;
            form.UsernameCB->setCurrentText(QStringLiteral("boss"));
            form.UserPasswordEdit->setText(QStringLiteral("one"));
            form.RepeatPasswordEdit->setText(QStringLiteral("two"));
            form.SaveButtonClick();   // differing passwords are refused
            if (form.loginCompleted())
                return false;
            form.RepeatPasswordEdit->setText(QStringLiteral("one"));
            form.SaveButtonClick();
            return form.loginCompleted();
        }));
        QCOMPARE(m_fx->ui().messages.size(), 1);
        // Rights 0 is the administrator level, which IsAdmin confirms once the window is shown.
        QCOMPARE(m_fx->program().app().GetUserRights(), 0);
        m_fx->show();
        QVERIFY(m_fx->program().app().IsAdmin());
        const Dataset &users = m_fx->program().app().DMod.dataset(Chain::User);
        QCOMPARE(users.rowCount(), 1);
        QVERIFY(PasswordHash::isHashed(users.text(0, QStringLiteral("PWD"))));
    }

    void missingDefaultDatabaseIsOfferedAndMade_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // In a folder without a database, with the schema file copied in, the program asks one yes/no
    // question. The queued answer decides whether the database file is made, the connection opens
    // and the first-account form appears.
    void missingDefaultDatabaseIsOfferedAndMade()
    {
        QFETCH(bool, answer);
        // A local fixture, not m_fx, because this test needs a folder made without a database; it
        // is destroyed when the function returns.
        ProgramFixture bare(TestFolder::WithoutDatabase);
        QFile::copy(QStringLiteral(CRYO_SCHEMA_FILE), bare.folder().file(QStringLiteral("schema.sql")));
        bare.ui().yesNoAnswers.enqueue(answer);
        bool offeredFirstAccount = false;
        // The return value is ignored; the callback only records which mode the form opened in and
        // then declines.
        bare.signIn([&](TLoginForm &form) {
            offeredFirstAccount = form.isCreatingFirstAccount();
            return false;
        });
        QCOMPARE(bare.ui().questions.size(), 1);
        QCOMPARE(QFile::exists(bare.folder().databasePath()), answer);
        QCOMPARE(bare.program().app().DMod.SQLConnection.isOpen(), answer);
        QCOMPARE(offeredFirstAccount, answer);
    }

    // Points the Path setting at a missing nope.fdb. Because this is not the default database, no
    // creation is offered, and the error must carry the file name from the driver's text.
    void unreachableDatabaseShowsTheDriverText()
    {
        IniFile(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Database"), QStringLiteral("Path"), m_fx->folder().file(QStringLiteral("nope.fdb")));
        m_fx->signIn([](TLoginForm &) { return false; });
        QVERIFY(m_fx->ui().questions.isEmpty());   // only the default database is offered for creation
        QVERIFY(!m_fx->ui().errors.isEmpty());
        QVERIFY2(m_fx->ui().errors.first().contains(QStringLiteral("nope.fdb")), qPrintable(m_fx->ui().errors.first()));
    }

    // A path of 6 plus 1,048,576 characters must be refused with the Setting_too_long text before
    // any connection is tried.
    void overlongDatabasePathIsNamed()
    {
        // Far longer than any path: named as a setting, not passed to the engine.
        const QString path = QStringLiteral("/data/") + QString(1024 * 1024, QLatin1Char('x'));
        IniFile(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Database"), QStringLiteral("Path"), path);
        m_fx->signIn([](TLoginForm &) { return false; });
        QVERIFY(!m_fx->ui().errors.isEmpty());
        // The expected text fills the placeholders in order: key, section, native settings path,
        // the path length formatted by the locale (1048582 with grouping) and the 4096 limit.
        const QString expected = m_fx->program().app()
                                     .L(QStringLiteral("Setting_too_long"))
                                     .arg(QStringLiteral("Path"), QStringLiteral("Database"),
                                          QDir::toNativeSeparators(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini"))),
                                          QLocale().toString(qint64(path.size())), QLocale().toString(4096));
        QCOMPARE(m_fx->ui().errors.first(), expected);
    }

    // A settings file of binary bytes still lets Admin sign in, with one error naming the file.
    // The grid falls back to the shipped columns and titles. Stopping must leave the file's bytes
    // untouched.
    void binarySettingsFileGivesWayToTheShippedOnes()
    {
        m_fx->addAccount(QStringLiteral("Admin"), 0, QStringLiteral("pw"));
        const QString settings = m_fx->folder().file(QStringLiteral("Cryoledger_en.ini"));
        // 4096 bytes made by a fixed formula, so the exact content can be compared after the run.
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk += char((i * 7919) % 256);
        {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(junk);
        }
        {
            QVERIFY(m_fx->signIn(ProgramFixture::signInAs(QStringLiteral("Admin"), QStringLiteral("pw"))));
            QCOMPARE(m_fx->ui().errors.size(), 1);
            QCOMPARE(m_fx->ui().errors.first(), m_fx->program().app()
                                              .L(QStringLiteral("Settings_file_unreadable"))
                                              .arg(QDir::toNativeSeparators(settings)));
            // This start's settings live in memory: no update check, no welcome.
            m_fx->program().app().settings.WriteBoolToIni(SettingKeys::UpdatesAtStartup, false);
            m_fx->program().app().settings.WriteBoolToIni(SettingKeys::WelcomeTutorial, false);
            m_fx->show();
            // The grid has the shipped columns and titles.
            const QAbstractItemModel *grid = m_fx->program().window().modulePage(Module::Strain)->grid()->model();
            QVERIFY(grid->columnCount() > 5);
            QCOMPARE(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
            // The stop must not overwrite the damaged file; the byte-for-byte check after this
            // block proves it.
            m_fx->stop();
        }
        // Left as it was, for whoever can mend it.
        QFile f(settings);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), junk);
    }

    void unusableLanguageFileEndsTheProgram_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("wording");
        QTest::newRow("missing") << "remove" << "is missing";
        QTest::newRow("a folder in its place") << "folder" << "cannot be read";
        QTest::newRow("no read permission") << "unreadable" << "cannot be read";
        QTest::newRow("without the texts") << "other" << "does not hold the texts";
    }
    // Removes Babel_en.ini and then damages it as the row says. The program must end before the
    // sign-in form opens, with one error naming the file and its row's wording.
    void unusableLanguageFileEndsTheProgram()
    {
        QFETCH(QString, damage);
        QFETCH(QString, wording);
        const QString file = m_fx->folder().file(QStringLiteral("Babel_en.ini"));
        QFile::remove(file);
        if (damage == QLatin1String("folder")) {
            // A directory with the file's name exists at the path but cannot be read as a file.
            QVERIFY(QDir().mkdir(file));
        } else if (damage == QLatin1String("unreadable")) {
            // Root ignores permission bits, so the file would stay readable and the row would
            // prove nothing.
            if (::geteuid() == 0)
                QSKIP("root reads any file");
            QFile::copy(QStringLiteral(CRYO_SHIPPED_DIR "/Babel_en.ini"), file);
            // Owner write only: every read bit is cleared.
            QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
        } else if (damage == QLatin1String("other")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Valid ini syntax but none of the sections the program looks for.
            f.write("[Something]\nelse=1\n");
        }
        m_fx->addAccount(QStringLiteral("Admin"), 0, QStringLiteral("pw"));
        // The language files are asked for; this server has none.
        LoopbackHttpServer server;
        // Sends the program's downloads to the loopback server, which answers with no language
        // files and counts each request.
        IniFile(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Web"), QStringLiteral("Server"), server.url(QStringLiteral("/")).toString());
        bool asked = false;
        QVERIFY(!m_fx->signIn([&](TLoginForm &) {
            asked = true;
            return true;
        }));
        // The callback never runs, since the program ends before the sign-in window.
        QVERIFY(!asked);
        // Pins how many times this start asks the server for the German language file.
        QCOMPARE(server.hits(QStringLiteral("/updates/Babel_de.ini")), 2);
        QCOMPARE(m_fx->ui().errors.size(), 1);
        QVERIFY2(m_fx->ui().errors.first().contains(file) && m_fx->ui().errors.first().contains(wording),
                 qPrintable(m_fx->ui().errors.first()));
    }

    // Rights of -1 match no level. Sign-in still succeeds, but the user_rights_not_defined message
    // is the only one shown, and write, delete and admin checks all refuse.
    void rightsOutsideTheLevelsStopFillingAndGrantNothing()
    {
        m_fx->addAccount(QStringLiteral("Odd"), -1, QStringLiteral("pw"));
        QVERIFY(m_fx->signIn(ProgramFixture::signInAs(QStringLiteral("Odd"), QStringLiteral("pw"))));
        m_fx->show();
        QCOMPARE(m_fx->ui().messages, QStringList{m_fx->program().app().L(QStringLiteral("user_rights_not_defined"))});
        QVERIFY(!m_fx->program().app().CanWrite());
        QVERIFY(!m_fx->program().app().CanDelete());
        QVERIFY(!m_fx->program().app().IsAdmin());
    }

    void logMenuNeedsAnAdministrator_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("cleared");
        // Only rights 0 may clear the log, and only with a Yes; other levels are refused whatever
        // answer is queued.
        QTest::newRow("administrator says Yes") << 0 << true << true;
        QTest::newRow("administrator says No") << 0 << false << false;
        QTest::newRow("level 1") << 1 << true << false;
        QTest::newRow("read only") << 3 << true << false;
    }
    void logMenuNeedsAnAdministrator()
    {
        QFETCH(int, rights);
        QFETCH(bool, answer);
        QFETCH(bool, cleared);
        // Rights 0 is the only level allowed to clear the log.
        const bool allowed = rights == 0;
        m_fx->addAccount(QStringLiteral("U"), rights, QStringLiteral("pw"));
        QVERIFY(m_fx->signIn(ProgramFixture::signInAs(QStringLiteral("U"), QStringLiteral("pw"))));
        m_fx->show();
        // Queued before the trigger so the scripted UI has an answer ready when the clear command
        // asks.
        m_fx->ui().yesNoAnswers.enqueue(answer);
        m_fx->program().window().named<QAction>("Clearlog1")->trigger();
        // The sign-in left one line, so an empty log means the clear ran.
        QCOMPARE(m_fx->folder().logLines().isEmpty(), cleared);
        // The command asks; the log only takes the answer.
        QCOMPARE(m_fx->ui().questions.size(), allowed ? 1 : 0);
        QCOMPARE(m_fx->ui().messages.contains(m_fx->program().app().L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action"))),
                 !allowed);
    }

    // With settingsReset set, stopping writes nothing to the settings file and adds no closing
    // line to the log.
    void resetFlagKeepsEveryFileAsItIs()
    {
        m_fx->addAccount(QStringLiteral("Admin"), 0, QStringLiteral("pw"));
        QVERIFY(m_fx->signIn(ProgramFixture::signInAs(QStringLiteral("Admin"), QStringLiteral("pw"))));
        m_fx->show();
        // Snapshot of the settings file after the window is shown and before the flag is set, so
        // only the stop is under test.
        const QByteArray before = [&] {
            QFile f(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        m_fx->program().app().settingsReset = true;
        m_fx->stop();
        QFile f(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")));
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), before);
        QCOMPARE(m_fx->folder().logLines().size(), 1);   // the sign-in only
    }

    // Switches the language in Language.ini while signed in. After the switch, the window size is
    // saved to Cryoledger_de.ini and the English file gets no width.
    void settingsFollowTheLanguageSwitch()
    {
        m_fx->addAccount(QStringLiteral("Admin"), 0, QStringLiteral("pw"));
        QVERIFY(m_fx->signIn(ProgramFixture::signInAs(QStringLiteral("Admin"), QStringLiteral("pw"))));
        m_fx->show();
        IniFile(m_fx->folder().file(QStringLiteral("Language.ini"))).writeString(QStringLiteral("Language"),
                                                                             QStringLiteral("Type"), QStringLiteral("5"));
        // The language menu reads its settings at once, which selects the new file.
        m_fx->program().app().settings.ReadStrFromIni(QStringLiteral("ModuleCaption"), QStringLiteral("1"));
        m_fx->program().window().resize(1000, 650);
        m_fx->stop();
        IniFile german(m_fx->folder().file(QStringLiteral("Cryoledger_de.ini")));
        // The size set after the switch lands in the German file.
        QCOMPARE(german.readString(QStringLiteral("App_size"), QStringLiteral("Width")), QStringLiteral("1000"));
        QCOMPARE(setting("App_size", "Width"), QString());
    }

    void signalsEndTheProgram_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("SIGTERM at the sign-in window") << int(SIGTERM) << false;
        QTest::newRow("SIGINT at the sign-in window") << int(SIGINT) << false;
        QTest::newRow("SIGTERM after sign-in") << int(SIGTERM) << true;
        QTest::newRow("SIGINT after sign-in") << int(SIGINT) << true;
    }
    // Starts a separate process, waits until it reaches the row's stage, and sends the row's
    // signal. The process must exit normally with code 0. A signed-in run must save the window
    // width and the closing log line. A run stopped at the sign-in window saves no size and
    // creates no log.
    void signalsEndTheProgram()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, signedIn);
        m_fx->addAccount(QStringLiteral("Admin"), 0, QStringLiteral("pw"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (signedIn) {
            // Nothing outside this process can sign a separate program in, so this
            // test runs itself as the program, through the same run() as the
            // program's entry, with its sign-in answered by script.
            env.insert(QString::fromLatin1(ProgramFolderVariable), m_fx->folder().path());
            process.setProcessEnvironment(env);
            // This binary restarts itself; main sees the variable and runs the program instead of
            // the tests.
            process.start(QCoreApplication::applicationFilePath(), {});
        } else {
            // The program itself, from a program folder of its own.
            const QString binary = m_fx->folder().file(QStringLiteral("Cryoledger"));
            QVERIFY(QFile::copy(QStringLiteral(CRYO_PROGRAM_BINARY), binary));
            // Owner read, write and execute, so the copied binary can be launched.
            QVERIFY(QFile::setPermissions(binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            process.setProcessEnvironment(env);
            process.start(binary, {});
        }
        QVERIFY(process.waitForStarted());
        // The path is stored once the database is attached, before the sign-in
        // window opens; the sign-in writes the log's first line.
        if (signedIn)
            QTRY_VERIFY_WITH_TIMEOUT(!m_fx->folder().logLines().isEmpty(), 120000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(setting("Database", "Path"), m_fx->folder().databasePath(), 120000);
        // Sends the row's signal with kill(2); the process is not forcibly ended here.
        QVERIFY(::kill(pid_t(process.processId()), signalNumber) == 0);
        const bool ended = process.waitForFinished(120000);
        // A process still running after the wait is killed, so none outlives the test, and the
        // test then fails on the next check.
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        QVERIFY2(ended, "the program went on running");
        // On failure, the child's standard error is shown as the message.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 process.readAllStandardError().constData());
        if (signedIn) {
            // The window's size, whatever room the screen gave it.
            QVERIFY(setting("App_size", "Width").toInt() > 0);
            // (A close in the second of the sign-in takes the sign-in's line.)
            QCOMPARE(m_fx->folder().logLines().last(), QStringLiteral("Admin  Closed Cryoledger  Ok"));
        } else {
            // Ended at the sign-in window: no size saved and no log file created.
            QCOMPARE(setting("App_size", "Width"), QString());
            QVERIFY(!QFile::exists(m_fx->folder().file(QStringLiteral("cluster.dll"))));
        }
    }

public:
    // Shared by the test that sets this environment variable for the child and by main, which
    // reads it to decide how to run.
    static constexpr const char *ProgramFolderVariable = "CRYO_TEST_RUN_PROGRAM_IN";
};

// Runs either the test suite or, when the program-folder variable is set, the program itself from
// that folder.
int main(int argc, char **argv)
{
    // Run as a whole program signed in by script, for the tests that end it from outside.
    const QString folder = qEnvironmentVariable(TestStartup::ProgramFolderVariable);
    if (!folder.isEmpty()) {
        // Signs in as Admin with pw, the account the signal test added to that folder before
        // starting the child.
        return ProgramFixture::runProgram(argc, argv, folder, [](Program &, TLoginForm &form) {
            return ProgramFixture::signInAs(QStringLiteral("Admin"), QStringLiteral("pw"))(form);
        });
    }
    // Without the variable, the usual QtTest setup and run of every test slot.
    QTEST_MAIN_SETUP()
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
