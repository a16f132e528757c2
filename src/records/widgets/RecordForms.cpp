#include "records/widgets/RecordForms.h"

#include "app/AppContext.h"
#include "app/CryoError.h"
#include "app/UserInterface.h"
#include "records/widgets/PakComp.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const FormDesc &formOf(FormKind kind)
{
    return FormCatalog::form(kind);
}

} // namespace

// Strains

TNewStrainForm::TNewStrainForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewStrainForm(false, app, ui, parent)
{
}

TNewStrainForm::TNewStrainForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewFm(formOf(FormKind::Strain), editDialog, app, ui, parent)
{
    // Through lambdas so the edit dialog's override is the one that runs.
    connect(picker(QStringLiteral("SPECIESIDCB")), &TCodedComboBox::OnChange, this, [this] { SPECIESIDCBChange(); });
    connect(picker(QStringLiteral("StrainPlasmidCB")), &TCodedComboBox::OnChange, this,
            [this] { StrainPlasmidCBChange(); });
    connect(AddPlasmidButton, &QPushButton::clicked, this, [this] { AddPlasmidButtonClick(); });
}

void TNewStrainForm::SPECIESIDCBChange()
{
    try {
        const int species = picker(QStringLiteral("SPECIESIDCB"))->KeyValue();
        edit(QStringLiteral("STRAINNO"))->setText(QString::number(m_app.ids.GetNextSpeciesFreeSTRAINNO(species)));
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

void TNewStrainForm::StrainPlasmidCBChange()
{
    AddPlasmidButton->setEnabled(picker(QStringLiteral("StrainPlasmidCB"))->KeyValue() != 0);
}

void TNewStrainForm::AddPlasmidButtonClick()
{
    const QString plasmid = picker(QStringLiteral("StrainPlasmidCB"))->currentText();
    QLineEdit *all = edit(QStringLiteral("ALLPLASMIDS"));
    all->setText(all->text().isEmpty() ? plasmid : all->text() + QLatin1String(", ") + plasmid);

    QString marker;
    try {
        Dataset &plasmids = m_app.DMod.dataset(Chain::Plasmid);
        plasmids.open();
        const int row = plasmids.findRow(QStringLiteral("NAME"), plasmid);
        if (row >= 0)
            marker = plasmids.text(row, QStringLiteral("SELMARKER"));
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
        return;
    }
    QLineEdit *markers = edit(QStringLiteral("SELMARKER"));
    const bool separate = !markers->text().isEmpty() && !marker.isEmpty();
    markers->setText(markers->text() + (separate ? QLatin1String(", ") : QLatin1String()) + marker);
}

TEditStrainForm::TEditStrainForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewStrainForm(true, app, ui, parent)
{
}

// Oligos

TNewOligoForm::TNewOligoForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewOligoForm(false, app, ui, parent)
{
}

TNewOligoForm::TNewOligoForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewFm(formOf(FormKind::Oligo), editDialog, app, ui, parent)
{
}

TEditOligoForm::TEditOligoForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewOligoForm(true, app, ui, parent)
{
}

// Plasmids

TNewPlasmidForm::TNewPlasmidForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewPlasmidForm(false, app, ui, parent)
{
}

TNewPlasmidForm::TNewPlasmidForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewFm(formOf(FormKind::Plasmid), editDialog, app, ui, parent)
{
}

TEditPlasmidForm::TEditPlasmidForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewPlasmidForm(true, app, ui, parent)
{
}

// Antibodies

TNewAntibodyForm::TNewAntibodyForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewAntibodyForm(false, app, ui, parent)
{
}

TNewAntibodyForm::TNewAntibodyForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewFm(formOf(FormKind::Antibody), editDialog, app, ui, parent)
{
}

TEditAntibodyForm::TEditAntibodyForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewAntibodyForm(true, app, ui, parent)
{
}

// Inventory items

TNewInventoryForm::TNewInventoryForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewInventoryForm(false, app, ui, parent)
{
}

TNewInventoryForm::TNewInventoryForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewFm(formOf(FormKind::Inventory), editDialog, app, ui, parent)
{
}

TEditInventoryForm::TEditInventoryForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewInventoryForm(true, app, ui, parent)
{
}

// Species

TNewSpeciesForm::TNewSpeciesForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewSpeciesForm(false, app, ui, parent)
{
}

TNewSpeciesForm::TNewSpeciesForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewFm(formOf(FormKind::Species), editDialog, app, ui, parent)
{
}

TEditSpeciesForm::TEditSpeciesForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewSpeciesForm(true, app, ui, parent)
{
}

// Storage locations

TNewStorageForm::TNewStorageForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewStorageForm(false, app, ui, parent)
{
}

TNewStorageForm::TNewStorageForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewFm(formOf(FormKind::Storage), editDialog, app, ui, parent)
{
}

TEditLocationForm::TEditLocationForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewStorageForm(true, app, ui, parent)
{
}

// Antibiotics

TNewAntibioticForm::TNewAntibioticForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewAntibioticForm(false, app, ui, parent)
{
}

TNewAntibioticForm::TNewAntibioticForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewFm(formOf(FormKind::Antibiotic), editDialog, app, ui, parent)
{
}

TEditAntibioticForm::TEditAntibioticForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewAntibioticForm(true, app, ui, parent)
{
}

std::unique_ptr<TNewFm> makeRecordDialog(FormKind kind, bool edit, AppContext &app, UserInterface &ui,
                                         QWidget *parent)
{
    switch (kind) {
    case FormKind::Strain:
        if (edit)
            return std::make_unique<TEditStrainForm>(app, ui, parent);
        return std::make_unique<TNewStrainForm>(app, ui, parent);
    case FormKind::Oligo:
        if (edit)
            return std::make_unique<TEditOligoForm>(app, ui, parent);
        return std::make_unique<TNewOligoForm>(app, ui, parent);
    case FormKind::Plasmid:
        if (edit)
            return std::make_unique<TEditPlasmidForm>(app, ui, parent);
        return std::make_unique<TNewPlasmidForm>(app, ui, parent);
    case FormKind::Antibody:
        if (edit)
            return std::make_unique<TEditAntibodyForm>(app, ui, parent);
        return std::make_unique<TNewAntibodyForm>(app, ui, parent);
    case FormKind::Inventory:
        if (edit)
            return std::make_unique<TEditInventoryForm>(app, ui, parent);
        return std::make_unique<TNewInventoryForm>(app, ui, parent);
    case FormKind::Species:
        if (edit)
            return std::make_unique<TEditSpeciesForm>(app, ui, parent);
        return std::make_unique<TNewSpeciesForm>(app, ui, parent);
    case FormKind::Storage:
        if (edit)
            return std::make_unique<TEditLocationForm>(app, ui, parent);
        return std::make_unique<TNewStorageForm>(app, ui, parent);
    case FormKind::Antibiotic:
        if (edit)
            return std::make_unique<TEditAntibioticForm>(app, ui, parent);
        return std::make_unique<TNewAntibioticForm>(app, ui, parent);
    }
    return nullptr;
}
