#pragma once

#include "records/widgets/RecordDialog.h"

#include <memory>

// The sixteen record dialogs by name: each a TNewFm built from its form
// description. Only the strain dialogs carry behaviour of their own.

class TNewStrainForm : public TNewFm
{
    Q_OBJECT

public:
    TNewStrainForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

public slots:
    // A species picked by the user proposes that species' next strain number.
    virtual void SPECIESIDCBChange();
    // "+" is usable only while a plasmid (not the first entry) is picked.
    void StrainPlasmidCBChange();
    // Appends the picked plasmid to the plasmid list and its marker to the markers.
    void AddPlasmidButtonClick();

protected:
    TNewStrainForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent);
};

class TEditStrainForm : public TNewStrainForm
{
    Q_OBJECT

public:
    TEditStrainForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

    // An edited strain keeps its number when its species changes.
    void SPECIESIDCBChange() override {}
};

// A dialog of one form description; the named classes below only choose it.
template<FormKind Kind>
class TRecordForm : public TNewFm
{
public:
    TRecordForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr)
        : TNewFm(FormCatalog::form(Kind), false, app, ui, parent)
    {
    }

protected:
    TRecordForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent)
        : TNewFm(FormCatalog::form(Kind), editDialog, app, ui, parent)
    {
    }
};

// The edit dialog of a new-record dialog: the same fields under an edit title.
template<class NewForm>
class TEditForm : public NewForm
{
public:
    TEditForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr)
        : NewForm(true, app, ui, parent)
    {
    }
};

class TNewOligoForm : public TRecordForm<FormKind::Oligo>
{
    Q_OBJECT

public:
    using TRecordForm::TRecordForm;
};

class TEditOligoForm : public TEditForm<TNewOligoForm>
{
    Q_OBJECT

public:
    using TEditForm::TEditForm;
};

class TNewPlasmidForm : public TRecordForm<FormKind::Plasmid>
{
    Q_OBJECT

public:
    using TRecordForm::TRecordForm;
};

class TEditPlasmidForm : public TEditForm<TNewPlasmidForm>
{
    Q_OBJECT

public:
    using TEditForm::TEditForm;
};

class TNewAntibodyForm : public TRecordForm<FormKind::Antibody>
{
    Q_OBJECT

public:
    using TRecordForm::TRecordForm;
};

class TEditAntibodyForm : public TEditForm<TNewAntibodyForm>
{
    Q_OBJECT

public:
    using TEditForm::TEditForm;
};

class TNewInventoryForm : public TRecordForm<FormKind::Inventory>
{
    Q_OBJECT

public:
    using TRecordForm::TRecordForm;
};

class TEditInventoryForm : public TEditForm<TNewInventoryForm>
{
    Q_OBJECT

public:
    using TEditForm::TEditForm;
};

class TNewSpeciesForm : public TRecordForm<FormKind::Species>
{
    Q_OBJECT

public:
    using TRecordForm::TRecordForm;
};

class TEditSpeciesForm : public TEditForm<TNewSpeciesForm>
{
    Q_OBJECT

public:
    using TEditForm::TEditForm;
};

class TNewStorageForm : public TRecordForm<FormKind::Storage>
{
    Q_OBJECT

public:
    using TRecordForm::TRecordForm;
};

class TEditLocationForm : public TEditForm<TNewStorageForm>
{
    Q_OBJECT

public:
    using TEditForm::TEditForm;
};

class TNewAntibioticForm : public TRecordForm<FormKind::Antibiotic>
{
    Q_OBJECT

public:
    using TRecordForm::TRecordForm;
};

class TEditAntibioticForm : public TEditForm<TNewAntibioticForm>
{
    Q_OBJECT

public:
    using TEditForm::TEditForm;
};

std::unique_ptr<TNewFm> makeRecordDialog(FormKind kind, bool edit, AppContext &app, UserInterface &ui,
                                         QWidget *parent = nullptr);
