/*
 * Builds, once each, the fixed descriptions the rest of the program reads: the data module's
 * chains, the five record modules and the indexes their lists are read through. Each accessor
 * keeps its vector in a function-local static made on the first call and hands out references into
 * it, so lookups by Chain or Module index straight into the vector. That only works because
 * makeChains lists the chains in Chain order and makeModules lists the modules in Module order. A
 * module description starts from base(), which fills the shared defaults and the settings sections
 * for the module number; a per-module function then overrides table, columns, record statements
 * and search settings; makeModules finally derives the custom-list search column sets.
 */
#include "data/ModuleCatalog.h"

#include "base/AppSettings.h"

namespace {

// A list's base statement: every row of the table, or those whose flag is 1.
ListStatement listOf(const char *table, const QStringList &order, const char *flag = nullptr)
{
    // ordered() supplies the table and the order; the flag, when given, adds an Equals with value
    // 1 and no parameter, so the 1 is written into the statement text. For example,
    // listOf("STRAINS", {"STRAINNO", "ID"}, "CUSTOMSTRAIN") selects the STRAINS rows with
    // CUSTOMSTRAIN = 1, ordered by STRAINNO, then ID.
    ListStatement s = ListStatement::ordered(QLatin1String(table), order);
    // Without a flag the statement has no condition and selects every row of the table.
    if (flag)
        s.equals.append({QLatin1String(flag), 1, QString()});
    return s;
}

// Splits only on the exact two characters ", ", so every list below must keep that spacing; "ID,
// NAME" gives {"ID", "NAME"}, while "ID,NAME" would stay one entry.
QStringList split(const char *fields)
{
    return QString::fromLatin1(fields).split(QLatin1String(", "));
}

// The looked-up column follows from the source chain alone: the species table names its rows in
// NAME, every other source in TEXT. For example, lookup("speciesname", "SPECIESID",
// Chain::Species, 20) gets sourceField "NAME".
LookupDesc lookup(const char *field, const char *keyField, Chain source, int width)
{
    LookupDesc d{};
    d.field = field;
    d.keyField = keyField;
    d.source = source;
    // A source other than Species or Storage would also get "TEXT" here, with no check.
    d.sourceField = source == Chain::Species ? "NAME" : "TEXT";
    d.width = width;
    return d;
}

// Shared by several chains: the strain location lookup, keyed on LOCATION, also serves the plasmid
// and oligo chains and their custom chains, while antibodies and inventories key on LOCATIONID.
const LookupDesc kStrainLocation = lookup("locationname", "LOCATION", Chain::Storage, 50);
const LookupDesc kStrainSpecies = lookup("speciesname", "SPECIESID", Chain::Species, 20);
const LookupDesc kAntibodyLocation = lookup("locationname", "LOCATIONID", Chain::Storage, 20);
// Spelled "LocationName" to match its entry in the inventory field list, where the other chains
// write "locationname".
const LookupDesc kInventoryLocation = lookup("LocationName", "LOCATIONID", Chain::Storage, 50);

// A chain's query, dataset and source are named after it; one designed name
// breaks the pattern.
ChainDesc chainOf(Chain chain, const char *query, const char *dataset, const char *source, ListStatement statement,
                  QStringList fields, QVector<LookupDesc> lookups)
{
    // Value-initialised so every member not set below starts zeroed rather than undefined.
    ChainDesc d{};
    d.chain = chain;
    d.queryName = query;
    d.datasetName = dataset;
    d.sourceName = source;
    d.statement = std::move(statement);
    d.fields = std::move(fields);
    d.lookups = std::move(lookups);
    return d;
}

QVector<ChainDesc> makeChains()
{
    // One list serves both the inventory chain and the custom inventory chain, so both present the
    // same fields in the same order.
    const QStringList inventoryFields = split("ID, NAME, INVPOSITION, COST, REF, COMPANY, OWNER, DOP, KEYWORD, COMMENT1, "
                                              "COMMENT2, TIMEADDED, CUSTOMID, LOCATIONID, LocationName, INVENTORYNO, COLOR");
    // The entries must stay in Chain order, because chain(c) reads position int(c) of this vector;
    // a moved or added entry would make chain() return another chain's description. The custom
    // chains read the same tables as the module chains but pass the flag column, so each selects
    // only its flagged rows, in the same order.
    return {
        chainOf(Chain::Strain, "StrainQuery", "StrainDataset", "StrainSource",
                listOf("STRAINS", {"STRAINNO", "ID"}),
                split("ID, NAME, SPECIESID, SELMARKER, COLOR, COMMENT1, COMMENT2, OTHERMARKER, REFERENCE, KEYWORD, "
                      "PHENOTYPE, GENOTYPE, ORGIN, PROJECT, STRAINNO, LOCATION, ALLPLASMIDS, locationname, "
                      "STRAINPOSITION, TIMEADDED, CUSTOMSTRAIN, ALLSELMAR, SPECIESMARKER, speciesname"),
                {kStrainLocation, kStrainSpecies}),
        chainOf(Chain::Plasmid, "PlasmidQuery", "PlasmidDataset", "PlasmidSource",
                listOf("PLASMID", {"PLASMIDNO", "ID"}),
                split("ID, NAME, POLYLINKER, LENGHTBP, REFERENCE, SELMARKER, OTHERMARKER, COMMENT1, COMMENT2, "
                      "ORGIN, KEYWORD, PLASMIDNO, COLOR, LOCATION, locationname, PLASMIDNUMBER, TIMEADDED"),
                {kStrainLocation}),
        chainOf(Chain::Oligo, "OligoQuery", "OligoDataset", "OligoSource",
                listOf("OLIGO", {"OLIGONO", "ID"}),
                split("ID, NAME, COLOR, SEQUENCE, RE, COMMENT1, COMMENT2, REFERENCE, PROJECT, OLIGONO, LENGTHBP, "
                      "KEYWORD, LOCATION, locationname, TIMEADDED"),
                {kStrainLocation}),
        chainOf(Chain::Antibody, "AntibodyQuery", "AntibodyDataset", "AntibodySource",
                listOf("ANTIBODY", {"ABNAME", "ID"}),
                split("ID, ABNAME, EXCITE, EMIT, LOCATIONID, ABSIZE, ISOTYPE, CONCENTRATION, CLONENUMBER, "
                      "SPECIFICITY, COMMENT1, COMMENT2, PROJECT, KEYWORD, REFERENCE, COLOR, ABNUMBER, locationname, "
                      "TIMEADDED"),
                {kAntibodyLocation}),
        chainOf(Chain::Inventory, "InventoryQuery", "InventoryDataset", "InventorySource",
                listOf("INVENTORY", {"NAME", "ID"}), inventoryFields, {kInventoryLocation}),
        chainOf(Chain::Species, "SpeciesQuery", "SpeciesDataset", "SpeciesSource",
                listOf("species", {"id"}), split("ID, NAME, COMMENT1, COMMENT2, REFERENCE, COLOR"), {}),
        chainOf(Chain::Storage, "StorageQuery", "StorageDataset", "StorageSource",
                listOf("locations", {"text"}), split("ID, TEXT, COMMENT1, COMMENT2, COLOR"), {}),
        chainOf(Chain::Antibiotic, "AntibioticQuery", "AntibioticDataset", "AntibioticSource",
                listOf("selection", {"text"}),
                split("ID, TEXT, CONC, COMMENT1, COMMENT2, COLOR, ABR"), {}),
        chainOf(Chain::User, "UserQuery", "UserDataset", "UserSource",
                listOf("useraccount", {"name"}), split("ID, NAME, RIGHTS, PWD, sRights"), {}),
        chainOf(Chain::CustomStrain, "CustomStrainQuery", "CustomStrainDataset", "CustomStrainSource",
                listOf("STRAINS", {"STRAINNO", "ID"}, "CUSTOMSTRAIN"),
                split("ID, NAME, SELMARKER, OTHERMARKER, COMMENT1, COMMENT2, REFERENCE, KEYWORD, PHENOTYPE, "
                      "GENOTYPE, ORGIN, PROJECT, SPECIESID, STRAINNO, COLOR, LOCATION, ALLPLASMIDS, ALLSELMAR, "
                      "SPECIESMARKER, STRAINPOSITION, TIMEADDED, locationname, CUSTOMSTRAIN, speciesname"),
                {kStrainLocation, kStrainSpecies}),
        chainOf(Chain::CustomPlasmid, "CustomPlasmidQuery", "CustomPlasmidDataset", "CustomPlasmidSource",
                listOf("PLASMID", {"PLASMIDNO", "ID"}, "CUSTOMPLASMID"),
                split("ID, NAME, POLYLINKER, LENGHTBP, REFERENCE, SELMARKER, OTHERMARKER, COMMENT1, COMMENT2, "
                      "ORGIN, KEYWORD, PLASMIDNO, COLOR, LOCATION, locationname, PLASMIDNUMBER, TIMEADDED, "
                      "CUSTOMPLASMID"),
                {kStrainLocation}),
        chainOf(Chain::CustomOligo, "CustomOligoQuery", "CustomOligoDataset", "CustomOligoSource",
                listOf("OLIGO", {"OLIGONO", "ID"}, "CUSTOMOLIGO"),
                split("ID, NAME, SEQUENCE, RE, COMMENT1, COMMENT2, REFERENCE, PROJECT, KEYWORD, COLOR, LOCATION, "
                      "OLIGONO, LENGTHBP, TIMEADDED, locationname, CUSTOMOLIGO"),
                {kStrainLocation}),
        chainOf(Chain::CustomAntibody, "CustomAntibodyQuery", "CustomAntibodyDataset", "CustomAntibodyDatasource",
                listOf("ANTIBODY", {"ABNAME", "ID"}, "CUSTOMANTIBODY"),
                split("ID, ABNAME, EXCITE, EMIT, LOCATIONID, ABSIZE, ISOTYPE, CONCENTRATION, CLONENUMBER, "
                      "SPECIFICITY, COMMENT1, COMMENT2, PROJECT, KEYWORD, REFERENCE, COLOR, ABNUMBER, TIMEADDED, "
                      "locationname, CUSTOMANTIBODY"),
                {kAntibodyLocation}),
        chainOf(Chain::CustomInventory, "CustomInventoryQuery", "CustomInventoryDataset", "CustomInventorySource",
                listOf("INVENTORY", {"NAME", "ID"}, "CUSTOMID"), inventoryFields,
                {kInventoryLocation}),
    };
}

// What every module shares; each description below fills in the rest.
ModuleDesc base(Module module, const char *prefix)
{
    // Value-initialised so that members no module sets, such as numberColumn, flagColumn and
    // table, stay null until the module's own function fills them.
    ModuleDesc m{};
    m.module = module;
    m.prefix = prefix;
    m.nameColumn = "NAME";
    m.locationColumn = "LOCATION";
    m.speciesColumn = nullptr;
    m.newStartsAtCurrentLocation = false;
    m.searchOrder = "ID";
    m.oneColumnOrderedWithoutText = false;
    // By default the module number; inventories are the only module that changes it.
    m.searchColumnSection = int(module);

    // SettingKeys::Modules is indexed by module number, so it must list its sections in Module
    // order for each module to get its own settings.
    const SettingKeys::ModuleSections &sections = SettingKeys::Modules[size_t(module)];
    m.caption = sections.caption;
    m.textSection = sections.fieldTitles;
    m.orderSection = sections.columnOrder;
    m.titleSection = sections.columnTitles;
    m.visibilitySection = sections.columnVisibility;
    m.widthSection = sections.gridWidths;
    m.customWidthSection = sections.customGridWidths;
    return m;
}

ModuleDesc strains()
{
    // Strains are the only module that sets speciesColumn, so only strain searches are filtered
    // per species; they also keep the default PerSpecies number series.
    ModuleDesc m = base(Module::Strain, "Strain");
    m.table = "STRAINS";
    m.numberColumn = "STRAINNO";
    m.flagColumn = "CUSTOMSTRAIN";
    m.speciesColumn = "SPECIESID";
    m.chain = Chain::Strain;
    m.customChain = Chain::CustomStrain;
    m.utilQueryName = "StrainUtilQuery";

    m.captionDefault = "Strains";

    RecordStatements &st = m.statements;
    st.insertSql =
        "INSERT INTO STRAINS (id, name,speciesid, selmarker, color, comment1, comment2, othermarker, reference, "
        "keyword, phenotype, genotype, orgin, project, strainno, location, allplasmids, strainposition, timeadded)"
        " VALUES (:id, :name, :speciesID, :selmarker, :color, :comment1, :comment2, :othermarker, :reference, "
        ":keyword, :phenotype, :genotype, :orgin, :project, :strainno, :location, :allplasmids, :strainposition, "
        ":timeadded)";
    st.updateSql =
        "UPDATE STRAINS SET name = :name, strainno = :strainno, speciesID = :speciesID, selmarker = :selmarker, "
        "comment1 = :comment1, comment2 = :comment2, othermarker = :othermarker, reference = :reference, "
        "keyword = :keyword, phenotype = :phenotype, genotype = :genotype, orgin = :orgin, project = :project, "
        "location = :location, allplasmids = :allplasmids, strainposition = :strainposition WHERE ID = :ID";
    // Sets the flag on every row; the header's rule gives the form for one record, this same text
    // restricted to :ID.
    st.clearCustomSql = "UPDATE STRAINS SET CUSTOMSTRAIN = :customstrain";
    st.numberOnAdd = NumberPassing::Converted;
    st.numberOnEdit = NumberPassing::Converted;
    // After an edit the grid returns to the first row whose STRAINNO holds the saved value.
    st.repositionColumn = "STRAINNO";

    m.searchColumns = split("NAME, SELMARKER, COMMENT1, COMMENT2, OTHERMARKER, REFERENCE, KEYWORD, PHENOTYPE, "
                            "GENOTYPE, ORGIN, PROJECT, STRAINNO, ALLPLASMIDS, TIMEADDED, STRAINPOSITION");
    // An all-columns strain search is ordered by number, while oligos and antibodies keep the
    // default ID.
    m.searchOrder = "STRAINNO";
    // Set for strains and plasmids alone among the five modules.
    m.oneColumnOrderedWithoutText = true;

    return m;
}

ModuleDesc oligos()
{
    // No species column and its own number series: oligo numbers run over the whole table.
    ModuleDesc m = base(Module::Oligo, "Oligo");
    m.table = "OLIGO";
    m.numberColumn = "OLIGONO";
    m.flagColumn = "CUSTOMOLIGO";
    m.chain = Chain::Oligo;
    m.customChain = Chain::CustomOligo;
    m.utilQueryName = "OligoUtilQuery";

    m.captionDefault = "Oligos";

    RecordStatements &st = m.statements;
    st.insertSql =
        "INSERT INTO OLIGO (id,name,color,sequence, re, comment1, comment2, reference, project, oligono, lengthbp, "
        "keyword, location, timeadded)"
        " VALUES (:id, :name, :color, :sequence, :re, :comment1, :comment2, :reference, :project, :oligono, "
        ":lengthbp, :keyword, :location, :timeadded)";
    st.updateSql =
        "UPDATE OLIGO SET NAME = :NAME, sequence = :sequence, re = :re, comment1 = :comment1, comment2 = :comment2, "
        "REFERENCE = :REFERENCE, project = :project, oligono = :oligono, lengthbp = :lengthbp, keyword = :keyword, "
        "location = :location WHERE ID = :ID";
    // Like each module's clear statement, it sets the flag across the table and names the flag as
    // a parameter.
    st.clearCustomSql = "UPDATE OLIGO SET CUSTOMOLIGO = :customoligo";
    st.numberOnAdd = NumberPassing::Converted;
    st.numberOnEdit = NumberPassing::Converted;
    st.repositionColumn = "OLIGONO";
    st.numberSeries = NumberSeries::Oligo;

    m.searchColumns = split("NAME, SEQUENCE, RE, COMMENT1, COMMENT2, REFERENCE, PROJECT, OLIGONO, LENGTHBP, "
                            "TIMEADDED, KEYWORD");

    return m;
}

ModuleDesc plasmids()
{
    // Plasmids hand the number over converted when adding but as text when editing.
    ModuleDesc m = base(Module::Plasmid, "Plasmid");
    m.table = "PLASMID";
    m.numberColumn = "PLASMIDNO";
    m.flagColumn = "CUSTOMPLASMID";
    m.chain = Chain::Plasmid;
    m.customChain = Chain::CustomPlasmid;
    m.utilQueryName = "PlasmidUtilQuery";

    m.captionDefault = "Plasmids";

    RecordStatements &st = m.statements;
    st.insertSql =
        "INSERT INTO PLASMID (id, name, polylinker, lenghtbp, reference, selmarker, othermarker, comment1, comment2, "
        "orgin, keyword, plasmidno, color, location, timeadded)"
        "VALUES (:id, :name, :polylinker, :lengthbp, :reference, :selmarker, :othermarker, :comment1, :comment2, "
        ":orgin, :keyword, :plasmidno, :color, :location, :timeadded)";
    st.updateSql =
        "UPDATE PLASMID SET name = :name, POLYLINKER = :POLYLINKER, lenghtbp = :lenghtbp, reference = :reference, "
        "selmarker = :selmarker, othermarker = :othermarker, comment1 = :comment1, comment2 = :comment2, "
        "orgin = :orgin, keyword = :keyword, plasmidno = :plasmidno, location = :location WHERE ID = :ID";
    st.clearCustomSql = "UPDATE PLASMID SET CUSTOMPLASMID = :customplasmid";
    st.numberOnAdd = NumberPassing::Converted;
    st.numberOnEdit = NumberPassing::AsText;
    // After an edit the grid is repositioned by name, not by the PLASMIDNO column.
    st.repositionColumn = "NAME";
    st.numberSeries = NumberSeries::Plasmid;
    // The insert binds :lengthbp for the column LENGHTBP; this pair records that mismatch so the
    // value reaches its column.
    st.renamedParameter = "lengthbp";
    st.renamedColumn = "LENGHTBP";

    m.searchColumns = split("NAME, POLYLINKER, LENGHTBP, REFERENCE, SELMARKER, OTHERMARKER, COMMENT1, COMMENT2, "
                            "ORGIN, TIMEADDED, KEYWORD, PLASMIDNO");
    m.oneColumnOrderedWithoutText = true;

    return m;
}

ModuleDesc antibodies()
{
    // Antibodies differ from the defaults in both the name column (ABNAME) and the location column
    // (LOCATIONID).
    ModuleDesc m = base(Module::Antibody, "Antibody");
    m.table = "ANTIBODY";
    m.numberColumn = "ABNUMBER";
    m.nameColumn = "ABNAME";
    m.flagColumn = "CUSTOMANTIBODY";
    m.locationColumn = "LOCATIONID";
    m.chain = Chain::Antibody;
    m.customChain = Chain::CustomAntibody;
    m.utilQueryName = "AntibodyUtilQuery";

    m.captionDefault = "Antibodies";

    RecordStatements &st = m.statements;
    st.insertSql =
        "INSERT INTO ANTIBODY (id, abnumber, abname, excite, emit, locationid, absize, isotype, concentration, "
        "clonenumber, specificity, comment1, comment2, project, keyword, reference, timeadded)"
        " VALUES (:id, :abnumber, :abname, :excite, :emit, :locationid, :absize, :isotype, :concentration, "
        ":clonenumber, :specificity, :comment1, :comment2, :project, :keyword, :reference, :timeadded)";
    // The number shown in the edit dialog is stored like every other field.
    st.updateSql =
        "UPDATE ANTIBODY SET abnumber = :abnumber, abname = :abname, excite = :excite, emit = :emit, "
        "locationid = :locationid, absize = :absize, isotype = :isotype, concentration = :concentration, "
        "clonenumber = :clonenumber, specificity = :specificity, comment1 = :comment1, comment2 = :comment2, "
        "project = :project, keyword = :keyword, reference = :reference WHERE ID = :ID";
    // A separate duplicate statement because the insert names no :color; a duplicated antibody
    // therefore writes COLOR, a new one does not.
    st.duplicateSql =
        "INSERT INTO ANTIBODY (id, abnumber, abname, excite, emit, locationid, absize, isotype, concentration, "
        "clonenumber, specificity, comment1, comment2, project, keyword, reference, color, timeadded)"
        " VALUES (:id, :abnumber, :abname, :excite, :emit, :locationid, :absize, :isotype, :concentration, "
        ":clonenumber, :specificity, :comment1, :comment2, :project, :keyword, :reference, :color, :timeadded)";
    st.clearCustomSql = "UPDATE ANTIBODY SET CUSTOMANTIBODY = :customantibody";
    st.numberOnAdd = NumberPassing::Converted;
    st.numberOnEdit = NumberPassing::Converted;
    st.repositionColumn = "ABNAME";
    st.numberSeries = NumberSeries::Antibody;
    // Only antibodies set this, so only a new antibody starts at the current record's location.
    m.newStartsAtCurrentLocation = true;

    m.searchColumns = split("ABNAME, EXCITE, EMIT, ABSIZE, ISOTYPE, CONCENTRATION, CLONENUMBER, SPECIFICITY, "
                            "COMMENT1, COMMENT2, PROJECT, KEYWORD, TIMEADDED, REFERENCE, ABNUMBER");

    return m;
}

ModuleDesc inventories()
{
    // Inventories pass the number as text when adding and converted when editing, the reverse of
    // plasmids.
    ModuleDesc m = base(Module::Inventory, "Inventory");
    m.table = "INVENTORY";
    m.numberColumn = "INVENTORYNO";
    m.flagColumn = "CUSTOMID";
    m.locationColumn = "LOCATIONID";
    m.chain = Chain::Inventory;
    m.customChain = Chain::CustomInventory;
    m.utilQueryName = "InventoryUtilQuery";

    m.captionDefault = "Inventories";

    RecordStatements &st = m.statements;
    st.insertSql =
        "INSERT INTO INVENTORY (id, name, invposition, cost, ref, company, inventoryno, owner, dop, keyword, "
        "comment1, comment2, timeadded, locationid)"
        " VALUES (:id, :name, :invposition, :cost, :ref, :company, :inventoryno, :owner, :dop, :keyword, "
        ":comment1, :comment2, :timeadded, :locationid)";
    st.updateSql =
        "UPDATE INVENTORY SET name = :name, invposition = :invposition, cost = :cost, ref = :ref, "
        "company = :company, inventoryno = :inventoryno, owner = :owner, dop = :dop, keyword = :keyword, "
        "comment1 = :comment1, comment2 = :comment2, locationid = :locationid WHERE ID = :ID";
    // Unlike the insert, the duplicate also names :customid, so a copy writes the custom flag as
    // well as the other fields.
    st.duplicateSql =
        "INSERT INTO INVENTORY (id, name, invposition, cost, ref, company, inventoryno, owner, DOP, keyword, "
        "comment1, comment2, timeadded, customid, locationid)"
        " VALUES (:id, :name, :invposition, :cost, :ref, :company, :inventoryno, :owner, :DOP, :keyword, "
        ":comment1, :comment2, :timeadded, :customid, :locationid)";
    st.clearCustomSql = "UPDATE INVENTORY SET CUSTOMID = :CUSTOMID";
    st.numberOnAdd = NumberPassing::AsText;
    st.numberOnEdit = NumberPassing::Converted;
    st.repositionColumn = "NAME";
    // Inventories are the only module that sets either of these two flags.
    st.addRefreshesLocations = true;
    st.duplicateKeepsTimeAdded = true;
    st.numberSeries = NumberSeries::Inventory;

    m.searchColumns = split("NAME, INVPOSITION, COST, REF, COMPANY, INVENTORYNO, OWNER, DOP, KEYWORD, "
                            "COMMENT1, COMMENT2");
    // An all-columns inventory search is ordered by name.
    m.searchOrder = "NAME";
    // Section 4 stands for the custom-list target, which has "all columns" only.
    m.searchColumnSection = 5;

    return m;
}

QVector<ModuleDesc> makeModules()
{
    // The list must follow Module numbering, because module() indexes it by int(module); the
    // assertion checks the count only, not the order.
    QVector<ModuleDesc> modules = {strains(), oligos(), plasmids(), antibodies(), inventories()};
    Q_ASSERT(modules.size() == ModuleCatalog::moduleCount);
    // Both custom sets start as copies of the module's all-columns set and are then changed for
    // single modules below.
    for (ModuleDesc &m : modules) {
        m.customSearchColumns = m.searchColumns;
        m.customTitleClickSearchColumns = m.searchColumns;
    }
    // The oligo custom list is searched without its keywords; the inventory
    // custom list looks at the time stamp too when a title click re-sorts it.
    ModuleDesc &oligo = modules[int(Module::Oligo)];
    // removeAll drops each KEYWORD entry; the oligo all-columns set holds it once.
    oligo.customSearchColumns.removeAll(QStringLiteral("KEYWORD"));
    oligo.customTitleClickSearchColumns.removeAll(QStringLiteral("KEYWORD"));
    // Appended last, so TIMEADDED is tested after every other inventory column; the plain
    // inventory set does not include it.
    modules[int(Module::Inventory)].customTitleClickSearchColumns << QStringLiteral("TIMEADDED");
    return modules;
}

} // namespace

const QVector<ChainDesc> &ModuleCatalog::chains()
{
    // Built on the first call and kept until the program ends; C++ makes that first initialisation
    // happen once even with concurrent callers.
    static const QVector<ChainDesc> all = makeChains();
    return all;
}

const ChainDesc &ModuleCatalog::chain(Chain c)
{
    // The vector position equals the enum value because makeChains lists the chains in Chain
    // order.
    return chains()[int(c)];
}

const QVector<ModuleDesc> &ModuleCatalog::modules()
{
    // Made once, like chains(), and the custom search sets are final by the time anyone reads
    // them.
    static const QVector<ModuleDesc> all = makeModules();
    return all;
}

const ModuleDesc &ModuleCatalog::module(Module module)
{
    // Position int(module) holds that module because makeModules lists them in Module order.
    return modules()[int(module)];
}

std::optional<Module> ModuleCatalog::moduleAt(int number)
{
    // Accepts 0 to 4 only: moduleAt(4) gives Inventory, while moduleAt(5) and moduleAt(-1) give no
    // module.
    if (number < 0 || number >= moduleCount)
        return std::nullopt;
    return allModules[size_t(number)];
}

QString ModuleCatalog::moduleName(AppSettings &settings, Module module, const char *fallback)
{
    const ModuleDesc &m = ModuleCatalog::module(module);
    // The default handed to ReadCustomTitleFromIni is the given fallback when there is one, else
    // the module's captionDefault; for example, moduleName(settings, Module::Oligo) with no
    // fallback passes "Oligos".
    return settings.ReadCustomTitleFromIni(m.caption, QLatin1String(fallback ? fallback : m.captionDefault));
}

QString ModuleCatalog::orderBy(const QString &column)
{
    // An empty column or ID itself, in any case, comes back unchanged so the list never reads "ID,
    // ID": orderBy("id") gives "id", while orderBy("STRAINNO") gives "STRAINNO, ID".
    if (column.isEmpty() || column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return column;
    return column + QLatin1String(", ID");
}

namespace {

IndexDesc ascending(const char *name, const char *table, const char *columns)
{
    // Fields left unset keep their defaults, so an index is ascending unless descending() marks
    // it.
    IndexDesc d;
    d.name = name;
    d.table = table;
    d.columns = columns;
    return d;
}

IndexDesc descending(const char *name, const char *table, const char *columns)
{
    // Same name, table and columns as the ascending form; only the direction changes.
    IndexDesc d = ascending(name, table, columns);
    d.descending = true;
    return d;
}

} // namespace

const QVector<IndexDesc> &ModuleCatalog::listIndexes()
{
    // The ascending indexes match the module chains' orders, number or name then ID; the custom
    // ones lead with the flag column, so the flagged rows come in the list order too. The
    // per-species index serves the highest strain number within one species.
    static const QVector<IndexDesc> all{
        ascending("IDX_STRAINS_NO_ID", "STRAINS", "STRAINNO, ID"),
        ascending("IDX_PLASMID_NO_ID", "PLASMID", "PLASMIDNO, ID"),
        ascending("IDX_OLIGO_NO_ID", "OLIGO", "OLIGONO, ID"),
        ascending("IDX_ANTIBODY_NAME_ID", "ANTIBODY", "ABNAME, ID"),
        ascending("IDX_INVENTORY_NAME_ID", "INVENTORY", "NAME, ID"),
        ascending("IDX_STRAINS_CUSTOM", "STRAINS", "CUSTOMSTRAIN, STRAINNO, ID"),
        ascending("IDX_PLASMID_CUSTOM", "PLASMID", "CUSTOMPLASMID, PLASMIDNO, ID"),
        ascending("IDX_OLIGO_CUSTOM", "OLIGO", "CUSTOMOLIGO, OLIGONO, ID"),
        ascending("IDX_ANTIBODY_CUSTOM", "ANTIBODY", "CUSTOMANTIBODY, ABNAME, ID"),
        ascending("IDX_INVENTORY_CUSTOM", "INVENTORY", "CUSTOMID, NAME, ID"),
        // A new record's ID and number are the highest plus one: read from the
        // top of these, not by reading every row.
        descending("IDX_STRAINS_ID_DESC", "STRAINS", "ID"),
        descending("IDX_PLASMID_ID_DESC", "PLASMID", "ID"),
        descending("IDX_OLIGO_ID_DESC", "OLIGO", "ID"),
        descending("IDX_ANTIBODY_ID_DESC", "ANTIBODY", "ID"),
        descending("IDX_INVENTORY_ID_DESC", "INVENTORY", "ID"),
        descending("IDX_STRAINS_SPECIES_NO_DESC", "STRAINS", "SPECIESID, STRAINNO"),
        descending("IDX_PLASMID_NO_DESC", "PLASMID", "PLASMIDNO"),
        descending("IDX_OLIGO_NO_DESC", "OLIGO", "OLIGONO"),
        descending("IDX_ANTIBODY_NO_DESC", "ANTIBODY", "ABNUMBER"),
        descending("IDX_INVENTORY_NO_DESC", "INVENTORY", "INVENTORYNO"),
    };
    // A reference to the static list, valid for the rest of the program.
    return all;
}
