#pragma once

#include "context/widgets/WindowParts.h"
#include "records/FormCatalog.h"
#include "records/RecordCommands.h"
#include "storage/StorageService.h"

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
    void CreateNew(int module);
    void EditCurrent(int module);
    void DuplicateMulti(int module);
    void Delete(int module);
    void OpenFile(int module);
    void AddToCustom(int module);
    void RemoveFromCustom(int module);
    void ClearCustom(int module);
    void CopySequence();

    void CreateNewStrain() { CreateNew(int(Module::Strain)); }
    void CreateNewOligo() { CreateNew(int(Module::Oligo)); }
    void CreateNewPlasmid() { CreateNew(int(Module::Plasmid)); }
    void CreateNewAntibody() { CreateNew(int(Module::Antibody)); }
    void CreateNewInventory() { CreateNew(int(Module::Inventory)); }
    void EditCurrentStrain() { EditCurrent(int(Module::Strain)); }
    void EditCurrentOligo() { EditCurrent(int(Module::Oligo)); }
    void EditCurrentPlasmid() { EditCurrent(int(Module::Plasmid)); }
    void EditCurrentAntibody() { EditCurrent(int(Module::Antibody)); }
    void EditCurrentInventory() { EditCurrent(int(Module::Inventory)); }
    void DuplicateStrainMulti() { DuplicateMulti(int(Module::Strain)); }
    void DuplicateOligoMulti() { DuplicateMulti(int(Module::Oligo)); }
    void DuplicatePlasmidMulti() { DuplicateMulti(int(Module::Plasmid)); }
    void DuplicateAntibodyMulti() { DuplicateMulti(int(Module::Antibody)); }
    void DuplicateInventoryMulti() { DuplicateMulti(int(Module::Inventory)); }
    void DeleteStrain() { Delete(int(Module::Strain)); }
    void DeleteOligo() { Delete(int(Module::Oligo)); }
    void DeletePlasmid() { Delete(int(Module::Plasmid)); }
    void DeleteAntibody() { Delete(int(Module::Antibody)); }
    void DeleteInventory() { Delete(int(Module::Inventory)); }
    void AddToCustomStrain() { AddToCustom(int(Module::Strain)); }
    void AddToCustomOligo() { AddToCustom(int(Module::Oligo)); }
    void AddToCustomPlasmid() { AddToCustom(int(Module::Plasmid)); }
    void AddToCustomAntibody() { AddToCustom(int(Module::Antibody)); }
    void AddToCustomInventory() { AddToCustom(int(Module::Inventory)); }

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
    // The place row of a module's record dialog; nullptr while the feature is off.
    class PlacePicker *addPlacePicker(TNewFm &dialog, int module, int id);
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
    using OnSelected = RecordCommands::Outcome (RecordCommands::*)(int, const QVector<int> &);
    void runOnSelected(int module, OnSelected command, const char *oneKey, const char *manyKey);
    GridBinding *grid(int module) const;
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
