#pragma once

#include <functional>

#include "data/Dataset.h"
#include "data/FbConnection.h"
#include "data/ModuleCatalog.h"
#include "data/SqlQuery.h"

#include <array>
#include <memory>

// The data module: the program's one connection, a chain of server query and
// dataset for every list, and the one-off statements every write goes through.
class TDMod
{
public:
    TDMod();
    ~TDMod();

    FbConnection SQLConnection;

    // Opens the connection on the given database (a local path or host/port:path)
    // and adds the list indexes it lacks.
    void openConnection(const FbConnection::Params &params);
    // Makes the indexes of ModuleCatalog::listIndexes() that the database
    // lacks. Never fails: a database that cannot take them (read-only, not
    // ours to change, busy) works without them, only slower.
    void ensureListIndexes();
    void closeConnection();
    // Stops the lists' background reading and lets go of its attachments.
    void stopBackground();

    ServerQuery &query(Chain c) { return *m_queries[size_t(c)]; }
    Dataset &dataset(Chain c) { return *m_datasets[size_t(c)]; }
    const Dataset &dataset(Chain c) const { return *m_datasets[size_t(c)]; }
    SqlQuery &utilQuery(Chain c) { return *m_utilQueries[size_t(c)]; }
    Dataset &moduleDataset(Module module) { return dataset(ModuleCatalog::module(module).chain); }
    Dataset &customDataset(Module module) { return dataset(ModuleCatalog::module(module).customChain); }
    // By the names the rest of the program uses ("StrainDataset", "StrainQuery").
    Dataset *datasetNamed(const QString &name);
    ServerQuery *queryNamed(const QString &name);

    SqlQuery UtilQuery;

    // Opens every chain in the fixed order of start-up; between runs after each.
    void LoadData(const std::function<void()> &between = {});
    // Write-and-refresh: reopens the query and refreshes its dataset; strains
    // refresh the locations first so the location names are current.
    void reload(Chain c);
    // Reloads every chain, as after switching to another database.
    void reloadAll();
    // What a write changed. A custom-list flag brings records onto or off the
    // custom list; the module list only follows the rows it holds.
    enum class Change { Record, CustomFlag };
    // After a write to one record of a module: its row in the module's list
    // and in its custom list, each fetched anew by ID and put in place.
    void recordChanged(Module module, qint64 id);
    // The same for many records; beyond a few hundred a full reload is the cheaper road.
    void recordsChanged(Module module, const QVector<qint64> &ids, Change change = Change::Record);

    // Text of a rights level for the user list.
    static QVariant rightsText(const QVariant &rights);

private:
    std::array<std::unique_ptr<ServerQuery>, size_t(Chain::Count)> m_queries;
    std::array<std::unique_ptr<Dataset>, size_t(Chain::Count)> m_datasets;
    std::array<std::unique_ptr<SqlQuery>, size_t(Chain::Count)> m_utilQueries;
};
