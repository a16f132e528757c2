#pragma once

#include "data/DbError.h"

#include <QString>
#include <functional>
#include <ibase.h>
#include <optional>

// What a transaction does on a row another transaction has locked: wait for
// it, or fail at once.
enum class LockWait { OnLocks, No };

// One attachment to a Firebird database through the client library: a local
// path opens in the embedded engine, "host/port:path" on a server.
class FbConnection
{
public:
    struct Params
    {
        QString database;
        QString user = QStringLiteral("SYSDBA");
        QString password;
    };

    FbConnection() = default;
    ~FbConnection();
    FbConnection(const FbConnection &) = delete;
    FbConnection &operator=(const FbConnection &) = delete;

    // Throws DbError; a database another process holds (the embedded engine
    // admits one process per file) gets a message that says so.
    void open(const Params &params);
    // Throws DbError when the detach fails (an open transaction, say): the
    // attachment then stays open, so a file it holds is not taken for closed.
    // An attachment the server already dropped closes without a word.
    void close();
    // A lost attachment counts as open: the next transaction attaches again.
    bool isOpen() const { return m_db != 0 || m_lost; }
    const Params &params() const { return m_params; }

    // Runs one statement without parameters or results (DDL) and commits it.
    void executeImmediate(const QString &sql, LockWait wait = LockWait::OnLocks);

    // Makes a new empty database file (UTF8 default character set) and runs
    // the schema script's statements in it.
    static void createDatabase(const QString &path, const QString &schemaSql,
                               const QString &user = QStringLiteral("SYSDBA"),
                               const QString &password = QString());
    // The schema script's statements, comments removed, split at ";".
    static QStringList splitScript(const QString &script);

    isc_db_handle *handle() { return &m_db; }
    // Stops the statement running on this attachment now, from any thread:
    // the call in progress fails with the database's "cancelled" error.
    void cancelOperation();
    // Changes whenever the attachment does; statements prepared under
    // another value belong to an attachment that is gone.
    quint64 generation() const { return m_generation; }

    // Throws DbError with the database's text when status holds an error.
    static void check(const ISC_STATUS *status);
    // The same for a call on this attachment: one that finds the attachment
    // gone marks it lost, and its message says so.
    void verify(const ISC_STATUS *status);

    // A lost attachment (the server went away, restarted, or shut the
    // database down) is attached again by the next transaction, to the same
    // database as the same user; until then every call fails at once.
    bool isLost() const { return m_lost; }
    void reattachIfLost();
    // How the user is told: the database, the driver's text, and whether the
    // attempt to attach again failed too. Unset, the driver's text alone.
    using LostWording = std::function<QString(const QString &database, const QString &driverText, bool stillAway)>;
    void setLostWording(LostWording wording) { m_lostWording = std::move(wording); }
    QString lostMessage(const QString &driverText, bool stillAway = false) const;

    // A local database file must still be the one opened: throws DbError
    // naming the file when it was removed or replaced since.
    enum class Use { Read, Write };
    void checkFileUnchanged(Use use) const;

    struct FileIdentity
    {
        quint64 device;
        quint64 inode;
    };

private:
    void attach();

    isc_db_handle m_db = 0;
    quint64 m_generation = 0;
    bool m_lost = false;
    LostWording m_lostWording;
    Params m_params;
    std::optional<FileIdentity> m_file;   // of a local database file
};

// An autocommitting transaction: read committed, waiting on locks unless told
// not to. It owns its handle, so it is neither copied nor moved.
class FbTransaction
{
public:
    using Wait = LockWait;
    explicit FbTransaction(FbConnection &connection, bool readOnly = false, Wait wait = Wait::OnLocks);
    // A read-only snapshot: every statement in it sees the database as it was at its start.
    struct Snapshot {};
    FbTransaction(FbConnection &connection, Snapshot);
    ~FbTransaction();
    FbTransaction(const FbTransaction &) = delete;
    FbTransaction &operator=(const FbTransaction &) = delete;
    void commit();
    isc_tr_handle *handle() { return &m_tr; }

private:
    void start(const char *tpb, size_t size);

    FbConnection &m_connection;
    isc_tr_handle m_tr = 0;
};
