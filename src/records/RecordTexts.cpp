/*
 * Supplies, per module, the fixed words the record commands use for the activity log and the
 * custom-list menu. An anonymous helper fills one set of texts for a module, and RecordTexts::of
 * hands out the shared set built from it.
 */
#include "records/RecordTexts.h"

namespace {

RecordTexts describe(Module module)
{
    RecordTexts t;
    // Each case sets its own fields. Only inventories replace the default customCountOpen, with "
    // ( ".
    switch (module) {
    case Module::Strain:
        t.logAdded = t.logEdited = t.logDeleted = "Strains";
        t.customMenuName = "Strains ";
        break;
    case Module::Oligo:
        t.logAdded = t.logEdited = t.logDeleted = "Oligos";
        t.customMenuName = "Oligos ";
        break;
    case Module::Plasmid:
        t.logAdded = "Plasmid";
        t.logEdited = t.logDeleted = "Plasmids";
        t.customMenuName = "Plasmids ";
        break;
    case Module::Antibody:
        t.logAdded = t.logEdited = "Antibodies";
        t.logDeleted = "Antibody";
        t.customMenuName = "Antibodies ";
        break;
    case Module::Inventory:
        t.logAdded = "Inventories";
        t.logEdited = t.logDeleted = "Inventory";
        t.customMenuName = "Inventories ";
        t.customCountOpen = " ( ";
        break;
    }
    return t;
}

} // namespace

const RecordTexts &RecordTexts::of(Module module)
{
    // The function-local static is initialised once, on the first call, and thread-safely under
    // C++11. The returned reference therefore stays valid for the rest of the program.
    static const ModuleTable<RecordTexts> all(describe);
    return all[module];
}
