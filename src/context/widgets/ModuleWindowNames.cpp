/*
 * Gives the designed object names and captions of each module's window parts: its button, pages,
 * grids, menu actions, settings column list, page buttons and the custom-list page. One builder
 * per module fills a Names record field by field. describe picks the builder for a module. of
 * builds one table from describe on first use and keeps it, and the three public lookups hand out
 * references into that table. The strings stand exactly as designed, so each must keep matching
 * the name it was made for.
 */
#include "context/widgets/ModuleWindowNames.h"

namespace {

// Groups one module's three sets of names, so a single table lookup serves all three public
// functions.
struct Names
{
    ModuleWindowNames window;
    ModulePageNames page;
    CustomPageNames custom;
};

Names strains()
{
    Names n;
    ModuleWindowNames &w = n.window;
    // The main window's names for the strain module come first, then its page's, then its custom
    // page's.
    w.button = "StrainMenuButton";
    w.buttonCaption = "Strains";
    w.page = "Strainpage";
    w.customPage = "CustomStrainsPage";
    w.grid = "StrainGrid";
    w.customGrid = "CustomStrainGrid";
    w.openAction = "Strains12";
    w.openCaption = "Strains";
    w.createAction = "Strain1";
    w.createCaption = "Strain";
    w.importAction = "ImportStrains1";
    w.importCaption = "Strains";
    w.customAction = "Strains1";
    w.customCaption = "Strains";
    w.settingsLabel = "SettingStrainLabel";
    w.settingsCaption = "Strains";
    w.columnList = "StrainsChecklistbox";
    w.selectAllButton = "SelectAll1Button";
    // Names on the strain list page: its buttons, print menu and the items of its context menu.
    ModulePageNames &p = n.page;
    p.newButton = "StrainNewButton";
    p.duplicateButton = "StrainDuplicateButton";
    p.printButton = "StrainPrintButton";
    p.addCustomButton = "AddCustomListButton";
    p.editButton = "StrainEditButton";
    p.deleteButton = "DeleteStrainButton";
    p.printMenu = "StrainPrintPopup";
    p.highlightOn = "On1";
    p.highlightOff = "Off1";
    p.addNew = "Addnew1";
    p.duplicate = "Duplicate1";
    p.editData = "Edit1";
    p.addCustom = "CopytoCustomlist1";
    p.openFile = "Openfile1";
    // Names on the strain custom-list page; it has its own print, remove and clear controls.
    CustomPageNames &c = n.custom;
    c.printButton = "Button38";
    c.printMenu = "CustomStrainPrintPopup";
    c.removeButton = "CustomStrainRemoveButton";
    c.clearButton = "Button39";
    return n;
}

Names oligos()
{
    Names n;
    ModuleWindowNames &w = n.window;
    w.button = "OligoMenuButton";
    w.buttonCaption = "Oligos";
    w.page = "Oligopage";
    w.customPage = "CustomOligoPage";
    w.grid = "OligoGrid";
    w.customGrid = "CustomOligoGrid";
    w.openAction = "Oligos13";
    w.openCaption = "Oligos";
    w.createAction = "Oligo1";
    w.createCaption = "Oligo";
    w.importAction = "ImportOligos1";
    w.importCaption = "Oligos";
    w.customAction = "OligosMenu1";
    w.customCaption = "Oligos";
    w.settingsLabel = "SettingOligoLabel";
    w.settingsCaption = "Oligos";
    w.columnList = "OligosChecklistbox";
    w.selectAllButton = "SelectAll2Button";
    ModulePageNames &p = n.page;
    p.newButton = "Button17";
    p.duplicateButton = "Button19";
    p.printButton = "Button11";
    p.addCustomButton = "AddCustomOligoButton";
    p.editButton = "Button18";
    p.deleteButton = "DeleteOligoButton";
    p.printMenu = "OligoPrintPopup";
    p.highlightOn = "MenuItem14";
    p.highlightOff = "MenuItem15";
    p.addNew = "Addnew3";
    p.duplicate = "Duplicate3";
    p.editData = "Editdata2";
    // Only the oligo page sets copySequence; the other four modules leave it at its default in
    // ModulePageNames.
    p.copySequence = "Copy1";
    p.addCustom = "AddtoCustomlist1";
    p.openFile = "Openfile2";
    CustomPageNames &c = n.custom;
    c.printButton = "Button6";
    c.printMenu = "CustomOligoPrintPopup";
    c.removeButton = "CustomOligoRemoveButton";
    c.clearButton = "Button47";
    return n;
}

Names plasmids()
{
    Names n;
    ModuleWindowNames &w = n.window;
    w.button = "PlasmidsMenuButton";
    w.buttonCaption = "Plasmids";
    w.page = "Plasmidpage";
    w.customPage = "CustomPlasmidPage";
    w.grid = "PlasmidGrid";
    w.customGrid = "CustomPlasmidGrid";
    w.openAction = "Plasmids3";
    w.openCaption = "Plasmids";
    w.createAction = "Plasmid1";
    w.createCaption = "Plasmid";
    w.importAction = "ImportPlasmids1";
    w.importCaption = "Plasmids";
    w.customAction = "Plasmidsmenu1";
    w.customCaption = "Plasmids";
    w.settingsLabel = "SettingPlasmidLabel";
    w.settingsCaption = "Plasmids";
    w.columnList = "PlasmidsChecklistbox";
    w.selectAllButton = "SelectAll4Button";
    ModulePageNames &p = n.page;
    p.newButton = "Button20";
    p.duplicateButton = "Button21";
    p.printButton = "Button43";
    p.addCustomButton = "AddCustomPlasmidButton";
    p.editButton = "Button44";
    p.deleteButton = "DeletePlasmidButton";
    p.printMenu = "PlasmidPrintPopup";
    p.highlightOn = "MenuItem20";
    p.highlightOff = "MenuItem21";
    p.addNew = "Addnew5";
    p.duplicate = "Duplicate5";
    p.editData = "Editdata4";
    p.addCustom = "AddtoCustomlist3";
    p.openFile = "Openfile4";
    CustomPageNames &c = n.custom;
    c.printButton = "Button48";
    c.printMenu = "CustomPlasmidPrintPopup";
    c.removeButton = "CustomPlasmidRemoveButton";
    c.clearButton = "Button59";
    return n;
}

Names antibodies()
{
    Names n;
    ModuleWindowNames &w = n.window;
    w.button = "AntibodyMenuButton";
    // This module's button caption is "Proteins", while its other captions say "Antibodies"; each
    // caption is set on its own, so changing one leaves the rest alone.
    w.buttonCaption = "Proteins";
    w.page = "Antibodypage";
    w.customPage = "CustomAntibodyPage";
    w.grid = "AntibodyGrid";
    w.customGrid = "CustomAntibodyGrid";
    w.openAction = "Antibodies13";
    w.openCaption = "Antibodies";
    // The designed name carries the typo.
    w.createAction = "Antiobdy1";
    w.createCaption = "Antibody";
    w.importAction = "ImportAntibodies1";
    w.importCaption = "Antibodies";
    w.customAction = "Antibodies1";
    w.customCaption = "Antibodies";
    w.settingsLabel = "SettingAntibodyLabel";
    w.settingsCaption = "Antibodies";
    w.columnList = "AntibodyCheckListbox";
    w.selectAllButton = "SelectAll3Button";
    ModulePageNames &p = n.page;
    p.newButton = "Button14";
    p.duplicateButton = "Button16";
    p.printButton = "Button40";
    p.addCustomButton = "AddCustomAntibodyButton";
    p.editButton = "Button41";
    p.deleteButton = "DeleteAntibodyButton";
    p.printMenu = "AntibodyPrintPopup";
    p.highlightOn = "MenuItem17";
    p.highlightOff = "MenuItem18";
    p.addNew = "Addnew4";
    p.duplicate = "Duplicate4";
    p.editData = "Editdata3";
    p.addCustom = "AddtoCustomlist2";
    p.openFile = "Openfile5";
    CustomPageNames &c = n.custom;
    c.printButton = "Button60";
    c.printMenu = "CustomAntibodyPrintPopup";
    c.removeButton = "CustomAntibodyRemoveButton";
    c.clearButton = "Button62";
    return n;
}

Names inventories()
{
    Names n;
    ModuleWindowNames &w = n.window;
    w.button = "InventoryMenuButton";
    w.buttonCaption = "Inventories";
    w.page = "InventoryPage";
    w.customPage = "CustomInventoryPage";
    w.grid = "InventoryGrid";
    w.customGrid = "CustomInventoryGrid";
    w.openAction = "Inventories2";
    w.openCaption = "Inventories";
    w.createAction = "Inventory1";
    w.createCaption = "Inventory";
    w.importAction = "ImportInventories1";
    w.importCaption = "Inventories";
    w.customAction = "Inventories1";
    w.customCaption = "Inventories";
    w.settingsLabel = "SettingInventoryLabel";
    w.settingsCaption = "Inventories";
    w.columnList = "InventoryChecklistbox";
    w.selectAllButton = "SelectAll5Button";
    ModulePageNames &p = n.page;
    p.newButton = "Button13";
    p.duplicateButton = "Button42";
    p.printButton = "Button45";
    p.addCustomButton = "AddCustomInventoryButton";
    p.editButton = "Button23";
    p.deleteButton = "DeleteInventoryButton";
    p.printMenu = "InventoryPrintPopup";
    p.highlightOn = "MenuItem294";
    p.highlightOff = "MenuItem295";
    // The inventory page's context-menu names follow no pattern shared with the other modules;
    // each must be used as it stands.
    p.addNew = "MenuItem297";
    p.duplicate = "MenuItem298";
    p.editData = "MenuItem299";
    p.addCustom = "MenuItem301";
    p.openFile = "Openfile3";
    CustomPageNames &c = n.custom;
    c.printButton = "Button87";
    c.printMenu = "CustomInventoryPrintPopup";
    c.removeButton = "CustomInventoryRemoveButton";
    c.clearButton = "Button90";
    return n;
}

Names describe(Module module)
{
    // Every Module value listed here has its own builder.
    switch (module) {
    case Module::Strain: return strains();
    case Module::Oligo: return oligos();
    case Module::Plasmid: return plasmids();
    case Module::Antibody: return antibodies();
    case Module::Inventory: return inventories();
    }
    // A value outside the listed ones gets a default-built Names.
    return {};
}

const Names &of(Module module)
{
    // A function-local static is built once, on the first call, and is safe against concurrent
    // first calls; it lives until the program exits, so the returned references stay valid.
    static const ModuleTable<Names> all(describe);
    return all[module];
}

} // namespace

const ModuleWindowNames &ModuleWindow::names(Module module)
{
    // Returns a reference into the static table, so no copy is made per call.
    return of(module).window;
}

const ModulePageNames &ModuleWindow::pageNames(Module module)
{
    // The same table lookup as names, returning the list page's part.
    return of(module).page;
}

const CustomPageNames &ModuleWindow::customPageNames(Module module)
{
    // The same table lookup, returning the custom-list page's part.
    return of(module).custom;
}
