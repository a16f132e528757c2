#include "browse/SearchEngine.h"

#include "context/AppContext.h"
#include "browse/SearchComposer.h"
#include "browse/ModuleColumns.h"
#include "data/DbError.h"
#include "data/ModuleCatalog.h"

#include <exception>
#include <functional>

namespace {

// Puts a statement on a server query and loads its dataset. A failure puts
// the previous statement back, so that the record commands, which reopen the
// query as it stands, keep working on the last good search.
void applyStatement(ServerQuery &query, const SqlStatement &statement, const std::function<void()> &load)
{
    const std::optional<ListStatement> old = query.statement();
    const QString oldSql = query.sql();
    const auto oldBindings = query.bindings();
    const bool wasActive = query.isActive();
    try {
        query.setStatement(statement);
        query.open();
        load();
    } catch (...) {
        if (old) {
            query.setStatement(*old);
        } else {
            query.setSql(oldSql);
            for (const auto &p : oldBindings)
                query.bindValue(p.first, p.second);
        }
        if (wasActive) {
            try {
                query.open();
            } catch (...) {
                // It was open before; the first error is the one that counts.
            }
        }
        throw;
    }
}

bool showsStatement(const ServerQuery &query, const SqlStatement &statement)
{
    return query.statement() && *query.statement() == statement && query.bindings() == statement.bindings();
}

} // namespace

SearchEngine::SearchEngine(AppContext &app)
    : m_app(app)
{
}

QVector<SearchEngine::ColumnEntry> SearchEngine::FillSearchColumns(int section,
                                                                   const QVector<QPair<QString, bool>> &columnList)
{
    QVector<ColumnEntry> entries;
    // Only a module's own section has entries; the custom-list target asks for "all columns" only.
    bool known = false;
    for (const ModuleDesc &m : ModuleCatalog::modules())
        known = known || m.searchColumnSection == section;
    if (!known)
        return entries;
    for (int i = 0; i < columnList.size(); ++i)
        if (columnList[i].second)
            entries.append({columnList[i].first, i});
    return entries;
}

QString SearchEngine::columnAt(Module module, int position)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    QString column = m_app.settings.ReadStrFromIni(QString::fromLatin1(m.orderSection), QString::number(position));
    // An unstored position shows its designed column in the grid, so it stands for that here too.
    const QVector<GridColumn> &designed = ModuleColumns::defaults(module);
    if (column.isEmpty() && position >= 0 && position < designed.size())
        column = QString::fromLatin1(designed[position].field);
    if (column.isEmpty())
        throw CryoError(QStringLiteral("No column at position %1 of %2.").arg(position).arg(QLatin1String(m.table)));
    return column;
}

QString SearchEngine::columnFor(Module module, const ColumnEntry &entry)
{
    if (!m_liveColumns)
        return columnAt(module, entry.position);
    // The column that carries the chosen title now: a dragged column has left
    // the position the stored order (written at shutdown) gives it.
    const QVector<DatasetModel::Column> columns = m_liveColumns(module);
    const auto carries = [&](int position) {
        return position >= 0 && position < columns.size() && columns[position].title == entry.caption
            && !columns[position].field.isEmpty();
    };
    if (carries(entry.position))
        return columns[entry.position].field;   // between equal titles, the one listed
    for (int position = 0; position < columns.size(); ++position)
        if (carries(position))
            return columns[position].field;
    throw CryoError(QStringLiteral("No column titled \"%1\".").arg(entry.caption));
}

void SearchEngine::checkSearchText(const QString &text) const
{
    // The database counts characters; the pattern adds a "%" at each end.
    const qsizetype limit = ListStatement::kPatternChars - 2;
    const qsizetype typed = text.toUcs4().size();
    if (typed > limit)
        throw CryoError(m_app.L(QStringLiteral("search_text_too_long"))
                            .arg(QString::number(limit), QString::number(typed)));
}

void SearchEngine::runSearch(const QString &text, int columnEntry, const QVector<ColumnEntry> &entries,
                             const QString &targetText, const QString &columnText)
{
    checkSearchText(text);
    try {
        const bool custom = m_target == CustomListTarget;
        // The custom-list target searches the list whose page is showing, if any.
        const std::optional<Module> target = custom ? m_customPageModule : ModuleCatalog::moduleAt(m_target);
        const bool runs = target.has_value();
        const Module module = target.value_or(Module::Strain);

        QString column;
        if (columnEntry != 0 && runs) {
            // A typed column text selects no entry and has no position.
            if (columnEntry < 1 || columnEntry > entries.size())
                return;
            column = columnFor(module, entries[columnEntry - 1]);
        }

        const QString what = text.isEmpty() ? QStringLiteral("All items") : text;
        const auto logSearch = [&] {
            m_app.LogQuiet(QStringLiteral("Searched:"),
                           what + QStringLiteral(" in ") + targetText + QStringLiteral(" (") + columnText
                               + QLatin1Char(')'));
        };
        if (!runs) {
            logSearch();
            return;
        }

        const ModuleDesc &m = ModuleCatalog::module(module);
        SqlStatement statement;
        if (custom) {
            statement = columnEntry == 0 ? SearchComposer::allColumnsCustom(module, text)
                                         : SearchComposer::oneColumnCustom(module, text, column);
        } else {
            const QVector<qint64> placed = columnEntry == 0 && !text.isEmpty() && m_placeLookup
                                               ? m_placeLookup(module, text)
                                               : QVector<qint64>();
            statement = columnEntry == 0 ? SearchComposer::allColumnsModule(module, m_speciesKey, text, placed)
                                         : SearchComposer::oneColumnModule(module, m_speciesKey, text, column);
        }
        const Chain chain = custom ? m.customChain : m.chain;
        Dataset &dataset = m_app.DMod.dataset(chain);
        // Within a list held whole the hits are found in memory at once; the
        // database's answer follows behind them.
        if (!dataset.showHeld(statement))
            applyStatement(m_app.DMod.query(chain), statement,
                           [&dataset] { dataset.refresh(Dataset::Current::Keep); });
        // Only a search that ran is logged.
        logSearch();
    } catch (const DbError &) {
        throw;   // the grid keeps the rows it had; the caller shows why
    } catch (const IniWriteError &) {
        throw;
    } catch (const std::exception &) {
        // A column that cannot be resolved searches nothing.
    }
}

void SearchEngine::speciesChanged(int speciesKey, bool strainPageShowing)
{
    m_speciesKey = speciesKey;
    // The text in the search box is deliberately not applied: a species
    // change shows all of the module again.
    const std::optional<Module> target = strainPageShowing ? Module::Strain : ModuleCatalog::moduleAt(m_target);
    if (!target)
        return;
    const Module module = *target;
    const Chain chain = ModuleCatalog::module(module).chain;
    Dataset &dataset = m_app.DMod.dataset(chain);
    ServerQuery &query = m_app.DMod.query(chain);
    const SqlStatement statement = SearchComposer::allColumnsModule(module, speciesKey, QString());
    if (dataset.isActive() && query.isActive() && showsStatement(query, statement))
        return;
    applyStatement(query, statement, [&dataset] { dataset.refresh(); });
}

void SearchEngine::prepareSpecies(int speciesKey)
{
    m_speciesKey = speciesKey;
    const Module strains = Module::Strain;
    ServerQuery &query = m_app.DMod.query(ModuleCatalog::module(strains).chain);
    const SqlStatement statement = SearchComposer::allColumnsModule(strains, speciesKey, QString());
    query.setStatement(statement);
}

void SearchEngine::titleClick(Module module, bool customList, const QString &gridField, const QString &searchText,
                              int columnEntry, const QString &columnCaption, const QVector<ColumnEntry> &entries)
{
    checkSearchText(searchText);
    const auto run = [&] {
        const QString sortColumn = SearchComposer::sortColumnFor(module, gridField);
        const bool columnChosen = columnEntry != 0;
        QString filterColumn;
        if (columnChosen && !searchText.isEmpty()) {
            filterColumn = SearchComposer::filterColumnForCaption(module, columnCaption);
            // A caption outside the known table (a renamed title, another
            // language, "Other marker") falls back to the column the search
            // itself resolved through the grid position, provided it is one a
            // search may test; failing that the sort keeps only the species or
            // list filter, as the search would have found nothing to filter on.
            if (filterColumn.isEmpty() && columnEntry >= 1 && columnEntry <= entries.size()) {
                try {
                    const QString resolved = columnFor(module, entries[columnEntry - 1]);
                    if (SearchComposer::isSearchableColumn(module, resolved))
                        filterColumn = resolved;
                } catch (const CryoError &) {
                    // No stored column: no text filter.
                }
            }
        }
        const SqlStatement statement = SearchComposer::titleClick(module, customList, m_speciesKey, searchText,
                                                                  columnChosen, filterColumn, sortColumn);
        const ModuleDesc &m = ModuleCatalog::module(module);
        const Chain chain = customList ? m.customChain : m.chain;
        Dataset &dataset = m_app.DMod.dataset(chain);
        // A list held whole is put in the new order in memory (and searched
        // there), when memory can tell the answer exactly as the database would.
        if (dataset.showHeld(statement, Dataset::Current::First))
            return;
        if (customList) {
            applyStatement(m_app.DMod.query(chain), statement, [&dataset] { dataset.refresh(); });
        } else {
            // Closing and reopening makes the first row of the new order the current one.
            applyStatement(m_app.DMod.query(chain), statement, [&dataset] {
                dataset.close();
                dataset.open();
            });
        }
    };

    if (!customList) {
        run();
        return;
    }
    try {
        run();
    } catch (const std::exception &) {
        // A custom-list grid keeps its rows and shows nothing.
    }
}
