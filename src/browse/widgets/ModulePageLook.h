#pragma once

#include "data/Module.h"

// How a module's page shows its records, and what its empty page says the
// module is for.
struct ModulePageLook
{
    bool gridButtonFace = false;         // the grid painted in the button colour
    bool gridKeepsSelection = false;     // the selection stays marked without the focus
    // Left-aligned: the first column position, or else the record number wherever it stands.
    bool firstColumnLeftAligned = true;
    const char *guideTextKey = nullptr;  // language key

    static const ModulePageLook &of(Module module);
};
