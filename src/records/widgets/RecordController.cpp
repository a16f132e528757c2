#include "records/widgets/RecordController.h"

#include "context/AppContext.h"
#include "base/UserInterface.h"
#include "app/widgets/TFm.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/GridBinding.h"
#include "browse/widgets/ModulePage.h"
#include "records/FieldError.h"
#include "records/RecordCommands.h"
#include "records/widgets/PakComp.h"
#include "records/widgets/Pickers.h"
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

namespace {

const char *const kCustomActions[] = {"Strains1", "OligosMenu1", "Plasmidsmenu1", "Antibodies1", "Inventories1"};

} // namespace

RecordController::RecordController(AppContext &app, TFm &window, BrowseController &browse, UserInterface &ui,
                                   QObject *parent)
    : QObject(parent), m_app(app), m_window(window), m_browse(browse), m_ui(ui)
{
    wire();
}

void RecordController::wire()
{
    using C = ModulePage::Command;
    using I = ModulePage::PopupItem;
    static const char *const createItems[] = {"Strain1", "Oligo1", "Plasmid1", "Antiobdy1", "Inventory1"};
    for (int m = 0; m < ModuleCatalog::moduleCount; ++m) {
        ModulePage *page = m_window.modulePage(m);
        auto onButton = [&](C command, void (RecordController::*fn)(int)) {
            connect(page->commandButton(command), &QAbstractButton::clicked, this, [this, m, fn] { (this->*fn)(m); });
        };
        auto onItem = [&](I item, void (RecordController::*fn)(int)) {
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
        connect(m_window.named<QAction>(createItems[m]), &QAction::triggered, this, [this, m] { CreateNew(m); });
        CustomListPage *custom = m_window.customPage(m);
        connect(custom->removeButton(), &QAbstractButton::clicked, this, [this, m] { RemoveFromCustom(m); });
        connect(custom->clearButton(), &QAbstractButton::clicked, this, [this, m] { ClearCustom(m); });
    }
    connect(m_window.modulePage(1)->popupAction(I::CopySequence), &QAction::triggered, this,
            &RecordController::CopySequence);

    auto onClick = [this](const char *name, void (RecordController::*fn)()) {
        connect(m_window.named<QAbstractButton>(name), &QAbstractButton::clicked, this, fn);
    };
    auto onAction = [this](const char *name, void (RecordController::*fn)()) {
        connect(m_window.named<QAction>(name), &QAction::triggered, this, fn);
    };
    onClick("AddNewSpeciesButton", &RecordController::CreateNewSpecies);
    onClick("EditSpeciesButton", &RecordController::EditCurrentSpecies);
    onClick("DeleteSpeciesButton", &RecordController::DeleteSpecies);
    onAction("Addnew2", &RecordController::CreateNewSpecies);
    onAction("Editdata1", &RecordController::EditCurrentSpecies);
    onAction("Duplicate2", &RecordController::DuplicateSpecies);
    onAction("Species4", &RecordController::CreateNewSpecies);
    onClick("AddNewLocationButton", &RecordController::CreateNewLocation);
    onClick("EditLocationButton", &RecordController::EditCurrentLocation);
    onClick("DeleteLocationButton", &RecordController::DeleteLocation);
    onClick("AddNewAntibioticButton", &RecordController::CreateNewAntibiotic);
    onClick("EditAntibioticButton", &RecordController::EditCurrentAntibiotic);
    onClick("DeleteAntibioticButton", &RecordController::DeleteAntibiotic);

    auto *customButton = m_window.named<QToolButton>("CustomButton");
    connect(customButton, &QToolButton::clicked, this, &RecordController::CustomButtonClick);
    connect(customButton->menu(), &QMenu::aboutToShow, this, &RecordController::GetCustomRecordCount);
}

bool RecordController::refuse(bool allowed)
{
    if (allowed)
        return false;
    m_ui.showMessage(m_app.L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action")));
    return true;
}

void RecordController::guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

bool RecordController::warned(const RecordCommands::Outcome &outcome)
{
    if (outcome.warning.isEmpty())
        return false;
    m_ui.showError(outcome.warning);
    return true;
}

void RecordController::runDialog(TNewFm &dialog, const std::function<RecordCommands::Outcome()> &save)
{
    while ((m_runDialog ? m_runDialog(dialog) : dialog.exec()) == QDialog::Accepted) {
        // Nothing was written while these are thrown; the input is still in the dialog.
        try {
            warned(save());
            return;
        } catch (const FieldError &e) {
            m_ui.showError(e.messageFor(dialog.fieldTitle(e.column())));
        } catch (const CryoError &e) {
            m_ui.showError(e.message());
        }
    }
}

GridBinding *RecordController::grid(int module) const
{
    return m_browse.moduleGrid(module);
}

void RecordController::CreateNew(int module)
{
    if (refuse(m_app.CanWrite()))
        return;
    guarded([&] {
        const FormDesc &form = FormCatalog::moduleForm(module);
        std::unique_ptr<TNewFm> dialog = makeRecordDialog(form.kind, false, m_app, m_ui);
        RecordCommands commands(m_app);
        const int speciesKey = module == 0 ? m_window.modulePage(0)->speciesFilter()->KeyValue() : 0;
        const FormField *number = nullptr;
        for (const FormField &f : form.fields)
            if (f.kind == FieldKind::Number)
                number = &f;
        dialog->setValue(QString::fromLatin1(number->objectName), QString::number(commands.proposeNumber(module, speciesKey)));
        int location = 0;
        if (module == 3) {
            // A new antibody starts where the current one is stored.
            const Dataset &d = grid(3)->dataset();
            if (d.currentRow() >= 0)
                location = int(d.intValue(d.currentRow(), QStringLiteral("LOCATIONID")));
        }
        if (module == 0) {
            Pickers::PopulatePlasmidsCB(m_app, dialog->picker(QStringLiteral("StrainPlasmidCB")));
            TCodedComboBox *species = dialog->picker(QStringLiteral("SPECIESIDCB"));
            Pickers::PopulateSpeciesCB(m_app, species);
            species->SetKeyValue(speciesKey);
        }
        TCodedComboBox *locations = dialog->picker(QStringLiteral("LocationCB"));
        Pickers::PopulateLocationsCB(m_app, locations);
        locations->SetKeyValue(location);
        runDialog(*dialog, [&] { return commands.saveNew(module, dialog->columnValues()); });
    });
}

void RecordController::EditCurrent(int module)
{
    GridBinding *g = grid(module);
    if (g->selectedCount() >= 2) {
        m_ui.showMessage(QStringLiteral("Multiple selections not allowed when editing data."));
        return;
    }
    if (refuse(m_app.CanWrite()))
        return;
    const Dataset &d = g->dataset();
    const int row = d.currentRow();
    if (row < 0)
        return;
    guarded([&] {
        const FormDesc &form = FormCatalog::moduleForm(module);
        std::unique_ptr<TNewFm> dialog = makeRecordDialog(form.kind, true, m_app, m_ui);
        if (module == 0) {
            Pickers::PopulatePlasmidsCB(m_app, dialog->picker(QStringLiteral("StrainPlasmidCB")));
            Pickers::PopulateSpeciesCB(m_app, dialog->picker(QStringLiteral("SPECIESIDCB")));
        }
        Pickers::PopulateLocationsCB(m_app, dialog->picker(QStringLiteral("LocationCB")));
        dialog->fillFromColumns([&](const QString &column) { return d.value(row, column); });
        const int id = int(d.intValue(row, QStringLiteral("ID")));
        RecordCommands commands(m_app);
        runDialog(*dialog, [&] { return commands.saveEdit(module, id, dialog->columnValues()); });
    });
}

void RecordController::DuplicateMulti(int module)
{
    if (refuse(m_app.CanWrite()))
        return;
    const QVector<int> ids = grid(module)->selectedIds();
    if (ids.isEmpty())
        return;
    guarded([&] {
        if (warned(RecordCommands(m_app).duplicate(module, ids)))
            return;
        m_ui.showMessage(m_app.L(ids.size() == 1 ? QStringLiteral("item_has_been_duplicated")
                                                 : QStringLiteral("items_have_been_duplicated")));
    });
}

void RecordController::Delete(int module)
{
    GridBinding *g = grid(module);
    if (g->selectedCount() >= 2) {
        m_ui.showMessage(module == 4 ? m_app.L(QStringLiteral("multiple_selections_not_allowed_when_deleting_data"))
                                     : QStringLiteral("Multiple selections not allowed when deleting data."));
        return;
    }
    if (refuse(m_app.CanDelete()))
        return;
    if (g->dataset().currentRow() < 0)
        return;
    if (!m_ui.askYesNo(m_app.L(QStringLiteral("Do_you_want_to_delete_this_item_permanently"))))
        return;
    const int id = g->currentId();
    guarded([&] { warned(RecordCommands(m_app).remove(module, id)); });
}

void RecordController::OpenFile(int module)
{
    const Dataset &d = grid(module)->dataset();
    LaunchFile(d.currentRow() < 0 ? QString() : d.text(d.currentRow(), QStringLiteral("COMMENT2")));
}

void RecordController::LaunchFile(const QString &file)
{
    QFile probe(file);
    if (file.isEmpty() || !probe.open(QIODevice::ReadOnly)) {
        m_ui.showMessage(QStringLiteral("The file: ") + file + QLatin1Char('\n') + QStringLiteral("was not found."));
        return;
    }
    probe.close();
    // The name after the last separator, whichever kind the path was stored with.
    const int slash = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    const QString name = file.mid(slash + 1);
    if (!m_ui.askYesNo(QStringLiteral("This will open ") + name + QStringLiteral(" with the associated software.")
                       + QLatin1Char('\n') + QStringLiteral("Do you want to continue?")))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void RecordController::CopySequence()
{
    const Dataset &d = grid(1)->dataset();
    const QString sequence = d.currentRow() < 0 ? QString() : d.text(d.currentRow(), QStringLiteral("SEQUENCE"));
    QGuiApplication::clipboard()->setText(sequence);
    m_ui.showMessage(QStringLiteral("Sequence copied to clipboard."));
}

void RecordController::AddToCustom(int module)
{
    const QVector<int> ids = grid(module)->selectedIds();
    if (ids.isEmpty())
        return;
    guarded([&] {
        if (warned(RecordCommands(m_app).addToCustom(module, ids)))
            return;
        m_ui.showMessage(m_app.L(ids.size() == 1 ? QStringLiteral("item_added_to_customlist")
                                                 : QStringLiteral("Items_added_to_custom_list")));
    });
}

void RecordController::RemoveFromCustom(int module)
{
    GridBinding *custom = m_browse.customGrid(module);
    if (custom->dataset().rowCount() == 0 || custom->dataset().currentRow() < 0)
        return;
    const int id = custom->currentId();
    guarded([&] { warned(RecordCommands(m_app).setCustomFlag(module, id, 0)); });
}

void RecordController::ClearCustom(int module)
{
    guarded([&] { warned(RecordCommands(m_app).clearCustom(module)); });
}

void RecordController::GetCustomRecordCount()
{
    guarded([&] {
        for (const RecordCommands::CustomCount &c : RecordCommands(m_app).GetCustomRecordCount()) {
            QAction *item = m_window.named<QAction>(kCustomActions[c.module]);
            if (c.count > 0)
                item->setText(c.caption);
            item->setVisible(c.visible);
        }
    });
}

void RecordController::CustomButtonClick()
{
    GetCustomRecordCount();
    QVector<QAction *> visible;
    for (const char *name : kCustomActions)
        if (m_window.named<QAction>(name)->isVisible())
            visible << m_window.named<QAction>(name);
    if (visible.size() >= 2)
        m_window.named<QToolButton>("CustomButton")->menu()->popup(QCursor::pos());
    else if (visible.size() == 1)
        visible.first()->trigger();
    else
        m_ui.showMessage(m_app.L(QStringLiteral("you_need_to_add_data_to_the_custom_list_first")));
}

GridBinding *RecordController::referenceGrid(FormKind kind) const
{
    switch (kind) {
    case FormKind::Species: return m_browse.speciesGrid();
    case FormKind::Storage: return m_browse.binding(m_window.named<QTableView>("LocationGrid"));
    default: return m_browse.binding(m_window.named<QTableView>("AntibioticGrid"));
    }
}

void RecordController::createReference(FormKind kind)
{
    if (refuse(m_app.CanWrite()))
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
        dialog->fillFromColumns([&](const QString &column) { return d.value(row, column); });
        const int id = int(d.intValue(row, QStringLiteral("ID")));
        RecordCommands commands(m_app);
        runDialog(*dialog, [&] {
            const RecordCommands::FieldValues values = dialog->columnValues();
            switch (kind) {
            case FormKind::Species: return commands.saveEditSpecies(id, values);
            case FormKind::Storage: return commands.saveEditLocation(id, values);
            default: return commands.saveEditAntibiotic(id, values);
            }
        });
    });
}

void RecordController::DuplicateSpecies()
{
    if (refuse(m_app.CanWrite()))
        return;
    GridBinding *g = m_browse.speciesGrid();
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
