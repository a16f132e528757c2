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

class TNewOligoForm : public TNewFm
{
    Q_OBJECT

public:
    TNewOligoForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

protected:
    TNewOligoForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent);
};

class TEditOligoForm : public TNewOligoForm
{
    Q_OBJECT

public:
    TEditOligoForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);
};

class TNewPlasmidForm : public TNewFm
{
    Q_OBJECT

public:
    TNewPlasmidForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

protected:
    TNewPlasmidForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent);
};

class TEditPlasmidForm : public TNewPlasmidForm
{
    Q_OBJECT

public:
    TEditPlasmidForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);
};

class TNewAntibodyForm : public TNewFm
{
    Q_OBJECT

public:
    TNewAntibodyForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

protected:
    TNewAntibodyForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent);
};

class TEditAntibodyForm : public TNewAntibodyForm
{
    Q_OBJECT

public:
    TEditAntibodyForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);
};

class TNewInventoryForm : public TNewFm
{
    Q_OBJECT

public:
    TNewInventoryForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

protected:
    TNewInventoryForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent);
};

class TEditInventoryForm : public TNewInventoryForm
{
    Q_OBJECT

public:
    TEditInventoryForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);
};

class TNewSpeciesForm : public TNewFm
{
    Q_OBJECT

public:
    TNewSpeciesForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

protected:
    TNewSpeciesForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent);
};

class TEditSpeciesForm : public TNewSpeciesForm
{
    Q_OBJECT

public:
    TEditSpeciesForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);
};

class TNewStorageForm : public TNewFm
{
    Q_OBJECT

public:
    TNewStorageForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

protected:
    TNewStorageForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent);
};

class TEditLocationForm : public TNewStorageForm
{
    Q_OBJECT

public:
    TEditLocationForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);
};

class TNewAntibioticForm : public TNewFm
{
    Q_OBJECT

public:
    TNewAntibioticForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);

protected:
    TNewAntibioticForm(bool editDialog, AppContext &app, UserInterface &ui, QWidget *parent);
};

class TEditAntibioticForm : public TNewAntibioticForm
{
    Q_OBJECT

public:
    TEditAntibioticForm(AppContext &app, UserInterface &ui, QWidget *parent = nullptr);
};

// The named dialog of a form, new or edit.
std::unique_ptr<TNewFm> makeRecordDialog(FormKind kind, bool edit, AppContext &app, UserInterface &ui,
                                         QWidget *parent = nullptr);
