/*
 * Builds a description of each module's import: the wizard's page and widget names, the columns a
 * user can map, how fields are split across pages, and the insert statement the import runs.
 * ModuleCatalog::importDescription picks one builder per module and returns a new value on every
 * call. In each column entry, the third string is the field, spelled the same as a named parameter
 * of insertSql; the location and species entries carry only a source and a key. A field added to a
 * module has to appear in its columns, its fieldPages and its insertSql alike.
 */
#include "data/ModuleCatalog.h"

// What the five import wizards differ in. The wizard, the preview and the
// import itself are one piece of code over these descriptions.
namespace {

// Short name so the column tables below read one row per line.
constexpr ImportSource Box = ImportSource::Box;

// The three null strings give a location column no field of its own. The statement's location
// parameter is named separately in locationParameter.
ImportColumn location(const char *titleKey)
{
    return {ImportSource::Location, titleKey, nullptr, nullptr, nullptr};
}

// Splits only on a comma followed by one space, so a list written "a,b" yields the single word
// "a,b".
QStringList words(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1String(", "));
}

ModuleImportNames strains()
{
    ModuleImportNames n;
    n.page = "Importpage";
    n.wizard = "PageControlStrainImport";
    n.intro = "ImportPageIntro";
    // The keys do not follow the order of the entries ("16" comes second), so the two orders are
    // kept separately.
    n.columns = {
        {Box, "0", "strainno", "StrainnoImportMemo", "Strain number"},
        {Box, "16", "name", "StrainnameImportMemo", "Strain name"},
        {Box, "3", "allplasmids", "PlasmidsImportMemo", "Plasmid(s)"},
        {Box, "4", "selmarker", "MarkersImportMemo", "Marker(s)"},
        {Box, "10", "othermarker", "OtherMarkersImportMemo", "Other marker(s)"},
        {Box, "2", "genotype", "GenotypeImportMemo", "Genotype"},
        {Box, "5", "phenotype", "PhenotypeImportMemo", "Phenotype"},
        {Box, "12", "orgin", "OrginImportMemo", "Origin"},
        location("9"),
        {Box, "7", "comment1", "Comment1ImportMemo", "Comment 1"},
        {Box, "8", "comment2", "Comment2ImportMemo", "Comment 2"},
        {Box, "11", "reference", "ReferenceImportMemo", "Reference"},
        {Box, "6", "keyword", "KeywordImportMemo", "Keyword"},
        {Box, "14", "project", "ProjectImportMemo", "Project"},
        {ImportSource::Species, "13", nullptr, nullptr, nullptr},
        {Box, "1", "strainposition", "StrainPositionImportMemo", "Strain position"},
    };
    // Each inner list is one page of fields. The number, name, location and species are on none of
    // these pages.
    n.fieldPages = {words("allplasmids, selmarker, othermarker, strainposition"), words("genotype, phenotype, orgin"),
                    words("comment1, comment2, reference, keyword, project")};
    // :id and :timeadded come from no column, so the import binds them itself; :speciesID comes
    // from the species column through speciesParameter.
    n.insertSql = "INSERT INTO STRAINS (id, name, speciesid, location, strainno, allplasmids, selmarker, othermarker, "
                  "genotype, phenotype, orgin, comment1, comment2, reference, keyword, project, strainposition, "
                  "timeadded)"
                  " VALUES (:id, :name, :speciesID, :location, :strainno, :allplasmids, :selmarker, :othermarker, "
                  ":genotype, :phenotype, :orgin, :comment1, :comment2, :reference, :keyword, :project, "
                  ":strainposition, :timeadded)";
    n.locationParameter = "location";
    n.speciesParameter = "speciesID";
    // Strains and plasmids set Converted; oligos, antibodies and inventories leave the struct's
    // default.
    n.number = NumberPassing::Converted;
    // Only strains set this flag.
    n.locationLabelShown = true;
    n.progressBar = "ProgressBarStrain";
    return n;
}

ModuleImportNames plasmids()
{
    ModuleImportNames n;
    n.page = "ImportPlasmidsPage";
    n.wizard = "PageControlPlasmidImport";
    n.intro = "ImportPageIntroPlasmid";
    // Every module except strains sets a suffix.
    n.suffix = "Plasmid";
    n.columns = {
        {Box, "1", "plasmidno", "PlasmidnoImportMemo", "Plasmid number"},
        {Box, "0", "name", "PlasmidNameImportMemo", "Plasmid name"},
        {Box, "3", "polylinker", "PolylinkerImportMemo", "Polylinker"},
        {Box, "4", "LENGHTBP", "PlasmidLengthImportMemo", "Length bp"},
        {Box, "7", "reference", "PlasmidReferenceImportMemo", "Reference"},
        {Box, "2", "selmarker", "PlasmidMarkersImportMemo", "Marker(s)"},
        {Box, "10", "othermarker", "PlasmidOtherMarkersImportMemo", "Other marker(s)"},
        {Box, "5", "comment1", "PlasmidComment1ImportMemo", "Comment 1"},
        {Box, "6", "comment2", "PlasmidComment2ImportMemo", "Comment 2"},
        {Box, "8", "orgin", "PlasmidOrginImportMemo", "Origin"},
        {Box, "9", "keyword", "PlasmidKeywordImportMemo", "Keyword"},
        location("11"),
    };
    n.fieldPages = {words("polylinker, LENGHTBP, reference, selmarker"), words("othermarker, comment1, comment2"),
                    words("orgin, keyword")};
    // The statement lists columns in its own order, and each value is paired to its field by name
    // alone, so LENGHTBP has to be spelled the same here as in the column list.
    n.insertSql = "INSERT INTO PLASMID (id, plasmidno, name, polylinker, LENGHTBP, reference, selmarker, othermarker, "
                  "comment1, comment2, orgin, keyword, location, timeadded)"
                  " VALUES (:id, :plasmidno, :name, :polylinker, :LENGHTBP, :reference, :selmarker, :othermarker, "
                  ":comment1, :comment2, :orgin, :keyword, :location, :timeadded)";
    n.locationParameter = "location";
    n.number = NumberPassing::Converted;
    n.progressBar = "ProgressBarPlasmid";
    return n;
}

ModuleImportNames oligos()
{
    ModuleImportNames n;
    n.page = "ImportOligopage";
    n.wizard = "PageControlOligoImport";
    n.intro = "ImportPageIntroOligo";
    n.suffix = "Oligo";
    n.columns = {
        {Box, "1", "OLIGONO", "OligoNoImportMemo", "Oligo number"},
        {Box, "0", "name", "OligoNameImportMemo", "Oligo name"},
        {Box, "4", "sequence", "SequenceImportMemo", "Sequence"},
        {Box, "3", "re", "RestrictionSitesImportMemo", "Restriction site(s)"},
        {Box, "5", "comment1", "OligoComment1ImportMemo", "Comment 1"},
        {Box, "6", "comment2", "OligoComment2ImportMemo", "Comment 2"},
        {Box, "8", "reference", "OligoReferenceImportMemo", "Reference"},
        {Box, "7", "project", "OligoProjectImportMemo", "Project"},
        {Box, "2", "LENGTHBP", "OligoLengthImportMemo", "Length (bp)"},
        {Box, "9", "keyword", "OligoKeywordImportMemo", "Keyword"},
        location("10"),
    };
    n.fieldPages = {words("sequence, re, comment1, comment2"), words("reference, project, LENGTHBP, keyword")};
    n.insertSql = "INSERT INTO OLIGO (id, OLIGONO, name, sequence, re, comment1, comment2, reference, project, LENGTHBP, "
                  "keyword, LOCATION, timeadded)"
                  " VALUES (:id, :OLIGONO, :name, :sequence, :re, :comment1, :comment2, :reference, :project, "
                  ":LENGTHBP, :keyword, :LOCATION, :timeadded)";
    // Written in upper case, the same as :LOCATION in the statement above.
    n.locationParameter = "LOCATION";
    n.progressBar = "ProgressBarOligo";
    return n;
}

ModuleImportNames antibodies()
{
    ModuleImportNames n;
    n.page = "ImportAntibodypage";
    n.wizard = "PageControlAntibodyImport";
    n.intro = "ImportPageIntroAntibody";
    n.suffix = "Antibody";
    n.columns = {
        {Box, "0", "abnumber", "AntibodynoImportMemo", "Antibody number"},
        {Box, "1", "abname", "Antibodynameimportmemo", "Antibody name"},
        {Box, "12", "excite", "ExciteImportMemo", "Excitation"},
        {Box, "13", "emit", "EmitImportMemo", "Emission"},
        {Box, "6", "absize", "SizeImportMemo", "Size"},
        {Box, "7", "isotype", "IsotypeImportMemo", "Isotype"},
        {Box, "14", "concentration", "ConcentrationImportMemo", "Concentration"},
        {Box, "2", "clonenumber", "CloneNumberImportMemo", "Clone number"},
        {Box, "8", "specificity", "SpecificityImportMemo", "Specificity"},
        {Box, "9", "comment1", "AntibodyComment1ImportMemo", "Comment 1"},
        {Box, "10", "comment2", "AntibodyComment2ImportMemo", "Comment 2"},
        {Box, "11", "project", "AntibodyProjectImportMemo", "Project"},
        {Box, "4", "keyword", "AntibodyKeywordImportMemo", "Keyword"},
        {Box, "5", "reference", "AntibodyReferenceImportMemo", "Reference"},
        location("3"),
    };
    n.fieldPages = {words("excite, emit, absize, isotype"), words("concentration, clonenumber, specificity"),
                    words("comment1, comment2, project, keyword, reference")};
    // abnumber comes near the end here but first in the column list, which works because values
    // are paired by name.
    n.insertSql = "INSERT INTO ANTIBODY (id, abname, excite, emit, absize, isotype, concentration, clonenumber, "
                  "specificity, comment1, comment2, project, keyword, reference, abnumber, locationid, timeadded)"
                  " VALUES (:id, :abname, :excite, :emit, :absize, :isotype, :concentration, :clonenumber, "
                  ":specificity, :comment1, :comment2, :project, :keyword, :reference, :abnumber, :locationid, "
                  ":timeadded)";
    // Antibodies and inventories store the location in a locationid column; the others use
    // location.
    n.locationParameter = "locationid";
    n.progressBar = "ProgressBarAntibody";
    return n;
}

ModuleImportNames inventories()
{
    ModuleImportNames n;
    n.page = "ImportInventory";
    n.wizard = "MainInvPage";
    n.intro = "ImportPageIntroInventory";
    n.suffix = "Inventory";
    n.columns = {
        {Box, "0", "inventoryno", "invnumbermemo", "Inventory number"},
        {Box, "1", "name", "invnamememo", "Description"},
        {Box, "2", "invposition", "InvPositionImportMemo", "Position"},
        {Box, "5", "ref", "ManufacturerImportMemo", "Manufacturer"},
        {Box, "9", "company", "SupplierImportMemo", "Supplier"},
        {Box, "10", "owner", "OwnerImportMemo", "Owner"},
        {Box, "11", "dop", "DateOfPurchaseImportMemo", "Date of purchase"},
        {Box, "6", "keyword", "InvKeywordImportMemo", "Keyword"},
        {Box, "7", "comment1", "InvComment1ImportMemo", "Comment 1"},
        {Box, "8", "comment2", "InvComment2ImportMemo", "Comment 2"},
        {Box, "4", "cost", "UnitCostImportMemo", "Unit cost"},
        location("3"),
    };
    n.fieldPages = {words("invposition, ref, company, owner"), words("dop, keyword, comment1, comment2, cost")};
    // company is listed before ref here, the reverse of the column list, again without effect,
    // since names pair them.
    n.insertSql = "INSERT INTO INVENTORY (id, inventoryno, name, invposition, company, ref, owner, dop, keyword, "
                  "comment1, comment2, timeadded, cost, locationid)"
                  " VALUES (:id, :inventoryno, :name, :invposition, :company, :ref, :owner, :dop, :keyword, "
                  ":comment1, :comment2, :timeadded, :cost, :locationid)";
    n.locationParameter = "locationid";
    // Only inventories set these two flags.
    n.locationFilledByBegin = true;
    n.firstNextStartsEnabled = true;
    n.progressBar = "ProgressBarInventory";
    return n;
}

} // namespace

ModuleImportNames ModuleCatalog::importDescription(Module module)
{
    switch (module) {
    case Module::Strain: return strains();
    case Module::Oligo: return oligos();
    case Module::Plasmid: return plasmids();
    case Module::Antibody: return antibodies();
    case Module::Inventory: return inventories();
    }
    // Reached only for a Module value outside the five cases, such as an integer cast to Module;
    // it falls back to the strains description.
    return strains();
}
