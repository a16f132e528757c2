/*
 * Connects the buttons, popup items and menu actions of the module pages, the species, location
 * and antibiotic lists and the custom-list button to commands. Each command checks rights and log
 * writability, opens record dialogs, asks questions and shows messages around RecordCommands. New
 * and edited records go through runDialog, which shows the dialog again until a save commits or
 * the user cancels. Edits also pass through runEditDialog, which handles a record that was deleted
 * or changed elsewhere. Most commands run inside guarded, so a CryoError becomes an error message.
 * Custom-list captions are refreshed when the menu opens, or after countCustomListsAsTheyArrive,
 * from dataset signals.
 */
#include "records/widgets/RecordController.h"
#include "storage/widgets/PlacePicker.h"

#include <QCheckBox>

#include "context/AppContext.h"
#include "context/RecordConflict.h"
#include "data/RecordGuard.h"
#include "base/UserInterface.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/GridBinding.h"
#include "browse/widgets/ModulePage.h"
#include "records/FieldError.h"
#include "records/RecordCommands.h"
#include "base/widgets/DialogLoop.h"
#include "base/widgets/PakComp.h"
#include "context/widgets/Pickers.h"
#include "records/widgets/RecordDialog.h"
#include "records/widgets/RecordForms.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

RecordController::RecordController(AppContext &app, const WindowParts &window, BrowseController &browse, UserInterface &ui,
                                   QObject *parent)
    : QObject(parent), m_app(app), m_parts(window), m_browse(browse), m_ui(ui)
{
    // Wiring happens once, here, so every widget that window names must already exist when the
    // controller is built.
    wire();
}

void RecordController::wire()
{
    using C = ModulePage::Command;
    using I = ModulePage::PopupItem;
    for (Module m : ModuleCatalog::allModules) {
        ModulePage *page = m_parts.modulePage(m);
        // The outer helpers capture page by reference and are used at once. Each connected lambda
        // captures m by value, so every connection keeps the module of its own iteration.
        auto onButton = [&](C command, void (RecordController::*fn)(Module)) {
            connect(page->commandButton(command), &QAbstractButton::clicked, this, [this, m, fn] { (this->*fn)(m); });
        };
        auto onItem = [&](I item, void (RecordController::*fn)(Module)) {
            // A page without this popup item gives nullptr, and nothing is connected for it.
            if (QAction *a = page->popupAction(item))
                connect(a, &QAction::triggered, this, [this, m, fn] { (this->*fn)(m); });
        };
        onButton(C::New, &RecordController::CreateNew);
        onButton(C::Edit, &RecordController::EditCurrent);
        onButton(C::Duplicate, &RecordController::DuplicateMulti);
        onButton(C::Delete, &RecordController::Delete);
        onButton(C::AddCustom, &RecordController::AddToCustom);
        onItem(I::New, &RecordController::CreateNew);
        onItem(I::Edit, &RecordController::EditCurrent);
        onItem(I::Duplicate, &RecordController::DuplicateMulti);
        onItem(I::AddCustom, &RecordController::AddToCustom);
        onItem(I::OpenFile, &RecordController::OpenFile);
        // CopySequence takes no module and always reads the oligo grid, whichever page's item
        // triggered it.
        if (QAction *copy = page->popupAction(I::CopySequence))
            connect(copy, &QAction::triggered, this, &RecordController::CopySequence);
        connect(m_parts.moduleControls(m).createAction, &QAction::triggered, this, [this, m] { CreateNew(m); });
        CustomListPage *custom = m_parts.customPage(m);
        connect(custom->removeButton(), &QAbstractButton::clicked, this, [this, m] { RemoveFromCustom(m); });
        connect(custom->clearButton(), &QAbstractButton::clicked, this, [this, m] { ClearCustom(m); });
    }

    // These bind parameterless slots, for the reference lists and the custom button, which belong
    // to no module.
    auto onClick = [this](QAbstractButton *button, void (RecordController::*fn)()) {
        connect(button, &QAbstractButton::clicked, this, fn);
    };
    auto onAction = [this](QAction *action, void (RecordController::*fn)()) {
        connect(action, &QAction::triggered, this, fn);
    };
    const WindowParts::ListPage &species = m_parts.speciesList;
    onClick(species.addButton, &RecordController::CreateNewSpecies);
    onClick(species.editButton, &RecordController::EditCurrentSpecies);
    onClick(species.deleteButton, &RecordController::DeleteSpecies);
    const WindowParts::SpeciesPopup &speciesPopup = m_parts.speciesPopup;
    onAction(speciesPopup.addNew, &RecordController::CreateNewSpecies);
    onAction(speciesPopup.editData, &RecordController::EditCurrentSpecies);
    onAction(speciesPopup.duplicate, &RecordController::DuplicateSpecies);
    onAction(m_parts.mainMenu.createSpecies, &RecordController::CreateNewSpecies);
    const WindowParts::ListPage &locations = m_parts.locationList;
    onClick(locations.addButton, &RecordController::CreateNewLocation);
    onClick(locations.editButton, &RecordController::EditCurrentLocation);
    onClick(locations.deleteButton, &RecordController::DeleteLocation);
    const WindowParts::ListPage &antibiotics = m_parts.antibioticList;
    onClick(antibiotics.addButton, &RecordController::CreateNewAntibiotic);
    onClick(antibiotics.editButton, &RecordController::EditCurrentAntibiotic);
    onClick(antibiotics.deleteButton, &RecordController::DeleteAntibiotic);

    QToolButton *customButton = m_parts.customButton;
    connect(customButton, &QToolButton::clicked, this, &RecordController::CustomButtonClick);
    // The captions are recounted each time the menu is about to open; GetCustomRecordCount waits
    // for the lists to arrive.
    connect(customButton->menu(), &QMenu::aboutToShow, this, &RecordController::GetCustomRecordCount);
}

// Returns true when the action is refused, so callers can write "if (refuse(...)) return;".
bool RecordController::refuse(bool allowed)
{
    if (allowed)
        return false;
    m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
    return true;
}

bool RecordController::refuseUnlogged()
{
    // Said before the dialog opens, so nobody types a record that cannot be saved.
    try {
        // Throws CryoError when the log cannot be written. That error's message is what the user
        // sees.
        m_app.requireWritableLog();
        return false;
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
        return true;
    }
}

// Only CryoError is caught; any other exception passes on to the caller.
void RecordController::guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

// Returns true when a warning was shown. runOnSelected uses that to skip its success message;
// other callers ignore it.
bool RecordController::warned(const RecordCommands::Outcome &outcome)
{
    if (outcome.warning.isEmpty())
        return false;
    m_ui.showError(outcome.warning);
    return true;
}

void RecordController::runDialog(TNewFm &dialog, const Save &save)
{
    // m_runDialog, when set, replaces the modal exec, so tests can drive the dialog.
    const auto show = [&] { return m_runDialog ? m_runDialog(dialog) : dialog.exec(); };
    // The save lambda returns true to close the dialog and false to show it again with its current
    // input.
    showUntilSaved(show, [&] {
        // Nothing was written while these are thrown; the input is still in the dialog.
        try {
            const std::optional<RecordCommands::Outcome> outcome = save();
            if (!outcome)
                return false;
            // A committed save with a warning still closes the dialog; the warning is only shown.
            warned(*outcome);
            if (QCheckBox *choice = dialog.afterSaveChoice()) {
                // The checkbox state is remembered even when save wrote nothing. The follow-up
                // runs only for a committed module record with a positive id, for example
                // m_afterSave.run(Module::Strain, 17).
                m_afterSave.choose(choice->isChecked());
                if (choice->isChecked() && outcome->committed && outcome->id > 0 && dialog.form().module)
                    m_afterSave.run(*dialog.form().module, outcome->id);
            }
            return true;
        } catch (const MissingEntryError &e) {
            // Named as the picker shows it, then no longer offered.
            const FormField *f = FormCatalog::fieldForColumn(dialog.form(), e.column());
            TCodedComboBox *picker = f ? dialog.picker(QLatin1String(f->objectName)) : nullptr;
            const QString entry = picker ? picker->currentText() : QString::number(e.key());
            m_ui.showError(e.messageFor(dialog.fieldTitle(e.column()), entry));
            if (picker) {
                picker->CodedItems()->Delete(e.key());
                picker->SetKeyValue(0);
            }
        } catch (const FieldError &e) {
            m_ui.showError(e.messageFor(dialog.fieldTitle(e.column())));
        } catch (const CryoError &e) {
            m_ui.showError(e.message());
        }
        // Every error path returns false, so the dialog comes back with what the user typed.
        return false;
    });
}

QString RecordController::recordName(const FormDesc &form, const RecordCommands::FieldValues &values)
{
    // Module forms take their module's name column, species forms NAME and the other reference
    // forms TEXT. A missing column gives an empty name.
    const QString column = form.module ? QLatin1String(ModuleCatalog::module(*form.module).nameColumn)
                           : form.kind == FormKind::Species ? QStringLiteral("NAME")
                                                            : QStringLiteral("TEXT");
    return values.value(column).toString();
}

void RecordController::runEditDialog(TNewFm &dialog, RecordCommands::FieldValues read, const GuardedSave &save,
                                     const SaveAsNew &saveAsNew)
{
    using Values = RecordCommands::FieldValues;
    // What the dialog showed of the record: a field differing from it is one the user changed.
    Values shown = dialog.columnValues();
    // Fills the dialog from the stored values and returns what it shows of
    // them. A species or location the other installation added and picked is
    // offered too, or the save would write it back as none.
    auto showStored = [&](const Values &stored) {
        RecordCommands commands(m_app);
        for (const FormField &f : dialog.form().fields) {
            if (f.kind != FieldKind::SpeciesPicker && f.kind != FieldKind::LocationPicker)
                continue;
            TCodedComboBox *picker = dialog.picker(QLatin1String(f.objectName));
            const int key = stored.value(QLatin1String(f.column)).toInt();
            // Key 0 or below means none, and a key the picker already holds needs nothing added.
            if (key <= 0 || picker->Keys()->IndexOf(key) >= 0)
                continue;
            // The bool picks the species list when true and the location list otherwise. An entry
            // that no longer exists anywhere is left out.
            if (const std::optional<QString> name = commands.entryName(f.kind == FieldKind::SpeciesPicker, key))
                picker->CodedItems()->Add(key, *name);
        }
        dialog.fillFromValues(stored);
        return dialog.columnValues();
    };
    runDialog(dialog, [&]() -> std::optional<RecordCommands::Outcome> {
        // The loop saves again at once only after a merge: typed then holds the merged values, and
        // read holds the newly stored ones. A further conflict goes round again.
        for (;;) {
            const Values typed = dialog.columnValues();
            try {
                return save(typed, read);
            } catch (const RecordGoneError &) {
                // The name is taken from the read values, or from the typed ones when the read
                // name is empty. Answering no returns nullopt, which keeps the dialog open.
                const QString name = recordName(dialog.form(), read);
                if (!m_ui.askYesNo(RecordConflict::goneQuestion(m_app, name.isEmpty() ? recordName(dialog.form(), typed) : name)))
                    return std::nullopt;
                return saveAsNew(typed);
            } catch (const RecordChangedError &e) {
                QVector<RecordConflict::Field> fields;
                for (const RecordChangedError::Field &f : e.fields()) {
                    RecordConflict::Field line;
                    line.title = dialog.fieldTitle(f.column);
                    line.read = RecordConflict::shown(m_app, dialog.displayText(f.column, f.read));
                    line.stored = RecordConflict::shown(m_app, dialog.displayText(f.column, f.stored));
                    // A typed value appears only for fields the user changed from what the dialog
                    // showed. Fields the user left alone list just the read and the stored value.
                    if (typed.contains(f.column) && !RecordGuard::same(typed.value(f.column), shown.value(f.column)))
                        line.typed = RecordConflict::shown(m_app, dialog.displayText(f.column, typed.value(f.column)));
                    fields << line;
                }
                const UserInterface::ConflictChoice choice =
                    m_ui.chooseOnConflict(RecordConflict::changedQuestion(m_app, recordName(dialog.form(), read), fields));
                // Back leaves both the dialog and the read guard untouched.
                if (choice == UserInterface::ConflictChoice::Back)
                    return std::nullopt;
                // The dialog now shows the stored record, and read moves to it, so the next save
                // is guarded against the current state rather than the outdated one.
                const Values storedShown = showStored(e.stored());
                read = e.stored();
                if (choice == UserInterface::ConflictChoice::Reload) {
                    // After Reload the dialog shows the stored record. Resetting shown means later
                    // edits count as changes from that record.
                    shown = storedShown;
                    return std::nullopt;
                }
                // The user's changes on top of the others'; saved again, guarded by what was just read.
                dialog.fillFromValues(RecordGuard::merge(typed, shown, storedShown));
                // shown follows the stored values, so a further conflict compares the user's input
                // against the record as it was just read.
                shown = storedShown;
            }
        }
    });
}

GridBinding *RecordController::grid(Module module) const
{
    return m_browse.moduleGrid(module);
}

void RecordController::CreateNew(Module module)
{
    if (refuse(m_app.CanWrite()) || refuseUnlogged())
        return;
    guarded([&] {
        const ModuleDesc &desc = ModuleCatalog::module(module);
        const FormDesc &form = FormCatalog::moduleForm(module);
        std::unique_ptr<TNewFm> dialog = makeRecordDialog(form.kind, false, m_app, m_ui);
        if (m_afterSave.run)
            dialog->addAfterSaveChoice(m_afterSave.text(), m_afterSave.chosen());
        RecordCommands commands(m_app);
        const TCodedComboBox *speciesFilter = m_parts.modulePage(module)->speciesFilter();
        // The page's species filter presets the new record's species and drives the proposed
        // number. It is 0 when the page has no filter.
        const int speciesKey = speciesFilter ? speciesFilter->KeyValue() : 0;
        const FormField *number = nullptr;
        // When a form has several Number fields, the last one found is used.
        for (const FormField &f : form.fields)
            if (f.kind == FieldKind::Number)
                number = &f;
        dialog->setValue(QString::fromLatin1(number->objectName), QString::number(commands.proposeNumber(module, speciesKey)));
        int location = 0;
        // Only modules flagged for it copy the location of the current grid row. Without a current
        // row, the location stays 0 (none).
        if (desc.newStartsAtCurrentLocation) {
            const Dataset &d = grid(module)->dataset();
            if (d.currentRow() >= 0)
                location = int(d.intValue(d.currentRow(), QLatin1String(desc.locationColumn)));
        }
        if (const FormField *plasmids = FormCatalog::fieldOfKind(form, FieldKind::PlasmidPicker))
            Pickers::PopulatePlasmidsCB(m_app, dialog->picker(QLatin1String(plasmids->objectName)));
        if (const FormField *speciesField = FormCatalog::fieldOfKind(form, FieldKind::SpeciesPicker)) {
            TCodedComboBox *species = dialog->picker(QLatin1String(speciesField->objectName));
            Pickers::PopulateSpeciesCB(m_app, species, Pickers::NoSpecies::None);
            // The key is set after populating, so that the entry it selects exists.
            species->SetKeyValue(speciesKey);
        }
        TCodedComboBox *locations = dialog->picker(QStringLiteral("LocationCB"));
        Pickers::PopulateLocationsCB(m_app, locations);
        locations->SetKeyValue(location);
        // The id is 0 because the record does not exist yet. The picked place is applied after the
        // save with the new id, and any failure is added to the outcome's warning. place is
        // nullptr when storage is unavailable.
        PlacePicker *place = addPlacePicker(*dialog, module, 0);
        runDialog(*dialog, [&] {
            // The values are read anew on each attempt, so corrections made after a failed save
            // are what get written.
            RecordCommands::Outcome outcome = commands.saveNew(module, dialog->columnValues());
            if (place)
                place->applyPending(outcome.id, &outcome.warning);
            return outcome;
        });
    });
}

void RecordController::EditCurrent(Module module)
{
    GridBinding *g = grid(module);
    // A multiple selection is refused before rights are checked. A missing current row returns
    // without a message.
    if (g->selectedCount() >= 2) {
        m_ui.showMessage(m_app.L(QStringLiteral("multiple_selections_not_allowed_when_editing_data")));
        return;
    }
    if (refuse(m_app.CanWrite()) || refuseUnlogged())
        return;
    const Dataset &d = g->dataset();
    const int row = d.currentRow();
    if (row < 0)
        return;
    guarded([&] {
        const FormDesc &form = FormCatalog::moduleForm(module);
        std::unique_ptr<TNewFm> dialog = makeRecordDialog(form.kind, true, m_app, m_ui);
        if (m_afterSave.run)
            dialog->addAfterSaveChoice(m_afterSave.text(), m_afterSave.chosen());
        if (const FormField *plasmids = FormCatalog::fieldOfKind(form, FieldKind::PlasmidPicker))
            Pickers::PopulatePlasmidsCB(m_app, dialog->picker(QLatin1String(plasmids->objectName)));
        if (const FormField *species = FormCatalog::fieldOfKind(form, FieldKind::SpeciesPicker))
            Pickers::PopulateSpeciesCB(m_app, dialog->picker(QLatin1String(species->objectName)),
                                       Pickers::NoSpecies::None);
        Pickers::PopulateLocationsCB(m_app, dialog->picker(QStringLiteral("LocationCB")));
        RecordCommands::FieldValues read;
        // Only fields bound to a column are read. These values fill the dialog and later guard the
        // save against changes made elsewhere.
        for (const FormField &f : form.fields)
            if (f.column)
                read.insert(QLatin1String(f.column), d.value(row, QLatin1String(f.column)));
        dialog->fillFromValues(read);
        const int id = int(d.intValue(row, QStringLiteral("ID")));
        // The place picker gets the record's id, so it can work with that record's existing place.
        addPlacePicker(*dialog, module, id);
        RecordCommands commands(m_app);
        runEditDialog(
            *dialog, read,
            [&](const RecordCommands::FieldValues &values, const RecordCommands::FieldValues &was) {
                return commands.saveEdit(module, id, values, was);
            },
            [&](const RecordCommands::FieldValues &values) { return commands.saveNew(module, values); });
    });
}

void RecordController::DuplicateMulti(Module module)
{
    if (refuse(m_app.CanWrite()))
        return;
    runOnSelected(module, &RecordCommands::duplicate, "item_has_been_duplicated", "items_have_been_duplicated");
}

void RecordController::runOnSelected(Module module, OnSelected command, const char *oneKey, const char *manyKey)
{
    // An empty selection does nothing.
    const QVector<int> ids = grid(module)->selectedIds();
    if (ids.isEmpty())
        return;
    guarded([&] {
        RecordCommands commands(m_app);
        // A warning replaces the success message.
        if (warned((commands.*command)(module, ids)))
            return;
        // One id selects oneKey; two or more, for example three duplicated records, select
        // manyKey.
        m_ui.showMessage(m_app.L(QLatin1String(ids.size() == 1 ? oneKey : manyKey)));
    });
}

void RecordController::Delete(Module module)
{
    GridBinding *g = grid(module);
    if (g->selectedCount() >= 2) {
        m_ui.showMessage(m_app.L(QStringLiteral("multiple_selections_not_allowed_when_deleting_data")));
        return;
    }
    if (refuse(m_app.CanDelete()))
        return;
    // The checks run in order: selection count, delete rights, current row and log writability.
    // Confirmation comes last, and the id is read only after it.
    if (g->dataset().currentRow() < 0 || refuseUnlogged())
        return;
    if (!m_ui.askYesNo(m_app.L(QStringLiteral("Do_you_want_to_delete_this_item_permanently"))))
        return;
    const int id = g->currentId();
    guarded([&] { warned(RecordCommands(m_app).remove(module, id)); });
}

void RecordController::OpenFile(Module module)
{
    const Dataset &d = grid(module)->dataset();
    // The COMMENT2 column holds the file path. With no current row, the empty path leads to the
    // file_not_found message.
    LaunchFile(d.currentRow() < 0 ? QString() : d.text(d.currentRow(), QStringLiteral("COMMENT2")));
}

void RecordController::LaunchFile(const QString &file)
{
    QFile probe(file);
    // Opening the file read-only tests that it exists and can be read, before anything is
    // launched.
    if (file.isEmpty() || !probe.open(QIODevice::ReadOnly)) {
        m_ui.showMessage(m_app.L(QStringLiteral("file_not_found")).arg(file));
        return;
    }
    probe.close();
    // The name after the last separator, whichever kind the path was stored with.
    const int slash = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    const QString name = file.mid(slash + 1);
    if (!m_ui.askYesNo(m_app.L(QStringLiteral("open_with_associated_program")).arg(name) + QLatin1Char('\n')
                       + m_app.L(QStringLiteral("Do_you_want_to_continue"))))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void RecordController::CopySequence()
{
    const Dataset &d = grid(Module::Oligo)->dataset();
    const QString sequence = d.currentRow() < 0 ? QString() : d.text(d.currentRow(), QStringLiteral("SEQUENCE"));
    // With no current row the clipboard receives an empty string, and the message is still shown.
    QGuiApplication::clipboard()->setText(sequence);
    m_ui.showMessage(m_app.L(QStringLiteral("sequence_copied")));
}

void RecordController::AddToCustom(Module module)
{
    runOnSelected(module, &RecordCommands::addToCustom, "item_added_to_customlist", "Items_added_to_custom_list");
}

void RecordController::RemoveFromCustom(Module module)
{
    GridBinding *custom = m_browse.customGrid(module);
    // Nothing happens on an empty custom list or when no row is current.
    if (custom->dataset().rowCount() == 0 || custom->dataset().currentRow() < 0)
        return;
    const int id = custom->currentId();
    // Setting the record's custom flag to 0 takes it off the custom list.
    guarded([&] { warned(RecordCommands(m_app).setCustomFlag(module, id, 0)); });
}

void RecordController::ClearCustom(Module module)
{
    guarded([&] { warned(RecordCommands(m_app).clearCustom(module)); });
}

void RecordController::GetCustomRecordCount()
{
    showCustomCounts(true);
}

void RecordController::countCustomListsAsTheyArrive()
{
    // The connections are made only on the first call; m_followingCounts keeps repeated calls from
    // connecting twice.
    if (!m_followingCounts) {
        m_followingCounts = true;
        // Tied to the menu that holds the captions: a list stopped while the program
        // closes, after its window has gone, has none left to show.
        QMenu *menu = m_parts.customButton->menu();
        for (Module m : ModuleCatalog::allModules) {
            Dataset &custom = m_app.DMod.customDataset(m);
            // With the menu as context object, Qt drops these connections when the menu is
            // destroyed.
            connect(&custom, &Dataset::fetchEnded, menu, [this] { showCustomCounts(false); });
            connect(&custom, &Dataset::reloaded, menu, [this] { showCustomCounts(false); });
        }
    }
    // Runs once at once, so lists that are already loaded get their captions without waiting for a
    // signal.
    showCustomCounts(false);
}

void RecordController::showCustomCounts(bool waitForLists)
{
    guarded([&] {
        for (const RecordCommands::CustomCount &c : RecordCommands(m_app).GetCustomRecordCount(waitForLists)) {
            QAction *item = m_parts.moduleControls(c.module).customAction;
            // A caption is replaced only when the count is above 0; otherwise the item keeps its
            // previous text. Visibility is set either way.
            if (c.count > 0)
                item->setText(c.caption);
            item->setVisible(c.visible);
        }
    });
}

void RecordController::CustomButtonClick()
{
    // The counts are refreshed first, so the visible items match the current lists.
    GetCustomRecordCount();
    QVector<QAction *> visible;
    for (Module m : ModuleCatalog::allModules)
        if (m_parts.moduleControls(m).customAction->isVisible())
            visible << m_parts.moduleControls(m).customAction;
    // Two or more lists with records open the menu at the cursor. Exactly one is triggered
    // directly. None gives a hint.
    if (visible.size() >= 2)
        m_parts.customMenu->popup(QCursor::pos());
    else if (visible.size() == 1)
        visible.first()->trigger();
    else
        m_ui.showMessage(m_app.L(QStringLiteral("you_need_to_add_data_to_the_custom_list_first")));
}

GridBinding *RecordController::referenceGrid(FormKind kind) const
{
    switch (kind) {
    case FormKind::Species: return m_browse.speciesGrid();
    case FormKind::Storage: return m_browse.binding(m_parts.locationList.grid);
    // Any kind other than species or storage uses the antibiotic list.
    default: return m_browse.binding(m_parts.antibioticList.grid);
    }
}

void RecordController::createReference(FormKind kind)
{
    // Only storage locations need a writable log before the dialog opens.
    if (refuse(m_app.CanWrite()) || (kind == FormKind::Storage && refuseUnlogged()))
        return;
    guarded([&] {
        std::unique_ptr<TNewFm> dialog = makeRecordDialog(kind, false, m_app, m_ui);
        RecordCommands commands(m_app);
        runDialog(*dialog, [&] {
            const RecordCommands::FieldValues values = dialog->columnValues();
            switch (kind) {
            case FormKind::Species: return commands.saveNewSpecies(values);
            case FormKind::Storage: return commands.saveNewLocation(values);
            default: return commands.saveNewAntibiotic(values);
            }
        });
    });
}

void RecordController::editReference(FormKind kind)
{
    if (refuse(m_app.CanWrite()))
        return;
    const Dataset &d = referenceGrid(kind)->dataset();
    const int row = d.currentRow();
    if (row < 0)
        return;
    guarded([&] {
        std::unique_ptr<TNewFm> dialog = makeRecordDialog(kind, true, m_app, m_ui);
        RecordCommands::FieldValues read;
        // Every field of a reference form is read by its column, and these values are also the
        // guard for the save.
        for (const FormField &f : dialog->form().fields)
            read.insert(QLatin1String(f.column), d.value(row, QLatin1String(f.column)));
        dialog->fillFromValues(read);
        const int id = int(d.intValue(row, QStringLiteral("ID")));
        RecordCommands commands(m_app);
        runEditDialog(
            *dialog, read,
            [&](const RecordCommands::FieldValues &values, const RecordCommands::FieldValues &was) {
                switch (kind) {
                case FormKind::Species: return commands.saveEditSpecies(id, values, was);
                case FormKind::Storage: return commands.saveEditLocation(id, values, was);
                default: return commands.saveEditAntibiotic(id, values, was);
                }
            },
            [&](const RecordCommands::FieldValues &values) {
                switch (kind) {
                case FormKind::Species: return commands.saveNewSpecies(values);
                case FormKind::Storage: return commands.saveNewLocation(values);
                default: return commands.saveNewAntibiotic(values);
                }
            });
    });
}

void RecordController::DuplicateSpecies()
{
    if (refuse(m_app.CanWrite()))
        return;
    GridBinding *g = m_browse.speciesGrid();
    // Duplicates the single current species, not the selection.
    if (g->dataset().currentRow() < 0)
        return;
    const int id = g->currentId();
    guarded([&] { warned(RecordCommands(m_app).duplicateSpecies(id)); });
}

void RecordController::deleteReference(FormKind kind)
{
    if (refuse(m_app.CanDelete()))
        return;
    GridBinding *g = referenceGrid(kind);
    if (g->dataset().currentRow() < 0)
        return;
    // The id is taken only after the user confirms.
    if (!m_ui.askYesNo(m_app.L(QStringLiteral("Do_you_want_to_delete_this_item_permanently"))))
        return;
    const int id = g->currentId();
    guarded([&] {
        RecordCommands commands(m_app);
        switch (kind) {
        case FormKind::Species: warned(commands.removeSpecies(id)); break;
        case FormKind::Storage: warned(commands.removeLocation(id)); break;
        default: warned(commands.removeAntibiotic(id)); break;
        }
    });
}

PlacePicker *RecordController::addPlacePicker(TNewFm &dialog, Module module, int id)
{
    // Without the storage tables (a read-only database) the dialog is as before.
    if (!m_storage)
        m_storage = std::make_unique<StorageService>(m_app);
    if (!m_storage->available())
        return nullptr;
    // Parented to the dialog, so the picker is destroyed with it.
    auto *picker = new PlacePicker(m_app, *m_storage, m_ui, module, id, &dialog);
    dialog.addRow(m_app.L(QStringLiteral("Storage_place_label")), picker);
    return picker;
}
