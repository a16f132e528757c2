#include "records/RecordCommands.h"

#include "context/AppContext.h"
#include "base/CryoError.h"
#include "base/TimeStamp.h"
#include "data/ModuleCatalog.h"

namespace {

const QString kIdParameter = QStringLiteral("ID");

// The statements and number handling of a module live in its description.
const RecordStatements &statementsOf(int module)
{
    return ModuleCatalog::module(module).statements;
}

struct ListStatements
{
    Chain chain;
    const char *table;
    const char *insertSql;
    const char *updateSql;   // restricted to :ID
};

// Indexed by RecordCommands::List.
const ListStatements kLists[] = {
    {Chain::Species, "SPECIES",
     "INSERT INTO SPECIES (id,name, comment1, comment2, reference, color)"
     "VALUES (:id, :name, :comment1, :comment2, :reference, :color)",
     "UPDATE SPECIES SET name = :name, comment1 = :comment1, comment2 = :comment2, reference = :reference "
     "WHERE ID = :ID"},
    {Chain::Storage, "LOCATIONS",
     "INSERT INTO LOCATIONS (id,text,comment1,comment2,color)"
     " VALUES (:id, :text, :comment1, :comment2, :color)",
     "UPDATE LOCATIONS SET TEXT = :TEXT, comment1 = :comment1, comment2 = :comment2 WHERE ID = :ID"},
    {Chain::Antibiotic, "SELECTION",
     "INSERT INTO SELECTION (id,text,conc,comment1,comment2,color,abr)"
     "VALUES (:id, :text, :conc, :comment1, :comment2, :color, :abr)",
     "UPDATE SELECTION SET text = :text, conc = :conc, comment1 = :comment1, comment2 = :comment2, abr = :abr "
     "WHERE ID = :ID"},
};

bool sameName(const QString &a, const char *b)
{
    return b && a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString deleteSql(const char *table)
{
    return QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(QLatin1String(table));
}

QString duplicateSql(const RecordStatements &r)
{
    return QString::fromLatin1(r.duplicateSql ? r.duplicateSql : r.insertSql);
}

QString columnFor(const RecordStatements &r, const QString &parameter)
{
    return sameName(parameter, r.renamedParameter) ? QString::fromLatin1(r.renamedColumn) : parameter.toUpper();
}

QVariant field(const RecordCommands::FieldValues &values, const QString &column)
{
    const auto exact = values.constFind(column);
    if (exact != values.cend())
        return exact.value();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

QVariant boundValue(const Bindings &bindings, const QString &name)
{
    for (const auto &pair : bindings)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    return QVariant();
}

} // namespace

RecordCommands::RecordCommands(AppContext &app)
    : RecordCommands(app, Clock::system())
{
}

RecordCommands::RecordCommands(AppContext &app, const Clock &clock)
    : m_app(app), m_clock(clock)
{
}

int RecordCommands::toWholeNumber(const QVariant &typed)
{
    const QString text = typed.toString();
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw CryoError(QStringLiteral("'%1' is not a valid whole number.").arg(text));
    return n;
}

QString RecordCommands::moduleName(int module, const char *fallback)
{
    return ModuleCatalog::moduleName(m_app.settings, module, fallback);
}

Bindings RecordCommands::resolve(const QString &sql, const ValueOf &valueOf)
{
    QStringList names;
    SqlQuery::translate(sql, &names);
    Bindings bindings;
    for (const QString &name : names)
        if (name.compare(kIdParameter, Qt::CaseInsensitive) != 0)
            setBinding(bindings, name, valueOf(name));
    return bindings;
}

void RecordCommands::execute(SqlQuery &query, const QString &sql, const Bindings &bindings)
{
    query.setSql(sql);
    for (const auto &pair : bindings)
        query.bindValue(pair.first, pair.second);
    query.exec();
}

void RecordCommands::insert(SqlQuery &query, const QString &table, const QString &sql, const Bindings &bindings)
{
    m_app.ids.insertWithNewId(table, [&](int id) {
        Bindings withId = bindings;
        setBinding(withId, kIdParameter, id);
        execute(query, sql, withId);
    });
}

QVariant RecordCommands::typedNumber(int module, const FieldValues &values, bool onAdd) const
{
    const RecordStatements &r = statementsOf(module);
    const QVariant typed = field(values, QLatin1String(ModuleCatalog::module(module).numberColumn));
    // Passed as text, the number is left to the database to accept or refuse.
    if ((onAdd ? r.numberOnAdd : r.numberOnEdit) == NumberPassing::AsText)
        return typed.toString();
    return toWholeNumber(typed);
}

void RecordCommands::reloadAfterAdd(int module)
{
    if (statementsOf(module).addRefreshesLocations)
        m_app.DMod.reload(Chain::Storage);
    m_app.DMod.reload(ModuleCatalog::module(module).chain);
}

int RecordCommands::proposeNumber(int module, int speciesKey)
{
    const RecordStatements &r = statementsOf(module);
    if (ModuleCatalog::module(module).speciesColumn)
        return m_app.ids.GetNextSpeciesFreeSTRAINNO(speciesKey);
    return (m_app.ids.*r.nextNumber)();
}

void RecordCommands::saveNew(int module, const FieldValues &values)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    const RecordStatements &r = statementsOf(module);
    const QString sql = QString::fromLatin1(r.insertSql);
    const QString now = TimeStamp::now(m_clock);
    const Bindings bindings = resolve(sql, [&](const QString &p) -> QVariant {
        if (sameName(p, m.numberColumn))
            return typedNumber(module, values, true);
        if (sameName(p, "color"))
            return 0;
        if (sameName(p, "timeadded"))
            return now;
        return field(values, columnFor(r, p));
    });
    insert(m_app.DMod.utilQuery(m.chain), QLatin1String(m.table), sql, bindings);
    reloadAfterAdd(module);
    m_app.DMod.dataset(m.chain).last();
    m_app.LogUser(QStringLiteral("Added new data:"),
                  field(values, QLatin1String(m.nameColumn)).toString() + QStringLiteral(" in ")
                      + moduleName(module, m.logAdded));
}

void RecordCommands::saveEdit(int module, int id, const FieldValues &values)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    const RecordStatements &r = statementsOf(module);
    const QString sql = QString::fromLatin1(r.updateSql);
    Bindings bindings = resolve(sql, [&](const QString &p) -> QVariant {
        if (sameName(p, m.numberColumn))
            return typedNumber(module, values, false);
        return field(values, columnFor(r, p));
    });
    setBinding(bindings, kIdParameter, id);
    execute(m_app.DMod.utilQuery(m.chain), sql, bindings);
    m_app.DMod.reload(m.chain);
    const QString reposition = QLatin1String(r.repositionColumn);
    m_app.DMod.dataset(m.chain).locate(reposition, boundValue(bindings, reposition));
    m_app.LogUser(QStringLiteral("Edit data:"),
                  field(values, QLatin1String(m.nameColumn)).toString() + QStringLiteral(" in ")
                      + moduleName(module, m.logEdited));
}

void RecordCommands::duplicate(int module, const QVector<int> &ids)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    const RecordStatements &r = statementsOf(module);
    const QString sql = duplicateSql(r);
    const QString number = QLatin1String(m.numberColumn);
    Dataset &d = m_app.DMod.dataset(m.chain);

    // Every reload below rebuilds the rows, so all sources are read first.
    struct Copy
    {
        Bindings bindings;
        int species;
    };
    QVector<Copy> copies;
    for (int id : ids) {
        const int row = d.findRow(kIdParameter, id);
        if (row < 0)
            continue;
        const QString now = TimeStamp::now(m_clock);
        Copy copy;
        copy.bindings = resolve(sql, [&](const QString &p) -> QVariant {
            if (sameName(p, m.numberColumn))
                return QVariant();   // drawn when the copy is written
            if (sameName(p, "timeadded") && !r.duplicateKeepsTimeAdded)
                return now;
            if (sameName(p, m.flagColumn))
                return 0;
            return d.value(row, columnFor(r, p));
        });
        copy.species = m.speciesColumn ? int(d.intValue(row, QLatin1String(m.speciesColumn))) : 0;
        copies.append(copy);
    }

    for (Copy &copy : copies) {
        setBinding(copy.bindings, number, proposeNumber(module, copy.species));
        insert(m_app.DMod.utilQuery(m.chain), QLatin1String(m.table), sql, copy.bindings);
        m_app.DMod.reload(m.chain);
        d.last();
    }
}

void RecordCommands::remove(int module, int id)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    const Dataset &d = m_app.DMod.dataset(m.chain);
    const int row = d.findRow(kIdParameter, id);
    const QString name = row >= 0 ? d.text(row, QLatin1String(m.nameColumn)) : QString();
    execute(m_app.DMod.utilQuery(m.chain), deleteSql(m.table), {{kIdParameter, id}});
    m_app.DMod.reload(m.chain);
    // Only once the database has accepted the delete.
    m_app.LogUser(QStringLiteral("Deleted data:"), name + QStringLiteral(" from ") + moduleName(module, m.logDeleted));
}

void RecordCommands::saveNewInList(List list, const FieldValues &values)
{
    const ListStatements &l = kLists[int(list)];
    const QString sql = QString::fromLatin1(l.insertSql);
    const Bindings bindings = resolve(sql, [&](const QString &p) -> QVariant {
        return sameName(p, "color") ? QVariant(0) : field(values, p.toUpper());
    });
    insert(m_app.DMod.utilQuery(l.chain), QLatin1String(l.table), sql, bindings);
    m_app.DMod.reload(l.chain);
    m_app.DMod.dataset(l.chain).last();
}

void RecordCommands::saveEditInList(List list, int id, const FieldValues &values)
{
    const ListStatements &l = kLists[int(list)];
    const QString sql = QString::fromLatin1(l.updateSql);
    Bindings bindings = resolve(sql, [&](const QString &p) { return field(values, p.toUpper()); });
    setBinding(bindings, kIdParameter, id);
    execute(m_app.DMod.utilQuery(l.chain), sql, bindings);
    m_app.DMod.reload(l.chain);
    m_app.DMod.dataset(l.chain).locate(kIdParameter, id);
}

void RecordCommands::removeFromList(List list, int id)
{
    const ListStatements &l = kLists[int(list)];
    execute(m_app.DMod.utilQuery(l.chain), deleteSql(l.table), {{kIdParameter, id}});
    m_app.DMod.reload(l.chain);
}

void RecordCommands::saveNewSpecies(const FieldValues &values)
{
    saveNewInList(List::Species, values);
}

void RecordCommands::saveEditSpecies(int id, const FieldValues &values)
{
    saveEditInList(List::Species, id, values);
}

void RecordCommands::duplicateSpecies(int id)
{
    const ListStatements &l = kLists[int(List::Species)];
    Dataset &d = m_app.DMod.dataset(l.chain);
    const int row = d.findRow(kIdParameter, id);
    if (row < 0)
        return;
    const QString sql = QString::fromLatin1(l.insertSql);
    // A copy of every column the statement names, the highlight included.
    const Bindings bindings = resolve(sql, [&](const QString &p) { return d.value(row, p.toUpper()); });
    insert(m_app.DMod.utilQuery(l.chain), QLatin1String(l.table), sql, bindings);
    m_app.DMod.reload(l.chain);
    d.last();
}

void RecordCommands::removeSpecies(int id)
{
    removeFromList(List::Species, id);
}

void RecordCommands::saveNewLocation(const FieldValues &values)
{
    saveNewInList(List::Location, values);
    m_app.LogUser(QStringLiteral("Added new data:"), field(values, QStringLiteral("TEXT")).toString()
                                                         + QStringLiteral(" in Locations"));
}

void RecordCommands::saveEditLocation(int id, const FieldValues &values)
{
    saveEditInList(List::Location, id, values);
}

void RecordCommands::removeLocation(int id)
{
    removeFromList(List::Location, id);
}

void RecordCommands::saveNewAntibiotic(const FieldValues &values)
{
    saveNewInList(List::Antibiotic, values);
}

void RecordCommands::saveEditAntibiotic(int id, const FieldValues &values)
{
    saveEditInList(List::Antibiotic, id, values);
}

void RecordCommands::removeAntibiotic(int id)
{
    removeFromList(List::Antibiotic, id);
}

void RecordCommands::setCustomFlag(int module, int id, int value)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    const QString sql = QString::fromLatin1(statementsOf(module).clearCustomSql) + QStringLiteral(" WHERE ID = :ID");
    Bindings bindings = resolve(sql, [&](const QString &) { return QVariant(value); });
    setBinding(bindings, kIdParameter, id);
    execute(m_app.DMod.utilQuery(m.chain), sql, bindings);
    m_app.DMod.reload(m.customChain);
}

void RecordCommands::addToCustom(int module, const QVector<int> &ids)
{
    if (ids.isEmpty())
        return;
    const ModuleDesc &m = ModuleCatalog::module(module);
    const QString sql = QString::fromLatin1(statementsOf(module).clearCustomSql) + QStringLiteral(" WHERE ID = :ID");
    Bindings bindings = resolve(sql, [](const QString &) { return QVariant(1); });
    // One reload at the end; when a write fails part way, the list still
    // shows the records added before it.
    try {
        for (int id : ids) {
            setBinding(bindings, kIdParameter, id);
            execute(m_app.DMod.utilQuery(m.chain), sql, bindings);
        }
    } catch (...) {
        m_app.DMod.reload(m.customChain);
        throw;
    }
    m_app.DMod.reload(m.customChain);
}

void RecordCommands::clearCustom(int module)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    const QString sql = QString::fromLatin1(statementsOf(module).clearCustomSql);
    execute(m_app.DMod.utilQuery(m.chain), sql, resolve(sql, [](const QString &) { return QVariant(0); }));
    m_app.DMod.reload(m.customChain);
}

QVector<RecordCommands::CustomCount> RecordCommands::GetCustomRecordCount()
{
    QVector<CustomCount> counts;
    for (int module = 0; module < ModuleCatalog::moduleCount; ++module) {
        const ModuleDesc &m = ModuleCatalog::module(module);
        const int count = m_app.DMod.customDataset(module).rowCount();
        const QString caption = moduleName(module, m.customMenuName) + QLatin1String(m.customCountOpen)
            + QString::number(count) + QLatin1Char(')');
        counts.append({module, count, caption, count > 0});
    }
    return counts;
}
