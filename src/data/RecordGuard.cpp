/*
 * Guards record writes against values that changed in the database since they were read. same()
 * compares two values loosely: null matches empty text, trailing spaces are ignored, and a number
 * is compared with a text through their texts. guarded() adds a condition per read column to an
 * update so it only matches while every column still holds its read value; explainMiss() rereads
 * the row and always throws, RecordGoneError or RecordChangedError with the differing fields;
 * merge() lays the user's changes over another version of the record.
 */
#include "data/RecordGuard.h"

#include <QStringList>

namespace {

QString trimmedEnd(QString text)
{
    // Only trailing spaces go: "ab  " becomes "ab", while leading spaces stay.
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// An empty text and a null show alike in every dialog, and some lists read a null as empty.
bool isEmptyText(const QVariant &v)
{
    return !isNull(v) && v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

QString guardParameter(int index)
{
    return QStringLiteral("GUARD_%1").arg(index);
}

} // namespace

bool RecordGuard::same(const QVariant &a, const QVariant &b)
{
    // Null matches only null or empty text: null and "" are the same, null and 0 are not.
    if (isNull(a) || isNull(b))
        return (isNull(a) || isEmptyText(a)) && (isNull(b) || isEmptyText(b));
    const bool textA = a.typeId() == QMetaType::QString;
    const bool textB = b.typeId() == QMetaType::QString;
    if (textA && textB)
        return trimmedEnd(a.toString()) == trimmedEnd(b.toString());
    // Comparing as integer and as double keeps 1.5 and 1 apart, which the integer test alone would
    // call equal.
    if (!textA && !textB)
        return a.toLongLong() == b.toLongLong() && a.toDouble() == b.toDouble();
    // A number against a text: as the database would convert the text.
    return trimmedEnd(a.toString()).trimmed() == trimmedEnd(b.toString()).trimmed();
}

QString RecordGuard::guarded(const QString &updateSql, const Values &read, Bindings &bindings)
{
    QString sql = updateSql;
    int index = 0;
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        // Empty text gets a condition without a parameter, so it matches null or '' the way same()
        // does; only the other columns use up a parameter number.
        if (isEmptyText(it.value())) {
            sql += QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(it.key());
            continue;
        }
        // With read {NAME: "", NO: 7}, NAME adds "(NAME IS NULL OR NAME = '')" and NO adds "NO IS
        // NOT DISTINCT FROM :GUARD_0".
        const QString parameter = guardParameter(index++);
        // Null equals null here, unlike "=".
        sql += QStringLiteral(" AND %1 IS NOT DISTINCT FROM :%2").arg(it.key(), parameter);
        setBinding(bindings, parameter, it.value());
    }
    return sql;
}

void RecordGuard::explainMiss(FbConnection &connection, const QString &table, qint64 id, const Values &read)
{
    SqlQuery q(connection);
    const QStringList columns = read.keys();
    q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE ID = :ID")
                 .arg(columns.isEmpty() ? QStringLiteral("ID") : columns.join(QStringLiteral(", ")), table));
    q.bindValue(QStringLiteral("ID"), id);
    const RowSet rows = q.select();
    if (rows.rowCount() == 0)
        throw RecordGoneError();
    Values stored;
    QVector<RecordChangedError::Field> fields;
    for (int c = 0; c < columns.size(); ++c) {
        const QString &column = columns.at(c);
        const QVariant now = rows.value(0, c);
        stored.insert(column, now);
        if (!same(read.value(column), now))
            fields.append({column, read.value(column), now});
    }
    // Thrown even when every column compares the same, with an empty field list.
    throw RecordChangedError(fields, stored);
}

RecordGuard::Values RecordGuard::merge(const Values &typed, const Values &shown, const Values &other)
{
    // The typed value replaces other's only where the user changed it from what was shown, or
    // where other lacks that key; typed "b" over shown "a" wins against other's "c", typed "a"
    // over shown "a" keeps "c".
    Values out = other;
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        if (!same(it.value(), shown.value(it.key())) || !other.contains(it.key()))
            out.insert(it.key(), it.value());
    return out;
}
