#pragma once

#include <QString>
#include <functional>

class SqlQuery;

// Next identifiers and record numbers: the highest present value plus one.
class IdAllocator
{
public:
    explicit IdAllocator(SqlQuery &utilQuery) : m_query(utilQuery) {}

    // table must be one of the program's own tables; anything else throws.
    int GetNextFreeID(const QString &table);
    int GetNextSpeciesFreeSTRAINNO(int speciesId);
    int GetNextFreePlasmidNumber();
    int GetNextFreeOligoNumber();
    int GetNextFreeAntibodyNumber();
    int GetNextFreeINVENTORYNO();
    int GetAdminAccounts();

    // Draws an ID for table, lets insert bind it and run the statement; when
    // another installation took the same ID at the same moment, draws a fresh
    // one and tries again, a bounded number of times.
    int insertWithNewId(const QString &table, const std::function<void(int id)> &insert);
    static constexpr int InsertAttempts = 16;

private:
    int maxPlusOne(const QString &sql);
    SqlQuery &m_query;
};
