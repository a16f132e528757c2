/*
 * Inline helpers shared by report tests that seed numbered module records and species rows through
 * a DbFixture and reload every dataset of an AppContext afterwards.
 */
#pragma once

#include "DbFixture.h"

#include "context/AppContext.h"
#include "data/ModuleCatalog.h"

#include <QString>

// Rows for report tests: record i of a module is numbered i and named
// "rec-<i>" in the column every overview shows.
namespace ReportTestData {

inline QString nameColumn(Module module)
{
    return QLatin1String(ModuleCatalog::module(module).nameColumn);
}

// Writes ids firstId to firstId + count - 1, each numbered with its id; custom sets the flag
// column to 1, otherwise it stays null. E.g. count 3 from firstId 5 gives ids 5, 6 and 7 named
// rec-5 to rec-7.
inline void insertRecords(DbFixture &db, Module module, int count, int firstId = 1, bool custom = false)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    for (int i = firstId; i < firstId + count; ++i)
        db.exec(QStringLiteral("insert into %1 (id, %2, %3, %4) values (:id, :no, :name, :flag)")
                    .arg(QLatin1String(m.table), QLatin1String(m.numberColumn), nameColumn(module),
                         QLatin1String(m.flagColumn)),
                {{"id", i}, {"no", i}, {"name", QStringLiteral("rec-%1").arg(i)},
                 {"flag", custom ? QVariant(1) : QVariant()}});
}

// Species 1..count, named "Species <i>" with reference "ref-<i>".
inline void insertSpecies(DbFixture &db, int count)
{
    for (int i = 1; i <= count; ++i)
        db.exec(QStringLiteral("insert into species (id, name, reference) values (:id, :name, :ref)"),
                {{"id", i}, {"name", QStringLiteral("Species %1").arg(i)}, {"ref", QStringLiteral("ref-%1").arg(i)}});
}

inline void reloadAll(AppContext &app)
{
    app.DMod.reloadAll();
}
}
