#pragma once

#include "TestFolder.h"

#include "data/TDMod.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>

// A fresh program folder with its database opened by a data module.
class DbFixture
{
public:
    void open();
    void close();

    TestFolder &folder() { return *m_folder; }
    TDMod &dmod() { return *m_dmod; }

    // Runs one statement with named parameters on the open connection.
    void exec(const QString &sql, const QVariantMap &params = {});
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // Every row and column of a table, to show that a failed command changed nothing.
    QStringList tableSnapshot(const QString &table);

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<TDMod> m_dmod;
};
