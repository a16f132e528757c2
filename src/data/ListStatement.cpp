/*
 * Builds the select statement for a list from its parts: equality tests, one LIKE pattern over
 * several columns, extra IDs, a free condition and an order. It also compares statements. sameRows
 * tells whether two statements select the same rows, and narrows whether one selects a subset of
 * another's rows.
 */
#include "data/ListStatement.h"

const QString &ListStatement::patternParam()
{
    static const QString name = QStringLiteral("pattern");
    return name;
}

ListStatement ListStatement::ordered(const QString &table, const QStringList &order)
{
    ListStatement s;
    s.table = table;
    s.order = order;
    return s;
}

QString ListStatement::where() const
{
    QStringList parts;
    // An equality with no parameter name is written inline, so column SPECIESID with value 3 gives
    // "SPECIESID = 3".
    for (const Equals &e : equals)
        parts << QStringLiteral("%1 = %2").arg(e.column, e.param.isEmpty() ? QString::number(e.value.toLongLong())
                                                                           : QLatin1Char(':') + e.param);
    if (!searched.isEmpty()) {
        // Left to itself the database sizes the pattern after the column it is
        // compared with (20 characters for a number), so it gets a width of its
        // own: twice the longest text column, which keeps a statement testing
        // every column of a module well inside the database's message size.
        QStringList tests;
        for (const Searched &s : searched) {
            const QString value = s.number ? QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(s.column) : s.column;
            tests << QStringLiteral("UPPER(%1) LIKE UPPER(CAST(:%2 AS VARCHAR(%3)))")
                         .arg(value, patternParam(), QString::number(kPatternChars));
        }
        // The IDs join only a search, as one more "or" test, for example "(UPPER(NAME) LIKE ... or
        // ID IN (7, 9))".
        if (!orIds.isEmpty()) {
            QStringList ids;
            for (qint64 id : orIds)
                ids << QString::number(id);
            tests << QStringLiteral("ID IN (%1)").arg(ids.join(QLatin1String(", ")));
        }
        parts << (tests.size() == 1 ? tests.first()
                                    : QLatin1Char('(') + tests.join(QLatin1String(" or ")) + QLatin1Char(')'));
    }
    // Once other parts exist, the condition goes in parentheses so that any "or" inside it stays
    // grouped.
    if (!condition.isEmpty())
        parts << (parts.isEmpty() ? condition : QLatin1Char('(') + condition + QLatin1Char(')'));
    return parts.join(QLatin1String(" and "));
}

QString ListStatement::sql() const
{
    QString text = QStringLiteral("select * from ") + table;
    const QString condition = where();
    if (!condition.isEmpty())
        text += QStringLiteral(" where ") + condition;
    if (!order.isEmpty())
        text += QStringLiteral(" order by ") + order.join(QLatin1String(", "));
    return text;
}

Bindings ListStatement::bindings() const
{
    Bindings all;
    for (const Equals &e : equals)
        if (!e.param.isEmpty())
            setBinding(all, e.param, e.value);
    // One pattern parameter serves every searched column.
    if (!searched.isEmpty())
        setBinding(all, patternParam(), pattern);
    return all;
}

bool ListStatement::sameRows(const ListStatement &other) const
{
    // The table name is compared without case, and the pattern only counts when there is a search.
    if (table.compare(other.table, Qt::CaseInsensitive) != 0 || searched != other.searched
        || (!searched.isEmpty() && pattern != other.pattern) || condition != other.condition || orIds != other.orIds
        || equals.size() != other.equals.size())
        return false;
    // Equalities are compared as sets, so their order does not matter.
    for (const Equals &e : equals)
        if (!other.equals.contains(e))
            return false;
    return true;
}

bool ListStatement::narrows(const ListStatement &wider) const
{
    // A wider statement with no condition accepts any condition here.
    if (table.compare(wider.table, Qt::CaseInsensitive) != 0 || (!wider.condition.isEmpty() && wider.condition != condition))
        return false;
    for (const Equals &e : wider.equals)
        if (!equals.contains(e))
            return false;
    // A search in the wider statement must be repeated here exactly, pattern and IDs included.
    return wider.searched.isEmpty()
        || (wider.searched == searched && wider.pattern == pattern && wider.orIds == orIds);
}
