#pragma once

#include "context/widgets/WindowParts.h"
#include "base/UserInterface.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class AppContext;
class BrowseController;
class GridBinding;
class QDialog;
class UserInterface;
struct AccountChange;
struct UserAccount;
class RecordChangedError;

// The "User accounts" settings page: the user grid and its "Add new..",
// "Edit" and "Delete" commands with their prompts, dialogs and messages.
class AccountsController : public QObject
{
    Q_OBJECT

public:
    // Runs a dialog modally and returns its result; tests answer it by script.
    using DialogRunner = std::function<int(QDialog &)>;

    AccountsController(AppContext &app, const WindowParts &window, WindowNavigation &navigation, BrowseController &browse, UserInterface &ui,
                       QObject *parent = nullptr);

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    GridBinding *userGrid() const { return m_grid; }

    void AddNewUserButtonClick();
    void EditUserButtonClick();
    void DeleteUserButtonClick();
    // The accounts page of the settings area.
    void showAccountsPage();

private:
    std::optional<UserAccount> selectedAccount() const;
    // Asks for the account's password when it has one; nullopt after a wrong
    // answer or a cancelled prompt, which has been reported already.
    std::optional<QString> askPassword(const UserAccount &account, const char *captionKey);
    // Another installation changed the account while it was edited: shows
    // what changed and returns the user's choice. Unless the user goes back
    // to the dialog, read becomes the account as stored now, and merged the
    // user's changes on top of it.
    UserInterface::ConflictChoice resolveConflict(UserAccount &read, const AccountChange &change,
                                                  const RecordChangedError &conflict, AccountChange &merged);
    // Runs a command: refusals as messages, other failures in the error box.
    void run(const std::function<void()> &command);

    AppContext &m_app;
    WindowParts m_parts;
    WindowNavigation &m_nav;
    UserInterface &m_ui;
    GridBinding *m_grid;
    DialogRunner m_runDialog;
};
