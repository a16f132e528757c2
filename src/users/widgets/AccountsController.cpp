/*
 * Drives the user-accounts page. The constructor wires the add, edit and delete buttons and the
 * settings-strip button to handlers, and each handler runs inside run() so that refusals and
 * failures end as messages. A handler reads the grid's current row through selectedAccount(), asks
 * AccountService whether the action is allowed, checks the account's password where it has one,
 * and opens a form through m_runDialog. showUntilSaved pairs that dialog with a save step whose
 * false result brings the dialog back with what was typed. When an edit collides with another
 * installation's change, resolveConflict resets the form's starting point to the stored row.
 */
#include "users/widgets/AccountsController.h"

#include "context/AppContext.h"
#include "context/RecordConflict.h"
#include "data/RecordGuard.h"
#include "base/UserInterface.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/GridBinding.h"
#include "base/widgets/DialogLoop.h"
#include "users/AccountService.h"
#include "base/Rights.h"
#include "users/widgets/UserForms.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// The grid binding is fetched once from the browse controller. m_runDialog defaults to a modal
// exec and can be replaced through setDialogRunner.
AccountsController::AccountsController(AppContext &app, const WindowParts &window, WindowNavigation &navigation, BrowseController &browse, UserInterface &ui,
                                       QObject *parent)
    : QObject(parent),
      m_app(app),
      m_parts(window), m_nav(navigation),
      m_ui(ui),
      m_grid(browse.binding(window.userList.grid)),
      m_runDialog([](QDialog &dialog) { return dialog.exec(); })
{
    // Whole rows are selected, so the grid's current row always names one account for
    // selectedAccount().
    m_grid->grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
    const WindowParts::ListPage &users = m_parts.userList;
    connect(users.addButton, &QPushButton::clicked, this, &AccountsController::AddNewUserButtonClick);
    connect(users.editButton, &QPushButton::clicked, this, &AccountsController::EditUserButtonClick);
    connect(users.deleteButton, &QPushButton::clicked, this, &AccountsController::DeleteUserButtonClick);
    // The window switches to the page itself; the grid then shows its current account.
    connect(m_parts.settingsStrip.userManagement, &QPushButton::clicked, this,
            &AccountsController::showAccountsPage);
}

void AccountsController::showAccountsPage()
{
    m_nav.showPage(m_parts.userList.page);
    // Switching the page alone would leave the grid at its old position; showCurrent brings the
    // current account into view.
    m_grid->showCurrent();
}

void AccountsController::run(const std::function<void()> &command)
{
    // AccountRefused is caught first, so a refusal shows as a plain message. Any other CryoError
    // goes to the error box. Every other exception passes through unchanged.
    try {
        command();
    } catch (const AccountRefused &e) {
        m_ui.showMessage(e.message());
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

std::optional<UserAccount> AccountsController::selectedAccount() const
{
    // Every handler returns quietly on nullopt, so an empty grid makes the buttons do nothing.
    return AccountService(m_app).accountAt(m_grid->dataset().currentRow());
}

std::optional<QString> AccountsController::askPassword(const UserAccount &account, const char *captionKey)
{
    // An account without a password gives an empty string rather than nullopt, so the caller goes
    // on without a prompt and passes the empty text on as the password.
    if (!account.hasPassword())
        return QString();
    const std::optional<QString> typed = m_ui.promptText(m_app.L(QString::fromLatin1(captionKey)),
                                                         m_app.L(QStringLiteral("Enter_password")), QString(),
                                                         true);
    // A cancelled prompt and a wrong password give the same invalid_password message, and both
    // return nullopt.
    if (!typed || !AccountService::passwordMatches(account, *typed)) {
        m_ui.showMessage(m_app.L(QStringLiteral("invalid_password")));
        return std::nullopt;
    }
    return typed;
}

void AccountsController::AddNewUserButtonClick()
{
    run([this] {
        AccountService accounts(m_app);
        // It is called only for what it throws. A refusal ends the command in run before any form
        // is built.
        accounts.checkMayAdd();
        TNewUserForm form(m_app, m_ui);
        // The form opens at level 0. The selected account's level, if there is one, becomes the
        // level that UserRightsCBChange falls back to when the user may not choose levels.
        form.setLevel(0);
        if (const std::optional<UserAccount> selected = selectedAccount())
            form.setSelectedRights(selected->level());
        // Text the database cannot store brings the dialog back with what was typed.
        const bool added = showUntilSaved([&] { return m_runDialog(form); }, [&] {
            try {
                // With no rights item selected, the account is added at level 0.
                accounts.add(form.UserNameEdit->text(), form.level().value_or(0), form.UserPasswordEdit->text());
                return true;
            } catch (const InputRefused &e) {
                m_ui.showMessage(e.message());
                // Returning false reopens the dialog, keeping the name and password the user
                // typed.
                return false;
            }
        });
        if (added)
            m_grid->showCurrent();
    });
}

void AccountsController::EditUserButtonClick()
{
    run([this] {
        const std::optional<UserAccount> account = selectedAccount();
        // Nothing is selected, so nothing happens and no message is shown.
        if (!account)
            return;
        AccountService accounts(m_app);
        accounts.checkMayEdit(*account);
        // The password typed here is passed to every edit attempt below as proof that the user
        // knows it.
        const std::optional<QString> typed = askPassword(*account, "Edit_account");
        if (!typed)
            return;
        // The account as the dialog read it; after another installation's
        // change, as stored then.
        UserAccount read = *account;
        // The form works on the copy read, not on account. That lets the conflict path replace it
        // with the stored row and save again against that row.
        TEditUserForm form(m_app, m_ui, read);
        form.setSelectedRights(read.level());
        const bool saved = showUntilSaved([&] { return m_runDialog(form); }, [&] {
            // The change is read from the form on each attempt, so a reopened dialog saves
            // whatever is in it now.
            const AccountChange change = form.change();
            try {
                accounts.edit(read, change, *typed);
                return true;
            } catch (const InputRefused &e) {
                m_ui.showMessage(e.message());
            } catch (const RecordGoneError &) {
                // The account was deleted elsewhere. Answering no reopens the dialog, and
                // answering yes adds the typed values as a new account.
                if (!m_ui.askYesNo(RecordConflict::goneQuestion(m_app, read.name, "Save_as_new_account")))
                    return false;
                // With no level chosen, the new account gets level 3.
                accounts.add(change.name, change.rights.value_or(3), change.password);
                return true;
            } catch (const RecordChangedError &e) {
                AccountChange merged;
                const UserInterface::ConflictChoice choice = resolveConflict(read, change, e, merged);
                // Going back leaves read and the form as they were, so the next save is again
                // guarded by the old row and can conflict again.
                if (choice == UserInterface::ConflictChoice::Back)
                    return false;
                // The dialog shows the account as stored now, and on top of it
                // the user's changes when they keep them.
                form.setAccount(read);
                form.setSelectedRights(read.level());
                if (choice == UserInterface::ConflictChoice::KeepMine) {
                    form.showChange(merged);
                    // Saved again at once, guarded by what was just read.
                    try {
                        // The merged change is saved at once against the row just read, without
                        // showing the dialog again.
                        accounts.edit(read, merged, *typed);
                        return true;
                    } catch (const RecordChangedError &) {
                        // Changed once more meanwhile: the dialog comes back to save again.
                    }
                }
            }
            // Reached after refused input, after any choice other than KeepMine, or after a second
            // conflict. Each of these reopens the dialog.
            return false;
        });
        if (saved)
            m_grid->showCurrent();
    });
}

// stored starts as a copy of read, and only NAME, PWD and RIGHTS are taken from the conflict's
// row, so every other field keeps the value read when the dialog opened.
UserInterface::ConflictChoice AccountsController::resolveConflict(UserAccount &read, const AccountChange &change,
                                                                 const RecordChangedError &conflict,
                                                                 AccountChange &merged)
{
    UserAccount stored = read;
    stored.name = conflict.stored().value(QStringLiteral("NAME")).toString();
    stored.pwd = conflict.stored().value(QStringLiteral("PWD")).toString();
    stored.rights = conflict.stored().value(QStringLiteral("RIGHTS"));
    auto levelText = [](const QVariant &rights) { return Rights::levelText(rights); };
    // Changes are measured against read, the values the dialog opened with, not against the values
    // stored now.
    const bool nameChanged = change.name != read.name;
    const bool rightsChanged = change.rights && change.rights != read.level();
    // A password counts as changed when one was typed or removal was ticked. An empty box without
    // the tick means the password is left alone.
    const bool passwordChanged = !change.password.isEmpty() || change.removePassword;
    QVector<RecordConflict::Field> fields;
    // One line is built for each column the conflict reports. Any column other than NAME and
    // RIGHTS is shown as the password line, with its values hidden.
    for (const RecordChangedError::Field &f : conflict.fields()) {
        RecordConflict::Field line;
        if (f.column == QLatin1String("NAME")) {
            line = {m_app.L(QStringLiteral("User_name")), RecordConflict::shown(m_app, f.read.toString()),
                    RecordConflict::shown(m_app, f.stored.toString()), std::nullopt};
            // The user's own value appears only for fields the user actually changed, so an
            // untouched field shows just the read and stored values.
            if (nameChanged)
                line.typed = RecordConflict::shown(m_app, change.name);
        } else if (f.column == QLatin1String("RIGHTS")) {
            line = {m_app.L(QStringLiteral("Rights")), RecordConflict::shown(m_app, levelText(f.read)),
                    RecordConflict::shown(m_app, levelText(f.stored)), std::nullopt};
            if (rightsChanged)
                line.typed = RecordConflict::shown(m_app, levelText(*change.rights));
        } else {
            // A password is never shown, not even hashed.
            line = {m_app.L(QStringLiteral("password")), RecordConflict::hidden(m_app), RecordConflict::hidden(m_app),
                    std::nullopt};
            if (passwordChanged)
                line.typed = RecordConflict::hidden(m_app);
        }
        fields << line;
    }
    const UserInterface::ConflictChoice choice =
        m_ui.chooseOnConflict(RecordConflict::changedQuestion(m_app, read.name, fields));
    if (choice == UserInterface::ConflictChoice::Back)
        return choice;
    // The caller's read now holds the stored row, and the next save is guarded by it.
    read = stored;
    // What the user changed on top of what is stored now.
    merged = change;
    // Fields the user left alone take the stored values, so the retry does not undo the other
    // installation's change. Example: the user changed only the password while another
    // installation renamed the account from ana to anna; merged.name becomes anna and the password
    // change is kept.
    if (!nameChanged)
        merged.name = stored.name;
    if (!rightsChanged)
        merged.rights = stored.level();
    return choice;
}

void AccountsController::DeleteUserButtonClick()
{
    run([this] {
        const std::optional<UserAccount> account = selectedAccount();
        if (!account)
            return;
        AccountService accounts(m_app);
        // A refusal ends the command through run before any password prompt appears.
        accounts.checkMayDelete(*account);
        const std::optional<QString> typed = askPassword(*account, "Delete_account");
        if (!typed)
            return;
        // The confirmation comes after the password check, so a wrong password never reaches this
        // question.
        if (!m_ui.askYesNo(m_app.L(QStringLiteral("Do_you_want_to_delete_this_user_account_permanently"))))
            return;
        try {
            accounts.remove(*account, *typed);
        } catch (const AccountRefused &) {
            // The grid is refreshed even when the removal is refused. The exception is then
            // rethrown so that run shows the refusal. Other failures skip this refresh.
            m_grid->showCurrent();
            throw;
        }
        m_grid->showCurrent();
    });
}
