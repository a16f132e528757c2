#pragma once

#include "base/ActivityLog.h"
#include "base/AppSettings.h"
#include "data/FbConnection.h"
#include "data/IdAllocator.h"
#include "data/TDMod.h"
#include "i18n/LanguageTexts.h"

#include <QString>

// Everything one running program shares: its program folder's settings,
// language texts and log, the data module, and the process-wide state of
// the signed-in user.
class AppContext
{
public:
    static constexpr int Version = 53;

    explicit AppContext(const QString &programFolder, const Clock &clock = Clock::system());

    AppSettings settings;
    LanguageTexts texts;
    ActivityLog log;
    TDMod DMod;
    IdAllocator ids;

    QString GetAppData() const { return settings.GetAppData(); }
    QString L(const QString &key) { return texts.ReadLanguageFromIni(key); }

    // Opens the database named by the settings; throws DbError.
    void DataModuleCreate();
    // Opens the data module's connection on a database (a local path or
    // host/port:path) with the installation's credentials; throws DbError,
    // whose message also says why the credentials file was passed over.
    void openDatabase(const QString &database);
    // Connection parameters for a database path, with the installation's credentials.
    FbConnection::Params connectionParams(const QString &database);
    // The database the connection was opened on (or last tried).
    QString databaseInUse() const { return m_databaseInUse; }
    bool isDefaultDatabase(const QString &path) const;

    void SetLoggedInUser(const QString &user) { m_user = user; }
    const QString &loggedInUser() const { return m_user; }
    void SetUserRights(int level) { m_rights = level; }
    int GetUserRights() const { return m_rights; }

    bool CanWrite() const;
    bool CanDelete() const;
    // Follows the live user list: the first account of the signed-in name.
    bool IsAdmin() const;

    // Writes an activity-log entry under the signed-in user.
    void LogUser(const QString &action, const QString &data) { log.LogUser(m_user, action, data); }
    // An entry that changes no record (a search, the close): once the user
    // has been told that the log cannot be written, its refusal is not told again.
    void LogQuiet(const QString &action, const QString &data);
    // Records are added, changed and deleted only while the log can take the
    // entry; otherwise throws CryoError saying why, before anything is written.
    void requireWritableLog();
    // One warning of what in the program folder cannot be written (the
    // settings file, the activity log) and what follows; empty when all can.
    QString storageWarning();

    bool settingsReset = false;
    int version = 0;

private:
    QString m_user;
    int m_rights = 0;
    QString m_databaseInUse;
    QString m_credentialsIgnored;   // why, at the last connectionParams()
    bool m_logRefusalTold = false;
};
