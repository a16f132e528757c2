#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AppContext;

// The checks behind the sign-in dialog.
class LoginService
{
public:
    enum class Result { NoSuchAccount, WrongPassword, SignedIn };

    explicit LoginService(AppContext &app) : m_app(app) {}

    // Account names in name order; an empty table gives one empty entry.
    QStringList PopulateUserCB();
    bool hasAccounts();
    // Refreshes the accounts, finds the name exactly, remembers it, checks the
    // password; on success sets the signed-in user and level and logs "Login".
    // A settings file or log that cannot be written does not stop it. An
    // older clear password (or a weaker hash) is stored hashed anew on every
    // sign-in that proves it.
    // The password check (a deliberately slow hash) runs through runCheck
    // when given, so a window can keep its event loop going meanwhile.
    using CheckRunner = std::function<bool(const std::function<bool()> &check)>;
    Result signIn(const QString &name, const QString &password, const CheckRunner &runCheck = {});
    // With no account at all, the first one is an administrator. It is made
    // only while the account table is still empty, checked in the statement
    // that inserts it: of two installations that try at once, the second waits
    // for the first and then creates nothing. False when an account was there
    // first; InputRefused when the database cannot store the name.
    bool createFirstAdministrator(const QString &name, const QString &password);

private:
    void storeHashed(qint64 id, const QString &stored, const QString &password);

    AppContext &m_app;
};
