#pragma once

class AppContext;
class TCodedComboBox;

// Fill the coded combo boxes that pick a species, a storage location or a
// plasmid: a first entry with key 0 ("none"), then one entry per row of the
// list, keyed by the row's ID. The first entry ends up selected, without the
// combo box reporting a user change.
namespace Pickers {
// Rows of the species list by ID.
void PopulateSpeciesCB(AppContext &app, TCodedComboBox *cb);
// Rows of the storage list by name.
void PopulateLocationsCB(AppContext &app, TCodedComboBox *cb);
// The rows the plasmid grid holds, in its order, so a search or re-sort there
// narrows this picker too.
void PopulatePlasmidsCB(AppContext &app, TCodedComboBox *cb);
}
