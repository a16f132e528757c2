/*
 * Builds, for each module, the description that the wizard, the preview and the import share. It
 * covers the preview columns and where each takes its values, how the optional field pages group
 * the box parameters, the insert statement, and the names of the module's designed pages and
 * controls. describe picks the builder for a module, and of keeps the results in a static
 * ModuleTable built from describe on its first call, returning references into it.
 */
#include "import/ImportDescriptions.h"

// What the five import wizards differ in. The wizard, the preview and the
// import itself are one piece of code over these descriptions.
namespace {

// A column read from one of the wizard's boxes.
ImportColumn box(const char *titleKey, const char *parameter, const char *boxName, const char *caption)
{
    // Each box's parameter in the lists below also appears as a named placeholder in its module's
    // insertSql.
    ImportColumn c;
    c.source = ImportSource::Box;
    c.titleKey = titleKey;
    c.parameter = parameter;
    c.box = boxName;
    c.caption = caption;
    return c;
}

// A column taken from a picker: the location or the species.
ImportColumn picked(ImportSource source, const char *titleKey)
{
    // Picker columns have no parameter, box or caption; each description names their placeholder
    // separately in locationParameter or speciesParameter.
    ImportColumn c;
    c.source = source;
    c.titleKey = titleKey;
    return c;
}

ImportColumn location(const char *titleKey)
{
    return picked(ImportSource::Location, titleKey);
}

QStringList words(const char *list)
{
    // Splits only on a comma followed by one blank, so lists must be written "a, b"; "a,b" would
    // come back as one word.
    return QString::fromLatin1(list).split(QLatin1String(", "));
}

ModuleImportNames strains()
{
    ModuleImportNames n;
    n.page = "Importpage";
    n.wizard = "PageControlStrainImport";
    n.intro = "ImportPageIntro";
    // List order gives the preview columns that FileMapping indexes: index 0 is the number and
    // index 1 the name, as preMatch's number and name words and request's fallback numbering
    // expect. Title keys need not follow this order: here "0" is the number and "16" the name.
    n.columns = {
        box("0", "strainno", "StrainnoImportMemo", "Strain number"),
        box("16", "name", "StrainnameImportMemo", "Strain name"),
        box("3", "allplasmids", "PlasmidsImportMemo", "Plasmid(s)"),
        box("4", "selmarker", "MarkersImportMemo", "Marker(s)"),
        box("10", "othermarker", "OtherMarkersImportMemo", "Other marker(s)"),
        box("2", "genotype", "GenotypeImportMemo", "Genotype"),
        box("5", "phenotype", "PhenotypeImportMemo", "Phenotype"),
        box("12", "orgin", "OrginImportMemo", "Origin"),
        location("9"),
        box("7", "comment1", "Comment1ImportMemo", "Comment 1"),
        box("8", "comment2", "Comment2ImportMemo", "Comment 2"),
        box("11", "reference", "ReferenceImportMemo", "Reference"),
        box("6", "keyword", "KeywordImportMemo", "Keyword"),
        box("14", "project", "ProjectImportMemo", "Project"),
        picked(ImportSource::Species, "13"),
        box("1", "strainposition", "StrainPositionImportMemo", "Strain position"),
    };
    // In every module the pages hold every box except the first two (number and name), and no
    // picker. Page order may differ from column order: strainposition is the last column but sits
    // on the first page.
    n.fieldPages = {words("allplasmids, selmarker, othermarker, strainposition"), words("genotype, phenotype, orgin"),
                    words("comment1, comment2, reference, keyword, project")};
    // Besides the box parameters, the statement binds :id and :timeadded, which no column
    // supplies, and the placeholders named by locationParameter and speciesParameter, spelled
    // exactly as they are here (":speciesID").
    n.insertSql = "INSERT INTO STRAINS (id, name, speciesid, location, strainno, allplasmids, selmarker, othermarker, "
                  "genotype, phenotype, orgin, comment1, comment2, reference, keyword, project, strainposition, "
                  "timeadded)"
                  " VALUES (:id, :name, :speciesID, :location, :strainno, :allplasmids, :selmarker, :othermarker, "
                  ":genotype, :phenotype, :orgin, :comment1, :comment2, :reference, :keyword, :project, "
                  ":strainposition, :timeadded)";
    n.locationParameter = "location";
    n.speciesParameter = "speciesID";
    // Only strains and plasmids set Converted; the other modules keep the default AsText.
    n.number = NumberPassing::Converted;
    // Strains are the only module that shows the location label.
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
    // Strains keep the empty default suffix, so their designed names carry none.
    n.suffix = "Plasmid";
    n.columns = {
        box("1", "plasmidno", "PlasmidnoImportMemo", "Plasmid number"),
        box("0", "name", "PlasmidNameImportMemo", "Plasmid name"),
        box("3", "polylinker", "PolylinkerImportMemo", "Polylinker"),
        box("4", "LENGHTBP", "PlasmidLengthImportMemo", "Length bp"),
        box("7", "reference", "PlasmidReferenceImportMemo", "Reference"),
        box("2", "selmarker", "PlasmidMarkersImportMemo", "Marker(s)"),
        box("10", "othermarker", "PlasmidOtherMarkersImportMemo", "Other marker(s)"),
        box("5", "comment1", "PlasmidComment1ImportMemo", "Comment 1"),
        box("6", "comment2", "PlasmidComment2ImportMemo", "Comment 2"),
        box("8", "orgin", "PlasmidOrginImportMemo", "Origin"),
        box("9", "keyword", "PlasmidKeywordImportMemo", "Keyword"),
        location("11"),
    };
    n.fieldPages = {words("polylinker, LENGHTBP, reference, selmarker"), words("othermarker, comment1, comment2"),
                    words("orgin, keyword")};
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
        box("1", "OLIGONO", "OligoNoImportMemo", "Oligo number"),
        box("0", "name", "OligoNameImportMemo", "Oligo name"),
        box("4", "sequence", "SequenceImportMemo", "Sequence"),
        box("3", "re", "RestrictionSitesImportMemo", "Restriction site(s)"),
        box("5", "comment1", "OligoComment1ImportMemo", "Comment 1"),
        box("6", "comment2", "OligoComment2ImportMemo", "Comment 2"),
        box("8", "reference", "OligoReferenceImportMemo", "Reference"),
        box("7", "project", "OligoProjectImportMemo", "Project"),
        box("2", "LENGTHBP", "OligoLengthImportMemo", "Length (bp)"),
        box("9", "keyword", "OligoKeywordImportMemo", "Keyword"),
        location("10"),
    };
    n.fieldPages = {words("sequence, re, comment1, comment2"), words("reference, project, LENGTHBP, keyword")};
    n.insertSql = "INSERT INTO OLIGO (id, OLIGONO, name, sequence, re, comment1, comment2, reference, project, LENGTHBP, "
                  "keyword, LOCATION, timeadded)"
                  " VALUES (:id, :OLIGONO, :name, :sequence, :re, :comment1, :comment2, :reference, :project, "
                  ":LENGTHBP, :keyword, :LOCATION, :timeadded)";
    // Written in capitals to match the ":LOCATION" placeholder. Only strains set speciesParameter,
    // so this module, like all the others, has no species step.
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
        box("0", "abnumber", "AntibodynoImportMemo", "Antibody number"),
        box("1", "abname", "Antibodynameimportmemo", "Antibody name"),
        box("12", "excite", "ExciteImportMemo", "Excitation"),
        box("13", "emit", "EmitImportMemo", "Emission"),
        box("6", "absize", "SizeImportMemo", "Size"),
        box("7", "isotype", "IsotypeImportMemo", "Isotype"),
        box("14", "concentration", "ConcentrationImportMemo", "Concentration"),
        box("2", "clonenumber", "CloneNumberImportMemo", "Clone number"),
        box("8", "specificity", "SpecificityImportMemo", "Specificity"),
        box("9", "comment1", "AntibodyComment1ImportMemo", "Comment 1"),
        box("10", "comment2", "AntibodyComment2ImportMemo", "Comment 2"),
        box("11", "project", "AntibodyProjectImportMemo", "Project"),
        box("4", "keyword", "AntibodyKeywordImportMemo", "Keyword"),
        box("5", "reference", "AntibodyReferenceImportMemo", "Reference"),
        location("3"),
    };
    n.fieldPages = {words("excite, emit, absize, isotype"), words("concentration, clonenumber, specificity"),
                    words("comment1, comment2, project, keyword, reference")};
    n.insertSql = "INSERT INTO ANTIBODY (id, abname, excite, emit, absize, isotype, concentration, clonenumber, "
                  "specificity, comment1, comment2, project, keyword, reference, abnumber, locationid, timeadded)"
                  " VALUES (:id, :abname, :excite, :emit, :absize, :isotype, :concentration, :clonenumber, "
                  ":specificity, :comment1, :comment2, :project, :keyword, :reference, :abnumber, :locationid, "
                  ":timeadded)";
    // Antibody and inventory name their location placeholder "locationid", where strains and
    // plasmids use "location".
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
        box("0", "inventoryno", "invnumbermemo", "Inventory number"),
        box("1", "name", "invnamememo", "Description"),
        box("2", "invposition", "InvPositionImportMemo", "Position"),
        box("5", "ref", "ManufacturerImportMemo", "Manufacturer"),
        box("9", "company", "SupplierImportMemo", "Supplier"),
        box("10", "owner", "OwnerImportMemo", "Owner"),
        box("11", "dop", "DateOfPurchaseImportMemo", "Date of purchase"),
        box("6", "keyword", "InvKeywordImportMemo", "Keyword"),
        box("7", "comment1", "InvComment1ImportMemo", "Comment 1"),
        box("8", "comment2", "InvComment2ImportMemo", "Comment 2"),
        box("4", "cost", "UnitCostImportMemo", "Unit cost"),
        location("3"),
    };
    n.fieldPages = {words("invposition, ref, company, owner"), words("dop, keyword, comment1, comment2, cost")};
    n.insertSql = "INSERT INTO INVENTORY (id, inventoryno, name, invposition, company, ref, owner, dop, keyword, "
                  "comment1, comment2, timeadded, cost, locationid)"
                  " VALUES (:id, :inventoryno, :name, :invposition, :company, :ref, :owner, :dop, :keyword, "
                  ":comment1, :comment2, :timeadded, :cost, :locationid)";
    n.locationParameter = "locationid";
    // Inventory is the only module that sets these two flags; the others keep them false.
    n.locationFilledByBegin = true;
    n.firstNextStartsEnabled = true;
    n.progressBar = "ProgressBarInventory";
    return n;
}

ModuleImportNames describe(Module module)
{
    // Five cases; a value outside the enum gets a default description with null names and no
    // columns.
    switch (module) {
    case Module::Strain: return strains();
    case Module::Oligo: return oligos();
    case Module::Plasmid: return plasmids();
    case Module::Antibody: return antibodies();
    case Module::Inventory: return inventories();
    }
    return {};
}

} // namespace

const ModuleImportNames &ImportDescriptions::of(Module module)
{
    // A function-local static is built once, on the first call, so the returned references stay
    // valid for the rest of the program.
    static const ModuleTable<ModuleImportNames> all(describe);
    return all[module];
}
