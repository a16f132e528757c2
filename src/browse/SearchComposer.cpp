/*
 * Turns the browse screens' search choices into SqlStatement values. Each statement holds the
 * table, equality filters (species key or custom-list flag), the columns a LIKE pattern is tested
 * against, extra record IDs and the sort order. Each public function looks up the module's
 * ModuleDesc and checks any column name from the caller against the module's searchable or stored
 * columns, throwing CryoError when it is unknown. It then fills a Builder. Names are matched
 * case-insensitively and replaced by the catalog's own spelling, so every column name in a
 * statement comes from the catalog.
 */
#include "browse/SearchComposer.h"

#include "base/CryoError.h"
#include "browse/ModuleColumns.h"
#include "data/ModuleCatalog.h"

namespace {

const QString kSpecies = QStringLiteral("species");

const ModuleDesc &moduleDesc(Module module)
{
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
    // Starts from the module's search columns. It then adds the custom and title-click search
    // columns and every caption column, skipping names already present whatever their case.
    QStringList all = m.searchColumns;
    const auto add = [&all](const QString &c) {
        if (findIn(all, c).isEmpty())
            all << c;
    };
    for (const QString &c : m.customSearchColumns)
        add(c);
    for (const QString &c : m.customTitleClickSearchColumns)
        add(c);
    for (const CaptionColumn &c : ModuleColumns::captions(m.module))
        add(QString::fromLatin1(c.column));
    return all;
}

// The stored columns of the module's table: the data fields of its two lists
// (only the custom list carries the flag of some modules), lookups left out.
QStringList tableColumns(const ModuleDesc &m)
{
    QStringList all;
    // A field listed among its chain's lookups is skipped and so cannot be a sort column;
    // sortColumnFor maps such grid fields to their key field first.
    for (Chain c : {m.chain, m.customChain}) {
        const ChainDesc &desc = ModuleCatalog::chain(c);
        for (const QString &field : desc.fields) {
            bool lookup = false;
            for (const LookupDesc &l : desc.lookups)
                lookup = lookup || field.compare(QLatin1String(l.field), Qt::CaseInsensitive) == 0;
            // The case-insensitive check against the upper-cased entries lists a field found in
            // both chains only once.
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
    // contains compares case-sensitively, so only these exact upper-case spellings count as
    // numeric.
    static const QStringList numeric{QStringLiteral("STRAINNO"), QStringLiteral("OLIGONO"),
                                     QStringLiteral("PLASMIDNO"), QStringLiteral("ABNUMBER"),
                                     QStringLiteral("INVENTORYNO"), QStringLiteral("ID")};
    return numeric.contains(column);
}

// Both sides go through the database's UPPER so that letters beyond a to z
// compare the way the database upper-cases them; "%" and "_" in the text stay
// wildcards.
class Builder
{
public:
    explicit Builder(const ModuleDesc &m) : m_module(m) { m_statement.table = table(m); }

    void speciesFilter(int speciesKey)
    {
        // The species filter binds the key under the parameter name kSpecies. The flag filter
        // binds 1 with an empty name.
        m_statement.equals.append({QLatin1String(m_module.speciesColumn), speciesKey, kSpecies});
    }
    void flagFilter() { m_statement.equals.append({QLatin1String(m_module.flagColumn), 1, QString()}); }
    void allColumnsFilter(const QString &text, const QStringList &columns, const QVector<qint64> &placedIds = {})
    {
        for (const QString &c : columns)
            m_statement.searched.append({c, isNumeric(c)});
        // Records whose tubes lie at the place the text names.
        m_statement.orIds = placedIds.mid(0, SearchComposer::kMaxPlacedIds);
        bindPattern(text);
    }
    void oneColumnFilter(const QString &text, const QString &column)
    {
        m_statement.searched.append({column, isNumeric(column)});
        bindPattern(text);
    }

    SqlStatement finish(const QString &orderBy)
    {
        // An empty orderBy leaves the statement unsorted. Otherwise the catalog's order text is
        // split at ", " into separate terms.
        if (!orderBy.isEmpty())
            m_statement.order = ModuleCatalog::orderBy(orderBy).split(QLatin1String(", "));
        return m_statement;
    }

private:
    // The text is wrapped for a contains match, so "abc" gives "%abc%".
    void bindPattern(const QString &text) { m_statement.pattern = QLatin1Char('%') + text + QLatin1Char('%'); }

    const ModuleDesc &m_module;
    SqlStatement m_statement;
};

bool speciesApplies(const ModuleDesc &m, int speciesKey)
{
    // Filters by species only when the module has a species column and a key is chosen. A key of 0
    // never filters.
    return m.speciesColumn && speciesKey != 0;
}

} // namespace

SqlStatement SearchComposer::allColumnsModule(Module module, int speciesKey, const QString &text,
                                              const QVector<qint64> &placedIds)
{
    const ModuleDesc &m = moduleDesc(module);
    const bool species = speciesApplies(m, speciesKey);
    Builder b(m);
    if (species)
        b.speciesFilter(speciesKey);
    // With empty text and no species, the statement has no filter and selects the whole table.
    if (!text.isEmpty())
        b.allColumnsFilter(text, m.searchColumns, placedIds);

    // A chosen species with no text leaves the records in the database's own order.
    const QString order = (species && text.isEmpty()) ? QString() : QString::fromLatin1(m.searchOrder);
    return b.finish(order);
}

SqlStatement SearchComposer::oneColumnModule(Module module, int speciesKey, const QString &text, const QString &column)
{
    const ModuleDesc &m = moduleDesc(module);
    // The column is checked first, so an unknown column throws even when the text is empty.
    const QString col = searchColumn(m, column);
    const bool species = speciesApplies(m, speciesKey);
    Builder b(m);
    if (species)
        b.speciesFilter(speciesKey);
    if (!text.isEmpty())
        b.oneColumnFilter(text, col);

    QString order = col;
    // With empty text and a species chosen, the order is always cleared. With no species, the
    // module's oneColumnOrderedWithoutText setting decides.
    if (text.isEmpty()) {
        // Without text only some modules keep the column order, and only with no species chosen.
        const bool ordered = m.oneColumnOrderedWithoutText && !species;
        if (!ordered)
            order.clear();
    }
    return b.finish(order);
}

SqlStatement SearchComposer::allColumnsCustom(Module module, const QString &text)
{
    const ModuleDesc &m = moduleDesc(module);
    Builder b(m);
    // Custom lists always filter on flag = 1 and sort by the name column.
    b.flagFilter();
    if (!text.isEmpty())
        b.allColumnsFilter(text, m.customSearchColumns);
    return b.finish(QString::fromLatin1(m.nameColumn));
}

SqlStatement SearchComposer::oneColumnCustom(Module module, const QString &text, const QString &column)
{
    const ModuleDesc &m = moduleDesc(module);
    const QString col = searchColumn(m, column);
    Builder b(m);
    b.flagFilter();
    if (!text.isEmpty())
        b.oneColumnFilter(text, col);
    // Unlike the module lists, this one sorts by the searched column even when the text is empty.
    return b.finish(col);
}

SqlStatement SearchComposer::titleClick(Module module, bool customList, int speciesKey, const QString &text,
                                        bool columnChosen, const QString &filterColumn, const QString &sortColumn)
{
    const ModuleDesc &m = moduleDesc(module);
    // The sort column is always checked. The filter column is checked only when one is chosen and
    // named, so an unknown name throws before anything is built.
    const QString order = sortableColumn(m, sortColumn);
    const QString filter = (columnChosen && !filterColumn.isEmpty()) ? searchColumn(m, filterColumn) : QString();
    Builder b(m);
    if (customList)
        b.flagFilter();
    else if (speciesApplies(m, speciesKey))
        b.speciesFilter(speciesKey);
    // No column chosen gives an all-columns search without placed IDs. A chosen column that
    // resolved gives a one-column search. A chosen but empty filter column, such as a caption with
    // no mapping, leaves the text unused.
    if (!text.isEmpty()) {
        if (!columnChosen)
            b.allColumnsFilter(text, customList ? m.customTitleClickSearchColumns : m.searchColumns);
        else if (!filter.isEmpty())
            b.oneColumnFilter(text, filter);
    }
    return b.finish(order);
}

QString SearchComposer::filterColumnForCaption(Module module, const QString &caption)
{
    // The caption text must match exactly, including case. The first match wins, and no match
    // gives an empty string.
    for (const CaptionColumn &c : ModuleColumns::captions(module))
        if (caption == QLatin1String(c.caption))
            return QString::fromLatin1(c.column);
    return QString();
}

QString SearchComposer::sortColumnFor(Module module, const QString &gridField)
{
    const ChainDesc &desc = ModuleCatalog::chain(moduleDesc(module).chain);
    // Only the module's main chain is consulted. A lookup field returns its key field as the
    // catalog spells it. Any other name is upper-cased, so "name" gives "NAME".
    for (const LookupDesc &l : desc.lookups)
        if (gridField.compare(QLatin1String(l.field), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(l.keyField);
    return gridField.toUpper();
}

bool SearchComposer::isSearchableColumn(Module module, const QString &column)
{
    // Uses the same widened set as searchColumn, so true here means searchColumn would not throw.
    return !findIn(searchableColumns(moduleDesc(module)), column).isEmpty();
}
