/*
 * Holds two fixed tables per module, built from string literals: the grid's designed columns
 * (field and title, in display order) and the search captions, each with the column it stands for.
 * describe builds both tables for one module using a small chained syntax. of keeps the result for
 * every module in one function-local static, and defaults and captions hand out references into
 * it. ColumnLayout::load uses defaults as the base that stored layouts override by position.
 * SearchComposer uses captions both to map a caption to a column and to add columns to the
 * searchable set.
 */
#include "browse/ModuleColumns.h"

namespace {

// The order of defaults is the grid's position order, read by ColumnLayout. The order of captions
// is the order in which SearchComposer::filterColumnForCaption tests them.
struct Columns
{
    QVector<GridColumn> defaults;
    QVector<CaptionColumn> captions;
};

// Written field("STRAINNO").titled("Number") and caption("Name").standsFor("NAME"),
// so each entry says which of its two texts is which.
struct FieldEntry
{
    // Only the pointer is kept. It points at a string literal, which has static storage, so the
    // GridColumn built from it stays valid for the whole run.
    const char *name;
    // The entry's name becomes the field, and the argument becomes the title.
    GridColumn titled(const char *title) const
    {
        GridColumn c;
        c.field = name;
        c.title = title;
        return c;
    }
};

FieldEntry field(const char *name)
{
    return {name};
}

// Mirrors FieldEntry for search captions: the stored text is the caption, and the standsFor
// argument is the column.
struct CaptionEntry
{
    const char *text;
    CaptionColumn standsFor(const char *column) const
    {
        CaptionColumn c;
        c.caption = text;
        c.column = column;
        return c;
    }
};

CaptionEntry caption(const char *text)
{
    return {text};
}

// A Module value without a case here returns both lists empty. The number of defaults fixes how
// many grid positions ColumnLayout::load reads, so adding or removing an entry adds or drops a
// position key. Position i takes stored settings only under key i.
Columns describe(Module module)
{
    Columns c;
    switch (module) {
    case Module::Strain:
        // The order here is the display order from left to right. With 17 entries, ColumnLayout
        // reads keys "0" to "16".
        c.defaults = {field("STRAINNO").titled("Number"),
                      field("NAME").titled("Name"),
                      field("GENOTYPE").titled("Genotype"),
                      field("ALLPLASMIDS").titled("Plasmid(s)"),
                      field("SELMARKER").titled("Marker(s)"),
                      field("PHENOTYPE").titled("Phenotype"),
                      field("STRAINPOSITION").titled("Strain position"),
                      field("KEYWORD").titled("Keyword"),
                      field("COMMENT1").titled("Comment 1"),
                      field("COMMENT2").titled("Comment 2"),
                      field("locationname").titled("Location"),
                      field("OTHERMARKER").titled("Other marker"),
                      field("REFERENCE").titled("Reference"),
                      field("ORGIN").titled("Origin"),
                      field("speciesname").titled("Species"),
                      field("PROJECT").titled("Project"),
                      field("TIMEADDED").titled("Timestamp")};
        // filterColumnForCaption matches this text exactly and case-sensitively, and the first
        // match wins. Each column named here also joins the searchable set in SearchComposer
        // (case-insensitively, without duplicates). Strain has no caption for OTHERMARKER,
        // locationname or speciesname, so a title click on one of those finds no filter column.
        c.captions = {caption("Name").standsFor("NAME"),
                      caption("Marker(s)").standsFor("SELMARKER"),
                      caption("Comment 1").standsFor("COMMENT1"),
                      caption("Comment 2").standsFor("COMMENT2"),
                      caption("Reference").standsFor("REFERENCE"),
                      caption("Keyword").standsFor("KEYWORD"),
                      caption("Genotype").standsFor("GENOTYPE"),
                      caption("Phenotype").standsFor("PHENOTYPE"),
                      caption("Origin").standsFor("ORGIN"),
                      caption("Project").standsFor("PROJECT"),
                      caption("Number").standsFor("STRAINNO"),
                      caption("Plasmid(s)").standsFor("ALLPLASMIDS"),
                      caption("Strain position").standsFor("STRAINPOSITION"),
                      caption("Timestamp").standsFor("TIMEADDED")};
        break;
    case Module::Oligo:
        // Twelve entries, so ColumnLayout reads keys "0" to "11".
        c.defaults = {field("OLIGONO").titled("Number"),
                      field("NAME").titled("Name"),
                      field("SEQUENCE").titled("Sequence"),
                      field("RE").titled("Restriction site(s)"),
                      field("LENGTHBP").titled("Length bp"),
                      field("locationname").titled("Location"),
                      field("COMMENT1").titled("Comment 1"),
                      field("COMMENT2").titled("Comment 2"),
                      field("REFERENCE").titled("Reference"),
                      field("PROJECT").titled("Project"),
                      field("KEYWORD").titled("Keyword"),
                      field("TIMEADDED").titled("Timestamp")};
        // Eleven captions. Each names the same field as the grid title with equal text.
        c.captions = {caption("Name").standsFor("NAME"),
                      caption("Sequence").standsFor("SEQUENCE"),
                      caption("Restriction site(s)").standsFor("RE"),
                      caption("Comment 1").standsFor("COMMENT1"),
                      caption("Comment 2").standsFor("COMMENT2"),
                      caption("Reference").standsFor("REFERENCE"),
                      caption("Project").standsFor("PROJECT"),
                      caption("Number").standsFor("OLIGONO"),
                      caption("Length bp").standsFor("LENGTHBP"),
                      caption("Keyword").standsFor("KEYWORD"),
                      caption("Timestamp").standsFor("TIMEADDED")};
        break;
    case Module::Plasmid:
        // Thirteen entries, so ColumnLayout reads keys "0" to "12".
        c.defaults = {field("PLASMIDNO").titled("Number"),
                      field("NAME").titled("Name"),
                      field("POLYLINKER").titled("Polylinker"),
                      field("LENGHTBP").titled("Length bp"),
                      field("REFERENCE").titled("Reference"),
                      field("SELMARKER").titled("Marker(s)"),
                      field("OTHERMARKER").titled("Other marker(s)"),
                      field("COMMENT1").titled("Comment 1"),
                      field("COMMENT2").titled("Comment 2"),
                      field("ORGIN").titled("Origin"),
                      field("KEYWORD").titled("Keyword"),
                      field("locationname").titled("Location"),
                      field("TIMEADDED").titled("Timestamp")};
        // Eleven captions. OTHERMARKER and locationname have no caption, so they find no filter
        // column.
        c.captions = {caption("Name").standsFor("NAME"),
                      caption("Polylinker").standsFor("POLYLINKER"),
                      caption("Length bp").standsFor("LENGHTBP"),
                      caption("Reference").standsFor("REFERENCE"),
                      caption("Marker(s)").standsFor("SELMARKER"),
                      caption("Comment 1").standsFor("COMMENT1"),
                      caption("Comment 2").standsFor("COMMENT2"),
                      caption("Origin").standsFor("ORGIN"),
                      caption("Keyword").standsFor("KEYWORD"),
                      caption("Number").standsFor("PLASMIDNO"),
                      caption("Timestamp").standsFor("TIMEADDED")};
        break;
    case Module::Antibody:
        // Sixteen entries, so ColumnLayout reads keys "0" to "15". The name field here is ABNAME.
        c.defaults = {field("ABNUMBER").titled("Number"),
                      field("ABNAME").titled("Name"),
                      field("CLONENUMBER").titled("Clone number"),
                      field("SPECIFICITY").titled("Specificity"),
                      field("ABSIZE").titled("Size"),
                      field("ISOTYPE").titled("Isotype"),
                      field("KEYWORD").titled("Keyword"),
                      field("locationname").titled("Location"),
                      field("EXCITE").titled("Excitation"),
                      field("EMIT").titled("Emission"),
                      field("REFERENCE").titled("Reference"),
                      field("CONCENTRATION").titled("Concentration"),
                      field("COMMENT1").titled("Comment 1"),
                      field("COMMENT2").titled("Comment 2"),
                      field("PROJECT").titled("Project"),
                      field("TIMEADDED").titled("Timestamp")};
        // Fifteen captions, with all but locationname covered. Caption order differs from grid
        // order, which only affects the order in which filterColumnForCaption tests them.
        c.captions = {caption("Name").standsFor("ABNAME"),
                      caption("Excitation").standsFor("EXCITE"),
                      caption("Emission").standsFor("EMIT"),
                      caption("Size").standsFor("ABSIZE"),
                      caption("Isotype").standsFor("ISOTYPE"),
                      caption("Concentration").standsFor("CONCENTRATION"),
                      caption("Clone number").standsFor("CLONENUMBER"),
                      caption("Specificity").standsFor("SPECIFICITY"),
                      caption("Comment 1").standsFor("COMMENT1"),
                      caption("Comment 2").standsFor("COMMENT2"),
                      caption("Project").standsFor("PROJECT"),
                      caption("Reference").standsFor("REFERENCE"),
                      caption("Keyword").standsFor("KEYWORD"),
                      caption("Number").standsFor("ABNUMBER"),
                      caption("Timestamp").standsFor("TIMEADDED")};
        break;
    case Module::Inventory:
        // Thirteen entries. TIMEADDED sits at position 10, before COST and LocationName, so stored
        // keys "11" and "12" override those two.
        c.defaults = {field("INVENTORYNO").titled("Inventory number"),
                      field("NAME").titled("Description"),
                      field("INVPOSITION").titled("Position"),
                      field("REF").titled("Manufacturer"),
                      field("COMPANY").titled("Supplier"),
                      field("OWNER").titled("Owner"),
                      field("DOP").titled("Date of purchase"),
                      field("KEYWORD").titled("Keyword"),
                      field("COMMENT1").titled("Comment 1"),
                      field("COMMENT2").titled("Comment 2"),
                      field("TIMEADDED").titled("Timestamp"),
                      field("COST").titled("Unit cost"),
                      field("LocationName").titled("Location")};
        // Twelve captions. Caption text is matched exactly, so "Name" stands for NAME even though
        // the grid titles that field "Description". Likewise "Cost", "Reference" and "Company" are
        // the texts that map to COST, REF and COMPANY.
        c.captions = {caption("Name").standsFor("NAME"),
                      caption("Position").standsFor("INVPOSITION"),
                      caption("Cost").standsFor("COST"),
                      caption("Reference").standsFor("REF"),
                      caption("Company").standsFor("COMPANY"),
                      caption("Inventory number").standsFor("INVENTORYNO"),
                      caption("Owner").standsFor("OWNER"),
                      caption("Date of purchase").standsFor("DOP"),
                      caption("Keyword").standsFor("KEYWORD"),
                      caption("Comment 1").standsFor("COMMENT1"),
                      caption("Comment 2").standsFor("COMMENT2"),
                      caption("Timestamp").standsFor("TIMEADDED")};
        break;
    }
    return c;
}

const Columns &of(Module module)
{
    // A function-local static is built once, on the first call, with initialization that C++ makes
    // thread-safe. The references that of returns stay valid until the program ends.
    static const ModuleTable<Columns> all(describe);
    return all[module];
}

} // namespace

const QVector<GridColumn> &ModuleColumns::defaults(Module module)
{
    // A reference into the static table, without any copy.
    return of(module).defaults;
}

const QVector<CaptionColumn> &ModuleColumns::captions(Module module)
{
    return of(module).captions;
}
