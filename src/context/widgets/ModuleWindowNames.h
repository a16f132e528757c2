#pragma once

#include "data/Module.h"

// Object names (and designed captions) of what the main window holds per
// module: its pages, menus and columns-page controls. Tests and the language
// captions find the controls by these names.
struct ModuleWindowNames
{
    const char *button = nullptr;             // "StrainMenuButton"
    const char *buttonCaption = nullptr;      // "Strains"
    const char *page = nullptr;               // "Strainpage"
    const char *customPage = nullptr;         // "CustomStrainsPage"
    const char *grid = nullptr;               // "StrainGrid"
    const char *customGrid = nullptr;         // "CustomStrainGrid"
    const char *openAction = nullptr;         // "Open" menu: "Strains12"
    const char *openCaption = nullptr;
    const char *createAction = nullptr;       // "File" / "Create new": "Strain1"
    const char *createCaption = nullptr;
    const char *importAction = nullptr;       // "Tools" / "Import": "ImportStrains1"
    const char *importCaption = nullptr;
    const char *customAction = nullptr;       // custom-list menu: "Strains1"
    const char *customCaption = nullptr;
    const char *settingsLabel = nullptr;      // the module's column on the columns page: "SettingStrainLabel"
    const char *settingsCaption = nullptr;
    const char *columnList = nullptr;         // "StrainsChecklistbox"
    const char *selectAllButton = nullptr;    // "SelectAll1Button"
};

// Object names of a module page's bottom bar and context menu. The designed
// names follow no pattern across the modules, so they are listed whole.
struct ModulePageNames
{
    // bottom bar, left to right
    const char *newButton = nullptr;
    const char *duplicateButton = nullptr;
    const char *printButton = nullptr;
    const char *addCustomButton = nullptr;
    const char *editButton = nullptr;
    const char *deleteButton = nullptr;
    const char *printMenu = nullptr;
    // context menu, top to bottom
    const char *highlightOn = nullptr;
    const char *highlightOff = nullptr;
    const char *addNew = nullptr;
    const char *duplicate = nullptr;
    const char *editData = nullptr;
    const char *copySequence = nullptr;   // nullptr: the module has no sequence
    const char *addCustom = nullptr;
    const char *openFile = nullptr;
};

// Object names of a custom-list page's strip.
struct CustomPageNames
{
    const char *printButton = nullptr;
    const char *printMenu = nullptr;
    const char *removeButton = nullptr;
    const char *clearButton = nullptr;
};

namespace ModuleWindow {
const ModuleWindowNames &names(Module module);
const ModulePageNames &pageNames(Module module);
const CustomPageNames &customPageNames(Module module);
}
