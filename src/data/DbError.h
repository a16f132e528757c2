#pragma once

#include "base/CryoError.h"

// A failure reported by the database; the message is the database's own text.
class DbError : public CryoError
{
public:
    DbError(const QString &message, long gdsCode = 0, int sqlCode = 0)
        : CryoError(message), m_gdsCode(gdsCode), m_sqlCode(sqlCode) {}

    long gdsCode() const { return m_gdsCode; }
    int sqlCode() const { return m_sqlCode; }
    // A primary key or unique index refused the row.
    bool isDuplicateKey() const;

private:
    long m_gdsCode;
    int m_sqlCode;
};
