#include "data/IdAllocator.h"

#include "data/DbError.h"
#include "data/SqlQuery.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

namespace {

// The tables an ID is drawn for: the only names the statement below is built with.
const QStringList &ownTables()
{
    static const QStringList all{QStringLiteral("STRAINS"),   QStringLiteral("PLASMID"),   QStringLiteral("OLIGO"),
                                 QStringLiteral("ANTIBODY"),  QStringLiteral("INVENTORY"), QStringLiteral("SPECIES"),
                                 QStringLiteral("LOCATIONS"), QStringLiteral("SELECTION"), QStringLiteral("USERACCOUNT")};
    return all;
}

}

int IdAllocator::maxPlusOne(const QString &sql)
{
    m_query.setSql(sql);
    const QVariant v = m_query.scalar();
    return v.isValid() ? v.toInt() : 1;
}

int IdAllocator::GetNextFreeID(const QString &table)
{
    if (!ownTables().contains(table.toUpper()))
        throw CryoError(QStringLiteral("Unknown table %1").arg(table));
    return maxPlusOne(QStringLiteral("SELECT MAX(ID)+1 AS MAXID FROM ") + table);
}

int IdAllocator::GetNextSpeciesFreeSTRAINNO(int speciesId)
{
    // The species' highest number read down its descending index: MAX would
    // read every strain of the species.
    return maxPlusOne(QStringLiteral("SELECT FIRST 1 STRAINNO+1 AS MAXID FROM STRAINS WHERE SPECIESID = %1 "
                                     "AND STRAINNO IS NOT NULL ORDER BY SPECIESID DESC, STRAINNO DESC")
                          .arg(speciesId));
}

int IdAllocator::GetNextFreePlasmidNumber()
{
    return maxPlusOne(QStringLiteral("SELECT MAX(PLASMIDNO)+1 AS MAXID FROM PLASMID"));
}

int IdAllocator::GetNextFreeOligoNumber()
{
    return maxPlusOne(QStringLiteral("SELECT MAX(OLIGONO)+1 AS MAXID FROM OLIGO"));
}

int IdAllocator::GetNextFreeAntibodyNumber()
{
    return maxPlusOne(QStringLiteral("SELECT MAX(ABNUMBER)+1 AS MAXID FROM ANTIBODY"));
}

int IdAllocator::GetNextFreeINVENTORYNO()
{
    return maxPlusOne(QStringLiteral("SELECT MAX(INVENTORYNO)+1 AS MAXID FROM INVENTORY"));
}

int IdAllocator::GetAdminAccounts()
{
    m_query.setSql(QStringLiteral("SELECT * FROM USERACCOUNT WHERE RIGHTS = 0"));
    return m_query.select().rowCount();
}

int IdAllocator::insertWithNewId(const QString &table, const std::function<void(int)> &insert)
{
    for (int attempt = 1;; ++attempt) {
        // Two installations that collided more than once tend to draw in step:
        // a random step past the highest ID, wider after each collision,
        // parts them without pausing the window.
        const int spread = attempt > 2 ? int(QRandomGenerator::global()->bounded(1u << std::min(attempt - 2, 8))) : 0;
        const int id = GetNextFreeID(table) + spread;
        try {
            insert(id);
            return id;
        } catch (const DbError &e) {
            if (!e.isDuplicateKey() || attempt == InsertAttempts)
                throw;
        }
    }
}
