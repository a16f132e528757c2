#include "import/Importer.h"

#include "base/TimeStamp.h"
#include "context/AppContext.h"
#include "data/DbError.h"
#include "data/SqlQuery.h"
#include "import/ImportRows.h"

#include <QElapsedTimer>
#include <algorithm>

#include <limits>

namespace {

// Another installation may take the same IDs at the same moment; the whole
// import is then tried again with fresh ones.
constexpr int kAttempts = 5;

const ModuleImportNames &importOf(Module module)
{
    return ModuleCatalog::module(module).import;
}

bool same(const QString &a, const char *b)
{
    return b && a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString stripColon(QString title)
{
    title = title.trimmed();
    if (title.endsWith(QLatin1Char(':')))
        title.chop(1);
    return title.trimmed();
}

QString cell(const QStringList &list, int row)
{
    return row < list.size() ? list.at(row) : QString();
}

// Column types as the database's system tables give them.
enum FieldType { SmallInt = 7, Integer = 8, Text = 14, BigInt = 16, VarText = 37 };

} // namespace

struct Importer::Plan
{
    enum class Kind { Id, Time, Location, Species, Number, Field };
    Module module;
    int rows = 0;
    QStringList names;          // the statement's parameters in order
    QVector<Kind> kinds;        // per parameter
    QVector<QStringList> lists; // per parameter, Field only
    QVector<QVariant> numbers, locations, species;   // per row
};

Importer::Importer(AppContext &app, const Clock &clock)
    : m_app(app), m_clock(clock)
{
}

int Importer::rowCount(const ImportRequest &request)
{
    return int(request.get(QLatin1String(importOf(request.module).columns.at(0).parameter)).size());
}

ImportRequest Importer::fromBoxes(Module module, const QHash<QString, QString> &texts, int locationId, int speciesId)
{
    ImportRequest request;
    request.module = module;
    request.locationId = locationId;
    request.speciesId = speciesId;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        request.set(it.key(), ImportRows::lines(it.value()));
    return request;
}

QStringList Importer::titles(Module module)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    QStringList out;
    for (const ImportColumn &c : m.import.columns)
        out << stripColon(m_app.settings.ReadStrFromIni(QLatin1String(m.textSection), QLatin1String(c.titleKey)));
    return out;
}

QString Importer::fieldTitle(Module module, const QString &parameter)
{
    const ModuleImportNames &imp = importOf(module);
    const QStringList all = titles(module);
    for (int i = 0; i < imp.columns.size(); ++i) {
        const ImportColumn &c = imp.columns.at(i);
        const bool match = (c.source == ImportSource::Box && same(parameter, c.parameter))
            || (c.source == ImportSource::Location && same(parameter, imp.locationParameter))
            || (c.source == ImportSource::Species && same(parameter, imp.speciesParameter));
        if (match)
            return all.at(i).isEmpty() ? parameter : all.at(i);
    }
    return parameter;
}

QHash<QString, int> Importer::idsByName(const QString &sql)
{
    SqlQuery q(m_app.DMod.SQLConnection);
    q.setSql(sql);
    const RowSet rows = q.select();
    QHash<QString, int> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.text(r, 1).trimmed().toLower();
        if (!out.contains(name))
            out.insert(name, int(rows.intValue(r, 0)));
    }
    return out;
}

// The location or species key of every row: the name a file gave, else the chosen one.
QVector<QVariant> Importer::resolvedKeys(const ImportRequest &request, bool species, int rows)
{
    const QStringList &names = species ? request.speciesNames : request.locationNames;
    const int chosen = species ? request.speciesId : request.locationId;
    const QVariant chosenKey = chosen > 0 ? QVariant(chosen) : QVariant();
    QVector<QVariant> out(rows, chosenKey);
    bool anyName = false;
    for (const QString &n : names)
        anyName = anyName || !n.trimmed().isEmpty();
    const QHash<QString, int> ids = idsByName(species ? QStringLiteral("select id, name from species")
                                                      : QStringLiteral("select id, text from locations"));
    const ModuleImportNames &imp = importOf(request.module);
    // The entry picked in the wizard, which another installation may have
    // deleted since: named as the wizard offered it, never stored as a key to nothing.
    if (chosen > 0 && std::find(ids.cbegin(), ids.cend(), chosen) == ids.cend()) {
        for (int r = 0; r < rows; ++r) {
            if (!cell(names, r).trimmed().isEmpty())
                continue;
            const Chain list = species ? Chain::Species : Chain::Storage;
            const Dataset &offered = m_app.DMod.dataset(list);
            const int row = offered.findRow(QStringLiteral("ID"), chosen);
            const QString name = row >= 0 ? offered.text(row, species ? QStringLiteral("NAME") : QStringLiteral("TEXT"))
                                          : QString::number(chosen);
            const QString parameter = QLatin1String(species ? imp.speciesParameter : imp.locationParameter);
            throw ImportError(r + 1, fieldTitle(request.module, parameter),
                              m_app.L(QStringLiteral("Entry_deleted_elsewhere")) + QLatin1Char(' ') + name);
        }
    }
    if (!anyName)
        return out;
    for (int r = 0; r < rows; ++r) {
        const QString name = cell(names, r).trimmed();
        if (name.isEmpty())
            continue;
        const auto it = ids.constFind(name.toLower());
        if (it == ids.cend()) {
            const QString parameter = QLatin1String(species ? imp.speciesParameter : imp.locationParameter);
            throw ImportError(r + 1, fieldTitle(request.module, parameter),
                              m_app.L(species ? QStringLiteral("Import_unknown_species")
                                              : QStringLiteral("Import_unknown_location"))
                                  + QLatin1Char(' ') + name);
        }
        out[r] = it.value();
    }
    return out;
}

QVector<QStringList> Importer::preview(const ImportRequest &request)
{
    const ModuleImportNames &imp = importOf(request.module);
    const int rows = rowCount(request);
    auto namesOf = [this](const QString &sql) {
        SqlQuery q(m_app.DMod.SQLConnection);
        q.setSql(sql);
        const RowSet set = q.select();
        QHash<int, QString> out;
        for (int r = 0; r < set.rowCount(); ++r)
            out.insert(int(set.intValue(r, 0)), set.text(r, 1));
        return out;
    };
    const QHash<int, QString> locations = namesOf(QStringLiteral("select id, text from locations"));
    QHash<int, QString> species;
    if (imp.speciesParameter)
        species = namesOf(QStringLiteral("select id, name from species"));

    QVector<QStringList> out;
    out.reserve(rows);
    QVector<QStringList> lists;
    for (const ImportColumn &c : imp.columns)
        lists << (c.source == ImportSource::Box ? request.get(QLatin1String(c.parameter)) : QStringList());
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int i = 0; i < imp.columns.size(); ++i) {
            const ImportColumn &c = imp.columns.at(i);
            if (c.source == ImportSource::Box) {
                row << cell(lists.at(i), r);
                continue;
            }
            const bool isSpecies = c.source == ImportSource::Species;
            const QString named = cell(isSpecies ? request.speciesNames : request.locationNames, r).trimmed();
            if (!named.isEmpty())
                row << named;
            else
                row << (isSpecies ? species : locations).value(isSpecies ? request.speciesId : request.locationId);
        }
        out << row;
    }
    return out;
}

Importer::Outcome Importer::run(const ImportRequest &request, const std::function<void(int, int)> &progress)
{
    if (!m_app.CanWrite())
        throw CryoError(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
    const ModuleDesc &m = ModuleCatalog::module(request.module);
    const ModuleImportNames &imp = m.import;

    Plan plan;
    plan.module = request.module;
    plan.rows = rowCount(request);
    if (plan.rows == 0)
        return {};
    SqlQuery::translate(QLatin1String(imp.insertSql), &plan.names);
    const QString numberParameter = QLatin1String(imp.columns.at(0).parameter);
    for (const QString &name : plan.names) {
        Plan::Kind kind = Plan::Kind::Field;
        if (same(name, "id"))
            kind = Plan::Kind::Id;
        else if (same(name, "timeadded"))
            kind = Plan::Kind::Time;
        else if (same(name, imp.locationParameter))
            kind = Plan::Kind::Location;
        else if (same(name, imp.speciesParameter))
            kind = Plan::Kind::Species;
        else if (name.compare(numberParameter, Qt::CaseInsensitive) == 0)
            kind = Plan::Kind::Number;
        plan.kinds << kind;
        plan.lists << (kind == Plan::Kind::Field ? request.get(name) : QStringList());
    }

    // Everything the program itself refuses is found before the database is touched.
    plan.locations = resolvedKeys(request, false, plan.rows);
    if (imp.speciesParameter)
        plan.species = resolvedKeys(request, true, plan.rows);
    const QStringList numbers = request.get(numberParameter);
    plan.numbers.reserve(plan.rows);
    for (int r = 0; r < plan.rows; ++r) {
        QString text = cell(numbers, r);
        if (text.trimmed().isEmpty())
            text = QStringLiteral("-1");
        if (imp.number == NumberPassing::AsText) {
            plan.numbers << text;
            continue;
        }
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (!ok)
            throw ImportError(r + 1, fieldTitle(request.module, numberParameter),
                              m_app.L(QStringLiteral("Import_not_an_integer")).arg(text));
        plan.numbers << n;
    }

    for (int attempt = 1;; ++attempt) {
        try {
            insertAll(plan, progress);
            break;
        } catch (const ImportError &) {
            throw;
        } catch (const DbError &e) {
            if (!e.isDuplicateKey() || attempt == kAttempts)
                throw;
        }
    }

    Outcome outcome;
    outcome.rows = plan.rows;
    try {
        m_app.DMod.reload(m.chain);
    } catch (const CryoError &e) {
        outcome.warning = e.message();
    }
    return outcome;
}

void Importer::insertAll(const Plan &plan, const std::function<void(int, int)> &progress)
{
    const ModuleDesc &m = ModuleCatalog::module(plan.module);
    SqlBatch batch(m_app.DMod.SQLConnection, QLatin1String(m.import.insertSql));
    const int firstId = m_app.ids.GetNextFreeID(QLatin1String(m.table));
    QVector<QVariant> values(plan.names.size());
    // The time stamp is taken per row to the second. Reading the clock costs
    // a time-zone lookup, so it is read again only once a monotonic timer
    // says the second it gave is over.
    QElapsedTimer sinceStamp;
    qint64 stampLastsMs = -1;
    QVariant stamp;
    for (int r = 0; r < plan.rows; ++r) {
        for (int p = 0; p < plan.names.size(); ++p) {
            switch (plan.kinds.at(p)) {
            case Plan::Kind::Id:
                values[p] = firstId + r;
                break;
            case Plan::Kind::Time:
                if (stampLastsMs < 0 || sinceStamp.elapsed() >= stampLastsMs) {
                    const QDateTime now = m_clock.now();
                    sinceStamp.start();
                    stampLastsMs = 1000 - now.time().msec();
                    stamp = TimeStamp::format(now);
                }
                values[p] = stamp;
                break;
            case Plan::Kind::Location:
                values[p] = plan.locations.at(r);
                break;
            case Plan::Kind::Species:
                values[p] = plan.species.at(r);
                break;
            case Plan::Kind::Number:
                values[p] = plan.numbers.at(r);
                break;
            case Plan::Kind::Field:
                values[p] = cell(plan.lists.at(p), r);
                break;
            }
        }
        try {
            batch.exec(values);
        } catch (const UnstorableTextError &e) {
            throw ImportError(r + 1, fieldTitle(plan.module, e.parameter()), e.message());
        } catch (const DbError &e) {
            if (e.isDuplicateKey())
                throw;
            throw ImportError(r + 1, diagnose(plan, values, plan.names), e.message());
        }
        if (progress)
            progress(r + 1, plan.rows);
    }
    batch.commit();
}

// The title of the field whose value the table cannot take, by the lengths
// and types the database in use reports; empty when none stands out.
QString Importer::diagnose(const Plan &plan, const QVector<QVariant> &values, const QStringList &names)
{
    const ModuleDesc &m = ModuleCatalog::module(plan.module);
    RowSet columns;
    try {
        columns = describeColumns(m_app.DMod.SQLConnection, QLatin1String(m.table));
    } catch (const CryoError &) {
        return QString();
    }
    for (int p = 0; p < names.size(); ++p) {
        if (values.at(p).typeId() != QMetaType::QString)
            continue;
        const QString text = values.at(p).toString();
        for (int r = 0; r < columns.rowCount(); ++r) {
            if (columns.text(r, 0).compare(names.at(p), Qt::CaseInsensitive) != 0)
                continue;
            const int type = int(columns.intValue(r, 1));
            bool refused = false;
            if (type == Text || type == VarText) {
                refused = text.toUcs4().size() > columns.intValue(r, 3);
            } else if (columns.intValue(r, 2) == 0 && (type == SmallInt || type == Integer || type == BigInt)) {
                bool ok = false;
                const qint64 n = text.trimmed().toLongLong(&ok);
                const qint64 high = type == SmallInt ? std::numeric_limits<qint16>::max()
                                    : type == Integer ? std::numeric_limits<qint32>::max()
                                                      : std::numeric_limits<qint64>::max();
                refused = !ok || n > high || n < -high - 1;
            }
            if (refused)
                return fieldTitle(plan.module, names.at(p));
        }
    }
    return QString();
}
