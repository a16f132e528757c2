#pragma once

#include "data/Module.h"

// The report templates of a module and its custom list, with the bindings
// they read.
struct ModuleReportNames
{
    const char *overview = nullptr;         // "StrainReport"
    const char *detail = nullptr;           // "StrainReportDetail"
    const char *customOverview = nullptr;   // "CustomReport"
    const char *customDetail = nullptr;     // "CustomReportDetail"
    const char *binding = nullptr;          // "StrainDataset"
    const char *customBinding = nullptr;    // "CustomDataset"
    // The print menus' all-records item ("All strains"); under "Export" it
    // reads just "All" where these say so.
    const char *allCaption = nullptr;
    bool exportOverviewAllShort = false;
    bool exportDetailAllShort = false;
    bool customExportAllShort = false;
};

namespace ModuleReports {
const ModuleReportNames &names(Module module);
}
