#pragma once

#include "base/CryoError.h"

// A typed value its column cannot take, found before anything was written:
// too long, not a whole number, or characters the database cannot store.
// It names the column, so the dialog can name the field by the title it shows.
class FieldError : public CryoError
{
public:
    FieldError(const QString &column, const QString &problem)
        : CryoError(column + QStringLiteral(": ") + problem), m_column(column), m_problem(problem) {}

    const QString &column() const { return m_column; }
    // "at most 100 characters; 300 typed"
    const QString &problem() const { return m_problem; }
    // The message under the field's title, e.g. "Name: at most 100 characters; 300 typed".
    QString messageFor(const QString &title) const
    {
        return (title.isEmpty() ? m_column : title) + QStringLiteral(": ") + m_problem;
    }

private:
    QString m_column;
    QString m_problem;
};

// A species or location picked in the dialog that no longer exists: another
// installation deleted it while the dialog offered it. Nothing was written.
class MissingEntryError : public FieldError
{
public:
    MissingEntryError(const QString &column, int key, const QString &problem)
        : FieldError(column, problem), m_key(key) {}

    int key() const { return m_key; }
    // "Location: another installation has deleted this entry: Freezer 3".
    QString messageFor(const QString &title, const QString &entry) const
    {
        return FieldError::messageFor(title) + QLatin1Char(' ') + entry;
    }

private:
    int m_key;
};
