#pragma once

#include "data/DbError.h"

#include <QString>
#include <ibase.h>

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

    void open(const Params &params);   // throws DbError
    void close();
    bool isOpen() const { return m_db != 0; }
    const Params &params() const { return m_params; }

    // Runs one statement without parameters or results (DDL) and commits it.
    void executeImmediate(const QString &sql);

    // Makes a new empty database file (UTF8 default character set) and runs
    // the schema script's statements in it.
    static void createDatabase(const QString &path, const QString &schemaSql,
                               const QString &user = QStringLiteral("SYSDBA"),
                               const QString &password = QString());
    // The schema script's statements, comments removed, split at ";".
    static QStringList splitScript(const QString &script);

    isc_db_handle *handle() { return &m_db; }

    // Throws DbError with the database's text when status holds an error.
    static void check(const ISC_STATUS *status);

private:
    isc_db_handle m_db = 0;
    Params m_params;
};

// An autocommitting transaction: read committed, waiting on locks.
class FbTransaction
{
public:
    explicit FbTransaction(FbConnection &connection, bool readOnly = false);
    ~FbTransaction();
    void commit();
    isc_tr_handle *handle() { return &m_tr; }

private:
    isc_tr_handle m_tr = 0;
};
