/*
 * Gives each of the five record modules its report design names, the dataset bindings they read
 * and the caption of the print menus' all-records item. Each module has a builder that fills a
 * ModuleReportNames, and describe switches over Module to choose the builder. ModuleReports::names
 * builds its table from describe once, on the first call, as a function-local static. It returns a
 * reference into that table, so the reference stays valid for the rest of the program. Fields that
 * a builder does not set keep their defaults: a null name and false flags.
 */
#include "reports/ModuleReports.h"

namespace {

ModuleReportNames strains()
{
    ModuleReportNames r;
    r.overview = "StrainReport";
    r.detail = "StrainReportDetail";
    r.customOverview = "CustomReport";
    r.customDetail = "CustomReportDetail";
    r.binding = "StrainDataset";
    r.customBinding = "CustomDataset";
    r.allCaption = "All strains";
    return r;
}

ModuleReportNames oligos()
{
    ModuleReportNames r;
    r.overview = "OligoReport";
    r.detail = "OligoReportDetail";
    r.customOverview = "CustomOligoReport";
    r.customDetail = "CustomOligoReportDetail";
    r.binding = "OligoDataset";
    r.customBinding = "CustomOligoDataset";
    r.allCaption = "All oligos";
    return r;
}

ModuleReportNames plasmids()
{
    ModuleReportNames r;
    r.overview = "PlasmidReport";
    r.detail = "PlasmidReportDetail";
    r.customOverview = "CustomPlasmidReport";
    r.customDetail = "CustomPlasmidReportDetail";
    r.binding = "PlasmidDataset";
    r.customBinding = "CustomPlasmidDataset";
    r.allCaption = "All plasmids";
    // Only the detail export uses the short "All" here. The overview export keeps "All plasmids".
    r.exportDetailAllShort = true;
    return r;
}

ModuleReportNames antibodies()
{
    ModuleReportNames r;
    r.overview = "AntibodyReport";
    r.detail = "AntibodyReportDetail";
    r.customOverview = "CustomAntibodyReport";
    r.customDetail = "CustomAntibodyReportDetail";
    r.binding = "AntibodyDataset";
    r.customBinding = "CustomAntibodyDataset";
    r.allCaption = "All antibodies";
    r.exportOverviewAllShort = true;
    r.exportDetailAllShort = true;
    return r;
}

ModuleReportNames inventories()
{
    ModuleReportNames r;
    r.overview = "InventoryReport";
    r.detail = "InventoryReportDetail";
    r.customOverview = "CustomInventoryReport";
    r.customDetail = "CustomInventoryReportDetail";
    r.binding = "InventoryDataset";
    r.customBinding = "CustomInventoryDataset";
    r.allCaption = "All inventories";
    r.exportOverviewAllShort = true;
    r.exportDetailAllShort = true;
    // Inventories alone also shorten the custom list's export item.
    r.customExportAllShort = true;
    return r;
}

ModuleReportNames describe(Module module)
{
    switch (module) {
    case Module::Strain: return strains();
    case Module::Oligo: return oligos();
    case Module::Plasmid: return plasmids();
    case Module::Antibody: return antibodies();
    case Module::Inventory: return inventories();
    }
    // A value outside the listed cases gets null names and every flag off.
    return {};
}

} // namespace

const ModuleReportNames &ModuleReports::names(Module module)
{
    static const ModuleTable<ModuleReportNames> all(describe);
    return all[module];
}
