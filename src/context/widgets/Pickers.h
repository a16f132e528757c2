#pragma once

class AppContext;
class TCodedComboBox;

// Fill the coded combo boxes that pick a species, a storage location or a
// plasmid: a first entry with key 0 ("none"), then one entry per row of the
// list, keyed by the row's ID. The first entry ends up selected, without the
// combo box reporting a user change.
namespace Pickers {
// What the species picker's first entry (key 0) stands for.
enum class NoSpecies {
    All,    // the strain filter: every species
    None,   // a record's own species: none
};
// Rows of the species list by ID.
void PopulateSpeciesCB(AppContext &app, TCodedComboBox *cb, NoSpecies first = NoSpecies::All);
// Rows of the storage list by name.
void PopulateLocationsCB(AppContext &app, TCodedComboBox *cb);
// The rows the plasmid grid holds, in its order, so a search or re-sort there
// narrows this picker too.
void PopulatePlasmidsCB(AppContext &app, TCodedComboBox *cb);
}
