/*
 * Applies the account rules over the user dataset. Rows are read into UserAccount values, and the
 * signed-in user's rights are checked before each change. Changes are written with SQL on the user
 * chain's utility query. Add, edit and remove reload the list afterwards, so the grid reflects the
 * table. Database refusals of typed text are turned into InputRefused, with the field's label and
 * the offending characters.
 */
#include "users/AccountService.h"

#include "context/AppContext.h"
#include "data/RecordGuard.h"
#include "users/PasswordHash.h"
#include "base/Rights.h"

#include <QStringList>


namespace {

// Column names shared by row reads and the edit guard's expected values.
const QString Id = QStringLiteral("ID");
const QString Name = QStringLiteral("NAME");
const QString RightsField = QStringLiteral("RIGHTS");
const QString Pwd = QStringLiteral("PWD");

// Only exactly this RIGHTS value counts as administrator; any other valid level does not.
constexpr int AdministratorLevel = 0;

Dataset &users(AppContext &app)
{
    return app.DMod.dataset(Chain::User);
}

} // namespace

InputRefused InputRefused::forText(AppContext &app, const UnstorableTextError &refusal, const QString &nameLabelKey)
{
    // The parameter names are matched without regard to case, so "NAME" or "Pwd" still get their
    // labels; any other parameter is shown as named.
    QString field = refusal.parameter();
    if (field.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
        field = app.L(nameLabelKey);
    else if (field.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
        field = app.L(QStringLiteral("password"));
    // One character at a time, so accents and marks stay readable apart.
    QStringList characters;
    // Splitting by UCS-4 code points keeps a surrogate pair, such as an emoji, as one listed
    // character rather than two halves.
    const QList<uint> codePoints = refusal.characters().toUcs4();
    for (const char32_t c : codePoints)
        characters << QString::fromUcs4(&c, 1);
    return InputRefused(QStringLiteral("%1: %2 %3").arg(field, app.L(QStringLiteral("characters_cannot_be_stored")),
                                                        characters.join(QLatin1Char(' '))));
}

bool UserAccount::isAdministrator() const
{
    // A null or out-of-range RIGHTS gives nullopt, which never equals 0.
    return level() == AdministratorLevel;
}

std::optional<int> UserAccount::level() const
{
    if (!rights.isValid() || rights.isNull())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = rights.toLongLong(&ok);
    // For example, with four level choices the stored value "3" gives 3, while "4", "-1" or "abc"
    // give nullopt.
    if (!ok || value < 0 || value >= Rights::levelChoices().size())
        return std::nullopt;
    return int(value);
}

QString AccountService::text(const char *key) const
{
    return m_app.L(QString::fromLatin1(key));
}

void AccountService::refuseRights() const
{
    throw AccountRefused(text("You_do_not_have_the_rights_to_perform_this_action"));
}

std::optional<UserAccount> AccountService::accountAt(int row) const
{
    const Dataset &list = users(m_app);
    // Any row outside 0 to rowCount - 1, such as a negative one, gives nullopt rather than reading
    // past the list.
    if (row < 0 || row >= list.rowCount())
        return std::nullopt;
    UserAccount account;
    account.id = int(list.intValue(row, Id));
    account.name = list.text(row, Name);
    account.rights = list.value(row, RightsField);
    account.pwd = list.text(row, Pwd);
    return account;
}

std::optional<UserAccount> AccountService::accountById(int id) const
{
    // Goes through accountAt, so an ID with no row gives nullopt.
    return accountAt(users(m_app).findRow(Id, id));
}

std::optional<UserAccount> AccountService::ownAccount() const
{
    // Sign-in takes the first account of the name, and so does IsAdmin.
    return accountAt(users(m_app).findRow(Name, m_app.loggedInUser()));
}

bool AccountService::isOwnAccount(const UserAccount &account) const
{
    const std::optional<UserAccount> own = ownAccount();
    // Compares by ID, so two accounts sharing a name are still told apart.
    return own && own->id == account.id;
}

bool AccountService::mayChooseLevels() const
{
    // Exactly 0: a stray negative level must not hand out administrator rights.
    return m_app.GetUserRights() == AdministratorLevel;
}

bool AccountService::isLastAdministrator(const UserAccount &account)
{
    // With no administrator at all this is false, so nothing is blocked on that ground.
    return account.isAdministrator() && m_app.ids.GetAdminAccounts() == 1;
}

bool AccountService::passwordMatches(const UserAccount &account, const QString &typed)
{
    // Static, because it needs only the stored PWD.
    return PasswordHash::verify(typed, account.pwd);
}

void AccountService::checkMayAdd() const
{
    if (!m_app.IsAdmin())
        refuseRights();
}

void AccountService::checkMayEdit(const UserAccount &account) const
{
    if (!isOwnAccount(account) && !m_app.IsAdmin())
        refuseRights();
}

void AccountService::checkMayDelete(const UserAccount &) const
{
    if (!m_app.IsAdmin())
        refuseRights();
}

void AccountService::checkPassword(const UserAccount &account, const QString &typed) const
{
    // An account without a password passes, whatever was typed.
    if (account.hasPassword() && !passwordMatches(account, typed))
        throw AccountRefused(text("invalid_password"));
}

void AccountService::reload()
{
    // Every write ends here, so the visible list is re-read from the table.
    m_app.DMod.reload(Chain::User);
}

int AccountService::add(const QString &name, int rights, const QString &password)
{
    // The checks run in order: add rights, then the level's range, then the right to grant
    // administrator. Nothing is hashed or written until all three pass.
    checkMayAdd();
    // For example, with three level choices the value 3 throws here before any SQL runs.
    if (rights < 0 || rights >= Rights::levelChoices().size())
        throw CryoError(QStringLiteral("Unknown rights level %1").arg(rights));
    if (rights == AdministratorLevel && !mayChooseLevels())
        refuseRights();
    // An empty password is stored empty, not hashed.
    const QString pwd = PasswordHash::forStorage(password);
    SqlQuery &q = m_app.DMod.utilQuery(Chain::User);
    // Handed to insertWithNewId, which chooses the ID and calls this with it; q is captured by
    // reference.
    auto insert = [&](int newId) {
        q.setSql(QStringLiteral("INSERT INTO USERACCOUNT (id, name, rights, pwd)"
                                "VALUES (:id, :name, :rights, :pwd)"));
        q.bindValue(QStringLiteral("id"), newId);
        q.bindValue(QStringLiteral("name"), name);
        q.bindValue(QStringLiteral("rights"), rights);
        q.bindValue(QStringLiteral("pwd"), pwd);
        q.exec();
    };
    int id = 0;
    try {
        id = m_app.ids.insertWithNewId(QString::fromLatin1(Table), insert);
    } catch (const UnstorableTextError &e) {
        // Typed text the database cannot store becomes a refusal naming the user-name label.
        throw InputRefused::forText(m_app, e, QStringLiteral("User_name"));
    }
    reload();
    // Moves the current row to the end of the reloaded list.
    users(m_app).last();
    return id;
}

void AccountService::edit(const UserAccount &account, const AccountChange &change, const QString &currentPassword)
{
    checkMayEdit(account);
    checkPassword(account, currentPassword);
    // Rights are checked only when they actually change; a null stored RIGHTS has no level, so any
    // given level counts as a change.
    if (change.rights && *change.rights != account.level()) {
        if (!mayChooseLevels())
            refuseRights();
        if (*change.rights < 0 || *change.rights >= Rights::levelChoices().size())
            throw CryoError(QStringLiteral("Unknown rights level %1").arg(*change.rights));
        // Blocks demoting the sole administrator, but only when the level really changes.
        if (isLastAdministrator(account))
            throw AccountRefused(text("You_are_required_to_ahve_one_admin_account"));
    }

    // Starts from the stored value; removing, a new password, or upgrading an older clear value
    // can replace it below.
    QString pwd = account.pwd;
    if (change.removePassword) {
        if (!m_app.IsAdmin())
            refuseRights();
        pwd.clear();
    } else if (!change.password.isEmpty()) {
        pwd = PasswordHash::forStorage(change.password);
    } else if (account.hasPassword() && !PasswordHash::isHashed(account.pwd)) {
        // An older clear value: the text just verified against it is the
        // password itself, so it can be stored hashed now.
        pwd = PasswordHash::forStorage(currentPassword);
    }

    // Written only while the account is as it was read: another
    // installation's change of it is never silently undone.
    Bindings bindings{{QStringLiteral("name"), change.name},
                      {QStringLiteral("pwd"), pwd},
                      {QStringLiteral("rights"), change.rights ? QVariant(*change.rights) : account.rights},
                      {QStringLiteral("id"), account.id}};
    // The values as read, which the guarded statement requires the row still to hold.
    const RecordGuard::Values read{{Name, account.name}, {Pwd, account.pwd}, {RightsField, account.rights}};
    SqlQuery &q = m_app.DMod.utilQuery(Chain::User);
    q.setSql(RecordGuard::guarded(QStringLiteral("UPDATE USERACCOUNT SET NAME = :name,"
                                                 " PWD = :pwd,"
                                                 " RIGHTS = :rights"
                                                 " WHERE ID = :id"),
                                  read, bindings));
    // Binds the dialog's values by name on the statement built above.
    for (const auto &pair : bindings)
        q.bindValue(pair.first, pair.second);
    int written = 0;
    try {
        written = q.exec();
    } catch (const UnstorableTextError &e) {
        throw InputRefused::forText(m_app, e, QStringLiteral("User_name"));
    }
    // No row written means the guard missed. explainMiss is asked why, and its error propagates.
    if (written == 0) {
        try {
            RecordGuard::explainMiss(m_app.DMod.SQLConnection, QString::fromLatin1(Table), account.id, read);
        } catch (const CryoError &) {
            // The list shows the account as it is now, or no longer.
            try {
                // A failing reload is swallowed, so the guard's error is the one rethrown.
                reload();
            } catch (const CryoError &) {
            }
            throw;
        }
    }
    reload();
    // Selects the row by the saved name, which may differ from the old one.
    users(m_app).locate(Name, change.name);
}

void AccountService::remove(const UserAccount &account, const QString &currentPassword)
{
    checkMayDelete(account);
    checkPassword(account, currentPassword);
    // With no administrator at all the delete goes ahead.
    const bool refused = isLastAdministrator(account);
    if (!refused) {
        SqlQuery &q = m_app.DMod.utilQuery(Chain::User);
        q.setSql(QStringLiteral("DELETE FROM USERACCOUNT WHERE ID = :ID"));
        q.bindValue(QStringLiteral("ID"), account.id);
        q.exec();
    }
    // Reloads in both cases, so a refusal still leaves the list current.
    reload();
    if (refused)
        throw AccountRefused(text("last_administrator_refusal"));
}
