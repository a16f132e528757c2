/*
 * Decides for each module page whether it shows its first-start guide instead of the grid. Each
 * module dataset's reload, row insert and row removal triggers a refresh of that module. A species
 * reload refreshes only the strain page, whose guide reports missing species. `hasRecords` trusts
 * a non-empty dataset and otherwise asks the database directly.
 */
#include "browse/widgets/FirstStartGuide.h"

#include "browse/widgets/ModuleGuide.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "data/ModuleCatalog.h"
#include "data/SqlQuery.h"
#include "base/CryoError.h"


FirstStartGuide::FirstStartGuide(AppContext &app, const WindowParts &window, QObject *parent)
    : QObject(parent), m_app(app), m_parts(window)
{
    for (Module m : ModuleCatalog::allModules) {
        const Dataset *list = &m_app.DMod.moduleDataset(m);
        connect(list, &Dataset::reloaded, this, [this, m] { refresh(m); });
        // A record written alone comes and goes without a reload.
        connect(list, &Dataset::rowInserted, this, [this, m] { refresh(m); });
        connect(list, &Dataset::rowRemoved, this, [this, m] { refresh(m); });
    }
    // Only the strain guide depends on species, so the other modules are not refreshed here.
    connect(&m_app.DMod.dataset(Chain::Species), &Dataset::reloaded, this, [this] { refresh(Module::Strain); });
}

void FirstStartGuide::refresh()
{
    for (Module m : ModuleCatalog::allModules)
        refresh(m);
}

void FirstStartGuide::refresh(Module module)
{
    ModulePage *page = m_parts.modulePage(module);
    // A dataset that is not active never counts as empty, so its grid stays shown.
    const bool empty = m_app.DMod.moduleDataset(module).isActive() && !hasRecords(module);
    if (empty) {
        const QString name = ModuleCatalog::moduleName(m_app.settings, module);
        // The texts are set only when the guide is about to show, in the language current at that
        // moment.
        page->guide()->setTexts([this](const QString &key) { return m_app.L(key); }, name);
        const Dataset &species = m_app.DMod.dataset(Chain::Species);
        // Species count as missing only when the species list is open and holds no row.
        page->guide()->setSpeciesMissing(species.isActive() && species.rowCount() == 0);
    }
    page->setGuideShown(empty);
}

bool FirstStartGuide::hasRecords(Module module)
{
    const Dataset &rows = m_app.DMod.moduleDataset(module);
    if (rows.rowCount() > 0)
        return true;
    // The grid may be empty only because of a search or the species filter.
    try {
        SqlQuery probe(m_app.DMod.SQLConnection);
        // The query returns one row with the constant 1 if the table has any record, and no row
        // otherwise, so `isValid` tells the two cases apart.
        probe.setSql(QStringLiteral("select first 1 1 from %1").arg(QLatin1String(ModuleCatalog::module(module).table)));
        return probe.scalar().isValid();
    } catch (const CryoError &) {
        return true;   // not knowing is no reason to hide the grid
    }
}
