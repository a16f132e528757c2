#include "users/LoginService.h"

#include "context/AppContext.h"
#include "data/DbError.h"
#include "users/AccountService.h"
#include "users/PasswordHash.h"

QStringList LoginService::PopulateUserCB()
{
    ServerQuery &query = m_app.DMod.query(Chain::User);
    Dataset &users = m_app.DMod.dataset(Chain::User);
    query.open();
    users.refresh();
    QStringList names;
    for (int r = 0; r < users.rowCount(); ++r)
        names << users.text(r, QStringLiteral("NAME"));
    if (names.isEmpty())
        names << QString();
    return names;
}

bool LoginService::hasAccounts()
{
    Dataset &users = m_app.DMod.dataset(Chain::User);
    m_app.DMod.query(Chain::User).open();
    users.refresh();
    return users.rowCount() > 0;
}

LoginService::Result LoginService::signIn(const QString &name, const QString &password, const CheckRunner &runCheck)
{
    Dataset &users = m_app.DMod.dataset(Chain::User);
    m_app.DMod.query(Chain::User).open();
    users.refresh();   // accounts made elsewhere since start-up are found
    const int row = users.findRow(QStringLiteral("NAME"), name);
    if (row < 0)
        return Result::NoSuchAccount;
    const QString accountName = users.text(row, QStringLiteral("NAME"));
    try {
        m_app.settings.WriteStrToIni(SettingKeys::UserName, accountName);
    } catch (const IniWriteError &) {
        // A folder that cannot be written still lets everyone sign in and read; the program says so once.
    }
    const QString stored = users.text(row, QStringLiteral("PWD"));
    const auto check = [password, stored] { return PasswordHash::verify(password, stored); };
    if (!(runCheck ? runCheck(check) : check()))
        return Result::WrongPassword;
    if (PasswordHash::needsRehash(stored))
        storeHashed(users.intValue(row, QStringLiteral("ID")), stored, password);
    m_app.SetUserRights(int(users.intValue(row, QStringLiteral("RIGHTS"))));   // null counts as 0
    m_app.SetLoggedInUser(accountName);
    m_app.log.CreateLogfile();
    try {
        m_app.LogUser(QStringLiteral("Login"), QStringLiteral("Ok"));
    } catch (const IniWriteError &) {
        // Told once with the settings, after the sign-in; the writes that must be logged are refused.
    }
    return Result::SignedIn;
}

void LoginService::storeHashed(qint64 id, const QString &stored, const QString &password)
{
    try {
        // Only while the value is still the one just checked: a password
        // changed meanwhile elsewhere stays as it was changed.
        SqlQuery &q = m_app.DMod.utilQuery(Chain::User);
        q.setSql(QStringLiteral("UPDATE USERACCOUNT SET PWD = :pwd WHERE ID = :id AND PWD = :old"));
        q.bindValue(QStringLiteral("pwd"), PasswordHash::forStorage(password));
        q.bindValue(QStringLiteral("id"), id);
        q.bindValue(QStringLiteral("old"), stored);
        if (q.exec() > 0)
            m_app.DMod.reload(Chain::User);
    } catch (const CryoError &) {
        // A database that takes no writes still lets its users in; the
        // next sign-in tries again.
    }
}

bool LoginService::createFirstAdministrator(const QString &name, const QString &password)
{
    // A fixed ID: a concurrent insert of the first account waits on this one's
    // key and then fails on it, or finds the table no longer empty.
    SqlQuery &q = m_app.DMod.utilQuery(Chain::User);
    q.setSql(QStringLiteral("INSERT INTO USERACCOUNT (ID, NAME, RIGHTS, PWD)"
                            " SELECT 1, CAST(:name AS TYPE OF COLUMN USERACCOUNT.NAME), 0,"
                            " CAST(:pwd AS TYPE OF COLUMN USERACCOUNT.PWD)"
                            " FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM USERACCOUNT)"));
    q.bindValue(QStringLiteral("name"), name);
    q.bindValue(QStringLiteral("pwd"), PasswordHash::forStorage(password));
    int created = 0;
    try {
        created = q.exec();
    } catch (const UnstorableTextError &e) {
        throw InputRefused::forText(m_app, e, QStringLiteral("username"));
    } catch (const DbError &e) {
        if (!e.isDuplicateKey())
            throw;
    }
    m_app.DMod.reload(Chain::User);
    return created == 1;
}
