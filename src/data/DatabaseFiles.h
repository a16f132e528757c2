#pragma once

#include <QString>

class AppContext;
class UserInterface;

// The "Tools" / "Database" commands: copying the program folder's database,
// choosing the database of the next start, and switching at once to a
// database on a server.
class DatabaseFiles
{
public:
    static constexpr const char *Filter = "Cryoledger database|*.fdb";
    static constexpr const char *Suffix = "fdb";

    DatabaseFiles(AppContext &app, UserInterface &ui) : m_app(app), m_ui(ui) {}

    // "Make a copy..": asks, asks for the target, copies; the copy's outcome is not reported.
    void Makeacopy1Click();
    // "Load local database..": stores the chosen file for the next start.
    void Load1Click();
    // "Load network database.." needs the write right; false (after the
    // message) when the user lacks it.
    bool mayLoadNetworkDatabase();

    // Copies the program folder's "db.fdb" to target, replacing it. While the
    // connection holds that file it is closed for the copy and opened again,
    // so the copy is a consistent database. The copy is written beside the
    // target and renamed into place, so a failure leaves the target as it was.
    // False when the copy failed; throws DbError when reopening fails.
    bool copyDefaultDatabase(const QString &target);

    // "Connect": closes the connection and opens it on database (host/port:path
    // or a local path). On success the path is stored, the datasets are read
    // from the new database and true is returned; on failure the driver's text
    // is shown and the connection stays closed.
    bool connectTo(const QString &database);

private:
    QString defaultDatabase() const;
    void reloadDatasets();

    AppContext &m_app;
    UserInterface &m_ui;
};
