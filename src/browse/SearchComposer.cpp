#include "browse/SearchComposer.h"

#include "base/CryoError.h"
#include "data/ModuleCatalog.h"

namespace {

const QString kPattern = QStringLiteral("pattern");
const QString kSpecies = QStringLiteral("species");

const ModuleDesc &moduleDesc(int module)
{
    if (module < 0 || module >= ModuleCatalog::moduleCount)
        throw CryoError(QStringLiteral("There is no module %1.").arg(module));
    return ModuleCatalog::module(module);
}

QString table(const ModuleDesc &m)
{
    return QString::fromLatin1(m.table);
}

// The list's own spelling of a column, or empty when the list lacks it.
QString findIn(const QStringList &list, const QString &column)
{
    for (const QString &c : list)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    return QString();
}

QStringList searchableColumns(const ModuleDesc &m)
{
    QStringList all = m.searchColumns;
    const auto add = [&all](const QString &c) {
        if (findIn(all, c).isEmpty())
            all << c;
    };
    for (const QString &c : m.customSearchColumns)
        add(c);
    for (const QString &c : m.customTitleClickSearchColumns)
        add(c);
    for (const auto &pair : m.captionColumns)
        add(pair.second);
    return all;
}

// The stored columns of the module's table: the data fields of its two lists
// (only the custom list carries the flag of some modules), lookups left out.
QStringList tableColumns(const ModuleDesc &m)
{
    QStringList all;
    for (Chain c : {m.chain, m.customChain}) {
        const ChainDesc &desc = ModuleCatalog::chain(c);
        for (const QString &field : desc.fields) {
            bool lookup = false;
            for (const LookupDesc &l : desc.lookups)
                lookup = lookup || field.compare(QLatin1String(l.field), Qt::CaseInsensitive) == 0;
            if (!lookup && findIn(all, field).isEmpty())
                all << field.toUpper();
        }
    }
    return all;
}

QString searchColumn(const ModuleDesc &m, const QString &column)
{
    const QString found = findIn(searchableColumns(m), column);
    if (found.isEmpty())
        throw CryoError(QStringLiteral("\"%1\" is not a searchable column of %2.").arg(column, table(m)));
    return found;
}

QString sortableColumn(const ModuleDesc &m, const QString &column)
{
    const QString found = findIn(tableColumns(m), column);
    if (found.isEmpty())
        throw CryoError(QStringLiteral("\"%1\" is not a column of %2.").arg(column, table(m)));
    return found;
}

// Firebird cannot upper-case an integer, so the record numbers and IDs are
// compared as text.
bool isNumeric(const QString &column)
{
    static const QStringList numeric{QStringLiteral("STRAINNO"), QStringLiteral("OLIGONO"),
                                     QStringLiteral("PLASMIDNO"), QStringLiteral("ABNUMBER"),
                                     QStringLiteral("INVENTORYNO"), QStringLiteral("ID")};
    return numeric.contains(column);
}

// Both sides go through the database's UPPER so that letters beyond a to z
// compare the way the database upper-cases them; "%" and "_" in the text stay
// wildcards. Left to itself the database sizes the pattern after the column it
// is compared with (20 characters for a number), so it gets a width of its
// own: twice the longest text column, which keeps a statement testing every
// column of a module well inside the database's message size.
QString textTest(const QString &column)
{
    const QString value = isNumeric(column) ? QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(column) : column;
    return QStringLiteral("UPPER(%1) LIKE UPPER(CAST(:%2 AS VARCHAR(512)))").arg(value, kPattern);
}

class Builder
{
public:
    explicit Builder(const ModuleDesc &m) : m_module(m) {}

    void speciesFilter(int speciesKey)
    {
        m_where << QStringLiteral("%1 = :%2").arg(QLatin1String(m_module.speciesColumn), kSpecies);
        m_statement.params.append({kSpecies, speciesKey});
    }
    void flagFilter() { m_where << QStringLiteral("%1 = 1").arg(QLatin1String(m_module.flagColumn)); }
    void allColumnsFilter(const QString &text, const QStringList &columns, const QVector<qint64> &placedIds = {})
    {
        QStringList tests;
        for (const QString &c : columns)
            tests << textTest(c);
        // Records whose tubes lie at the place the text names.
        QStringList ids;
        for (qint64 id : placedIds.mid(0, SearchComposer::kMaxPlacedIds)) {
            const QString name = QStringLiteral("placed%1").arg(ids.size());
            ids << QLatin1Char(':') + name;
            m_statement.params.append({name, id});
        }
        if (!ids.isEmpty())
            tests << QStringLiteral("ID IN (%1)").arg(ids.join(QLatin1String(", ")));
        m_where << QLatin1Char('(') + tests.join(QLatin1String(" or ")) + QLatin1Char(')');
        bindPattern(text);
    }
    void oneColumnFilter(const QString &text, const QString &column)
    {
        m_where << textTest(column);
        bindPattern(text);
    }

    SqlStatement finish(const QString &orderBy)
    {
        QString sql = QStringLiteral("select * from ") + table(m_module);
        if (!m_where.isEmpty())
            sql += QStringLiteral(" where ") + m_where.join(QLatin1String(" and "));
        if (!orderBy.isEmpty())
            sql += QStringLiteral(" order by ") + ModuleCatalog::orderBy(orderBy);
        m_statement.sql = sql;
        return m_statement;
    }

private:
    void bindPattern(const QString &text)
    {
        m_statement.params.append({kPattern, QString(QLatin1Char('%') + text + QLatin1Char('%'))});
    }

    const ModuleDesc &m_module;
    QStringList m_where;
    SqlStatement m_statement;
};

bool speciesApplies(const ModuleDesc &m, int speciesKey)
{
    return m.speciesColumn && speciesKey != 0;
}

} // namespace

SqlStatement SearchComposer::allColumnsModule(int module, int speciesKey, const QString &text,
                                              const QVector<qint64> &placedIds)
{
    const ModuleDesc &m = moduleDesc(module);
    const bool species = speciesApplies(m, speciesKey);
    Builder b(m);
    if (species)
        b.speciesFilter(speciesKey);
    if (!text.isEmpty())
        b.allColumnsFilter(text, m.searchColumns, placedIds);

    // A chosen species with no text leaves the records in the database's own order.
    const QString order = (species && text.isEmpty()) ? QString() : QString::fromLatin1(m.searchOrder);
    return b.finish(order);
}

SqlStatement SearchComposer::oneColumnModule(int module, int speciesKey, const QString &text, const QString &column)
{
    const ModuleDesc &m = moduleDesc(module);
    const QString col = searchColumn(m, column);
    const bool species = speciesApplies(m, speciesKey);
    Builder b(m);
    if (species)
        b.speciesFilter(speciesKey);
    if (!text.isEmpty())
        b.oneColumnFilter(text, col);

    QString order = col;
    if (text.isEmpty()) {
        // Without text only some modules keep the column order, and only with no species chosen.
        const bool ordered = m.oneColumnOrderedWithoutText && !species;
        if (!ordered)
            order.clear();
    }
    return b.finish(order);
}

SqlStatement SearchComposer::allColumnsCustom(int module, const QString &text)
{
    const ModuleDesc &m = moduleDesc(module);
    Builder b(m);
    b.flagFilter();
    if (!text.isEmpty())
        b.allColumnsFilter(text, m.customSearchColumns);
    return b.finish(QString::fromLatin1(m.nameColumn));
}

SqlStatement SearchComposer::oneColumnCustom(int module, const QString &text, const QString &column)
{
    const ModuleDesc &m = moduleDesc(module);
    const QString col = searchColumn(m, column);
    Builder b(m);
    b.flagFilter();
    if (!text.isEmpty())
        b.oneColumnFilter(text, col);
    return b.finish(col);
}

SqlStatement SearchComposer::titleClick(int module, bool customList, int speciesKey, const QString &text,
                                        bool columnChosen, const QString &filterColumn, const QString &sortColumn)
{
    const ModuleDesc &m = moduleDesc(module);
    const QString order = sortableColumn(m, sortColumn);
    const QString filter = (columnChosen && !filterColumn.isEmpty()) ? searchColumn(m, filterColumn) : QString();
    Builder b(m);
    if (customList)
        b.flagFilter();
    else if (speciesApplies(m, speciesKey))
        b.speciesFilter(speciesKey);
    if (!text.isEmpty()) {
        if (!columnChosen)
            b.allColumnsFilter(text, customList ? m.customTitleClickSearchColumns : m.searchColumns);
        else if (!filter.isEmpty())
            b.oneColumnFilter(text, filter);
    }
    return b.finish(order);
}

QString SearchComposer::filterColumnForCaption(int module, const QString &caption)
{
    for (const auto &pair : moduleDesc(module).captionColumns)
        if (pair.first == caption)
            return pair.second;
    return QString();
}

QString SearchComposer::sortColumnFor(int module, const QString &gridField)
{
    const ChainDesc &desc = ModuleCatalog::chain(moduleDesc(module).chain);
    for (const LookupDesc &l : desc.lookups)
        if (gridField.compare(QLatin1String(l.field), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(l.keyField);
    return gridField.toUpper();
}

bool SearchComposer::isSearchableColumn(int module, const QString &column)
{
    return !findIn(searchableColumns(moduleDesc(module)), column).isEmpty();
}
