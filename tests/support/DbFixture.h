#pragma once

#include "TestFolder.h"

#include "data/TDMod.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>

// A fresh program folder with its database opened by a data module.
class AppContext;
class Clock;

class DbFixture
{
public:
    // A program context on the fixture's folder with every list loaded, as a
    // signed-in program has it (no window).
    std::unique_ptr<AppContext> openApp(const QString &user = QString());

    void open();
    void close();

    TestFolder &folder() { return *m_folder; }
    TDMod &dmod() { return *m_dmod; }

    // Runs one statement with named parameters on the open connection.
    void exec(const QString &sql, const QVariantMap &params = {});
    // The same on any connection, or on a database through a connection of its own.
    static void execOn(FbConnection &connection, const QString &sql, const QVariantMap &params = {});
    static void execIn(const FbConnection::Params &database, const QString &sql, const QVariantMap &params = {});
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // Every row and column of a table, to show that a failed command changed nothing.
    QStringList tableSnapshot(const QString &table, const QString &orderBy = QStringLiteral("id"));

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<TDMod> m_dmod;
};
