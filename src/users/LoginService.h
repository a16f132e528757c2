#pragma once

#include <QString>
#include <QStringList>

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
    Result signIn(const QString &name, const QString &password);
    // With no account at all, the first one is an administrator.
    void createFirstAdministrator(const QString &name, const QString &password);

private:
    AppContext &m_app;
};
