#pragma once

#include "data/Module.h"

// What the record commands write of a module where no module name is stored.
struct RecordTexts
{
    // The activity log's "... in <module>" of an added, edited or deleted record.
    const char *logAdded = nullptr;
    const char *logEdited = nullptr;
    const char *logDeleted = nullptr;
    // The custom-list menu item, and what opens its count: "Strains  (3)".
    const char *customMenuName = nullptr;
    const char *customCountOpen = " (";

    static const RecordTexts &of(Module module);
};
