#pragma once

#include "context/widgets/WindowParts.h"
#include "records/FormCatalog.h"
#include "records/RecordCommands.h"
#include "storage/StorageService.h"
#include "data/Module.h"

#include <QObject>
#include <functional>
#include <memory>

class AppContext;
class BrowseController;
class GridBinding;
class TNewFm;
class UserInterface;

// The commands of the five module pages, the three reference lists and the
// custom lists: rights, dialogs, questions and messages around the record
// commands. One implementation serves every module; the named entry points
// below only choose the module.
class RecordController : public QObject
{
    Q_OBJECT

public:
    RecordController(AppContext &app, const WindowParts &window, BrowseController &browse, UserInterface &ui,
                     QObject *parent = nullptr);

    // Module commands; module 0 strains .. 4 inventories.
    void CreateNew(Module module);
    void EditCurrent(Module module);
    void DuplicateMulti(Module module);
    void Delete(Module module);
    void OpenFile(Module module);
    void AddToCustom(Module module);
    void RemoveFromCustom(Module module);
    void ClearCustom(Module module);
    void CopySequence();

    void CreateNewStrain() { CreateNew(Module::Strain); }
    void CreateNewOligo() { CreateNew(Module::Oligo); }
    void CreateNewPlasmid() { CreateNew(Module::Plasmid); }
    void CreateNewAntibody() { CreateNew(Module::Antibody); }
    void CreateNewInventory() { CreateNew(Module::Inventory); }
    void EditCurrentStrain() { EditCurrent(Module::Strain); }
    void EditCurrentOligo() { EditCurrent(Module::Oligo); }
    void EditCurrentPlasmid() { EditCurrent(Module::Plasmid); }
    void EditCurrentAntibody() { EditCurrent(Module::Antibody); }
    void EditCurrentInventory() { EditCurrent(Module::Inventory); }
    void DuplicateStrainMulti() { DuplicateMulti(Module::Strain); }
    void DuplicateOligoMulti() { DuplicateMulti(Module::Oligo); }
    void DuplicatePlasmidMulti() { DuplicateMulti(Module::Plasmid); }
    void DuplicateAntibodyMulti() { DuplicateMulti(Module::Antibody); }
    void DuplicateInventoryMulti() { DuplicateMulti(Module::Inventory); }
    void DeleteStrain() { Delete(Module::Strain); }
    void DeleteOligo() { Delete(Module::Oligo); }
    void DeletePlasmid() { Delete(Module::Plasmid); }
    void DeleteAntibody() { Delete(Module::Antibody); }
    void DeleteInventory() { Delete(Module::Inventory); }
    void AddToCustomStrain() { AddToCustom(Module::Strain); }
    void AddToCustomOligo() { AddToCustom(Module::Oligo); }
    void AddToCustomPlasmid() { AddToCustom(Module::Plasmid); }
    void AddToCustomAntibody() { AddToCustom(Module::Antibody); }
    void AddToCustomInventory() { AddToCustom(Module::Inventory); }

    // Reference lists.
    void CreateNewSpecies() { createReference(FormKind::Species); }
    void EditCurrentSpecies() { editReference(FormKind::Species); }
    void DuplicateSpecies();
    void DeleteSpecies() { deleteReference(FormKind::Species); }
    void CreateNewLocation() { createReference(FormKind::Storage); }
    void EditCurrentLocation() { editReference(FormKind::Storage); }
    void DeleteLocation() { deleteReference(FormKind::Storage); }
    void CreateNewAntibiotic() { createReference(FormKind::Antibiotic); }
    void EditCurrentAntibiotic() { editReference(FormKind::Antibiotic); }
    void DeleteAntibiotic() { deleteReference(FormKind::Antibiotic); }

    // The custom-list menu: captions with counts, only the lists that hold records.
    void GetCustomRecordCount();
    void CustomButtonClick();
    // The same captions without waiting: each list's once it has arrived
    // whole, and again whenever it is read anew.
    void countCustomListsAsTheyArrive();

    // Opens a file with the program the desktop associates with it, after asking.
    void LaunchFile(const QString &file);

    // How a record dialog is shown; tests fill and close it by script.
    using DialogRunner = std::function<int(TNewFm &)>;
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // A choice offered in every module record dialog, remembered, and what
    // follows a committed save while it is on (the label print).
    struct AfterSave
    {
        std::function<QString()> text;
        std::function<bool()> chosen;
        std::function<void(bool)> choose;
        std::function<void(Module, qint64 id)> run;
    };
    void setAfterSave(AfterSave afterSave) { m_afterSave = std::move(afterSave); }

private:
    void wire();
    bool refuse(bool allowed);
    void showCustomCounts(bool waitForLists);
    bool m_followingCounts = false;
    // The place row of a module's record dialog; nullptr while the feature is off.
    class PlacePicker *addPlacePicker(TNewFm &dialog, Module module, int id);
    std::unique_ptr<StorageService> m_storage;
    // A write the log records, while the log cannot be written: says why.
    bool refuseUnlogged();
    // Shows the dialog until it is cancelled or save() commits. A save that
    // wrote nothing shows its message (a field's under the title the dialog
    // shows) and brings the dialog back with the user's input; a committed
    // one closes it, with its warning if a later step failed. A save that
    // returns nothing has dealt with the user already and brings the dialog back.
    using Save = std::function<std::optional<RecordCommands::Outcome>()>;
    void runDialog(TNewFm &dialog, const Save &save);
    // The edit of one record, its save guarded against read, the values the
    // dialog was filled from. When another installation deleted the record
    // the user may save the input as a new one; when it changed the record
    // the user chooses between their changes on top of the others' and the
    // record as stored now.
    using GuardedSave = std::function<RecordCommands::Outcome(const RecordCommands::FieldValues &values,
                                                              const RecordCommands::FieldValues &read)>;
    using SaveAsNew = std::function<RecordCommands::Outcome(const RecordCommands::FieldValues &values)>;
    void runEditDialog(TNewFm &dialog, RecordCommands::FieldValues read, const GuardedSave &save,
                       const SaveAsNew &saveAsNew);
    // The record's name as the messages give it.
    static QString recordName(const FormDesc &form, const RecordCommands::FieldValues &values);
    void guarded(const std::function<void()> &command);
    // The warning of a committed write; false when there was none.
    bool warned(const RecordCommands::Outcome &outcome);
    // Runs command on the grid's selected records and says it is done, in
    // the words for one record or for several.
    using OnSelected = RecordCommands::Outcome (RecordCommands::*)(Module, const QVector<int> &);
    void runOnSelected(Module module, OnSelected command, const char *oneKey, const char *manyKey);
    GridBinding *grid(Module module) const;
    GridBinding *referenceGrid(FormKind kind) const;
    void createReference(FormKind kind);
    void editReference(FormKind kind);
    void deleteReference(FormKind kind);

    AppContext &m_app;
    WindowParts m_parts;
    BrowseController &m_browse;
    UserInterface &m_ui;
    DialogRunner m_runDialog;
    AfterSave m_afterSave;
};
