/*
 * Supplies the concrete record dialogs and makeRecordDialog, which maps a form kind and the
 * new/edit choice to a subclass of TNewFm. Each subclass passes its form description from
 * FormCatalog to TNewFm. Only the strain forms add behaviour. Choosing a species fills STRAINNO
 * with the next free number for that species. Choosing a plasmid enables the "+" button, and
 * pressing it appends the plasmid's name to ALLPLASMIDS and its selection marker to SELMARKER.
 * TEditStrainForm is the same form built as an edit dialog.
 */
#include "records/widgets/RecordForms.h"

#include "context/AppContext.h"
#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "base/widgets/PakComp.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const FormDesc &formOf(FormKind kind)
{
    // Returns a reference into FormCatalog; TNewFm copies it into its own m_form.
    return FormCatalog::form(kind);
}

} // namespace

// Strains

TNewStrainForm::TNewStrainForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewStrainForm(false, app, ui, parent)
{
}

// The Strain form description must contain SPECIESIDCB, StrainPlasmidCB and the plasmid picker
// that creates AddPlasmidButton; otherwise these connects receive null senders.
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
        // A CryoError from the id lookup is shown to the user and STRAINNO keeps its old text.
        const int species = picker(QStringLiteral("SPECIESIDCB"))->KeyValue();
        edit(QStringLiteral("STRAINNO"))->setText(QString::number(m_app.ids.GetNextSpeciesFreeSTRAINNO(species)));
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
    }
}

void TNewStrainForm::StrainPlasmidCBChange()
{
    // A key of 0 disables the button; any other key enables it.
    AddPlasmidButton->setEnabled(picker(QStringLiteral("StrainPlasmidCB"))->KeyValue() != 0);
}

void TNewStrainForm::AddPlasmidButtonClick()
{
    // The picker's shown text is used both as the appended name and as the NAME searched in the
    // plasmid list.
    const QString plasmid = picker(QStringLiteral("StrainPlasmidCB"))->currentText();
    QLineEdit *all = edit(QStringLiteral("ALLPLASMIDS"));
    // If ALLPLASMIDS holds "pA" and "pB" is added, the result is "pA, pB"; an empty field takes
    // the name alone.
    all->setText(all->text().isEmpty() ? plasmid : all->text() + QLatin1String(", ") + plasmid);

    QString marker;
    try {
        Dataset &plasmids = m_app.DMod.dataset(Chain::Plasmid);
        // The dataset is opened before the search. On a CryoError, ALLPLASMIDS already holds the
        // name and SELMARKER is left unchanged.
        plasmids.open();
        const int row = plasmids.findRow(QStringLiteral("NAME"), plasmid);
        if (row >= 0)
            marker = plasmids.text(row, QStringLiteral("SELMARKER"));
    } catch (const CryoError &e) {
        m_ui.showError(e.message());
        return;
    }
    QLineEdit *markers = edit(QStringLiteral("SELMARKER"));
    // The separator is added only when both sides have text. "KanR" plus "AmpR" gives "KanR,
    // AmpR", and an empty marker changes nothing.
    const bool separate = !markers->text().isEmpty() && !marker.isEmpty();
    markers->setText(markers->text() + (separate ? QLatin1String(", ") : QLatin1String()) + marker);
}

TEditStrainForm::TEditStrainForm(AppContext &app, UserInterface &ui, QWidget *parent)
    : TNewStrainForm(true, app, ui, parent)
{
}

namespace {

// The new or edit subclass is created as a TNewFm; the caller owns it through the unique_ptr.
template<class NewForm, class EditForm>
std::unique_ptr<TNewFm> make(bool edit, AppContext &app, UserInterface &ui, QWidget *parent)
{
    if (edit)
        return std::make_unique<EditForm>(app, ui, parent);
    return std::make_unique<NewForm>(app, ui, parent);
}

} // namespace

std::unique_ptr<TNewFm> makeRecordDialog(FormKind kind, bool edit, AppContext &app, UserInterface &ui,
                                         QWidget *parent)
{
    switch (kind) {
    case FormKind::Strain: return make<TNewStrainForm, TEditStrainForm>(edit, app, ui, parent);
    case FormKind::Oligo: return make<TNewOligoForm, TEditOligoForm>(edit, app, ui, parent);
    case FormKind::Plasmid: return make<TNewPlasmidForm, TEditPlasmidForm>(edit, app, ui, parent);
    case FormKind::Antibody: return make<TNewAntibodyForm, TEditAntibodyForm>(edit, app, ui, parent);
    case FormKind::Inventory: return make<TNewInventoryForm, TEditInventoryForm>(edit, app, ui, parent);
    case FormKind::Species: return make<TNewSpeciesForm, TEditSpeciesForm>(edit, app, ui, parent);
    case FormKind::Storage: return make<TNewStorageForm, TEditLocationForm>(edit, app, ui, parent);
    case FormKind::Antibiotic: return make<TNewAntibioticForm, TEditAntibioticForm>(edit, app, ui, parent);
    }
    // Reached only by a kind value outside the listed cases; the caller then gets no dialog.
    return nullptr;
}
