#pragma once

#include "base/CryoError.h"
#include "data/SqlQuery.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

// A save writes over a record only while the record still holds what the
// dialog read from it, so it never silently undoes another installation's
// change. The values read are compared in the update's own condition: no
// column of its own is needed, so older databases and older installations
// on the same database keep working.
namespace RecordGuard {

// Column (upper case) -> value.
using Values = QMap<QString, QVariant>;

// Equal as the guard compares them: null to null or an empty text, texts
// without their trailing blanks, numbers by value.
bool same(const QVariant &a, const QVariant &b);

// The update, whose text ends with its "WHERE ID = :ID", restricted further
// to a record whose columns still hold the values read; their parameters
// join the bindings. An empty text read matches an empty or null column.
QString guarded(const QString &updateSql, const Values &read, Bindings &bindings);

// Why a guarded update wrote no row: throws RecordGoneError when the record
// is no more, else RecordChangedError with what is stored now.
[[noreturn]] void explainMiss(FbConnection &connection, const QString &table, qint64 id, const Values &read);

// The values a user keeps after another installation changed the record:
// what they typed where it differs from what the dialog showed them, the
// other installation's value everywhere else.
Values merge(const Values &typed, const Values &shown, const Values &other);

} // namespace RecordGuard

// The record was deleted by another installation after it was read.
class RecordGoneError : public CryoError
{
public:
    RecordGoneError() : CryoError(QStringLiteral("Another installation has deleted this record.")) {}
};

// The record was changed by another installation after it was read; nothing
// was written.
class RecordChangedError : public CryoError
{
public:
    struct Field
    {
        QString column;
        QVariant read;     // as the dialog read it
        QVariant stored;   // as it is stored now
    };

    RecordChangedError(QVector<Field> fields, RecordGuard::Values stored)
        : CryoError(QStringLiteral("Another installation has changed this record.")),
          m_fields(std::move(fields)), m_stored(std::move(stored)) {}

    // The columns the other installation changed, in the order read.
    const QVector<Field> &fields() const { return m_fields; }
    // Every guarded column as stored now.
    const RecordGuard::Values &stored() const { return m_stored; }

private:
    QVector<Field> m_fields;
    RecordGuard::Values m_stored;
};
