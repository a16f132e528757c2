#pragma once

#include "browse/DatasetModel.h"
#include "data/Module.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class AppContext;

// The search box's state (target, custom-list page, species) and the searches
// and title-click sorts it runs on the data module's lists.
class SearchEngine
{
public:
    // An entry after "all columns" in the search column list: its title and
    // the position of its column in the module grid.
    struct ColumnEntry
    {
        QString caption;
        int position;
    };

    static constexpr int CustomListTarget = 5;
    // The column-list section the custom-list target asks for: "all columns" only.
    static constexpr int CustomListSection = 4;

    // A module grid's columns as they stand now, in the order shown.
    using LiveColumns = std::function<QVector<DatasetModel::Column>(Module module)>;

    explicit SearchEngine(AppContext &app);

    // 0..4 the modules, 5 the custom list.
    int target() const { return m_target; }
    void setTarget(int target) { m_target = target; }
    // The module whose custom-list page is showing, none when none is.
    std::optional<Module> customPageModule() const { return m_customPageModule; }
    void setCustomPageModule(std::optional<Module> module) { m_customPageModule = module; }
    // 0 all species, otherwise a species ID (-1 when none is selected).
    int speciesKey() const { return m_speciesKey; }
    void setSpeciesKey(int key) { m_speciesKey = key; }
    // Where the grids are at hand, a chosen column entry is resolved through
    // them; otherwise through the column order stored in the settings file.
    void setLiveColumns(LiveColumns columns) { m_liveColumns = std::move(columns); }
    // The records with a tube at a place a search text names ("Box 7", "C4");
    // an all-columns search of a module finds them as well.
    using PlaceLookup = std::function<QVector<qint64>(Module module, const QString &text)>;
    void setPlaceLookup(PlaceLookup lookup) { m_placeLookup = std::move(lookup); }

    // The entries after "all columns" for a column-list section (0 strains,
    // 1 oligos, 2 plasmids, 3 antibodies, 5 inventories; any other section has
    // none): the ticked columns of the module's list as (title, ticked), each
    // with its index in that list as grid position.
    static QVector<ColumnEntry> FillSearchColumns(int section, const QVector<QPair<QString, bool>> &columnList);

    // Enter in the search box. columnEntry 0 is "all columns", k >= 1 is
    // entries[k - 1]; targetText and columnText are the two boxes' texts for
    // the log. A search the database refuses or cannot answer throws DbError
    // and is not logged; the lists keep their rows. A text longer than a
    // search takes throws CryoError before anything runs.
    void runSearch(const QString &text, int columnEntry, const QVector<ColumnEntry> &entries,
                   const QString &targetText, const QString &columnText);

    // A new species filter: the all-columns search of the current target with
    // no text. When the strain page is showing the strains are searched,
    // whatever the target. Database errors propagate.
    // A list already showing exactly that statement is not fetched again.
    void speciesChanged(int speciesKey, bool strainPageShowing = false);
    // At start-up, before the lists are loaded: the strain list takes the
    // statement of the stored species filter, so that the one load at
    // sign-in fetches what the filter then shows.
    void prepareSpecies(int speciesKey);

    // Re-sorts a module grid or a custom-list grid by a clicked column title,
    // keeping the current search. A module grid's failure propagates (the
    // caller shows the database's text); a custom-list grid's is ignored.
    void titleClick(Module module, bool customList, const QString &gridField, const QString &searchText,
                    int columnEntry, const QString &columnCaption, const QVector<ColumnEntry> &entries);

private:
    // Refuses a search text longer than a search takes, naming the search
    // box's text and the limit: never cut, never left to the database to refuse.
    void checkSearchText(const QString &text) const;
    // The column a search column entry stands for; throws when there is none.
    QString columnFor(Module module, const ColumnEntry &entry);
    // The column stored for a grid position; throws when the position has none.
    QString columnAt(Module module, int position);

    AppContext &m_app;
    int m_target = 0;
    std::optional<Module> m_customPageModule;
    int m_speciesKey = 0;
    LiveColumns m_liveColumns;
    PlaceLookup m_placeLookup;
};
