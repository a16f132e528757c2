/*
 * A Qt Test suite for the sign-in dialog and for creating the first administrator account. Each
 * test first calls useBackend, which makes a fresh database: an embedded one in a temporary
 * folder, or a uniquely named file on the server described by environment variables. install()
 * then builds one or more program folders that point at that database, each with its own
 * AppContext and a ScriptedUi that records messages and errors. Tests drive TLoginForm or
 * LoginService and then read useraccount over a separate connection to check what was stored. The
 * concurrency test holds an uncommitted insert open and polls mon$statements until the other
 * installation's statement is waiting, then commits or rolls back.
 */
#include "ScriptedUi.h"
#include "TestFolder.h"

#include "base/IniFile.h"
#include "context/AppContext.h"
#include "data/FbConnection.h"
#include "data/SqlQuery.h"
#include "users/AccountService.h"
#include "users/LoginService.h"
#include "users/PasswordHash.h"
#include "users/widgets/LoginForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <QtTest>

#include <exception>
#include <thread>

// The sign-in dialog and the first account on databases that several
// installations share (embedded, and a loopback Firebird server when
// scripts/firebird-server.sh has described one in the environment), and on
// older databases whose text columns have no character set.
class TestLogin : public QObject
{
    Q_OBJECT

private:
    // One installation: its own program folder, on a database it may share.
    struct Installation
    {
        // Made without a database, so it holds only this installation's ini file and, for the
        // server, its credentials file.
        std::unique_ptr<TestFolder> folder;
        std::unique_ptr<AppContext> app;
        ScriptedUi ui;
    };

    // Replaced on every useBackend call, for both backends, and released in cleanup after each
    // test row.
    std::unique_ptr<TestFolder> m_home;   // holds the embedded database
    // The path written into each installation's ini file, for example "host:dir/login-<32 hex
    // digits>.fdb" on the server.
    QString m_database;
    QString m_password;                   // the server's SYSDBA password; empty for embedded

    // Backend "embedded" or "server"; false (and skipped) without a test server.
    bool useBackend(const QString &backend)
    {
        m_home = std::make_unique<TestFolder>();
        // Cleared first so that an embedded row run after a server row writes no credentials file
        // and connects with an empty password.
        m_password.clear();
        if (backend == QLatin1String("embedded")) {
            m_database = m_home->databasePath();
            return true;
        }
        const QString server = qEnvironmentVariable("CRYO_TEST_SERVER");
        const QString dir = qEnvironmentVariable("CRYO_TEST_SERVER_DIR");
        // Both variables are needed; if either is missing the caller skips the row instead of
        // failing.
        if (server.isEmpty() || dir.isEmpty())
            return false;
        m_password = qEnvironmentVariable("CRYO_TEST_SERVER_PASSWORD");
        // Id128 gives the UUID as plain hex digits, so each run gets its own file on the shared
        // server and never sees accounts left by earlier runs.
        m_database = server + QLatin1Char(':') + dir + QStringLiteral("/login-")
            + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
        // The server database gets the test schema as SYSDBA before any installation opens it.
        FbConnection::createDatabase(m_database, TestFolder::schema(), QStringLiteral("SYSDBA"), m_password);
        return true;
    }
    // The ini file and credentials are written before the AppContext is built and DataModuleCreate
    // is called, so the context starts with the database already named.
    std::unique_ptr<Installation> install()
    {
        auto inst = std::make_unique<Installation>();
        inst->folder = std::make_unique<TestFolder>(TestFolder::WithoutDatabase);
        IniFile(inst->folder->file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Database"), QStringLiteral("Path"), m_database);
        // Only the server backend has a password, and the file holding it is restricted to its
        // owner.
        if (!m_password.isEmpty()) {
            QFile f(inst->folder->file(QStringLiteral("db.credentials")));
            f.open(QIODevice::WriteOnly);
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            f.write(m_password.toUtf8() + '\n');
        }
        inst->app = std::make_unique<AppContext>(inst->folder->path());
        inst->app->DataModuleCreate();
        return inst;
    }
    // Every direct connection in this class uses SYSDBA with m_password, which is empty for
    // embedded.
    FbConnection::Params params() const { return {m_database, QStringLiteral("SYSDBA"), m_password}; }
    // Opens its own connection on each call, so it sees only committed rows, not any
    // installation's cached data. Columns are 0 id, 1 name, 2 rights, 3 pwd, ordered by id.
    RowSet accounts()
    {
        FbConnection conn;
        conn.open(params());
        SqlQuery q(conn);
        q.setSql(QStringLiteral("select id, name, rights, pwd from useraccount order by id"));
        return q.select();
    }
    QStringList accountNames()
    {
        const RowSet rows = accounts();
        QStringList names;
        for (int r = 0; r < rows.rowCount(); ++r)
            names << rows.text(r, 1);
        return names;
    }
    // Text columns without a character set, as older installations made them.
    void makeAccountsLegacy()
    {
        FbConnection conn;
        conn.open(params());
        conn.executeImmediate(QStringLiteral("drop table useraccount"));
        conn.executeImmediate(QStringLiteral(
            "create table useraccount (id integer not null, name varchar(100) character set none,"
            " rights integer, pwd varchar(50) character set none, constraint pk_useraccount primary key (id))"));
    }
    // Fills the three fields as typing would; the combo box is editable, so setCurrentText can
    // enter a name that is not in its list.
    static void type(TLoginForm &form, const QString &name, const QString &password, const QString &repeat)
    {
        form.UsernameCB->setCurrentText(name);
        form.UserPasswordEdit->setText(password);
        form.RepeatPasswordEdit->setText(repeat);
    }

private slots:
    // QtTest calls this after every test function and every data row, so each row starts without
    // the previous home folder.
    void cleanup()
    {
        m_home.reset();
    }

    // Three rows per backend. The second installation should create its account only when the
    // other one rolls back.
    void firstAccountOnlyWhileThereIsNone_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("other");       // what the other installation's creation does
        QTest::addColumn<bool>("secondCreates");
        for (const char *backend : {"embedded", "server"}) {
            QTest::addRow("%s: the other finished first", backend) << backend << "committed" << false;
            QTest::addRow("%s: at the same moment", backend) << backend << "commits" << false;
            QTest::addRow("%s: the other gave up", backend) << backend << "rolls back" << true;
        }
    }
    void firstAccountOnlyWhileThereIsNone()
    {
        QFETCH(QString, backend);
        QFETCH(QString, other);
        QFETCH(bool, secondCreates);
        // The server rows are skipped, not failed, when the server environment is absent.
        if (!useBackend(backend))
            QSKIP("No test server: run scripts/firebird-server.sh start and load its environment file");
        const std::unique_ptr<Installation> first = install();
        const std::unique_ptr<Installation> second = install();
        // Both found the database empty and asked for the first administrator.
        QVERIFY(!LoginService(*first->app).hasAccounts());
        // Both answers come before either installation writes, as two dialogs opened at the same
        // time would see them.
        QVERIFY(!LoginService(*second->app).hasAccounts());

        // Sequential case: the second call comes after the first has committed and must return
        // false.
        if (other == QLatin1String("committed")) {
            QVERIFY(LoginService(*first->app).createFirstAdministrator(QStringLiteral("first"), QStringLiteral("a")));
            QVERIFY(!LoginService(*second->app).createFirstAdministrator(QStringLiteral("second"), QStringLiteral("b")));
        } else {
            // The first installation's insert is made but not yet committed while
            // the second one tries; the second has to wait for its outcome.
            FbConnection conn;
            conn.open(params());
            // Kept in a unique_ptr so the transaction can be ended at a chosen moment by reset()
            // below.
            auto tr = std::make_unique<FbTransaction>(conn);
            ISC_STATUS_ARRAY status;
            const QByteArray insert = "insert into useraccount (id, name, rights, pwd) values (1, 'first', 0, '')";
            // The insert runs in the open transaction with SQL dialect 3 and is not committed, so
            // its row stays locked against the second installation.
            isc_dsql_execute_immediate(status, conn.handle(), tr->handle(), 0, insert.constData(), 3, nullptr);
            FbConnection::check(status);

            bool created = false;
            std::exception_ptr failure;
            // createFirstAdministrator blocks on that lock, so it runs on another thread. Its
            // exception is captured because one escaping a std::thread would call std::terminate.
            std::thread attempt([&] {
                try {
                    created = LoginService(*second->app).createFirstAdministrator(QStringLiteral("second"),
                                                                                   QStringLiteral("b"));
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            // Let the second statement reach the first one's lock before deciding.
            SqlQuery monitor(first->app->DMod.SQLConnection);
            monitor.setSql(QStringLiteral("select count(*) from mon$statements where mon$state = 1"
                                          " and mon$attachment_id <> current_connection"
                                          " and mon$sql_text containing 'NOT EXISTS'"));
            // Polls for up to 60 seconds while processing events, until the attempt is really
            // waiting and not merely started.
            QTRY_VERIFY_WITH_TIMEOUT(monitor.scalar().toInt() == 1, 60000);
            if (other == QLatin1String("commits"))
                tr->commit();
            // For "rolls back" this undoes the insert. After a commit there is nothing left to
            // undo.
            tr.reset();   // rolls back what was not committed
            // Joined before reading created or failure, both of which the thread writes.
            attempt.join();
            if (failure)
                std::rethrow_exception(failure);
            QCOMPARE(created, secondCreates);
        }
        // In every row exactly one account remains, and its rights are 0.
        const RowSet rows = accounts();
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.text(0, 1), secondCreates ? QStringLiteral("second") : QStringLiteral("first"));
        QCOMPARE(rows.value(0, 2).toInt(), 0);
    }

    // Two dialogs both open in first-account mode. The one that saves second must not create an
    // account: it shows one message, no error, and turns into an ordinary sign-in.
    void losingDialogSwitchesToSignIn()
    {
        QVERIFY(useBackend(QStringLiteral("embedded")));
        const std::unique_ptr<Installation> a = install();
        const std::unique_ptr<Installation> b = install();
        TLoginForm formA(*a->app, a->ui);
        TLoginForm formB(*b->app, b->ui);
        QVERIFY(formA.prepare());
        QVERIFY(formB.prepare());
        QVERIFY(formA.isCreatingFirstAccount());
        QVERIFY(formB.isCreatingFirstAccount());
        formB.show();

        type(formA, QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("pw"));
        formA.SaveButtonClick();
        QVERIFY(formA.loginCompleted());

        // The losing attempt uses an empty password. It is refused because an account now exists,
        // and no field check is involved.
        type(formB, QStringLiteral("intruder"), QString(), QString());
        formB.SaveButtonClick();
        QVERIFY(!formB.loginCompleted());
        QCOMPARE(b->ui.messages, QStringList{b->app->L(QStringLiteral("first_account_created_elsewhere"))});
        QVERIFY(b->ui.errors.isEmpty());
        QCOMPARE(accountNames(), QStringList{QStringLiteral("boss")});

        // Now an ordinary sign-in: no further account can be made from it.
        QVERIFY(!formB.isCreatingFirstAccount());
        QVERIFY(formB.RepeatPasswordEdit->isHidden());
        QCOMPARE(formB.SaveButton->text(), QStringLiteral("Sign in"));
        QCOMPARE(formB.UsernameCB->count(), 1);
        QCOMPARE(formB.UsernameCB->currentText(), QStringLiteral("boss"));
        QCOMPARE(formB.UserPasswordEdit->text(), QString());
        // Typing an unknown name in sign-in mode creates nothing.
        type(formB, QStringLiteral("intruder"), QString(), QString());
        formB.SaveButtonClick();
        QVERIFY(!formB.loginCompleted());
        QCOMPARE(accountNames(), QStringList{QStringLiteral("boss")});

        type(formB, QStringLiteral("boss"), QStringLiteral("pw"), QString());
        formB.SaveButtonClick();
        QVERIFY(formB.loginCompleted());
        QCOMPARE(b->app->loggedInUser(), QStringLiteral("boss"));
    }

    // "refused" lists, separated by spaces, the characters the message must name. "Σ 管理者" gives "Σ
    // 管 理 者": the space already in the name is not listed.
    void olderDatabaseRefusesNamesItCannotStore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refused");   // the characters named, empty when stored
        QTest::newRow("Windows-1252 letters") << QStringLiteral("Åsa Müller €") << QStringLiteral("pw") << QString();
        QTest::newRow("Greek and Japanese") << QStringLiteral("Σ 管理者") << QStringLiteral("pw")
                                            << QStringLiteral("Σ 管 理 者");
        QTest::newRow("emoji") << QStringLiteral("boss 😀") << QStringLiteral("pw") << QStringLiteral("😀");
        // The password reaches the database only hashed.
        QTest::newRow("password in any script") << QStringLiteral("boss") << QStringLiteral("пароль 管理")
                                                << QString();
    }
    // The account table uses the older layout, so names outside what it can hold must be refused
    // before anything is written. Errors stay empty in every row.
    void olderDatabaseRefusesNamesItCannotStore()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, refused);
        QVERIFY(useBackend(QStringLiteral("embedded")));
        makeAccountsLegacy();
        const std::unique_ptr<Installation> inst = install();
        TLoginForm form(*inst->app, inst->ui);
        QVERIFY(form.prepare());
        QVERIFY(form.isCreatingFirstAccount());
        type(form, name, password, password);
        form.SaveButtonClick();
        QVERIFY(inst->ui.errors.isEmpty());
        if (refused.isEmpty()) {
            QVERIFY(inst->ui.messages.isEmpty());
            QVERIFY(form.loginCompleted());
            QCOMPARE(accountNames(), QStringList{name});
            return;
        }
        // The message is the username label, ": ", the localized refusal text, a space, and the
        // characters listed in the row.
        const QString expected = inst->app->L(QStringLiteral("username")) + QStringLiteral(": ")
            + inst->app->L(QStringLiteral("characters_cannot_be_stored")) + QLatin1Char(' ') + refused;
        QCOMPARE(inst->ui.messages, QStringList{expected});
        // Confirms that the label used in the message is the English one.
        QVERIFY(expected.startsWith(QStringLiteral("User name: ")));
        // Nothing written; the dialog still asks, with what was typed.
        QVERIFY(!form.loginCompleted());
        QVERIFY(form.isCreatingFirstAccount());
        QCOMPARE(form.UsernameCB->currentText(), name);
        QCOMPARE(form.UserPasswordEdit->text(), password);
        QCOMPARE(form.RepeatPasswordEdit->text(), password);
        QVERIFY(accountNames().isEmpty());
    }

    // The stored password is hashed with forStorage, so only the name can cause trouble. A name
    // the older table cannot hold is treated as unknown, with no message.
    void signInWithANameAnOlderDatabaseCannotHold()
    {
        QVERIFY(useBackend(QStringLiteral("embedded")));
        makeAccountsLegacy();
        {
            FbConnection conn;
            conn.open(params());
            SqlQuery q(conn);
            q.setSql(QStringLiteral("insert into useraccount (id, name, rights, pwd) values (1, 'boss', 0, :pwd)"));
            q.bindValue(QStringLiteral("pwd"), PasswordHash::forStorage(QStringLiteral("pw")));
            q.exec();
        }
        const std::unique_ptr<Installation> inst = install();
        TLoginForm form(*inst->app, inst->ui);
        QVERIFY(form.prepare());
        QVERIFY(!form.isCreatingFirstAccount());
        type(form, QStringLiteral("boss 管理者"), QStringLiteral("pw"), QString());
        form.SaveButtonClick();
        // An unknown user: nothing happens, no message, no error.
        QVERIFY(!form.loginCompleted());
        QVERIFY(inst->ui.messages.isEmpty());
        QVERIFY(inst->ui.errors.isEmpty());
        // Calling the service directly with only the unstorable part still reports NoSuchAccount
        // rather than failing.
        QCOMPARE(LoginService(*inst->app).signIn(QStringLiteral("管理者"), QStringLiteral("pw")),
                 LoginService::Result::NoSuchAccount);
    }

    // Clear passwords that match are replaced by a hash. A wrong case, an already hashed value, or
    // an empty password leave the stored value exactly as it was.
    void signInStoresClearPasswordsHashed_data()
    {
        QTest::addColumn<bool>("olderTable");   // text columns without a character set
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("rehashed");     // else the stored value stays exactly as it was

        // Computed once, when the rows are built, so the row compares the same string it inserted.
        const QString hashed = PasswordHash::hash(QStringLiteral("pw"));
        QTest::newRow("clear, right") << false << "Geheim 1" << "Geheim 1" << true << true;
        QTest::newRow("clear, right, older table") << true << "Geheim 1" << "Geheim 1" << true << true;
        QTest::newRow("clear, wrong case") << false << "Geheim 1" << "geheim 1" << false << false;
        QTest::newRow("hashed already") << false << hashed << "pw" << true << false;
        QTest::newRow("no password") << false << "" << "" << true << false;
    }
    void signInStoresClearPasswordsHashed()
    {
        QFETCH(bool, olderTable);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, signedIn);
        QFETCH(bool, rehashed);

        QVERIFY(useBackend(QStringLiteral("embedded")));
        if (olderTable)
            makeAccountsLegacy();
        {
            FbConnection conn;
            conn.open(params());
            SqlQuery q(conn);
            q.setSql(QStringLiteral("insert into useraccount (id, name, rights, pwd) values (1, 'boss', 0, :pwd)"));
            q.bindValue(QStringLiteral("pwd"), stored);
            q.exec();
        }
        const std::unique_ptr<Installation> inst = install();
        QCOMPARE(LoginService(*inst->app).signIn(QStringLiteral("boss"), typed),
                 signedIn ? LoginService::Result::SignedIn : LoginService::Result::WrongPassword);

        // Column 3 is pwd of the only account.
        const QString after = accounts().text(0, 3);
        if (!rehashed) {
            QCOMPARE(after, stored);
            return;
        }
        // On failure, the stored value is printed.
        QVERIFY2(PasswordHash::isHashed(after), qPrintable(after));
        QVERIFY(PasswordHash::verify(typed, after));
        // The new hash is case-sensitive: "Geheim 1" verifies and "geheim 1" does not.
        QVERIFY(!PasswordHash::verify(typed.toLower(), after));
        // The program's own copy too, and the next sign-in takes the new value.
        Dataset &users = inst->app->DMod.dataset(Chain::User);
        QCOMPARE(users.text(users.findRow(QStringLiteral("NAME"), QStringLiteral("boss")), QStringLiteral("PWD")), after);
        QCOMPARE(LoginService(*inst->app).signIn(QStringLiteral("boss"), typed), LoginService::Result::SignedIn);
        QCOMPARE(accounts().text(0, 3), after);
    }

    void fieldsAreNamedAfterTheirLabels_data()
    {
        QTest::addColumn<bool>("firstAccount");
        QTest::newRow("sign-in") << false;
        QTest::newRow("first account") << true;
    }
    // Every visible field that is a label's buddy takes the label's text, without colons and
    // trimmed, as its accessible name.
    void fieldsAreNamedAfterTheirLabels()
    {
        QFETCH(bool, firstAccount);
        QVERIFY(useBackend(QStringLiteral("embedded")));
        if (!firstAccount) {
            FbConnection conn;
            conn.open(params());
            conn.executeImmediate(QStringLiteral("insert into useraccount (id, name, rights) values (1, 'boss', 0)"));
        }
        const std::unique_ptr<Installation> inst = install();
        // Written after install and before the form is built. The names checked below are German.
        IniFile(inst->folder->file(QStringLiteral("Language.ini")))
            .writeString(QStringLiteral("Language"), QStringLiteral("Type"), QStringLiteral("5"));
        TLoginForm form(*inst->app, inst->ui);
        QVERIFY(form.prepare());
        QCOMPARE(form.isCreatingFirstAccount(), firstAccount);
        form.show();
        int fields = 0;
        // Labels without a buddy, or whose buddy is hidden, are not counted.
        for (QLabel *label : form.findChildren<QLabel *>()) {
            QWidget *field = label->buddy();
            if (!field || !field->isVisibleTo(&form))
                continue;
            ++fields;
            QString text = label->text();
            QCOMPARE(field->accessibleName(), text.remove(QLatin1Char(':')).trimmed());
        }
        // The first-account dialog has one more visible field than sign-in, which is the repeat
        // field.
        QCOMPARE(fields, firstAccount ? 4 : 3);
        // Every field is some label's buddy, and the names follow the language.
        for (QWidget *field : std::initializer_list<QWidget *>{form.UsernameCB, form.UsernameCB->lineEdit(),
                                                              form.UserPasswordEdit, form.CheckBox1}) {
            QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
        }
        QCOMPARE(form.UsernameCB->accessibleName(), QStringLiteral("Benutzername"));
        QCOMPARE(form.UserPasswordEdit->accessibleName(), QStringLiteral("Passwort"));
        if (firstAccount)
            QVERIFY(!form.RepeatPasswordEdit->accessibleName().isEmpty());
    }
};

// The class is declared in this .cpp with Q_OBJECT, so its moc output is included here.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
