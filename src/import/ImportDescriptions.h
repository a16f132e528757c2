#pragma once

#include "data/ModuleCatalog.h"

#include <QStringList>
#include <QVector>

// Where a column of the import preview takes its values.
enum class ImportSource { Box, Location, Species };

// One column of the import preview, from column 1 on.
struct ImportColumn
{
    ImportSource source = ImportSource::Box;
    const char *titleKey = nullptr;    // key in the module's field-title section
    const char *parameter = nullptr;   // the insert's parameter (boxes only)
    const char *box = nullptr;         // the wizard's multi-line box (boxes only)
    const char *caption = nullptr;     // designed caption above the box
};

// The module's import wizard on the settings area.
struct ModuleImportNames
{
    const char *page = nullptr;               // "Importpage"
    const char *wizard = nullptr;             // "PageControlStrainImport"
    const char *intro = nullptr;              // "ImportPageIntro"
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

namespace ImportDescriptions {
// What the module's import wizard and its import differ in.
const ModuleImportNames &of(Module module);
}
