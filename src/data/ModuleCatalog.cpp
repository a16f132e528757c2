#include "data/ModuleCatalog.h"

namespace {

QStringList split(const char *fields)
{
    return QString::fromLatin1(fields).split(QLatin1String(", "));
}

const LookupDesc kStrainLocation{"locationname", "LOCATION", Chain::Storage, "TEXT", 50};
const LookupDesc kStrainSpecies{"speciesname", "SPECIESID", Chain::Species, "NAME", 20};
const LookupDesc kAntibodyLocation{"locationname", "LOCATIONID", Chain::Storage, "TEXT", 20};
const LookupDesc kInventoryLocation{"LocationName", "LOCATIONID", Chain::Storage, "TEXT", 50};

QVector<ChainDesc> makeChains()
{
    const QStringList inventoryFields = split("ID, NAME, INVPOSITION, COST, REF, COMPANY, OWNER, DOP, KEYWORD, COMMENT1, "
                                              "COMMENT2, TIMEADDED, CUSTOMID, LOCATIONID, LocationName, INVENTORYNO, COLOR");
    return {
        {Chain::Strain, "StrainQuery", "StrainDataset", "StrainSource",
         QStringLiteral("select * from strains order by strainno"),
         split("ID, NAME, SPECIESID, SELMARKER, COLOR, COMMENT1, COMMENT2, OTHERMARKER, REFERENCE, KEYWORD, PHENOTYPE, "
               "GENOTYPE, ORGIN, PROJECT, STRAINNO, LOCATION, ALLPLASMIDS, locationname, STRAINPOSITION, TIMEADDED, "
               "CUSTOMSTRAIN, ALLSELMAR, SPECIESMARKER, speciesname"),
         {kStrainLocation, kStrainSpecies}},
        {Chain::Plasmid, "PlasmidQuery", "PlasmidDataset", "PlasmidSource",
         QStringLiteral("select * from plasmid order by plasmidno"),
         split("ID, NAME, POLYLINKER, LENGHTBP, REFERENCE, SELMARKER, OTHERMARKER, COMMENT1, COMMENT2, ORGIN, KEYWORD, "
               "PLASMIDNO, COLOR, LOCATION, locationname, PLASMIDNUMBER, TIMEADDED"),
         {kStrainLocation}},
        {Chain::Oligo, "OligoQuery", "OligoDataset", "OligoSource",
         QStringLiteral("select * from oligo order by oligono"),
         split("ID, NAME, COLOR, SEQUENCE, RE, COMMENT1, COMMENT2, REFERENCE, PROJECT, OLIGONO, LENGTHBP, KEYWORD, "
               "LOCATION, locationname, TIMEADDED"),
         {kStrainLocation}},
        {Chain::Antibody, "AntibodyQuery", "AntibodyDataset", "AntibodySource",
         QStringLiteral("select * from antibody order by abname"),
         split("ID, ABNAME, EXCITE, EMIT, LOCATIONID, ABSIZE, ISOTYPE, CONCENTRATION, CLONENUMBER, SPECIFICITY, COMMENT1, "
               "COMMENT2, PROJECT, KEYWORD, REFERENCE, COLOR, ABNUMBER, locationname, TIMEADDED"),
         {kAntibodyLocation}},
        {Chain::Inventory, "InventoryQuery", "InventoryDataset", "InventorySource",
         QStringLiteral("select * from inventory order by name"), inventoryFields, {kInventoryLocation}},
        {Chain::Species, "SpeciesQuery", "SpeciesDataset", "SpeciesSource",
         QStringLiteral("select * from species order by id"), split("ID, NAME, COMMENT1, COMMENT2, REFERENCE, COLOR"), {}},
        {Chain::Storage, "StorageQuery", "StorageDataset", "StorageSource",
         QStringLiteral("select * from locations order by text"), split("ID, TEXT, COMMENT1, COMMENT2, COLOR"), {}},
        {Chain::Antibiotic, "AntibioticQuery", "AntibioticDataset", "AntibioticSource",
         QStringLiteral("select * from selection order by text"),
         split("ID, TEXT, CONC, COMMENT1, COMMENT2, COLOR, ABR"), {}},
        {Chain::User, "UserQuery", "UserDataset", "UserSource",
         QStringLiteral("select * from useraccount order by name"), split("ID, NAME, RIGHTS, PWD, sRights"), {}},
        {Chain::CustomStrain, "CustomStrainQuery", "CustomStrainDataset", "CustomStrainSource",
         QStringLiteral("select * from strains where customstrain = 1 order by strainno"),
         split("ID, NAME, SELMARKER, OTHERMARKER, COMMENT1, COMMENT2, REFERENCE, KEYWORD, PHENOTYPE, GENOTYPE, ORGIN, "
               "PROJECT, SPECIESID, STRAINNO, COLOR, LOCATION, ALLPLASMIDS, ALLSELMAR, SPECIESMARKER, STRAINPOSITION, "
               "TIMEADDED, locationname, CUSTOMSTRAIN, speciesname"),
         {kStrainLocation, kStrainSpecies}},
        {Chain::CustomPlasmid, "CustomPlasmidQuery", "CustomPlasmidDataset", "CustomPlasmidSource",
         QStringLiteral("select * from plasmid where customplasmid = 1 order by plasmidno"),
         split("ID, NAME, POLYLINKER, LENGHTBP, REFERENCE, SELMARKER, OTHERMARKER, COMMENT1, COMMENT2, ORGIN, KEYWORD, "
               "PLASMIDNO, COLOR, LOCATION, locationname, PLASMIDNUMBER, TIMEADDED, CUSTOMPLASMID"),
         {kStrainLocation}},
        {Chain::CustomOligo, "CustomOligoQuery", "CustomOligoDataset", "CustomOligoSource",
         QStringLiteral("select * from oligo where customoligo = 1 order by oligono"),
         split("ID, NAME, SEQUENCE, RE, COMMENT1, COMMENT2, REFERENCE, PROJECT, KEYWORD, COLOR, LOCATION, OLIGONO, "
               "LENGTHBP, TIMEADDED, locationname, CUSTOMOLIGO"),
         {kStrainLocation}},
        {Chain::CustomAntibody, "CustomAntibodyQuery", "CustomAntibodyDataset", "CustomAntibodyDatasource",
         QStringLiteral("select * from antibody where customantibody = 1 order by abname"),
         split("ID, ABNAME, EXCITE, EMIT, LOCATIONID, ABSIZE, ISOTYPE, CONCENTRATION, CLONENUMBER, SPECIFICITY, "
               "COMMENT1, COMMENT2, PROJECT, KEYWORD, REFERENCE, COLOR, ABNUMBER, TIMEADDED, locationname, "
               "CUSTOMANTIBODY"),
         {kAntibodyLocation}},
        {Chain::CustomInventory, "CustomInventoryQuery", "CustomInventoryDataset", "CustomInventorySource",
         QStringLiteral("select * from inventory where customid = 1 order by name"), inventoryFields,
         {kInventoryLocation}},
    };
}

QVector<QPair<QString, QString>> captions(const char *pairs)
{
    QVector<QPair<QString, QString>> out;
    for (const QString &pair : QString::fromLatin1(pairs).split(QLatin1String("; "))) {
        const int colon = pair.lastIndexOf(QLatin1Char(':'));
        out.append({pair.left(colon), pair.mid(colon + 1)});
    }
    return out;
}

void addSearchColumns(QVector<ModuleDesc> &modules)
{
    ModuleDesc &strains = modules[0];
    strains.searchColumns = split("NAME, SELMARKER, COMMENT1, COMMENT2, OTHERMARKER, REFERENCE, KEYWORD, PHENOTYPE, "
                                  "GENOTYPE, ORGIN, PROJECT, STRAINNO, ALLPLASMIDS, TIMEADDED, STRAINPOSITION");
    strains.captionColumns = captions("Name:NAME; Marker(s):SELMARKER; Comment 1:COMMENT1; Comment 2:COMMENT2; "
                                      "Reference:REFERENCE; Keyword:KEYWORD; Genotype:GENOTYPE; Phenotype:PHENOTYPE; "
                                      "Orgin:ORGIN; Project:PROJECT; Number:STRAINNO; Plasmid(s):ALLPLASMIDS; "
                                      "Strain position:STRAINPOSITION; Timestamp:TIMEADDED");
    ModuleDesc &oligos = modules[1];
    oligos.searchColumns = split("NAME, SEQUENCE, RE, COMMENT1, COMMENT2, REFERENCE, PROJECT, OLIGONO, LENGTHBP, "
                                 "TIMEADDED, KEYWORD");
    oligos.captionColumns = captions("Name:NAME; Sequence:SEQUENCE; Restriction site(s):RE; Comment 1:COMMENT1; "
                                     "Comment 2:COMMENT2; Reference:REFERENCE; Project:PROJECT; Number:OLIGONO; "
                                     "Length bp:LENGTHBP; Keyword:KEYWORD; Timestamp:TIMEADDED");
    ModuleDesc &plasmids = modules[2];
    plasmids.searchColumns = split("NAME, POLYLINKER, LENGHTBP, REFERENCE, SELMARKER, OTHERMARKER, COMMENT1, COMMENT2, "
                                   "ORGIN, TIMEADDED, KEYWORD, PLASMIDNO");
    plasmids.captionColumns = captions("Name:NAME; Polylinker:POLYLINKER; Length bp:LENGHTBP; Reference:REFERENCE; "
                                       "Marker(s):SELMARKER; Comment 1:COMMENT1; Comment 2:COMMENT2; Orgin:ORGIN; "
                                       "Keyword:KEYWORD; Number:PLASMIDNO; Timestamp:TIMEADDED");
    ModuleDesc &antibodies = modules[3];
    antibodies.searchColumns = split("ABNAME, EXCITE, EMIT, ABSIZE, ISOTYPE, CONCENTRATION, CLONENUMBER, SPECIFICITY, "
                                     "COMMENT1, COMMENT2, PROJECT, KEYWORD, TIMEADDED, REFERENCE, ABNUMBER");
    antibodies.captionColumns = captions("Name:ABNAME; Excitation:EXCITE; Emission:EMIT; Size:ABSIZE; Isotype:ISOTYPE; "
                                         "Concentration:CONCENTRATION; Clone number:CLONENUMBER; "
                                         "Specificity:SPECIFICITY; Comment 1:COMMENT1; Comment 2:COMMENT2; "
                                         "Project:PROJECT; Reference:REFERENCE; Keyword:KEYWORD; Number:ABNUMBER; "
                                         "Timestamp:TIMEADDED");
    ModuleDesc &inventories = modules[4];
    inventories.searchColumns = split("NAME, INVPOSITION, COST, REF, COMPANY, INVENTORYNO, OWNER, DOP, KEYWORD, "
                                      "COMMENT1, COMMENT2");
    inventories.captionColumns = captions("Name:NAME; Position:INVPOSITION; Cost:COST; Reference:REF; Company:COMPANY; "
                                          "Inventory number:INVENTORYNO; Owner:OWNER; Date of purchase:DOP; "
                                          "Keyword:KEYWORD; Comment 1:COMMENT1; Comment 2:COMMENT2; "
                                          "Timestamp:TIMEADDED");
    for (ModuleDesc &m : modules) {
        m.customSearchColumns = m.searchColumns;
        m.customTitleClickSearchColumns = m.searchColumns;
    }
    // The oligo custom list is searched without its keywords; the inventory
    // custom list looks at the time stamp too when a title click re-sorts it.
    oligos.customSearchColumns.removeAll(QStringLiteral("KEYWORD"));
    oligos.customTitleClickSearchColumns.removeAll(QStringLiteral("KEYWORD"));
    inventories.customTitleClickSearchColumns << QStringLiteral("TIMEADDED");
}

QVector<ModuleDesc> makeModules()
{
    QVector<ModuleDesc> modules = {
        {0, "Strain", "STRAINS", "STRAINNO", "NAME", "CUSTOMSTRAIN", "LOCATION", Chain::Strain, Chain::CustomStrain,
         "StrainUtilQuery", "1", "Strains", "StrainText", "StrainGridOrder_user", "StrainGridOrder_user_title",
         "Strain_col", "StrainGrid", "CustomStrainGrid", "Straingrid", "CustomStrainGrid",
         {{"STRAINNO", "Number"}, {"NAME", "Name"}, {"GENOTYPE", "Genotype"}, {"ALLPLASMIDS", "Plasmid(s)"},
          {"SELMARKER", "Marker(s)"}, {"PHENOTYPE", "Phenotype"}, {"STRAINPOSITION", "Strain position"},
          {"KEYWORD", "Keyword"}, {"COMMENT1", "Comment 1"}, {"COMMENT2", "Comment 2"}, {"locationname", "Location"},
          {"OTHERMARKER", "Other marker"}, {"REFERENCE", "Reference"}, {"ORGIN", "Orgin"}, {"speciesname", "Species"},
          {"PROJECT", "Project"}, {"TIMEADDED", "Timestamp"}},
         "Strains", "Strains", "Strains"},
        {1, "Oligo", "OLIGO", "OLIGONO", "NAME", "CUSTOMOLIGO", "LOCATION", Chain::Oligo, Chain::CustomOligo,
         "OligoUtilQuery", "2", "Oligos", "OligoText", "OligoGridOrder_user", "OligoGridOrder_user_title", "Oligo_col",
         "OligoGrid", "CustomOligoGrid", "OligoGrid", "CustomOligoGrid",
         {{"OLIGONO", "Number"}, {"NAME", "Name"}, {"SEQUENCE", "Sequence"}, {"RE", "Restriction site(s)"},
          {"LENGTHBP", "Length bp"}, {"locationname", "Location"}, {"COMMENT1", "Comment 1"},
          {"COMMENT2", "Comment 2"}, {"REFERENCE", "Reference"}, {"PROJECT", "Project"}, {"KEYWORD", "Keyword"},
          {"TIMEADDED", "Timestamp"}},
         "Oligos", "Oligos", "Oligos"},
        {2, "Plasmid", "PLASMID", "PLASMIDNO", "NAME", "CUSTOMPLASMID", "LOCATION", Chain::Plasmid,
         Chain::CustomPlasmid, "PlasmidUtilQuery", "3", "Plasmids", "PlasmidText", "PlasmidGridOrder_user",
         "PlasmidGridOrder_user_title", "Plasmid_col", "PlasmidGrid", "CustomPlasmidGrid", "PlasmidGrid",
         "CustomPlasmidGrid",
         {{"PLASMIDNO", "Number"}, {"NAME", "Name"}, {"POLYLINKER", "Polylinker"}, {"LENGHTBP", "Length bp"},
          {"REFERENCE", "Reference"}, {"SELMARKER", "Marker(s)"}, {"OTHERMARKER", "Other marker(s)"},
          {"COMMENT1", "Comment 1"}, {"COMMENT2", "Comment 2"}, {"ORGIN", "Orgin"}, {"KEYWORD", "Keyword"},
          {"locationname", "Location"}, {"TIMEADDED", "Timestamp"}},
         "Plasmid", "Plasmids", "Plasmids"},
        {3, "Antibody", "ANTIBODY", "ABNUMBER", "ABNAME", "CUSTOMANTIBODY", "LOCATIONID", Chain::Antibody,
         Chain::CustomAntibody, "AntibodyUtilQuery", "4", "Antibodies", "AntibodyText", "AntibodyGridOrder_user",
         "AntibodyGridOrder_user_title", "Antibody_col", "AntibodyGrid", "CustomAntibodyGrid", "AntibodyGrid",
         "CustomAntibodyGrid",
         {{"ABNUMBER", "Number"}, {"ABNAME", "Name"}, {"CLONENUMBER", "Clone number"},
          {"SPECIFICITY", "Specificity"}, {"ABSIZE", "Size"}, {"ISOTYPE", "Isotype"}, {"KEYWORD", "Keyword"},
          {"locationname", "Location"}, {"EXCITE", "Excitation"}, {"EMIT", "Emmision"}, {"REFERENCE", "Reference"},
          {"CONCENTRATION", "Concentration"}, {"COMMENT1", "Comment 1"}, {"COMMENT2", "Comment 2"},
          {"PROJECT", "Project"}, {"TIMEADDED", "Timestamp"}},
         "Antibodies", "Antibodies", "Antibody"},
        {4, "Inventory", "INVENTORY", "INVENTORYNO", "NAME", "CUSTOMID", "LOCATIONID", Chain::Inventory,
         Chain::CustomInventory, "InventoryUtilQuery", "5", "Inventories", "InventoryText",
         "InventoryGridOrder_user", "InventoryGridOrder_user_title", "Inventory_col", "InventoryGrid",
         "CustomInventoryGrid", "InventoryGrid", "CustomInventoryGrid",
         {{"INVENTORYNO", "Inventory number"}, {"NAME", "Description"}, {"INVPOSITION", "Position"},
          {"REF", "Manufacturer"}, {"COMPANY", "Supplier"}, {"OWNER", "Owner"}, {"DOP", "Date of purchase"},
          {"KEYWORD", "Keyword"}, {"COMMENT1", "Comment 1"}, {"COMMENT2", "Comment 2"}, {"TIMEADDED", "Timestamp"},
          {"COST", "Unit cost"}, {"LocationName", "Location"}},
         "Inventories", "Inventory", "Inventory"},
    };
    addSearchColumns(modules);
    return modules;
}

} // namespace

const QVector<ChainDesc> &ModuleCatalog::chains()
{
    static const QVector<ChainDesc> all = makeChains();
    return all;
}

const ChainDesc &ModuleCatalog::chain(Chain c)
{
    return chains()[int(c)];
}

const QVector<ModuleDesc> &ModuleCatalog::modules()
{
    static const QVector<ModuleDesc> all = makeModules();
    return all;
}

const ModuleDesc &ModuleCatalog::module(int number)
{
    return modules()[number];
}

const QStringList &ModuleCatalog::tables()
{
    static const QStringList all{QStringLiteral("STRAINS"),   QStringLiteral("PLASMID"),   QStringLiteral("OLIGO"),
                                 QStringLiteral("ANTIBODY"),  QStringLiteral("INVENTORY"), QStringLiteral("SPECIES"),
                                 QStringLiteral("LOCATIONS"), QStringLiteral("SELECTION"), QStringLiteral("USERACCOUNT")};
    return all;
}
