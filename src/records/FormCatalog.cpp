/*
 * Builds the description of every record dialog once and answers lookups on it. makeForms lists
 * one FormDesc per FormKind, each with its fields in tab order. The module families take their
 * table and field-title section from ModuleCatalog, while the reference lists name their table
 * directly and have no title section. forms() keeps the list in a function-local static; form()
 * indexes it by the kind's number, and the field lookups scan one form's fields in order,
 * returning the first match or nullptr.
 */
#include "records/FormCatalog.h"

#include "data/ModuleCatalog.h"

namespace {

using K = FieldKind;
using P = FieldPlace;

// The module's table as ModuleCatalog describes it, so the dialogs write to the same table the
// module's list reads.
const char *table(Module m)
{
    return ModuleCatalog::module(m).table;
}

// The module's field-title section from ModuleCatalog; each field's labelKey is looked up in it.
const char *textSection(Module m)
{
    return ModuleCatalog::module(m).textSection;
}

// Entries must stay in FormKind's order, because form() indexes by the enum's number. Each entry
// is positional: kind, new and edit class names, module, table, title section, first focus, then
// the new separator and name default and the edit separator and name default, then the fields.
// Each field gives object name, kind, label key, design label, column, place, file button and edit
// limit. For example, the strain's COMMENT2 uses key 8 of the strain section, is placed wide, has
// the ".." file button and is limited to 255 characters in the edit dialog. Fields without a
// column, like StrainPlasmidCB, move no value. A -1 key keeps the design label, which may be
// empty, as for ALLPLASMIDS.
QVector<FormDesc> makeForms()
{
    return {
        {FormKind::Strain, "TNewStrainForm", "TEditStrainForm", Module::Strain, table(Module::Strain),
         textSection(Module::Strain), "SPECIESIDCB", " - ",
         "Strain", " - ", "Strains",
         {{"SPECIESIDCB", K::SpeciesPicker, 13, "Species:", "SPECIESID", P::Left},
          {"STRAINNO", K::Number, 0, "Number:", "STRAINNO", P::Left},
          {"STRAINNAMEEDIT", K::Text, 16, "Name:", "NAME", P::Left},
          {"StrainPlasmidCB", K::PlasmidPicker, 3, "Plasmid(s):", nullptr, P::Left},
          {"ALLPLASMIDS", K::Text, -1, "", "ALLPLASMIDS", P::Left},
          {"SELMARKER", K::Text, 4, "Marker(s):", "SELMARKER", P::Left},
          {"GENOTYPE", K::Text, 2, "Genotype:", "GENOTYPE", P::Left},
          {"PHENOTYPE", K::Text, 5, "Phenotype:", "PHENOTYPE", P::Left},
          {"COMMENT1", K::Text, 7, "Comment 1:", "COMMENT1", P::Wide, false, true},
          {"COMMENT2", K::Text, 8, "Comment 2:", "COMMENT2", P::Wide, true, true},
          {"KEYWORD", K::Text, 6, "Keyword:", "KEYWORD", P::Right},
          {"ORGIN", K::Text, 12, "Origin:", "ORGIN", P::Right},
          {"PROJECT", K::Text, 14, "Project:", "PROJECT", P::Right},
          {"OTHERMARKER", K::Text, 10, "Other marker(s):", "OTHERMARKER", P::Right},
          {"REFERENCE", K::Text, 11, "Reference:", "REFERENCE", P::Right},
          {"LocationCB", K::LocationPicker, 9, "Location:", "LOCATION", P::Right},
          {"strainposition", K::Text, 1, "Strain position:", "STRAINPOSITION", P::Right}}},
        {FormKind::Oligo, "TNewOligoForm", "TEditOligoForm", Module::Oligo, table(Module::Oligo),
         textSection(Module::Oligo), "NAME", " - ", "Oligo", " -",
         "Oligo",
         {{"NAME", K::Text, 0, "Name:", "NAME", P::Left},
          {"OLIGONO", K::Number, 1, "Number:", "OLIGONO", P::Left},
          {"LENGTHBP", K::Text, 2, "Length bp:", "LENGTHBP", P::Left},
          {"RE", K::Text, 3, "Restriction site(s):", "RE", P::Left},
          {"SEQUENCE", K::Text, 4, "Sequence:", "SEQUENCE", P::Wide, false, true},
          {"COMMENT1", K::Text, 5, "Comment 1:", "COMMENT1", P::Wide, false, true},
          {"COMMENT2", K::Text, 6, "Comment 2:", "COMMENT2", P::Wide, true, true},
          {"PROJECT", K::Text, 7, "Project:", "PROJECT", P::Right},
          {"REFERENCE", K::Text, 8, "Reference:", "REFERENCE", P::Right},
          {"KEYWORD", K::Text, 9, "Keyword:", "KEYWORD", P::Right},
          {"LocationCB", K::LocationPicker, 10, "Location:", "LOCATION", P::Right}}},
        {FormKind::Plasmid, "TNewPlasmidForm", "TEditPlasmidForm", Module::Plasmid, table(Module::Plasmid),
         textSection(Module::Plasmid), "NAME", " - ",
         "Plasmid", " -", "Plasmids",
         {{"NAME", K::Text, 0, "Name:", "NAME", P::Left},
          {"PLASMIDNO", K::Number, 1, "Number:", "PLASMIDNO", P::Left},
          {"SELMARKER", K::Text, 2, "Marker(s):", "SELMARKER", P::Left},
          {"POLYLINKER", K::Text, 3, "Polylinker:", "POLYLINKER", P::Left},
          {"LENGTHBP", K::Text, 4, "Length bp:", "LENGHTBP", P::Left},
          {"COMMENT1", K::Text, 5, "Comment 1:", "COMMENT1", P::Wide, false, true},
          {"COMMENT2", K::Text, 6, "Comment 2:", "COMMENT2", P::Wide, true, true},
          {"REFERENCE", K::Text, 7, "Reference:", "REFERENCE", P::Right},
          {"ORGIN", K::Text, 8, "Origin:", "ORGIN", P::Right},
          {"KEYWORD", K::Text, 9, "Keyword:", "KEYWORD", P::Right},
          {"OTHERMARKER", K::Text, 10, "Other marker(s):", "OTHERMARKER", P::Right},
          {"LocationCB", K::LocationPicker, 11, "Location:", "LOCATION", P::Right}}},
        {FormKind::Antibody, "TNewAntibodyForm", "TEditAntibodyForm", Module::Antibody, table(Module::Antibody),
         textSection(Module::Antibody), "abnumber",
         " - ", "Antibody", " -", "Antibody",
         {{"abnumber", K::Number, 0, "Number:", "ABNUMBER", P::Left},
          {"Abname", K::Text, 1, "Name:", "ABNAME", P::Left},
          {"Clonenumber", K::Text, 2, "Clone number:", "CLONENUMBER", P::Left},
          {"LocationCB", K::LocationPicker, 3, "Location:", "LOCATIONID", P::Left},
          {"keyword", K::Text, 4, "Keyword:", "KEYWORD", P::Left},
          {"reference", K::Text, 5, "Reference:", "REFERENCE", P::Left},
          {"Absize", K::Text, 6, "Size:", "ABSIZE", P::Left},
          {"isotype", K::Text, 7, "Isotype:", "ISOTYPE", P::Left},
          {"Specificity", K::Text, 8, "Specificity:", "SPECIFICITY", P::Right},
          {"comment1", K::Text, 9, "Comment 1:", "COMMENT1", P::Right, false, true},
          {"comment2", K::Text, 10, "Comment 2:", "COMMENT2", P::Right, true, true},
          {"project", K::Text, 11, "Project:", "PROJECT", P::Right},
          {"Excite", K::Text, 12, "Excitation:", "EXCITE", P::Right},
          {"Emit", K::Text, 13, "Emission:", "EMIT", P::Right},
          {"Concentration", K::Text, 14, "Concentration:", "CONCENTRATION", P::Right}}},
        {FormKind::Inventory, "TNewInventoryForm", "TEditInventoryForm", Module::Inventory, table(Module::Inventory),
         textSection(Module::Inventory), nullptr,
         " - ", "Inventory", " - ", "Inventory",
         {{"number", K::Number, 0, "Number:", "INVENTORYNO", P::Left},
          {"name", K::Text, 1, "Description:", "NAME", P::Left},
          {"invposition", K::Text, 2, "Position:", "INVPOSITION", P::Left},
          {"LocationCB", K::LocationPicker, 3, "Location:", "LOCATIONID", P::Left},
          {"cost", K::Text, 4, "Unit cost:", "COST", P::Left},
          {"reference", K::Text, 5, "Manufacturer:", "REF", P::Left},
          {"keyword", K::Text, 6, "Keyword:", "KEYWORD", P::Right},
          {"comment1", K::Text, 7, "Comment 1:", "COMMENT1", P::Right, false, true},
          {"comment2", K::Text, 8, "Comment 2:", "COMMENT2", P::Right, true, true},
          {"company", K::Text, 9, "Supplier:", "COMPANY", P::Right},
          {"owner_", K::Text, 10, "Owner:", "OWNER", P::Right},
          {"DOP", K::DatePicker, 11, "Purchased:", "DOP", P::Right}}},
        {FormKind::Species, "TNewSpeciesForm", "TEditSpeciesForm", std::nullopt, "SPECIES", nullptr, "NAME", nullptr, nullptr,
         nullptr, nullptr,
         {{"NAME", K::Text, -1, "Name:", "NAME", P::Left},
          {"COMMENT1", K::Text, -1, "Comment 1:", "COMMENT1", P::Left},
          {"COMMENT2", K::Text, -1, "Comment 2:", "COMMENT2", P::Left},
          {"REFERENCE", K::Text, -1, "Reference:", "REFERENCE", P::Left}}},
        {FormKind::Storage, "TNewStorageForm", "TEditLocationForm", std::nullopt, "LOCATIONS", nullptr, "TEXT", nullptr,
         nullptr, nullptr, nullptr,
         {{"TEXT", K::Text, -1, "Name:", "TEXT", P::Left},
          {"COMMENT1", K::Text, -1, "Comment 1:", "COMMENT1", P::Left, false, true},
          {"COMMENT2", K::Text, -1, "Comment 2:", "COMMENT2", P::Left, false, true}}},
        {FormKind::Antibiotic, "TNewAntibioticForm", "TEditAntibioticForm", std::nullopt, "SELECTION", nullptr, "TEXT",
         nullptr, nullptr, nullptr, nullptr,
         {{"TEXT", K::Text, -1, "Name:", "TEXT", P::Left},
          {"ABR", K::Text, -1, "Abbreviation:", "ABR", P::Left},
          {"CONC", K::Text, -1, "Concentration:", "CONC", P::Left},
          {"COMMENT1", K::Text, -1, "Comment 1:", "COMMENT1", P::Left, false, true},
          {"COMMENT2", K::Text, -1, "Comment 2:", "COMMENT2", P::Left, false, true}}},
    };
}

} // namespace

// Built on the first call; C++ makes that initialization happen once even across threads. The
// reference stays valid for the program's life, so the FormDesc and FormField pointers handed out
// by the lookups below never dangle.
const QVector<FormDesc> &FormCatalog::forms()
{
    static const QVector<FormDesc> all = makeForms();
    return all;
}

// No range check: the kind's number is the index. For example, FormKind::Inventory is 4, the fifth
// entry; reordering makeForms or the enum alone would return the wrong dialog.
const FormDesc &FormCatalog::form(FormKind kind)
{
    return forms()[int(kind)];
}

// Returns the first form whose module equals the given one. The reference lists hold no module, so
// they never match. A Module with no form here falls through to Q_UNREACHABLE, so every module
// passed must have an entry.
const FormDesc &FormCatalog::moduleForm(Module module)
{
    for (const FormDesc &f : forms())
        if (f.module == module)
            return f;
    Q_UNREACHABLE();
}

// The comparison is exact and case-sensitive against the control's name. For example, "LocationCB"
// in the strain form gives its location picker, while "locationcb" gives nullptr.
const FormField *FormCatalog::field(const FormDesc &form, const QString &objectName)
{
    for (const FormField &f : form.fields)
        if (objectName == QLatin1String(f.objectName))
            return &f;
    return nullptr;
}

// Scans in tab order. For example, asking for DatePicker finds DOP in the inventory form and
// nullptr in every other form, since none of them holds one.
const FormField *FormCatalog::fieldOfKind(const FormDesc &form, FieldKind kind)
{
    for (const FormField &f : form.fields)
        if (f.kind == kind)
            return &f;
    return nullptr;
}

// Compares column names without regard to case and skips fields that move no column. For example,
// "location" finds the strain's LocationCB through its column LOCATION.
const FormField *FormCatalog::fieldForColumn(const FormDesc &form, const QString &column)
{
    for (const FormField &f : form.fields)
        if (f.column && column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}
