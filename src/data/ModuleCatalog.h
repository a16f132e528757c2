#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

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
    QString sql;               // base statement
    QStringList fields;        // in their order
    QVector<LookupDesc> lookups;
};

struct GridColumn
{
    const char *field;
    const char *title;
};

// One of the five record modules, described once; every command, grid and
// report serves all five from these descriptions.
struct ModuleDesc
{
    int number;                // 0 strains .. 4 inventories
    const char *prefix;        // "Strain"
    const char *table;         // "STRAINS"
    const char *numberColumn;  // "STRAINNO"
    const char *nameColumn;    // "NAME" ("ABNAME" for antibodies)
    const char *flagColumn;    // custom-list flag
    const char *locationColumn;// "LOCATION" or "LOCATIONID"
    Chain chain;
    Chain customChain;
    const char *utilQueryName; // "StrainUtilQuery"
    const char *captionKey;    // "1" .. "5" of ModuleCaption
    const char *captionDefault;
    const char *textSection;   // "StrainText"
    const char *orderSection;
    const char *titleSection;
    const char *visibilitySection;
    const char *gridName;
    const char *customGridName;
    const char *widthSection;
    const char *customWidthSection;
    QVector<GridColumn> defaultColumns;
    // Log texts when the module has no stored name.
    const char *logAdded;
    const char *logEdited;
    const char *logDeleted;
    // Columns an all-columns search looks in, in the order they are tested.
    QStringList searchColumns = {};
    // The same for the module's custom list.
    QStringList customSearchColumns = {};
    // The custom list's all-columns set when a title click re-sorts a search.
    QStringList customTitleClickSearchColumns = {};
    // Search column captions and the column each stands for in title-click queries.
    QVector<QPair<QString, QString>> captionColumns = {};
};

namespace ModuleCatalog {
const ChainDesc &chain(Chain c);
const QVector<ChainDesc> &chains();
const ModuleDesc &module(int number);
const QVector<ModuleDesc> &modules();
constexpr int moduleCount = 5;
// The tables the program may name in statements it builds itself.
const QStringList &tables();
}
