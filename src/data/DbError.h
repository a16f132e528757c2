#pragma once

#include "base/CryoError.h"

// A failure reported by the database; the message is the database's own text.
class DbError : public CryoError
{
public:
    DbError(const QString &message, long gdsCode = 0, int sqlCode = 0, bool connectionLost = false)
        : CryoError(message), m_gdsCode(gdsCode), m_sqlCode(sqlCode), m_connectionLost(connectionLost) {}

    long gdsCode() const { return m_gdsCode; }
    int sqlCode() const { return m_sqlCode; }
    // A primary key or unique index refused the row.
    bool isDuplicateKey() const;
    // The attachment is gone: the server went away, restarted or shut the database down.
    bool isConnectionLost() const { return m_connectionLost; }

private:
    long m_gdsCode;
    int m_sqlCode;
    bool m_connectionLost;
};

// A text the column cannot hold: a database without a character set stores
// Windows-1252 only. Nothing was written.
class UnstorableTextError : public DbError
{
public:
    UnstorableTextError(const QString &parameter, const QString &characters)
        : DbError(QStringLiteral("The database cannot store these characters: %1").arg(characters)),
          m_parameter(parameter), m_characters(characters) {}
    // The statement parameter that carried the text.
    const QString &parameter() const { return m_parameter; }
    const QString &characters() const { return m_characters; }

private:
    QString m_parameter;
    QString m_characters;
};

// Text longer than a statement parameter can carry: refused whole, never cut.
class TextTooLongError : public DbError
{
public:
    static constexpr qsizetype kMaxBytes = 32767;
    TextTooLongError(const QString &parameter, qsizetype bytes)
        : DbError(QStringLiteral("The text for %1 is %2 bytes long; the database takes at most %3 at once.")
                      .arg(parameter.isEmpty() ? QStringLiteral("a value") : parameter)
                      .arg(bytes)
                      .arg(kMaxBytes)),
          m_parameter(parameter), m_bytes(bytes) {}
    // The statement parameter that carried the text.
    const QString &parameter() const { return m_parameter; }
    qsizetype bytes() const { return m_bytes; }

private:
    QString m_parameter;
    qsizetype m_bytes;
};
