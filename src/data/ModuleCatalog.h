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

struct GridColumn
{
    const char *field;
    const char *title;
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

// Object names (and designed captions) of what the main window holds per module.
struct ModuleWindowNames
{
    const char *button;             // "StrainMenuButton"
    const char *buttonCaption;      // "Strains"
    const char *page;               // "Strainpage"
    const char *customPage;         // "CustomStrainsPage"
    const char *openAction;         // "Open" menu: "Strains12"
    const char *openCaption;
    const char *createAction;       // "File" / "Create new": "Strain1"
    const char *createCaption;
    const char *importAction;       // "Tools" / "Import": "ImportStrains1"
    const char *importCaption;
    const char *customAction;       // custom-list menu: "Strains1"
    const char *customCaption;
    const char *settingsLabel;      // the module's column on the columns page: "SettingStrainLabel"
    const char *settingsCaption;
    const char *columnList;         // "StrainsChecklistbox"
    const char *selectAllButton;    // "SelectAll1Button"
};

// Object names of a module page's bottom bar and context menu. The designed
// names follow no pattern across the modules, so they are listed whole.
struct ModulePageNames
{
    // bottom bar, left to right
    const char *newButton;
    const char *duplicateButton;
    const char *printButton;
    const char *addCustomButton;
    const char *editButton;
    const char *deleteButton;
    const char *printMenu;
    // context menu, top to bottom
    const char *highlightOn;
    const char *highlightOff;
    const char *addNew;
    const char *duplicate;
    const char *editData;
    const char *copySequence;   // nullptr: the module has no sequence
    const char *addCustom;
    const char *openFile;
};

// Object names of a custom-list page's strip.
struct CustomPageNames
{
    const char *printButton;
    const char *printMenu;
    const char *removeButton;
    const char *clearButton;
};

// The report templates of a module and its custom list, with the bindings
// they read.
struct ModuleReportNames
{
    const char *overview;           // "StrainReport"
    const char *detail;             // "StrainReportDetail"
    const char *customOverview;     // "CustomReport"
    const char *customDetail;       // "CustomReportDetail"
    const char *binding;            // "StrainDataset"
    const char *customBinding;      // "CustomDataset"
    // The print menus' all-records item ("All strains"); under "Export" it
    // reads just "All" where these say so.
    const char *allCaption;
    bool exportOverviewAllShort;
    bool exportDetailAllShort;
    bool customExportAllShort;
};

// Where a column of the import preview takes its values.
enum class ImportSource { Box, Location, Species };

// One column of the import preview, from column 1 on.
struct ImportColumn
{
    ImportSource source;
    const char *titleKey;    // key in the module's field-title section
    const char *parameter;   // the insert's parameter (boxes only)
    const char *box;         // the wizard's multi-line box (boxes only)
    const char *caption;     // designed caption above the box
};

// The module's import wizard on the settings area.
struct ModuleImportNames
{
    const char *page;               // "Importpage"
    const char *wizard;             // "PageControlStrainImport"
    const char *intro;              // "ImportPageIntro"
    // Appended to the designed page and control names: "" for strains, "Plasmid", ...
    const char *suffix = "";
    // Preview columns in order; the first is the number, the second the name.
    QVector<ImportColumn> columns;
    // The optional field pages after the first, each its box parameters in order.
    QVector<QStringList> fieldPages;
    const char *insertSql = nullptr;
    const char *locationParameter = nullptr;
    const char *speciesParameter = nullptr;   // nullptr: no species step
    NumberPassing number = NumberPassing::AsText;
    bool locationLabelShown = false;
    // The location list is filled by "Begin" rather than on entering its step.
    bool locationFilledByBegin = false;
    // "Next" of the first field page starts enabled.
    bool firstNextStartsEnabled = false;
    const char *progressBar = nullptr;        // "ProgressBarInventory"
};

// One of the five record modules, described once; every command, grid, page
// and report serves all five from these descriptions.
struct ModuleDesc
{
    Module module;
    const char *prefix;        // "Strain"
    // The module's letter in a label's code "CL:<letter>:<ID>": S strains,
    // O oligos, P plasmids, A antibodies, I inventories. Printed labels keep
    // it for ever: never change one.
    char labelLetter;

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

    // The grids.
    const char *gridName;
    const char *customGridName;
    QVector<GridColumn> defaultColumns;
    bool gridButtonFace;           // painted in the button colour
    bool gridKeepsSelection;       // selection stays marked without the focus
    // Left-aligned: the first column position, or else the record number wherever it stands.
    bool firstColumnLeftAligned;

    // Record commands.
    RecordStatements statements;
    // A new record starts at the location of the current one.
    bool newStartsAtCurrentLocation;
    // The language key refusing a multiple delete; nullptr: the fixed English text.
    const char *multipleDeleteTextKey;
    // Log texts when the module has no stored name.
    const char *logAdded;
    const char *logEdited;
    const char *logDeleted;
    // The language key of what the empty module page says the module is for.
    const char *guideTextKey;
    // Custom-list menu text when no module name is stored, and what opens its count.
    const char *customMenuName;
    const char *customCountOpen;

    // Search.
    // Columns an all-columns search looks in, in the order they are tested.
    QStringList searchColumns;
    // The same for the module's custom list.
    QStringList customSearchColumns;
    // The custom list's all-columns set when a title click re-sorts a search.
    QStringList customTitleClickSearchColumns;
    // Search column captions and the column each stands for in title-click queries.
    QVector<QPair<QString, QString>> captionColumns;
    // Order of an all-columns search.
    const char *searchOrder;
    // A one-column search with no text keeps the column order.
    bool oneColumnOrderedWithoutText;
    // The column-list section the module's search columns are filled for.
    int searchColumnSection;

    // The main window, the reports and the import.
    ModuleWindowNames window;
    ModulePageNames pageNames;
    CustomPageNames customPageNames;
    ModuleReportNames reports;
    ModuleImportNames import;
};

// An index the lists are read through; made on a database that lacks it.
struct IndexDesc
{
    const char *name;
    const char *table;
    const char *columns;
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
// The tables the program may name in statements it builds itself.
const QStringList &tables();
// The import wizard of a module (ImportDescriptions.cpp).
ModuleImportNames importDescription(Module module);
// The ORDER BY list of a module list ordered by column: ID breaks ties, so the
// order is one and the same however the rows are read or placed.
QString orderBy(const QString &column);
// The indexes of the module lists' orders and of the custom lists, as the
// shipped schema makes them.
const QVector<IndexDesc> &listIndexes();
}
