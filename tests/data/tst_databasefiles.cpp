/*
 * Exercises copying, loading and switching the program's database through the running program's
 * own menu actions. Each test gets a fresh ProgramFixture with two accounts and a temporary folder
 * outside the program folder. The program's dialogs are answered ahead of time by queueing answers
 * on the scripted UI, and then an action is fired by its object name. Results are checked through
 * the UI's recorded questions, messages and errors, the stored Database/Path setting and the
 * folder's contents. Rows are also read back through connections separate from the program's. One
 * test checks how DbCredentials treats the password file's permissions and the ISC_PASSWORD
 * environment variable.
 */
#include "DbFixture.h"
#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "base/IniFile.h"
#include "app/widgets/TFm.h"
#include "data/DatabaseFiles.h"
#include "data/DbCredentials.h"
#include "data/FbConnection.h"
#include "data/SqlQuery.h"
#include "context/widgets/DatabaseController.h"
#include "context/widgets/NetworkDbForm.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// Lets a QTest data column carry std::optional<QString>; copyAnswers uses an empty optional for a
// file dialog that returns no name.
Q_DECLARE_METATYPE(std::optional<QString>)

// "Make a copy...", "Load local database..." and a local path typed into the
// network dialog, in a whole program on the embedded engine.
class TestDatabaseFiles : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init for every test and destroyed in cleanup before the temporary folder.
    std::unique_ptr<ProgramFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_elsewhere;   // a folder outside the program folder

    AppContext &app() { return m_fx->program().app(); }
    ScriptedUi &ui() { return m_fx->ui(); }
    // Looks up the program's text for a key, so expected messages follow whatever language the
    // program uses.
    QString text(const char *key) { return app().L(QString::fromLatin1(key)); }
    // Fires the main window's action of that object name, as a menu click would; any dialogs it
    // opens take their answers from the queues on ui().
    void trigger(const char *action) { m_fx->program().window().named<QAction>(action)->trigger(); }
    QString elsewhere() { return m_elsewhere->path(); }
    // For example, target("copy.fdb") is "copy.fdb" inside the temporary folder.
    QString target(const QString &name) { return elsewhere() + QLatin1Char('/') + name; }

    void addSpecies(const QString &name)
    {
        // The counter is static, so it keeps rising across all tests in the run; within one test
        // the ids still ascend, which is why "order by id" returns names in the order they were
        // added.
        static int id = 0;
        m_fx->sql(QStringLiteral("insert into species (id, name) values (:id, :name)"),
                  {{QStringLiteral("id"), ++id}, {QStringLiteral("name"), name}});
    }
    // Runs a statement on a database file through a connection of its own.
    static void sqlIn(const QString &database, const QString &statement)
    {
        // The credentials are the database path, user SYSDBA and an empty password.
        DbFixture::execIn({database, QStringLiteral("SYSDBA"), QString()}, statement);
    }
    // The species names of a database file, opened on a connection of its own.
    static QStringList speciesIn(const QString &database)
    {
        // A separate connection shows what the file itself holds, independent of the running
        // program's connection.
        FbConnection conn;
        conn.open({database, QStringLiteral("SYSDBA"), QString()});
        SqlQuery q(conn);
        q.setSql(QStringLiteral("select name from species order by id"));
        const RowSet rows = q.select();
        QStringList names;
        for (int r = 0; r < rows.rowCount(); ++r)
            names << rows.text(r, 0);
        return names;
    }
    QStringList speciesInProgram()
    {
        // The program's own connection, so this shows what the running program sees.
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(QStringLiteral("select name from species order by id"));
        const RowSet rows = q.select();
        QStringList names;
        for (int r = 0; r < rows.rowCount(); ++r)
            names << rows.text(r, 0);
        return names;
    }

private slots:
    void init()
    {
        m_elsewhere = std::make_unique<QTemporaryDir>();
        // QVERIFY returns from init on failure, so the fixture is never built without a usable
        // folder.
        QVERIFY(m_elsewhere->isValid());
        m_fx = std::make_unique<ProgramFixture>();
        // The second argument is the account's rights value; the tests use "reader" where the
        // action must work without rights.
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("reader"), 3);
    }
    void cleanup()
    {
        // The program goes first so that it no longer uses any file in the temporary folder when
        // that folder is removed.
        m_fx.reset();
        m_elsewhere.reset();
    }

    void copyOfTheOpenDatabaseOpensWithTheSameRows()
    {
        QVERIFY(m_fx->start(QStringLiteral("reader")));   // no rights needed
        addSpecies(QStringLiteral("Yeast"));
        addSpecies(QStringLiteral("Fly"));
        QFile old(target(QStringLiteral("copy.fdb")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A file of the same name that is not a database; the copy must replace it, and the entry
        // list check below shows no other file is left beside it.
        old.write("an older file of that name");
        old.close();

        // The yes/no question comes first and the file dialog second, so the answers are queued in
        // that order.
        ui().yesNoAnswers.enqueue(true);
        ui().fileAnswers.enqueue(target(QStringLiteral("copy.fdb")));
        trigger("Makeacopy1");
        QCOMPARE(ui().questions, QStringList{text("Do_you_want_to_make_a_copy_of_the_database")});
        QVERIFY(ui().messages.isEmpty());   // success is not reported
        QVERIFY(ui().errors.isEmpty());
        QCOMPARE(speciesIn(target(QStringLiteral("copy.fdb"))), (QStringList{"Yeast", "Fly"}));
        QVERIFY(QDir(elsewhere()).entryList(QDir::Files) == QStringList{"copy.fdb"});

        // The program goes on with its own database.
        QVERIFY(app().DMod.SQLConnection.isOpen());
        addSpecies(QStringLiteral("Worm"));
        // The copy is a snapshot: "Worm", added after copying, leaves it at two rows.
        QCOMPARE(speciesIn(target(QStringLiteral("copy.fdb"))).size(), 2);
        m_fx->stop();
        // Reads the program's database file on its own connection only after the program has
        // stopped.
        QCOMPARE(speciesIn(m_fx->folder().databasePath()), (QStringList{"Yeast", "Fly", "Worm"}));
    }

    void copyTakesTheProgramFolderDatabaseWhicheverIsOpen()
    {
        // Written before any AppContext exists, into the database in the program folder.
        addSpecies(QStringLiteral("In the program folder"));
        const QString other = target(QStringLiteral("other.fdb"));
        TestFolder::makeDatabase(other);
        AppContext app(m_fx->folder().path());
        app.DMod.openConnection(app.connectionParams(other));
        // The open connection is on other.fdb, yet the copy must hold the program folder's
        // database, and the open connection must stay as it was.
        QVERIFY(DatabaseFiles(app.DMod, app.settings).copyDefaultDatabase(target(QStringLiteral("copy.fdb"))));
        QCOMPARE(speciesIn(target(QStringLiteral("copy.fdb"))), QStringList{"In the program folder"});
        QCOMPARE(app.DMod.SQLConnection.params().database, other);   // left as it was
        QVERIFY(app.DMod.SQLConnection.isOpen());
    }

    void failedCopyLeavesNothingAndSaysNothing_data()
    {
        QTest::addColumn<QString>("target");
        // Both targets have a parent that cannot hold a file: one folder does not exist, and the
        // other is a plain file made below.
        QTest::newRow("missing folder") << "no such folder/copy.fdb";
        QTest::newRow("a file for a folder") << "plain file/copy.fdb";
    }
    void failedCopyLeavesNothingAndSaysNothing()
    {
        QFETCH(QString, target);
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QFile plain(this->target(QStringLiteral("plain file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // A snapshot of the folder, so any partial or temporary file left behind by the failed
        // copy would show.
        const auto before = TestFolder::contents(elsewhere());
        ui().yesNoAnswers.enqueue(true);
        ui().fileAnswers.enqueue(this->target(target));
        trigger("Makeacopy1");
        QVERIFY(ui().messages.isEmpty());
        QVERIFY(ui().errors.isEmpty());
        QCOMPARE(TestFolder::contents(elsewhere()), before);
        // Hidden entries are listed too, so a leftover file whose name starts with a dot would
        // also fail the check.
        QCOMPARE(QDir(elsewhere()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"plain file"});
        QVERIFY(app().DMod.SQLConnection.isOpen());
    }

    void unusableCopyNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // Each name is appended to the folder's path: "/" gives a path ending in a separator, and
        // "" gives the folder itself. The names "<program>" and "<in use>" are markers that the
        // test replaces below.
        QTest::newRow("a folder") << "/" << "is a folder";
        QTest::newRow("an existing folder") << "" << "is a folder";
        QTest::newRow("a colon") << "/backup 10:30.fdb" << "contains \":\"";
        QTest::newRow("the database itself") << "<program>" << "is the database itself";
        QTest::newRow("the database in use") << "<in use>" << "is the database itself";
    }
    void unusableCopyNamesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString inUse = target(QStringLiteral("in use.fdb"));
        // A second database with an admin account, so the program can log in when its settings
        // point there.
        TestFolder::makeDatabase(inUse);
        sqlIn(inUse, QStringLiteral("insert into useraccount (id, name, rights, pwd) values (1, 'admin', 0, '')"));
        const QString path = name == QLatin1String("<program>") ? m_fx->folder().databasePath()
            : name == QLatin1String("<in use>")                 ? inUse
                                                                : elsewhere() + name;
        // Points the program's settings at the outside database, so the database in use is not the
        // one in the program folder.
        if (name == QLatin1String("<in use>"))
            IniFile(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")))
                .writeString(QStringLiteral("Database"), QStringLiteral("Path"), inUse);
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // Confirms which file the program opened before trying to copy onto it.
        QCOMPARE(app().DMod.SQLConnection.params().database,
                 name == QLatin1String("<in use>") ? inUse : m_fx->folder().databasePath());
        addSpecies(QStringLiteral("Kept"));
        const QStringList shown = speciesInProgram();
        const auto before = TestFolder::contents(elsewhere());

        ui().yesNoAnswers.enqueue(true);
        ui().fileAnswers.enqueue(path);
        trigger("Makeacopy1");
        QCOMPARE(ui().messages.size(), 1);
        const QString message = ui().messages.first();
        QVERIFY2(message.startsWith(text("invalid_filename")), qPrintable(message));
        // The message must name the refused path in native separators and give the reason from the
        // data row.
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)) && message.contains(reason), qPrintable(message));
        QVERIFY(ui().errors.isEmpty());
        QCOMPARE(TestFolder::contents(elsewhere()), before);   // nothing made, nothing replaced
        QCOMPARE(speciesInProgram(), shown);
        QVERIFY(app().DMod.SQLConnection.isOpen());
    }

    void credentialsFileIsReadOnlyWhenPrivate_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        // Only the owner may read and write, and only that row yields the file's password;
        // "secret\n" is read as "secret". A permissions value of -1 means no file is written.
        const int owner = int(QFile::ReadOwner | QFile::WriteOwner);
        QTest::newRow("owner only") << owner << "secret" << QString();
        QTest::newRow("group may read") << (owner | int(QFile::ReadGroup)) << QString() << "other users may read";
        QTest::newRow("anyone may read") << (owner | int(QFile::ReadGroup | QFile::ReadOther)) << QString()
                                         << "other users may read";
        QTest::newRow("others may write") << (owner | int(QFile::WriteOther)) << QString() << "other users may read";
        QTest::newRow("absent") << -1 << QString() << QString();
    }
    void credentialsFileIsReadOnlyWhenPrivate()
    {
        QFETCH(int, permissions);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        const QByteArray env = qgetenv("ISC_PASSWORD");
        // Cleared so the file is consulted; the guard puts back a non-empty value when the test
        // leaves by any route.
        qunsetenv("ISC_PASSWORD");
        const auto restore = qScopeGuard([&] {
            if (!env.isEmpty())
                qputenv("ISC_PASSWORD", env);
        });
        const QString file = DbCredentials::credentialsFile(m_fx->folder().path());
        if (permissions >= 0) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("secret\n");
            f.close();
            // Permissions are set after writing, so the file's content is the same in every row.
            QVERIFY(f.setPermissions(QFile::Permissions(permissions)));
        }
        const DbCredentials::Password read = DbCredentials::read(m_fx->folder().path());
        QCOMPARE(read.password, password);
        QVERIFY2(reason.isEmpty() ? read.ignoredBecause.isEmpty()
                                  : read.ignoredBecause.contains(file) && read.ignoredBecause.contains(reason),
                 qPrintable(read.ignoredBecause));

        // A connection that then fails says why the password was missing.
        AppContext app(m_fx->folder().path());
        const QString missing = target(QStringLiteral("missing.fdb"));
        try {
            // The file does not exist, so opening must throw DbError.
            app.openDatabase(missing);
            QFAIL("a missing database opened");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(missing), qPrintable(e.message()));   // the driver's own text first
            // The error mentions db.credentials exactly when the file was ignored.
            QCOMPARE(e.message().contains(QStringLiteral("db.credentials")), !reason.isEmpty());
        }

        // The environment's password goes first and leaves the file unread.
        qputenv("ISC_PASSWORD", "from the environment");
        QCOMPARE(DbCredentials::read(m_fx->folder().path()).password, QStringLiteral("from the environment"));
        QVERIFY(DbCredentials::read(m_fx->folder().path()).ignoredBecause.isEmpty());
        qunsetenv("ISC_PASSWORD");
    }

    void copyAnswers_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<std::optional<QString>>("file");
        QTest::addColumn<QString>("messageKey");
        // Answering "no" leaves the file answer queued; an empty optional gives the cancelled
        // message; an empty name is refused as invalid.
        QTest::newRow("no") << false << std::optional<QString>(QStringLiteral("x.fdb")) << QString();
        QTest::newRow("cancelled") << true << std::optional<QString>() << "Action_was_cancelled";
        QTest::newRow("empty name") << true << std::optional<QString>(QString()) << "invalid_filename";
    }
    void copyAnswers()
    {
        QFETCH(bool, yes);
        QFETCH(std::optional<QString>, file);
        QFETCH(QString, messageKey);
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        ui().yesNoAnswers.enqueue(yes);
        ui().fileAnswers.enqueue(file);
        trigger("Makeacopy1");
        QCOMPARE(ui().fileAnswers.size(), yes ? 0 : 1);   // "No" asks for no file
        QCOMPARE(ui().messages, messageKey.isEmpty() ? QStringList() : QStringList{app().L(messageKey)});
        // No answer may leave any file in the outside folder.
        QVERIFY(QDir(elsewhere()).isEmpty());
    }

    void loadLocalDatabase_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("administrator") << "admin";
        QTest::newRow("read only") << "reader";
    }
    void loadLocalDatabase()
    {
        QFETCH(QString, user);
        const QString other = target(QStringLiteral("other.fdb"));
        TestFolder::makeDatabase(other);
        // Both accounts exist in the new file, so either user can log in after restart.
        sqlIn(other, QStringLiteral("insert into useraccount (id, name, rights, pwd) values (1, 'admin', 0, '')"));
        sqlIn(other, QStringLiteral("insert into useraccount (id, name, rights, pwd) values (2, 'reader', 3, '')"));
        QVERIFY(m_fx->start(user));
        const QString inUse = app().DMod.SQLConnection.params().database;

        ui().fileAnswers.enqueue(other);
        trigger("Load1");
        // This message is compared as fixed English text, not through text().
        QCOMPARE(ui().messages, QStringList{"Please restart Cryoledger to load new database."});
        QCOMPARE(m_fx->setting(QStringLiteral("Database"), QStringLiteral("Path")), other);
        // Until the next start the open database stays in use.
        QCOMPARE(app().DMod.SQLConnection.params().database, inUse);
        addSpecies(QStringLiteral("Still here"));
        // The species added after loading went to the database still open, so the newly chosen
        // file has none.
        QCOMPARE(speciesIn(other), QStringList());

        QVERIFY(m_fx->restart(user));
        QCOMPARE(app().DMod.SQLConnection.params().database, other);
    }

    void cancellingLoadLocalDatabaseChangesNothing()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        const QString stored = m_fx->setting(QStringLiteral("Database"), QStringLiteral("Path"));
        // No file name comes back from the dialog, so neither a message nor a change of the stored
        // path may follow.
        ui().fileAnswers.enqueue(std::nullopt);
        trigger("Load1");
        QVERIFY(ui().messages.isEmpty());
        QVERIFY(ui().errors.isEmpty());
        QCOMPARE(m_fx->setting(QStringLiteral("Database"), QStringLiteral("Path")), stored);
    }

    void localPathInTheNetworkDialogOpensAtOnce()
    {
        const QString other = target(QStringLiteral("other.fdb"));
        TestFolder::makeDatabase(other);
        sqlIn(other, QStringLiteral("insert into species (id, name) values (7, 'From the other file')"));
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        bool dialogOpen = true;
        QString preset;
        // Replaces the dialog's modal run: the form is shown, its preset path recorded, the
        // outside file typed in and Button1 clicked. Its visibility after the click shows whether
        // it closed, and its result is returned.
        m_fx->program().findChild<DatabaseController *>()->setDialogRunner([&](QDialog &d) {
            auto &form = dynamic_cast<TNetworkdbForm &>(d);
            form.show();
            preset = form.Edit1->text();
            form.Edit1->setText(other);
            form.Button1->click();
            dialogOpen = form.isVisible();
            return form.result();
        });
        trigger("Setpathmanually1");
        // The placeholder text the field holds before anything is typed.
        QCOMPARE(preset, QStringLiteral("computer-name/3050:c:\\..\\db.fdb"));
        QVERIFY(!dialogOpen);
        QCOMPARE(ui().messages, QStringList{QStringLiteral("Connected to: ") + other});
        QCOMPARE(m_fx->setting(QStringLiteral("Database"), QStringLiteral("Path")), other);
        // The grids show the new database at once.
        const Dataset &species = app().DMod.dataset(Chain::Species);
        QCOMPARE(species.rowCount(), 1);
        QCOMPARE(species.text(0, QStringLiteral("NAME")), QStringLiteral("From the other file"));
        QCOMPARE(speciesInProgram(), QStringList{"From the other file"});
    }
};

QTEST_MAIN(TestDatabaseFiles)
#include "tst_databasefiles.moc"
