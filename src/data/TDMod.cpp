/*
 * Builds, for every chain the catalog lists, a server query, a dataset reading from it and a
 * one-off SqlQuery, each stored at the index of the chain's enum value. It then turns on
 * background fetching for each module list and custom list, and links lookup fields between
 * datasets. openConnection and closeConnection stop that background reading before the shared
 * connection is closed. LoadData, reload and reloadAll reopen queries and refresh their datasets.
 * recordsChanged chooses between refetching single rows and reloading a whole chain.
 */
#include "data/TDMod.h"

#include "base/Rights.h"

TDMod::TDMod()
    : UtilQuery(SQLConnection)
{
    // query() and dataset() index these arrays without a check, so every chain used later must
    // appear in chains().
    for (const ChainDesc &c : ModuleCatalog::chains()) {
        const size_t i = size_t(c.chain);
        m_queries[i] = std::make_unique<ServerQuery>(QString::fromLatin1(c.queryName), SQLConnection, c.statement);
        // The dataset is built over the query made just above, so the query has to exist first.
        m_datasets[i] = std::make_unique<Dataset>(QString::fromLatin1(c.datasetName), *m_queries[i], c.fields);
        m_utilQueries[i] = std::make_unique<SqlQuery>(SQLConnection);
    }
    // The record lists and their custom lists may be long: their rows arrive in the background.
    for (Module m : ModuleCatalog::allModules) {
        query(ModuleCatalog::module(m).chain).setFetchesInBackground(true);
        query(ModuleCatalog::module(m).customChain).setFetchesInBackground(true);
    }
    // A second pass is needed because a lookup's source dataset may belong to a chain that the
    // first loop builds later.
    for (const ChainDesc &c : ModuleCatalog::chains()) {
        for (const LookupDesc &l : c.lookups) {
            m_datasets[size_t(c.chain)]->addLookup(
                QString::fromLatin1(l.field),
                {QString::fromLatin1(l.keyField), m_datasets[size_t(l.source)].get(), QStringLiteral("ID"),
                 QString::fromLatin1(l.sourceField), l.width});
        }
    }
    // The calculated column is 40 wide and is worked out per row from the RIGHTS value, not
    // fetched.
    dataset(Chain::User).addCalculated(QStringLiteral("sRights"), 40, [](const Dataset &d, int row) {
        return rightsText(d.value(row, QStringLiteral("RIGHTS")));
    });
}

TDMod::~TDMod()
{
    // This runs before the member arrays are destroyed, so background reading ends while its
    // datasets and queries still exist.
    stopBackground();
}

void TDMod::stopBackground()
{
    for (auto &d : m_datasets)
        d->stopFetch();
    for (auto &q : m_queries)
        q->detachBackground();
}

QVariant TDMod::rightsText(const QVariant &rights)
{
    return Rights::levelText(rights);
}

void TDMod::openConnection(const FbConnection::Params &params)
{
    // Background reading is stopped before the connection closes, and every query is closed before
    // the new attachment opens.
    stopBackground();
    SQLConnection.close();
    for (auto &q : m_queries)
        q->close();
    SQLConnection.open(params);
    ensureListIndexes();
}

void TDMod::ensureListIndexes()
{
    QStringList present;
    // If the index names cannot be read, no index is attempted at all.
    try {
        SqlQuery q(SQLConnection);
        q.setSql(QStringLiteral("select trim(rdb$index_name) from rdb$indices"));
        const RowSet rows = q.select();
        for (int r = 0; r < rows.rowCount(); ++r)
            present << rows.text(r, 0).toUpper();
    } catch (const CryoError &) {
        return;
    }
    // Catalog names are compared case-sensitively with the upper-cased, trimmed names read above.
    for (const IndexDesc &index : ModuleCatalog::listIndexes()) {
        if (present.contains(QLatin1String(index.name)))
            continue;
        try {
            // Without waiting: another installation busy on the table must not hold up the start.
            SQLConnection.executeImmediate(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                               .arg(index.descending ? QStringLiteral("DESCENDING ") : QString(),
                                                    QLatin1String(index.name), QLatin1String(index.table),
                                                    QLatin1String(index.columns)),
                                           LockWait::No);
        } catch (const CryoError &) {
            // Left for a later start; the lists read the same without it.
        }
    }
}

void TDMod::closeConnection()
{
    stopBackground();
    SQLConnection.close();
}

Dataset *TDMod::datasetNamed(const QString &name)
{
    for (auto &d : m_datasets)
        if (d->name().compare(name, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

ServerQuery *TDMod::queryNamed(const QString &name)
{
    for (auto &q : m_queries)
        if (q->name().compare(name, Qt::CaseInsensitive) == 0)
            return q.get();
    return nullptr;
}

// There are 14 chains; between runs once after each chain's query and dataset are open.
void TDMod::LoadData(const std::function<void()> &between)
{
    // Lookups resolve when read, so the order only matters to the first sign-in's wait.
    static const Chain order[] = {Chain::User,          Chain::Strain,        Chain::Oligo,
                                  Chain::Antibody,      Chain::Plasmid,       Chain::Species,
                                  Chain::Storage,       Chain::Antibiotic,    Chain::Inventory,
                                  Chain::CustomStrain,  Chain::CustomOligo,   Chain::CustomPlasmid,
                                  Chain::CustomAntibody, Chain::CustomInventory};
    for (Chain c : order) {
        query(c).open();
        dataset(c).open();
        if (between)
            between();
    }
}

void TDMod::reload(Chain c)
{
    // The Storage chain is reopened first, so strain rows find current location names.
    if (c == Chain::Strain || c == Chain::CustomStrain) {
        ServerQuery &storage = query(Chain::Storage);
        storage.close();
        storage.open();
        dataset(Chain::Storage).refresh();
    }
    ServerQuery &q = query(c);
    q.close();
    q.open();
    dataset(c).refresh();
}

void TDMod::reloadAll()
{
    // Reference lists first, so the lookups of the module lists find their texts.
    static const Chain order[] = {Chain::User,          Chain::Species,       Chain::Storage,
                                  Chain::Antibiotic,    Chain::Strain,        Chain::Oligo,
                                  Chain::Antibody,      Chain::Plasmid,       Chain::Inventory,
                                  Chain::CustomStrain,  Chain::CustomOligo,   Chain::CustomPlasmid,
                                  Chain::CustomAntibody, Chain::CustomInventory};
    // Strain and CustomStrain each reopen Storage too, so Storage is loaded three times in one
    // pass.
    for (Chain c : order)
        reload(c);
}

void TDMod::recordChanged(Module module, qint64 id)
{
    recordsChanged(module, {id});
}

void TDMod::recordsChanged(Module module, const QVector<qint64> &ids, Change change)
{
    // For example, 600 IDs with Change::Record reload both chains, while 20 IDs refetch 20 rows in
    // each.
    constexpr int kRowsWorthARefetch = 500;
    const ModuleDesc &m = ModuleCatalog::module(module);
    for (Chain c : {m.chain, m.customChain}) {
        Dataset &d = dataset(c);
        // A dataset that is not open is skipped; it reads fresh rows when it is opened.
        if (!d.isActive())
            continue;
        // A custom-flag change does not alter which rows the module list holds, so only its rows
        // already present are refetched and it is never reloaded. The custom list takes every ID,
        // even with 600 IDs, since rows may join or leave it.
        const bool onlyHeld = change == Change::CustomFlag && c == m.chain;
        if (ids.size() > kRowsWorthARefetch && !onlyHeld) {
            reload(c);
            continue;
        }
        for (qint64 id : ids)
            if (!onlyHeld || d.rowForKey(QStringLiteral("ID"), id) >= 0)
                d.refreshRow(id);
    }
}
