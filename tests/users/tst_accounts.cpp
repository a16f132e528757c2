/*
 * Drives the user accounts settings page of a fully started program, using a new ProgramFixture
 * for each test. Tests click the page's buttons and answer its dialogs, prompts and questions
 * through ScriptedUi queues, then check both the useraccount table and the messages the program
 * showed. start() signs in, installs a dialog runner that counts each dialog and passes it to
 * m_step, and opens the page. select() moves the grid's current row, while stored() and
 * everyAccount() read the table over the program's own connection to see what was really written.
 * Several tests also call AccountService directly, to show that its rules hold without any dialog.
 */
#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "app/widgets/TFm.h"
#include "data/FbConnection.h"
#include "data/SqlQuery.h"
#include "users/AccountService.h"
#include "users/PasswordHash.h"
#include "base/Rights.h"
#include "users/widgets/AccountsController.h"
#include "users/widgets/UserForms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <functional>

// Registers std::optional<QString> as a meta-type so a QTest data column can hold it.
// passwordPrompt_data uses an empty optional both where no prompt is expected and where the prompt
// is cancelled.
Q_DECLARE_METATYPE(std::optional<QString>)

// The "User accounts" page in a whole program: its commands, dialogs and rules.
class TestAccounts : public QObject
{
    Q_OBJECT

private:
    using DialogStep = std::function<void(QDialog &)>;

    // Rebuilt in init() and reset in cleanup(), which QtTest calls around every test function and
    // every data row, so no test sees another's accounts.
    std::unique_ptr<ProgramFixture> m_fx;
    // Counts the dialogs the runner opened in the current test. Tests compare it with 0 to prove a
    // command was refused before any dialog, and steps read it to tell a first showing from a
    // later one.
    int m_dialogsRun = 0;
    // Script run against each dialog while it is shown; when it is null the dialog is just
    // rejected. Steps that capture locals by reference are set and used within one test function,
    // before init() clears the member.
    DialogStep m_step;

    AppContext &app() { return m_fx->program().app(); }
    TFm &window() { return m_fx->program().window(); }
    ScriptedUi &ui() { return m_fx->ui(); }
    // Looks up the program's text for a key, so expectations match whatever the program shows for
    // that key.
    QString text(const char *key) { return app().L(QString::fromLatin1(key)); }
    QString rightsMessage() { return text("You_do_not_have_the_rights_to_perform_this_action"); }
    // The program's in-memory account list behind the grid. It can differ from the database until
    // it is read again, which the administrator and conflict tests rely on.
    Dataset &users() { return app().DMod.dataset(Chain::User); }

    // Starts signed in; every account dialog is answered by m_step.
    void start(const QString &user, const QString &password = QString())
    {
        QVERIFY(m_fx->start(user, password));
        auto *accounts = m_fx->program().findChild<AccountsController *>();
        QVERIFY(accounts);
        // Replaces the modal run. The dialog is shown first so visibility checks work, and m_step
        // acts on it. If the step left it open, it is rejected, so a step that never saves still
        // ends the run. The controller then gets whatever result the dialog ended with.
        accounts->setDialogRunner([this](QDialog &dialog) {
            ++m_dialogsRun;
            dialog.show();
            if (m_step)
                m_step(dialog);
            if (dialog.isVisible())
                dialog.reject();
            return dialog.result();
        });
        // The QCOMPARE confirms that the button switched the settings page control to the accounts
        // page; every later click goes to that page's grid and buttons.
        window().named<QPushButton>("usermanagement_button")->click();
        QCOMPARE(window().settingsPageControl()->currentWidget(), window().named<QWidget>("USeraccounts"));
    }
    void select(const QString &name)
    {
        // A failed QVERIFY or QCOMPARE here returns only from this helper. The failure is still
        // recorded, but the calling test goes on.
        auto *grid = window().named<QTableView>("UserGrid");
        const int row = users().findRow(QStringLiteral("NAME"), name);
        QVERIFY2(row >= 0, qPrintable(name));
        // Moving the grid's index must also move the dataset's current row, as the next line
        // checks. The page's commands are then issued with that row selected.
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QCOMPARE(users().currentRow(), row);
    }
    void click(const char *button) { window().named<QPushButton>(button)->click(); }
    // One column of the account's row, straight from the database; invalid when there is no such account.
    QVariant stored(const QString &name, const char *column)
    {
        SqlQuery q(app().DMod.SQLConnection);
        // The column name goes into the SQL text as given, so callers pass only fixed names such
        // as ID, RIGHTS or PWD; the account name is bound as a parameter.
        q.setSql(QStringLiteral("select %1 from useraccount where name = :name").arg(QLatin1String(column)));
        q.bindValue(QStringLiteral("name"), name);
        const RowSet rows = q.select();
        // No match, or more than one, both count as no such account.
        if (rows.rowCount() != 1)
            return QVariant();
        // An invalid cell, such as an absent password, becomes an empty string. A found row
        // therefore never reads as a missing one, and a password-less account reads "" for PWD.
        return rows.value(0, 0).isValid() ? rows.value(0, 0) : QVariant(QString());
    }
    bool exists(const QString &name) { return stored(name, "ID").isValid(); }
    // One "id|name|rights|pwd" line per account, in id order, with a missing password written as
    // empty. Comparing two snapshots proves that nothing at all was written in between.
    QStringList everyAccount()
    {
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(QStringLiteral("select id || '|' || name || '|' || rights || '|' || coalesce(pwd, '') from useraccount order by id"));
        const RowSet rows = q.select();
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.text(r, 0);
        return out;
    }
    UserAccount account(const QString &name)
    {
        // The service's view of the account comes from its row in the in-memory list. When
        // accountAt yields nothing, for instance for an unknown name, a default UserAccount is
        // returned instead.
        const auto a = AccountService(app()).accountAt(users().findRow(QStringLiteral("NAME"), name));
        return a.value_or(UserAccount());
    }
    // A dynamic_cast to a reference throws std::bad_cast on a dialog of another type, so a step
    // written for the wrong dialog fails at once.
    static TEditUserForm &editForm(QDialog &d) { return dynamic_cast<TEditUserForm &>(d); }
    static TNewUserForm &newForm(QDialog &d) { return dynamic_cast<TNewUserForm &>(d); }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_dialogsRun = 0;
        m_step = nullptr;
    }
    void cleanup() { m_fx.reset(); }

    // Builds 4 levels × 5 commands = 20 rows. Level 0 is allowed everything; every other level is
    // allowed only "edit own". For example, "level 2, delete" expects a refusal.
    void rightsByLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("allowed");
        const char *const commands[] = {"add", "edit own", "edit other", "delete", "log"};
        for (int level = 0; level <= 3; ++level) {
            for (const char *command : commands) {
                // Only an administrator manages accounts and the log; everyone may edit their own account.
                const bool allowed = level == 0 || QLatin1String(command) == QLatin1String("edit own");
                QTest::addRow("level %d, %s", level, command) << level << QString::fromLatin1(command) << allowed;
            }
        }
    }
    void rightsByLevel()
    {
        QFETCH(int, level);
        QFETCH(QString, command);
        QFETCH(bool, allowed);
        m_fx->addAccount(QStringLiteral("boss"), 0);
        m_fx->addAccount(QStringLiteral("me"), level);
        m_fx->addAccount(QStringLiteral("other"), 3);   // no password: the page's own rule would let anyone in
        // "me" has no password, so no sign-in password is passed.
        start(QStringLiteral("me"));

        QString changed;
        bool changeExpected = true;
        // A successful add leaves a new level 3 account named "added", so changed holds that name
        // and is expected to exist.
        if (command == QLatin1String("add")) {
            m_step = [](QDialog &d) {
                newForm(d).UserNameEdit->setText(QStringLiteral("added"));
                newForm(d).UserRightsCB->setCurrentIndex(3);
                newForm(d).SaveButton->click();
            };
            click("AddNewUserButton");
            changed = QStringLiteral("added");
        } else if (command == QLatin1String("edit own") || command == QLatin1String("edit other")) {
            const QString target = command == QLatin1String("edit own") ? QStringLiteral("me") : QStringLiteral("other");
            select(target);
            m_step = [target](QDialog &d) {
                editForm(d).UserNameEdit->setText(target + QStringLiteral("-renamed"));
                editForm(d).SaveButton->click();
            };
            click("EditUserButton");
            changed = target + QStringLiteral("-renamed");
        } else if (command == QLatin1String("delete")) {
            // The queued yes answers the delete confirmation. changeExpected is false because
            // success means "other" is gone afterwards.
            select(QStringLiteral("other"));
            ui().yesNoAnswers.enqueue(true);
            click("DeleteUserButton");
            changeExpected = false;
            changed = QStringLiteral("other");
        } else {
            // Clearing the log targets no account, so changed stays empty and only the messages
            // and questions are checked.
            window().named<QAction>("Clearlog1")->trigger();
        }

        // An allowed command shows no rights message. The log instead asks one question; with no
        // yes/no answer queued by this test, it is not taken further here.
        if (allowed) {
            QVERIFY2(!ui().messages.contains(rightsMessage()), qPrintable(ui().messages.join('|')));
            if (command == QLatin1String("log"))
                QCOMPARE(ui().questions.size(), 1);   // the log asks before it clears
            else
                QCOMPARE(exists(changed), changeExpected);
        } else {
            // A refused command shows exactly the rights message, opens no dialog and asks
            // nothing. Where an account was targeted, the outcome is the opposite of success: no
            // "added", no renamed account, or "other" still present.
            QCOMPARE(ui().messages, QStringList{rightsMessage()});
            QCOMPARE(m_dialogsRun, 0);
            QVERIFY(ui().questions.isEmpty());
            if (!changed.isEmpty())
                QCOMPARE(exists(changed), !changeExpected);
        }
        QVERIFY(ui().errors.isEmpty());
    }

    // Three rows, all with admin and target at level 0 when signed in. "The only administrator":
    // admin is demoted in the database, leaving target as the sole level 0, so the deletion is
    // refused. "One of two": zed also holds level 0, so it succeeds. "None": every account is set
    // to 1, target is no longer an administrator, and it goes.
    void deletingAdministrators_data()
    {
        QTest::addColumn<bool>("secondAdministrator");
        QTest::addColumn<bool>("demotedElsewhere");
        QTest::addColumn<bool>("deleted");
        // In every row another installation has just taken level 0 from the signed-in
        // administrator, whose list still shows it; the count comes from the database.
        QTest::newRow("the only administrator") << false << false << false;
        QTest::newRow("one of two administrators") << true << false << true;
        QTest::newRow("no administrator in the database") << false << true << true;
    }
    void deletingAdministrators()
    {
        QFETCH(bool, secondAdministrator);
        QFETCH(bool, demotedElsewhere);
        QFETCH(bool, deleted);
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("target"), 0);
        if (secondAdministrator)
            m_fx->addAccount(QStringLiteral("zed"), 0);
        start(QStringLiteral("admin"));
        // Both updates go around the program, so its list still shows admin at level 0 until it is
        // read again.
        if (demotedElsewhere)
            m_fx->sql(QStringLiteral("update useraccount set rights = 1"));
        else
            m_fx->sql(QStringLiteral("update useraccount set rights = 1 where name = 'admin'"));
        // The signed-in administrator stays one in this installation's list.
        QVERIFY(app().IsAdmin());

        select(QStringLiteral("target"));
        ui().yesNoAnswers.enqueue(true);
        click("DeleteUserButton");
        // In every row the confirmation is asked before the database count decides the outcome.
        QCOMPARE(ui().questions, QStringList{text("Do_you_want_to_delete_this_user_account_permanently")});
        QCOMPARE(exists(QStringLiteral("target")), !deleted);
        if (deleted) {
            QVERIFY(ui().messages.isEmpty());
        } else {
            QCOMPARE(ui().messages, QStringList{QStringLiteral(
                "This account cannot be deleted: at least one administrator account is required.")});
        }
        // The list is read again either way.
        QCOMPARE(users().findRow(QStringLiteral("NAME"), QStringLiteral("target")) >= 0, !deleted);
        // After the reread, the list shows admin at the database's level 1 in every row.
        QCOMPARE(users().text(users().findRow(QStringLiteral("NAME"), QStringLiteral("admin")), QStringLiteral("RIGHTS")),
                 QStringLiteral("1"));
    }

    void answeringNoDeletesNothing()
    {
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("reader"), 3);
        start(QStringLiteral("admin"));
        select(QStringLiteral("reader"));
        // Answering no to the confirmation leaves the account and shows no message.
        ui().yesNoAnswers.enqueue(false);
        click("DeleteUserButton");
        QVERIFY(exists(QStringLiteral("reader")));
        QVERIFY(ui().messages.isEmpty());
    }

    // With one administrator, demoting it through the edit dialog must fail; with two, the same
    // edit is saved.
    void editDialogKeepsTheLastAdministrator_data()
    {
        QTest::addColumn<bool>("secondAdministrator");
        QTest::newRow("only administrator") << false;
        QTest::newRow("two administrators") << true;
    }
    void editDialogKeepsTheLastAdministrator()
    {
        QFETCH(bool, secondAdministrator);
        m_fx->addAccount(QStringLiteral("admin"), 0);
        if (secondAdministrator)
            m_fx->addAccount(QStringLiteral("admin2"), 0);
        start(QStringLiteral("admin"));
        select(QStringLiteral("admin"));
        int shownLevel = -1;
        // shownLevel is read right after the change, so it shows whether the combo box kept level
        // 2 or snapped back.
        m_step = [&](QDialog &d) {
            editForm(d).UserRightsCB->setCurrentIndex(2);
            shownLevel = editForm(d).UserRightsCB->currentIndex();
            editForm(d).SaveButton->click();
        };
        click("EditUserButton");
        QCOMPARE(m_dialogsRun, 1);
        if (secondAdministrator) {
            QCOMPARE(shownLevel, 2);
            QVERIFY(ui().messages.isEmpty());
            // With a second administrator, the demotion reaches the database.
            QCOMPARE(stored(QStringLiteral("admin"), "RIGHTS").toInt(), 2);
        } else {
            QCOMPARE(shownLevel, 0);   // snapped back
            QCOMPARE(ui().messages, QStringList{text("You_are_required_to_ahve_one_admin_account")});
            QCOMPARE(stored(QStringLiteral("admin"), "RIGHTS").toInt(), 0);
            // The rule holds without the dialog too.
            AccountChange change{QStringLiteral("admin"), 2, QString(), false};
            QVERIFY_THROWS_EXCEPTION(AccountRefused,
                                     AccountService(app()).edit(account(QStringLiteral("admin")), change, QString()));
            QCOMPARE(stored(QStringLiteral("admin"), "RIGHTS").toInt(), 0);
        }
    }

    void ownAccountWithoutAdministratorRights()
    {
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("reader"), 3, QStringLiteral("first"));
        // Signs in as a level 3 account with its own password, "first".
        start(QStringLiteral("reader"), QStringLiteral("first"));

        // Without the dialog the level cannot be raised, nor the password dropped or passed by.
        const UserAccount own = account(QStringLiteral("reader"));
        AccountService service(app());
        QVERIFY(service.isOwnAccount(own));
        // Three direct edits are refused: raising the level to 0, removing the password, and
        // setting a new password without the current one.
        QVERIFY_THROWS_EXCEPTION(AccountRefused,
                                 service.edit(own, {QStringLiteral("reader"), 0, QString(), false}, QStringLiteral("first")));
        QVERIFY_THROWS_EXCEPTION(AccountRefused,
                                 service.edit(own, {QStringLiteral("reader"), 3, QString(), true}, QStringLiteral("first")));
        QVERIFY_THROWS_EXCEPTION(AccountRefused,
                                 service.edit(own, {QStringLiteral("reader"), 3, QStringLiteral("x"), false}, QString()));
        // After the refusals, the level and the password are unchanged.
        QCOMPARE(stored(QStringLiteral("reader"), "RIGHTS").toInt(), 3);
        QVERIFY(PasswordHash::verify(QStringLiteral("first"), stored(QStringLiteral("reader"), "PWD").toString()));

        select(QStringLiteral("reader"));
        // Editing an account that has a password asks for it first; "first" answers that prompt.
        ui().promptAnswers.enqueue(QStringLiteral("first"));
        int shownLevel = -1;
        bool removeOffered = true;
        // The step tries everything at once: level 1, a new name and a new password. The removal
        // checkbox is read before any change.
        m_step = [&](QDialog &d) {
            TEditUserForm &f = editForm(d);
            removeOffered = f.RemovePasswordCheckBox->isVisibleTo(&f);
            f.UserRightsCB->setCurrentIndex(1);
            shownLevel = f.UserRightsCB->currentIndex();
            f.UserNameEdit->setText(QStringLiteral("reader2"));
            f.UserPasswordEdit->setText(QStringLiteral("second"));
            f.SaveButton->click();
        };
        click("EditUserButton");
        // The level snapped back and no removal was offered, yet the save went through. One rights
        // message was shown, "reader" became "reader2" at level 3, and "second" is now its
        // password.
        QCOMPARE(shownLevel, 3);   // the level snapped back to the account's own
        QVERIFY(!removeOffered);
        QCOMPARE(ui().messages, QStringList{rightsMessage()});
        QVERIFY(!exists(QStringLiteral("reader")));
        QCOMPARE(stored(QStringLiteral("reader2"), "RIGHTS").toInt(), 3);
        QVERIFY(PasswordHash::verify(QStringLiteral("second"), stored(QStringLiteral("reader2"), "PWD").toString()));
    }

    void otherAccountsNeedAnAdministrator_data()
    {
        // Two levels without administrator rights: 1 and 3.
        QTest::addColumn<int>("level");
        QTest::newRow("delete right") << 1;
        QTest::newRow("read only") << 3;
    }
    void otherAccountsNeedAnAdministrator()
    {
        QFETCH(int, level);
        // An administrator account without a password is open to anyone under the page's own rule.
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("user"), level);
        start(QStringLiteral("user"));
        select(QStringLiteral("admin"));
        // An answer is queued only to prove it stays unused, since the refusal comes before any
        // prompt.
        ui().promptAnswers.enqueue(QString());
        click("EditUserButton");
        QCOMPARE(ui().messages, QStringList{rightsMessage()});
        QCOMPARE(ui().promptAnswers.size(), 1);   // not even asked for a password
        QCOMPARE(m_dialogsRun, 0);

        // Setting a password on the password-less administrator account is refused by the service
        // too, even with an empty current password.
        QVERIFY_THROWS_EXCEPTION(AccountRefused,
                                 AccountService(app()).edit(account(QStringLiteral("admin")),
                                                            {QStringLiteral("admin"), 0, QStringLiteral("mine"), false},
                                                            QString()));
        // The administrator account still has no password afterwards.
        QCOMPARE(stored(QStringLiteral("admin"), "PWD").toString(), QString());
    }

    // Builds 2 commands × 6 cases = 12 rows. "Secret" differs from "secret" only in case and
    // fails; an empty answer and a cancelled prompt fail as well. "plain" is stored unhashed, as
    // older databases hold it, and still matches.
    void passwordPrompt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("accountPassword");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("passes");
        const std::pair<const char *, const char *> commands[] = {{"EditUserButton", "Edit_account"},
                                                                  {"DeleteUserButton", "Delete_account"}};
        for (const auto &[button, caption] : commands) {
            auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", button, name); };
            row("no password, no prompt") << button << caption << QString() << std::optional<QString>() << true;
            row("right password") << button << caption << "secret" << std::optional<QString>("secret") << true;
            row("wrong password") << button << caption << "secret" << std::optional<QString>("Secret") << false;
            row("empty answer") << button << caption << "secret" << std::optional<QString>(QString()) << false;
            row("cancelled prompt") << button << caption << "secret" << std::optional<QString>() << false;
            row("older clear password") << button << caption << "plain" << std::optional<QString>("plain") << true;
        }
    }
    void passwordPrompt()
    {
        QFETCH(QString, button);
        QFETCH(QString, accountPassword);
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, passes);
        m_fx->addAccount(QStringLiteral("admin"), 0);
        // The raw insert with a fixed id puts the password text into pwd as it is, bypassing
        // addAccount.
        if (accountPassword == QLatin1String("plain"))   // as older databases hold it
            m_fx->sql(QStringLiteral("insert into useraccount (id, name, rights, pwd) values (900, 'target', 3, 'plain')"));
        else
            m_fx->addAccount(QStringLiteral("target"), 3, accountPassword);
        start(QStringLiteral("admin"));
        select(QStringLiteral("target"));
        // A prompt is expected only when the account has a password.
        const bool prompted = !accountPassword.isEmpty();
        ui().promptAnswers.enqueue(answer);
        // The yes answer confirms the delete command and is left unused by the edit command.
        ui().yesNoAnswers.enqueue(true);
        click(button.toLatin1().constData());

        // A prompt consumes the queued answer. In the "no password" row, the one queued answer is
        // still there afterwards.
        QCOMPARE(ui().promptAnswers.size(), prompted ? 0 : 1);
        if (passes) {
            // A passing edit opens exactly one dialog; a passing delete removes "target".
            QVERIFY(ui().messages.isEmpty());
            if (button == QLatin1String("EditUserButton"))
                QCOMPARE(m_dialogsRun, 1);
            else
                QVERIFY(!exists(QStringLiteral("target")));
        } else {
            // Any failed prompt shows invalid_password and stops before the dialog or the
            // confirmation.
            QCOMPARE(ui().messages, QStringList{text("invalid_password")});
            QCOMPARE(m_dialogsRun, 0);
            QVERIFY(ui().questions.isEmpty());
            QVERIFY(exists(QStringLiteral("target")));
        }
    }

    // Rows give the stored password, the answer to the prompt, the text typed in the dialog,
    // whether removal is ticked, and the password the account should then accept. An empty value
    // means no password is left.
    void savedPassword_data()
    {
        QTest::addColumn<QString>("storedPwd");   // "hash:x" stores x hashed
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("signsInWith");
        QTest::newRow("empty box keeps the password") << "hash:secret" << "secret" << "" << false << "secret";
        QTest::newRow("typed password replaces it") << "hash:secret" << "secret" << "new one" << false << "new one";
        QTest::newRow("older clear value is hashed on save") << "plain" << "plain" << "" << false << "plain";
        QTest::newRow("older clear value replaced") << "plain" << "plain" << "new one" << false << "new one";
        QTest::newRow("administrator removes the password") << "hash:secret" << "secret" << "" << true << "";
        QTest::newRow("no password stays none") << "" << "" << "" << false << "";
        QTest::newRow("first password") << "" << "" << "new one" << false << "new one";
    }
    void savedPassword()
    {
        QFETCH(QString, storedPwd);
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(bool, remove);
        QFETCH(QString, signsInWith);
        m_fx->addAccount(QStringLiteral("admin"), 0);
        // mid(5) skips the five characters of "hash:". For example, "hash:secret" stores
        // PasswordHash::hash("secret"), while "plain" and "" are stored as written.
        const QString pwd = storedPwd.startsWith(QLatin1String("hash:")) ? PasswordHash::hash(storedPwd.mid(5)) : storedPwd;
        m_fx->sql(QStringLiteral("insert into useraccount (id, name, rights, pwd) values (900, 'target', 2, :pwd)"),
                  {{QStringLiteral("pwd"), pwd}});
        start(QStringLiteral("admin"));
        select(QStringLiteral("target"));
        // A prompt answer is queued only when the account has a password, since only then is one
        // asked for.
        if (!current.isEmpty())
            ui().promptAnswers.enqueue(current);
        bool removeOffered = false;
        m_step = [&](QDialog &d) {
            TEditUserForm &f = editForm(d);
            removeOffered = f.RemovePasswordCheckBox->isVisibleTo(&f);
            QCOMPARE(f.UserPasswordEdit->text(), QString());   // starts empty
            f.UserPasswordEdit->setText(typed);
            if (remove)
                f.RemovePasswordCheckBox->setChecked(true);
            f.SaveButton->click();
        };
        click("EditUserButton");
        QCOMPARE(m_dialogsRun, 1);
        // Removal is offered only when some password is stored, hashed or clear.
        QCOMPARE(removeOffered, !pwd.isEmpty());

        const QString after = stored(QStringLiteral("target"), "PWD").toString();
        if (signsInWith.isEmpty()) {
            QCOMPARE(after, QString());
        } else {
            // Any remaining password is stored hashed. Its clear text does not appear in the
            // stored value, and it verifies against the expected password.
            QVERIFY2(PasswordHash::isHashed(after), qPrintable(after));
            QVERIFY(!after.contains(signsInWith));
            QVERIFY(PasswordHash::verify(signsInWith, after));
            // An untouched hashed password stays exactly as it was, not rehashed. A clear one is
            // hashed on save even when nothing was typed, as in the "plain" row.
            if (storedPwd.startsWith(QLatin1String("hash:")) && typed.isEmpty())
                QCOMPARE(after, pwd);   // kept as it was
        }
        // The grid stays on the saved account.
        QCOMPARE(users().text(users().currentRow(), QStringLiteral("NAME")), QStringLiteral("target"));
    }

    void addedAccountIsHashedAndSelected()
    {
        m_fx->addAccount(QStringLiteral("admin"), 0);
        // A second account is present before the add, so the current-row check after it is not
        // trivially met by a one-row list.
        m_fx->addAccount(QStringLiteral("zz last by name"), 3);
        start(QStringLiteral("admin"));
        m_step = [](QDialog &d) {
            TNewUserForm &f = newForm(d);
            // A new dialog starts at level 0.
            QCOMPARE(f.level(), std::optional<int>(0));   // preselected
            f.UserNameEdit->setText(QStringLiteral("Newbie"));
            f.UserPasswordEdit->setText(QStringLiteral("pass word"));
            f.UserRightsCB->setCurrentIndex(2);
            f.SaveButton->click();
        };
        click("AddNewUserButton");
        QCOMPARE(stored(QStringLiteral("Newbie"), "RIGHTS").toInt(), 2);
        const QString pwd = stored(QStringLiteral("Newbie"), "PWD").toString();
        QVERIFY(PasswordHash::isHashed(pwd));
        QVERIFY(PasswordHash::verify(QStringLiteral("pass word"), pwd));
        // After the add, the grid's current row is the list's last row. Level 2 shows in the
        // sRights column as "Read, Write".
        QCOMPARE(users().currentRow(), users().rowCount() - 1);
        QCOMPARE(users().text(users().findRow(QStringLiteral("NAME"), QStringLiteral("Newbie")), QStringLiteral("sRights")),
                 QStringLiteral("Read, Write"));

        // A name the column cannot hold: the database's message, no new row.
        const int before = users().rowCount();
        m_step = [](QDialog &d) {
            // A 101-character name makes the database refuse the insert. Its own error text
            // arrives through ui().errors, and the list gains no row.
            newForm(d).UserNameEdit->setText(QString(101, QLatin1Char('x')));
            newForm(d).SaveButton->click();
        };
        click("AddNewUserButton");
        QCOMPARE(ui().errors.size(), 1);
        QVERIFY(!ui().errors.first().isEmpty());
        QCOMPARE(users().rowCount(), before);
    }

    void accountDialogControls()
    {
        m_fx->addAccount(QStringLiteral("admin"), 0);
        start(QStringLiteral("admin"));
        // Built directly rather than through the controller, so the runner and m_dialogsRun are
        // not involved.
        TNewUserForm form(app(), ui());
        // Before it is shown, the dialog carries a fixed English title. After show() it carries
        // the program's text for Add_new, as checked below.
        QCOMPARE(form.windowTitle(), QStringLiteral("New user account"));
        QCOMPARE(form.Label1->buddy(), form.UserNameEdit);
        QCOMPARE(form.Label2->buddy(), form.UserPasswordEdit);
        QCOMPARE(form.Label3->buddy(), form.UserRightsCB);
        QStringList items;
        for (int i = 0; i < form.UserRightsCB->count(); ++i)
            items << form.UserRightsCB->itemText(i);
        QCOMPARE(items, Rights::levelChoices());

        // Save is enabled only while the name box holds text.
        QVERIFY(!form.SaveButton->isEnabled());
        form.UserNameEdit->setText(QStringLiteral("a"));
        QVERIFY(form.SaveButton->isEnabled());
        form.UserNameEdit->clear();
        QVERIFY(!form.SaveButton->isEnabled());

        QCOMPARE(form.UserPasswordEdit->echoMode(), QLineEdit::Password);
        // Once the show-characters box is ticked, the password stays readable even after it is
        // unticked again.
        form.CheckBox1->setChecked(true);
        QCOMPARE(form.UserPasswordEdit->echoMode(), QLineEdit::Normal);
        form.CheckBox1->setChecked(false);
        QCOMPARE(form.UserPasswordEdit->echoMode(), QLineEdit::Normal);   // stays readable

        form.show();
        QCOMPARE(form.windowTitle(), text("Add_new"));
        QCOMPARE(form.Label1->text(), text("User_name"));
        QCOMPARE(form.Label2->text(), text("Enter_password"));
        QCOMPARE(form.CheckBox1->text(), text("show_character"));
        // Screen readers name every field as its label reads.
        QCOMPARE(form.UserNameEdit->accessibleName(), text("User_name"));
        QCOMPARE(form.UserPasswordEdit->accessibleName(), text("Enter_password"));
        QCOMPARE(form.CheckBox1->accessibleName(), text("show_character"));
        QCOMPARE(form.UserRightsCB->accessibleName(), QStringLiteral("Rights"));
        form.close();

        UserAccount admin = account(QStringLiteral("admin"));
        // An edit dialog opened on an account starts with that account's name and level, and with
        // Save enabled.
        TEditUserForm edit(app(), ui(), admin);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit user account"));
        QCOMPARE(edit.UserNameEdit->text(), QStringLiteral("admin"));
        QCOMPARE(edit.level(), std::optional<int>(0));
        QVERIFY(edit.SaveButton->isEnabled());
        edit.show();
        QCOMPARE(edit.windowTitle(), text("Edit"));
        // Every line edit, combo box and checkbox in both dialogs must carry a non-empty
        // accessible name; a failure reports the field's objectName.
        for (QDialog *dialog : {static_cast<QDialog *>(&form), static_cast<QDialog *>(&edit)}) {
            for (QWidget *field : dialog->findChildren<QWidget *>()) {
                if (qobject_cast<QLineEdit *>(field) || qobject_cast<QComboBox *>(field)
                    || qobject_cast<QCheckBox *>(field))
                    QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
            }
        }
    }

    void olderDatabaseRefusesTextItCannotStore_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        // The refused characters are separated by single spaces, as the message lists them.
        // Example: "αβγ lab" is expected to be reported as "α β γ".
        QTest::addColumn<QString>("refused");   // the characters named; empty when the name is stored
        // Builds 2 commands × 3 names = 6 rows. Only the Windows-1252 letters are expected to be
        // stored.
        for (const char *command : {"add", "edit"}) {
            QTest::addRow("%s: Windows-1252 letters", command) << command << QStringLiteral("Åsa Müller €") << QString();
            QTest::addRow("%s: Greek", command) << command << QStringLiteral("αβγ lab") << QStringLiteral("α β γ");
            QTest::addRow("%s: Japanese and an emoji", command)
                << command << QStringLiteral("管理 😀") << QStringLiteral("管 理 😀");
        }
    }
    void olderDatabaseRefusesTextItCannotStore()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, refused);
        {
            // Text columns without a character set, as older installations made them.
            FbConnection conn;
            conn.open({m_fx->folder().databasePath(), QStringLiteral("SYSDBA"), QString()});
            conn.executeImmediate(QStringLiteral("drop table useraccount"));
            conn.executeImmediate(QStringLiteral(
                "create table useraccount (id integer not null, name varchar(100) character set none,"
                " rights integer, pwd varchar(50) character set none, constraint pk_useraccount primary key (id))"));
        }
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("target"), 3);
        start(QStringLiteral("admin"));
        // A snapshot taken before the command, compared at the end to prove nothing was written.
        const QStringList before = everyAccount();

        QStringList shownAgain;
        // On the first showing the step types and saves. A second showing means the dialog came
        // back after a refusal, so it records the fields and cancels.
        m_step = [&](QDialog &d) {
            TNewUserForm &f = newForm(d);
            if (m_dialogsRun == 1) {
                f.UserNameEdit->setText(name);
                // The password is stored hashed, so even Cyrillic text can be saved in a column
                // without a character set.
                f.UserPasswordEdit->setText(QStringLiteral("пароль"));   // stored hashed, so any script will do
                f.SaveButton->click();
            } else {
                shownAgain << f.UserNameEdit->text() << f.UserPasswordEdit->text();
                f.CancelButton->click();
            }
        };
        if (command == QLatin1String("add")) {
            click("AddNewUserButton");
        } else {
            select(QStringLiteral("target"));
            click("EditUserButton");
        }
        QVERIFY(ui().errors.isEmpty());
        // A storable name opens one dialog and saves the password hashed. "target" remains only
        // for add, because edit renamed it.
        if (refused.isEmpty()) {
            QCOMPARE(m_dialogsRun, 1);
            QVERIFY(ui().messages.isEmpty());
            QVERIFY(PasswordHash::verify(QStringLiteral("пароль"), stored(name, "PWD").toString()));
            QCOMPARE(exists(QStringLiteral("target")), command == QLatin1String("add"));
            return;
        }
        // The message is the User_name label, ": ", the characters_cannot_be_stored text, a space
        // and the refused characters.
        QCOMPARE(ui().messages, QStringList{text("User_name") + QStringLiteral(": ")
                                            + text("characters_cannot_be_stored") + QLatin1Char(' ') + refused});
        // The dialog came back with what was typed; nothing was written.
        QCOMPARE(m_dialogsRun, 2);
        QCOMPARE(shownAgain, (QStringList{name, QStringLiteral("пароль")}));
        QCOMPARE(everyAccount(), before);
    }

    void saveRefusesAdministratorLevelToOthers()
    {
        // Made an administrator after signing in: manages accounts, but may not hand out level 0.
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("promoted"), 2);
        start(QStringLiteral("promoted"));
        m_fx->sql(QStringLiteral("update useraccount set rights = 0 where name = 'promoted'"));
        app().DMod.reload(Chain::User);
        QVERIFY(app().IsAdmin());
        // With admin selected, the new-account dialog starts at admin's level 0.
        select(QStringLiteral("admin"));

        bool stillOpen = false;
        bool saveEnabled = true;
        int shownLevel = -1;
        // Choosing level 3 snaps back to 0. Save is then clicked, and the dialog's state is read
        // right after.
        m_step = [&](QDialog &d) {
            TNewUserForm &f = newForm(d);
            f.UserNameEdit->setText(QStringLiteral("sneaky"));
            f.UserRightsCB->setCurrentIndex(3);
            shownLevel = f.UserRightsCB->currentIndex();   // back to the selected account's level
            f.SaveButton->click();
            stillOpen = f.isVisible();
            saveEnabled = f.SaveButton->isEnabled();
        };
        click("AddNewUserButton");
        // The level stayed at 0 and the dialog stayed open with Save disabled. Two rights messages
        // were shown in all, and nothing was written.
        QCOMPARE(shownLevel, 0);
        QVERIFY(stillOpen);
        QVERIFY(!saveEnabled);
        QCOMPARE(ui().messages, (QStringList{rightsMessage(), rightsMessage()}));
        QVERIFY(!exists(QStringLiteral("sneaky")));
        // The service refuses a level 0 account from this user as well.
        QVERIFY_THROWS_EXCEPTION(AccountRefused, AccountService(app()).add(QStringLiteral("sneaky"), 0, QString()));
    }

    // Another installation, on an attachment of its own, changes or deletes
    // the account while its edit dialog is open: the save writes nothing over
    // it unseen. The user keeps their changes on top of the other's, reloads,
    // or saves a deleted account anew.
    void accountChangedOrDeletedElsewhere_data()
    {
        using C = UserInterface::ConflictChoice;
        // The expected text "name|rights" comes from everyAccount() lines with the id and password
        // cut away. Example: in "renamed there, level here, keep mine", the other installation's
        // name lab-B is combined with this user's level 3, giving lab-B|3.
        QTest::addColumn<QString>("otherWrite");
        QTest::addColumn<bool>("typeName");     // A renames to "lab-A"
        QTest::addColumn<int>("typeLevel");     // -1: A leaves the level
        QTest::addColumn<int>("choice");        // the conflict answer
        QTest::addColumn<bool>("saveAsNew");    // the answer when the account is gone
        QTest::addColumn<QString>("changedLine");
        QTest::addColumn<QString>("expected");  // name|rights afterwards, "" for no account "lab"
        QTest::newRow("renamed there, level here, keep mine")
            << "update useraccount set name = 'lab-B' where name = 'lab'" << false << 3 << int(C::KeepMine) << false
            << "User name" << "lab-B|3";
        QTest::newRow("level there, name here, keep mine")
            << "update useraccount set rights = 1 where name = 'lab'" << true << -1 << int(C::KeepMine) << false
            << "Rights" << "lab-A|1";
        QTest::newRow("level there and here, keep mine")
            << "update useraccount set rights = 1 where name = 'lab'" << false << 3 << int(C::KeepMine) << false
            << "Rights" << "lab|3";
        // Reload drops what was typed: the dialog comes back showing lab at level 1 and is
        // cancelled, so lab|1 remains. Back shows lab-A at the first-read level 2, is cancelled,
        // and leaves lab|1 too.
        QTest::newRow("level there, name here, reload")
            << "update useraccount set rights = 1 where name = 'lab'" << true << -1 << int(C::Reload) << false
            << "Rights" << "lab|1";
        QTest::newRow("level there, name here, back to the dialog")
            << "update useraccount set rights = 1 where name = 'lab'" << true << -1 << int(C::Back) << false
            << "Rights" << "lab|1";
        // Once the password changes elsewhere, keeping the edits fails with invalid_password, and
        // the account stays lab|2.
        QTest::newRow("password there, name here: the old knowledge no longer opens it")
            << "update useraccount set pwd = 'x' where name = 'lab'" << true << -1 << int(C::KeepMine) << false
            << "Password" << "lab|2";
        // A deleted account is saved anew as lab-A|2 only on a yes; on a no, only admin remains.
        QTest::newRow("deleted there, saved as new")
            << "delete from useraccount where name = 'lab'" << true << -1 << int(C::Back) << true << "" << "lab-A|2";
        QTest::newRow("deleted there, not saved")
            << "delete from useraccount where name = 'lab'" << true << -1 << int(C::Back) << false << "" << "";
    }
    void accountChangedOrDeletedElsewhere()
    {
        QFETCH(QString, otherWrite);
        QFETCH(bool, typeName);
        QFETCH(int, typeLevel);
        QFETCH(int, choice);
        QFETCH(bool, saveAsNew);
        QFETCH(QString, changedLine);
        QFETCH(QString, expected);
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("lab"), 2);
        start(QStringLiteral("admin"));
        select(QStringLiteral("lab"));

        QStringList shownAgain;
        // The first showing types the edits, then writes through a second connection of its own
        // before Save. The save therefore meets a row that changed after the dialog read it. Later
        // showings only record their fields, and the runner rejects them.
        m_step = [&](QDialog &d) {
            TEditUserForm &f = editForm(d);
            if (m_dialogsRun > 1) {
                shownAgain << f.UserNameEdit->text() << QString::number(f.UserRightsCB->currentIndex());
                return;   // then cancelled
            }
            if (typeName)
                f.UserNameEdit->setText(QStringLiteral("lab-A"));
            if (typeLevel >= 0)
                f.UserRightsCB->setCurrentIndex(typeLevel);
            FbConnection other;
            other.open({m_fx->folder().databasePath(), QStringLiteral("SYSDBA"), QString()});
            SqlQuery q(other);
            q.setSql(otherWrite);
            q.exec();
            f.SaveButton->click();
        };
        // Both answers are queued for every row; only the one matching the case is consumed.
        ui().conflictAnswers.enqueue(UserInterface::ConflictChoice(choice));
        ui().yesNoAnswers.enqueue(saveAsNew);
        click("EditUserButton");

        const bool gone = otherWrite.startsWith(QLatin1String("delete"));
        if (gone) {
            // A deleted account is reported as a yes/no question, never as a conflict. The
            // question names the account on its own line.
            QVERIFY2(ui().questions.value(0).startsWith(text("Record_deleted_elsewhere") + QStringLiteral("\nlab\n")),
                     qPrintable(ui().questions.value(0)));
            QVERIFY(ui().conflicts.isEmpty());
        } else {
            QCOMPARE(ui().conflicts.size(), 1);
            const QString question = ui().conflicts.first();
            // The conflict question starts with the heading, the account name, a blank line and
            // then the changed field's label.
            QVERIFY2(question.startsWith(text("Record_changed_elsewhere") + QStringLiteral("\nlab\n\n") + changedLine
                                         + QLatin1Char('\n')),
                     qPrintable(question));
            // A password is never shown, not even hashed.
            if (changedLine == QLatin1String("Password"))
                QVERIFY2(!question.contains(QStringLiteral(" x\n")) && question.contains(text("Conflict_value_hidden")),
                         qPrintable(question));
        }
        if (UserInterface::ConflictChoice(choice) == UserInterface::ConflictChoice::Reload)
            QCOMPARE(shownAgain, (QStringList{QStringLiteral("lab"), QStringLiteral("1")}));
        // Back to the dialog: what the user typed, over the account as first read; then cancelled.
        if (!gone && UserInterface::ConflictChoice(choice) == UserInterface::ConflictChoice::Back)
            QCOMPARE(shownAgain, (QStringList{QStringLiteral("lab-A"), QStringLiteral("2")}));
        if (changedLine == QLatin1String("Password"))
            QCOMPARE(ui().messages, QStringList{text("invalid_password")});

        QStringList names;
        for (const QString &row : everyAccount())
            names << row.section(QLatin1Char('|'), 1, 2);
        // lab-A|2 would mean this user's edit overwrote the account; only the save-as-new row may
        // produce it.
        QVERIFY(!names.contains(QStringLiteral("lab-A|2")) || expected == QLatin1String("lab-A|2"));
        if (expected.isEmpty()) {
            QCOMPARE(names, QStringList{QStringLiteral("admin|0")});
        } else {
            QVERIFY2(names.contains(expected), qPrintable(names.join(QLatin1Char(' '))));
            // Exactly two accounts remain: admin and the expected one.
            QCOMPARE(names.size(), 2);
        }
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot of
// TestAccounts, with init() and cleanup() around each one.
QTEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
