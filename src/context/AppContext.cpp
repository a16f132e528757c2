/*
 * Owns the program's shared services. It builds the settings, texts and log from the program
 * folder, then the data module and the id allocator. The constructor selects the settings file and
 * installs two hooks into the data module: the wording for a lost connection and a translated
 * rights column. Database opening turns too-long settings into a user message and appends why the
 * credentials file was passed over. Log writes are either required to succeed or made quiet, once
 * storageWarning has told the user about the refusal.
 */
#include "context/AppContext.h"

#include "data/DatabaseFiles.h"
#include "data/DbCredentials.h"
#include "base/Rights.h"

#include <QLocale>

namespace {

// The settings' own refusal, in the user's language.
CryoError tooLong(AppContext &app, const SettingTooLongError &e)
{
    // The lengths are formatted in the default locale: in an English locale 1234 reads "1,234".
    return CryoError(app.L(QStringLiteral("Setting_too_long"))
                         .arg(QLatin1String(e.key.key), QLatin1String(e.key.section), e.file,
                              QLocale().toString(qint64(e.length)), QLocale().toString(qint64(e.limit))));
}

} // namespace

// The members are built in header order, so DMod exists before ids takes its UtilQuery.
AppContext::AppContext(const QString &programFolder, const Clock &clock)
    : settings(programFolder), texts(programFolder), log(programFolder, clock), ids(DMod.UtilQuery)
{
    // Writes go to the selected file only; select it before anything writes.
    settings.CreateInifile();
    // The lambda captures this. DMod is a member, so the context lives as long as the connection
    // that calls it. The still-away and first-loss cases use different keys; the database and the
    // driver's text follow on their own lines.
    DMod.SQLConnection.setLostWording([this](const QString &database, const QString &driverText, bool stillAway) {
        return L(stillAway ? QStringLiteral("Connection_still_away") : QStringLiteral("Connection_lost"))
            + QStringLiteral("\n\n") + database + QLatin1Char('\n') + driverText;
    });
    // The user list's rights column in the interface language.
    DMod.dataset(Chain::User).addCalculated(QStringLiteral("sRights"), 40, [this](const Dataset &d, int row) {
        // The level's English text is mapped back to its level 0 to 3 and translated. For example,
        // text equal to levelText(2) becomes L("rights_2"). An empty text, or one matching no
        // level, is shown as it is.
        const QString english = Rights::levelText(d.value(row, QStringLiteral("RIGHTS")));
        for (int level = 0; level < 4; ++level)
            if (!english.isEmpty() && english == Rights::levelText(level))
                return QVariant(L(QStringLiteral("rights_%1").arg(level)));
        return QVariant(english);
    });
}

void AppContext::LogQuiet(const QString &action, const QString &data)
{
    // Before storageWarning has told the user, the refusal is rethrown so it is seen once. After
    // that it is swallowed. Only IniWriteError is caught.
    try {
        LogUser(action, data);
    } catch (const IniWriteError &) {
        if (!m_logRefusalTold)
            throw;
    }
}

void AppContext::requireWritableLog()
{
    // Callers check this before writing a record, so a refused log stops the change rather than
    // leaving it unlogged.
    if (!log.canWrite())
        throw CryoError(L(QStringLiteral("Write_refused_log")) + QLatin1Char('\n') + log.path());
}

QString AppContext::storageWarning()
{
    // Problems are joined by a blank line; both writable gives an empty string.
    QStringList problems;
    // With no file selected there is no settings problem to report.
    if (const IniFile *file = settings.selectedFile(); file && !file->canWrite())
        problems << L(QStringLiteral("Settings_not_writable")) + QLatin1Char('\n') + file->path();
    if (!log.canWrite()) {
        problems << L(QStringLiteral("Log_not_writable")) + QLatin1Char('\n') + log.path();
        // A side effect: once the log's refusal has been shown here, LogQuiet stops rethrowing it.
        m_logRefusalTold = true;
    }
    return problems.join(QStringLiteral("\n\n"));
}

FbConnection::Params AppContext::connectionParams(const QString &database)
{
    FbConnection::Params p;
    p.database = database;
    p.user = settings.databaseUser();
    // The credentials are read again on each call. The reason a file was ignored is kept for
    // openDatabase to add to a connection error.
    const DbCredentials::Password credentials = DbCredentials::read(GetAppData());
    p.password = credentials.password;
    m_credentialsIgnored = credentials.ignoredBecause;
    return p;
}

void AppContext::openDatabase(const QString &database)
{
    // A SettingTooLongError raised while reading the user name becomes a worded CryoError. A
    // DbError passes unchanged unless the credentials were ignored; then it is rethrown with that
    // reason appended, keeping its gds and SQL codes.
    try {
        DMod.openConnection(connectionParams(database));
    } catch (const SettingTooLongError &e) {
        throw tooLong(*this, e);
    } catch (const DbError &e) {
        if (m_credentialsIgnored.isEmpty())
            throw;
        throw DbError(e.message() + QStringLiteral("\n\n") + m_credentialsIgnored, e.gdsCode(), e.sqlCode());
    }
}

void AppContext::DataModuleCreate()
{
    try {
        // Stored before opening, so databaseInUse names the database even when the open fails.
        m_databaseInUse = settings.GetDBPath();
    } catch (const SettingTooLongError &e) {
        throw tooLong(*this, e);
    }
    openDatabase(m_databaseInUse);
}

bool AppContext::isDefaultDatabase(const QString &path) const
{
    return DatabaseFiles::isDefaultDatabase(GetAppData(), path);
}

bool AppContext::CanWrite() const
{
    return Rights::CanWrite(m_rights);
}

bool AppContext::CanDelete() const
{
    return Rights::CanDelete(m_rights);
}

bool AppContext::IsAdmin() const
{
    // The list of name and rights pairs is rebuilt from the user dataset on every call, so a
    // rights change in the list takes effect at once; the cost grows with the number of accounts.
    const Dataset &users = DMod.dataset(Chain::User);
    QList<QPair<QString, QVariant>> accounts;
    for (int r = 0; r < users.rowCount(); ++r)
        accounts.append({users.text(r, QStringLiteral("NAME")), users.value(r, QStringLiteral("RIGHTS"))});
    return Rights::IsAdmin(Rights::liveLevel(accounts, m_user));
}
