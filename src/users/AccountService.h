#pragma once

#include "base/CryoError.h"
#include "data/DbError.h"

#include <QString>
#include <QVariant>

#include <optional>

class AppContext;

// A command the account rules refuse; the text is what the user is shown.
class AccountRefused : public CryoError
{
public:
    using CryoError::CryoError;
};

// Typed text the database cannot store: nothing was written and the dialog
// keeps what was typed. The message names the field by its label and the
// characters.
class InputRefused : public AccountRefused
{
public:
    using AccountRefused::AccountRefused;
    // From the refusal of the statement parameter "name" or "pwd"; the name
    // field is labelled with the language text of nameLabelKey.
    static InputRefused forText(AppContext &app, const UnstorableTextError &refusal, const QString &nameLabelKey);
};

// One row of USERACCOUNT as the user list holds it.
struct UserAccount
{
    int id = 0;
    QString name;
    QVariant rights;   // invalid when null
    QString pwd;

    bool hasPassword() const { return !pwd.isEmpty(); }
    // RIGHTS is exactly 0; a null RIGHTS is no administrator.
    bool isAdministrator() const;
    // The level shown by the dialogs' drop-down: RIGHTS, or none when null or out of range.
    std::optional<int> level() const;
};

// What the edit dialog hands back.
struct AccountChange
{
    QString name;
    std::optional<int> rights;     // nullopt: RIGHTS stays as stored
    QString password;              // empty: keep the current password
    bool removePassword = false;   // administrators only
};

// The rules of the "User accounts" page, on the signed-in user of an
// AppContext and its user list (UserDataset). Every refusal throws
// AccountRefused with the language text to show; database failures throw
// DbError. The dialogs and prompts around them live in AccountsController.
//
// Beyond the page's own rules, an account other than one's own may only be
// edited by an administrator: otherwise any user could take over an
// administrator account that has no password by giving it one.
class AccountService
{
public:
    static constexpr const char *Table = "USERACCOUNT";

    explicit AccountService(AppContext &app) : m_app(app) {}

    // The user list's row; rows outside the list give nullopt.
    std::optional<UserAccount> accountAt(int row) const;
    std::optional<UserAccount> accountById(int id) const;
    // The account the user signed in with: the first of that name in name order.
    std::optional<UserAccount> ownAccount() const;
    bool isOwnAccount(const UserAccount &account) const;

    // Whether the signed-in user may pick rights levels in the dialogs: only
    // one who signed in as an administrator.
    bool mayChooseLevels() const;
    // Exactly one administrator exists and it is this account.
    bool isLastAdministrator(const UserAccount &account);
    // Empty PWD matches only nothing typed; see PasswordHash::verify.
    static bool passwordMatches(const UserAccount &account, const QString &typed);

    void checkMayAdd() const;
    void checkMayEdit(const UserAccount &account) const;
    void checkMayDelete(const UserAccount &account) const;
    // The typed text must match the account's password when it has one.
    void checkPassword(const UserAccount &account, const QString &typed) const;

    // Inserts the account (password stored hashed), reloads the user list and
    // moves to its last row. Returns the new ID.
    int add(const QString &name, int rights, const QString &password);
    // Saves the dialog's values over the account; currentPassword is what the
    // user typed to open the dialog. Reloads the user list and moves to the
    // row of the saved name. Writes only while the account is stored as
    // given (NAME, PWD, RIGHTS); otherwise nothing is written and
    // RecordGoneError or RecordChangedError (data/RecordGuard.h) says why.
    void edit(const UserAccount &account, const AccountChange &change, const QString &currentPassword);
    // Deletes the account unless it is the last administrator, then reloads
    // the user list either way; a refusal is thrown after the reload.
    void remove(const UserAccount &account, const QString &currentPassword);

private:
    QString text(const char *key) const;
    void refuseRights() const;
    void reload();

    AppContext &m_app;
};
