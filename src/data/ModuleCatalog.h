#pragma once

#include "base/AppSettings.h"
#include "data/ListStatement.h"
#include "data/Module.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>


// The lists the data module keeps, one chain of query and dataset each.
enum class Chain {
    Strain, Plasmid, Oligo, Antibody, Inventory,
    Species, Storage, Antibiotic, User,
    CustomStrain, CustomPlasmid, CustomOligo, CustomAntibody, CustomInventory,
    Count
};

struct LookupDesc
{
    const char *field;        // lookup field name as the grids know it
    const char *keyField;     // this list's key column
    Chain source;             // Species or Storage
    const char *sourceField;  // NAME or TEXT
    int width;
};

struct ChainDesc
{
    Chain chain;
    const char *queryName;     // StrainQuery
    const char *datasetName;   // StrainDataset
    const char *sourceName;    // StrainSource
    ListStatement statement;   // base statement
    QStringList fields;        // in their order
    QVector<LookupDesc> lookups;
};

// How a record command hands a typed record number to the database.
enum class NumberPassing { Converted, AsText };

// The statements the record commands send, exactly as the program has always
// sent them, and how they treat the record number. Whether COLOR, TIMEADDED
// or the custom flag are written follows from the parameters each statement
// names.
// Which running number a new record of the module is proposed; per species
// where the module numbers its records per species.
enum class NumberSeries { PerSpecies, Oligo, Plasmid, Antibody, Inventory };

struct RecordStatements
{
    const char *insertSql = nullptr;
    const char *updateSql = nullptr;          // restricted to :ID
    const char *duplicateSql = nullptr;       // nullptr: the insert statement
    const char *clearCustomSql = nullptr;     // one record: the same restricted to :ID
    NumberPassing numberOnAdd = NumberPassing::Converted;
    NumberPassing numberOnEdit = NumberPassing::Converted;
    const char *repositionColumn = nullptr;   // after an edit: first row holding the saved value
    bool addRefreshesLocations = false;       // strains have it from the data module's own reload
    bool duplicateKeepsTimeAdded = false;
    NumberSeries numberSeries = NumberSeries::PerSpecies;
    const char *renamedParameter = nullptr;   // a parameter not named like its column
    const char *renamedColumn = nullptr;
};

// One of the five record modules, described once: what the database and the
// data module know of it, and the settings sections it is stored under. Every
// command, grid, page and report serves all five from these; the facts of a
// module that only a layer above uses (the window's names, the grids' designed
// columns and look, the record commands' texts, the reports', the import's and
// the labels') live with that layer.
struct ModuleDesc
{
    Module module;
    const char *prefix;        // "Strain"

    // Table and columns.
    const char *table;         // "STRAINS"
    const char *numberColumn;  // "STRAINNO"
    const char *nameColumn;    // "NAME" ("ABNAME" for antibodies)
    const char *flagColumn;    // custom-list flag
    const char *locationColumn;// "LOCATION" or "LOCATIONID"
    // Searches filtered per species; nullptr: over the table.
    const char *speciesColumn;
    Chain chain;
    Chain customChain;
    const char *utilQueryName; // "StrainUtilQuery"

    // Settings, from the registry of keys.
    SettingKeys::Key caption;  // ModuleCaption "1" .. "5"
    const char *captionDefault;
    const char *textSection;   // "StrainText"
    const char *orderSection;
    const char *titleSection;
    const char *visibilitySection;
    const char *widthSection;
    const char *customWidthSection;

    // Record commands.
    RecordStatements statements;
    // A new record starts at the location of the current one.
    bool newStartsAtCurrentLocation;

    // Search.
    // Columns an all-columns search looks in, in the order they are tested.
    QStringList searchColumns;
    // The same for the module's custom list.
    QStringList customSearchColumns;
    // The custom list's all-columns set when a title click re-sorts a search.
    QStringList customTitleClickSearchColumns;
    // Order of an all-columns search.
    const char *searchOrder;
    // A one-column search with no text keeps the column order.
    bool oneColumnOrderedWithoutText;
    // The column-list section the module's search columns are filled for.
    int searchColumnSection;
};

// An index the lists are read through; made on a database that lacks it.
struct IndexDesc
{
    const char *name = nullptr;
    const char *table = nullptr;
    const char *columns = nullptr;
    bool descending = false;   // serves MAX and the highest number of a species
};

namespace ModuleCatalog {
using ::allModules;
using ::moduleCount;

const ChainDesc &chain(Chain c);
const QVector<ChainDesc> &chains();
const ModuleDesc &module(Module module);
// A module number met at an edge (a stored file, a database column, a
// designed index): the module it names, or none.
std::optional<Module> moduleAt(int number);
const QVector<ModuleDesc> &modules();
// The module's stored name, else fallback, else its default name. Every
// reader of the module names goes through here.
QString moduleName(AppSettings &settings, Module module, const char *fallback = nullptr);
// The ORDER BY list of a module list ordered by column: ID breaks ties, so the
// order is one and the same however the rows are read or placed.
QString orderBy(const QString &column);
// The indexes of the module lists' orders and of the custom lists, as the
// shipped schema makes them.
const QVector<IndexDesc> &listIndexes();
}
