#include "context/widgets/Pickers.h"

#include "context/AppContext.h"
#include "base/widgets/PakComp.h"

namespace {

void fill(AppContext &app, Chain chain, const QString &firstText, const QString &textField, TCodedComboBox *cb)
{
    TCodedItems *items = cb->CodedItems();
    items->Clear();

    app.DMod.query(chain).open();
    Dataset &rows = app.DMod.dataset(chain);
    rows.open();

    items->Add(0, firstText);
    // By row number: the list's current row belongs to its grid and stays put.
    for (int r = 0; r < rows.rowCount(); ++r)
        items->Add(int(rows.intValue(r, QStringLiteral("ID"))), rows.text(r, textField));
    cb->SetKeyValue(0);
}

}

namespace Pickers {

void PopulateSpeciesCB(AppContext &app, TCodedComboBox *cb, NoSpecies first)
{
    // Key 0 is no species row: a filter on it shows all, a record saved with it has none.
    const QString firstText = first == NoSpecies::All
                                  ? app.L(QStringLiteral("all_species"))
                                  : app.L(QStringLiteral("No_species"));
    fill(app, Chain::Species, firstText, QStringLiteral("NAME"), cb);
}

void PopulateLocationsCB(AppContext &app, TCodedComboBox *cb)
{
    fill(app, Chain::Storage, app.L(QStringLiteral("Select_location")), QStringLiteral("TEXT"), cb);
}

void PopulatePlasmidsCB(AppContext &app, TCodedComboBox *cb)
{
    fill(app, Chain::Plasmid,
         ModuleCatalog::moduleName(app.settings, Module::Plasmid, "Plasmid"),
         QStringLiteral("NAME"), cb);
}

}
