/*
 * Builds once a table with one page look per module. describe starts from the struct's defaults
 * and changes only the fields that differ for each module, and of() returns a reference into that
 * table.
 */
#include "browse/widgets/ModulePageLook.h"

namespace {

ModulePageLook describe(Module module)
{
    ModulePageLook look;
    switch (module) {
    case Module::Strain:
        look.gridButtonFace = true;
        look.guideTextKey = "guide_strains";
        break;
    case Module::Oligo:
        look.guideTextKey = "guide_oligos";
        break;
    case Module::Plasmid:
        look.gridButtonFace = true;
        look.guideTextKey = "guide_plasmids";
        break;
    case Module::Antibody:
        look.guideTextKey = "guide_antibodies";
        break;
    case Module::Inventory:
        // Of the five modules, only inventories keep their selection marked while the grid lacks
        // the focus.
        look.gridKeepsSelection = true;
        // Its number is left-aligned wherever it stands instead.
        look.firstColumnLeftAligned = false;
        look.guideTextKey = "guide_inventories";
        break;
    }
    return look;
}

} // namespace

const ModulePageLook &ModulePageLook::of(Module module)
{
    // Filled on the first call by calling describe for each module. The returned reference stays
    // valid for the rest of the program.
    static const ModuleTable<ModulePageLook> all(describe);
    return all[module];
}
