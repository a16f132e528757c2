#pragma once

#include <QString>

class AppSettings;
class TDMod;

// The file work behind the "Tools" / "Database" commands: copying the program
// folder's database, choosing the database of the next start, and the checks
// on a copy's name. It asks nothing: the commands ask the user and pass the
// answers in.
class DatabaseFiles
{
public:
    static constexpr const char *Suffix = "fdb";

    DatabaseFiles(TDMod &dmod, AppSettings &settings) : m_dmod(dmod), m_settings(settings) {}

    // The program folder's "db.fdb".
    static QString defaultDatabase(const QString &programFolder);
    static bool isDefaultDatabase(const QString &programFolder, const QString &path);

    // Why target cannot take a copy of the database; empty when it can.
    QString copyTargetProblem(const QString &target) const;

    // Copies the program folder's "db.fdb" to target, replacing it. While the
    // connection holds that file it is closed for the copy and opened again,
    // so the copy is a consistent database. The copy is written beside the
    // target and renamed into place, so a failure leaves the target as it was.
    // False when the copy failed; throws CryoError when target cannot be used
    // (see copyTargetProblem) and DbError when reopening fails.
    bool copyDefaultDatabase(const QString &target);

    // Stores the database to open from the next start on.
    void storeDatabasePath(const QString &path);

private:
    TDMod &m_dmod;
    AppSettings &m_settings;
};
