/*
 * Checks how SearchComposer builds statements, without a database. Each data row names an entry
 * point through Kind, gives its inputs, and holds the exact SQL text and bindings expected; the
 * test composes the statement and compares the two. The helpers anyOf and like build the expected
 * LIKE tests, and paramsText flattens bindings into text that can be compared. Further tests pin
 * how grid fields and captions map to columns, that every designed grid column and caption names a
 * field of its own module, that foreign or malformed columns raise CryoError, and how
 * SearchEngine::FillSearchColumns picks captions.
 */
#include "base/CryoError.h"
#include "browse/ModuleColumns.h"
#include "browse/SearchComposer.h"
#include "browse/SearchEngine.h"
#include "data/ModuleCatalog.h"

#include <QtTest>

namespace {

// Selects which SearchComposer entry point a row of composition_data or
// foreignColumnsAreRefused_data drives. It is stored as an int in the rows and cast back in each
// switch.
enum Kind { AllModule, OneModule, AllCustom, OneCustom, TitleClick };

// The all-columns group as the statements are expected to test it; "#" marks
// an integer column that has to be compared as text.
QString anyOf(const QString &columns)
{
    QStringList tests;
    // Each space-separated name becomes one test. For "NAME #STRAINNO" the result is "(UPPER(NAME)
    // LIKE UPPER(CAST(:pattern AS VARCHAR(512))) or UPPER(CAST(STRAINNO AS VARCHAR(20))) LIKE
    // UPPER(CAST(:pattern AS VARCHAR(512))))".
    for (QString c : columns.split(QLatin1Char(' '))) {
        if (c.startsWith(QLatin1Char('#')))
            c = QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(c.mid(1));
        tests << QStringLiteral("UPPER(%1) LIKE UPPER(CAST(:pattern AS VARCHAR(512)))").arg(c);
    }
    // The tests come out in the order the names were given, so each column list below must follow
    // the order the composer emits.
    return QLatin1Char('(') + tests.join(QLatin1String(" or ")) + QLatin1Char(')');
}

// One column's test, without the parentheses that anyOf adds. An integer column is passed already
// wrapped in its CAST, as the rows do for STRAINNO and ABNUMBER.
QString like(const QString &column)
{
    return QStringLiteral("UPPER(%1) LIKE UPPER(CAST(:pattern AS VARCHAR(512)))").arg(column);
}

const QString kStrainCols = QStringLiteral("NAME SELMARKER COMMENT1 COMMENT2 OTHERMARKER REFERENCE KEYWORD PHENOTYPE "
                                           "GENOTYPE ORGIN PROJECT #STRAINNO ALLPLASMIDS TIMEADDED STRAINPOSITION");
const QString kOligoCols = QStringLiteral("NAME SEQUENCE RE COMMENT1 COMMENT2 REFERENCE PROJECT #OLIGONO LENGTHBP "
                                          "TIMEADDED KEYWORD");
// The oligo list without KEYWORD, which the custom-list oligo searches leave out.
const QString kCustomOligoCols = QStringLiteral("NAME SEQUENCE RE COMMENT1 COMMENT2 REFERENCE PROJECT #OLIGONO "
                                                "LENGTHBP TIMEADDED");
const QString kPlasmidCols = QStringLiteral("NAME POLYLINKER LENGHTBP REFERENCE SELMARKER OTHERMARKER COMMENT1 "
                                            "COMMENT2 ORGIN TIMEADDED KEYWORD #PLASMIDNO");
const QString kAntibodyCols = QStringLiteral("ABNAME EXCITE EMIT ABSIZE ISOTYPE CONCENTRATION CLONENUMBER "
                                             "SPECIFICITY COMMENT1 COMMENT2 PROJECT KEYWORD TIMEADDED REFERENCE "
                                             "#ABNUMBER");
// This list has no TIMEADDED. Only the custom-list title click on inventories tests it, as the row
// for that case shows.
const QString kInventoryCols = QStringLiteral("NAME INVPOSITION COST REF COMPANY #INVENTORYNO OWNER DOP KEYWORD "
                                              "COMMENT1 COMMENT2");

// Flattens bindings to "name=value" pairs joined by ';' in binding order. Bindings {species:3,
// pattern:%abc%} give "species=3;pattern=%abc%", and no bindings give an empty string.
QString paramsText(const QVector<QPair<QString, QVariant>> &params)
{
    QStringList out;
    for (const auto &p : params)
        out << p.first + QLatin1Char('=') + p.second.toString();
    return out.join(QLatin1Char(';'));
}

} // namespace

// The search and title-click statements as composed, without a database:
// their text, parameters and the columns they may name.
class TestComposer : public QObject
{
    Q_OBJECT

private slots:
    void composition_data()
    {
        // kind picks the entry point. customList, columnChosen and sort are read only on a title
        // click, and column only by the one-column and title-click paths. sql and params hold the
        // expected output.
        QTest::addColumn<int>("kind");
        QTest::addColumn<Module>("module");
        QTest::addColumn<bool>("customList");
        QTest::addColumn<int>("species");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("columnChosen");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("params");

        // An empty QString for rows that pass no column or no sort.
        const QString noColumn;
        // All columns of a module.
        QTest::newRow("strains all, empty, all species")
            << int(AllModule) << Module::Strain << false << 0 << "" << false << noColumn << noColumn
            << "select * from STRAINS order by STRAINNO, ID" << "";
        // Species 0 drops the species filter; any other value, -1 included, binds :species. An
        // empty text with a species filter leaves the statement without an order by, while the
        // species-0 row above sorts by STRAINNO, ID.
        QTest::newRow("strains all, empty, a species: natural order")
            << int(AllModule) << Module::Strain << false << 3 << "" << false << noColumn << noColumn
            << "select * from STRAINS where SPECIESID = :species" << "species=3";
        QTest::newRow("strains all, empty, no species selected")
            << int(AllModule) << Module::Strain << false << -1 << "" << false << noColumn << noColumn
            << "select * from STRAINS where SPECIESID = :species" << "species=-1";
        QTest::newRow("strains all, text")
            << int(AllModule) << Module::Strain << false << 0 << "abc" << false << noColumn << noColumn
            << "select * from STRAINS where " + anyOf(kStrainCols) + " order by STRAINNO, ID" << "pattern=%abc%";
        // Species comes first in both the where clause and the bindings. The apostrophe reaches
        // the statement only as a bound value, never in the SQL text.
        QTest::newRow("strains all, text and species")
            << int(AllModule) << Module::Strain << false << 3 << "O'Brien" << false << noColumn << noColumn
            << "select * from STRAINS where SPECIESID = :species and " + anyOf(kStrainCols) + " order by STRAINNO, ID"
            << "species=3;pattern=%O'Brien%";
        // Oligos take no species filter. The text's _ and % go into the pattern unchanged and are
        // only wrapped in % on both sides, so x_y% becomes %x_y%%.
        QTest::newRow("oligos all, text, species ignored")
            << int(AllModule) << Module::Oligo << false << 3 << "x_y%" << false << noColumn << noColumn
            << "select * from OLIGO where " + anyOf(kOligoCols) + " order by ID" << "pattern=%x_y%%";
        QTest::newRow("oligos all, empty")
            << int(AllModule) << Module::Oligo << false << 0 << "" << false << noColumn << noColumn
            << "select * from OLIGO order by ID" << "";
        QTest::newRow("plasmids all, text")
            << int(AllModule) << Module::Plasmid << false << 0 << "pUC" << false << noColumn << noColumn
            << "select * from PLASMID where " + anyOf(kPlasmidCols) + " order by ID" << "pattern=%pUC%";
        QTest::newRow("antibodies all, text")
            << int(AllModule) << Module::Antibody << false << 0 << "gfp" << false << noColumn << noColumn
            << "select * from ANTIBODY where " + anyOf(kAntibodyCols) + " order by ID" << "pattern=%gfp%";
        // Inventories sort by NAME, ID, whereas oligos, plasmids and antibodies sort by ID alone.
        QTest::newRow("inventories all, text")
            << int(AllModule) << Module::Inventory << false << 0 << "tip" << false << noColumn << noColumn
            << "select * from INVENTORY where " + anyOf(kInventoryCols) + " order by NAME, ID" << "pattern=%tip%";
        QTest::newRow("inventories all, empty")
            << int(AllModule) << Module::Inventory << false << 0 << "" << false << noColumn << noColumn
            << "select * from INVENTORY order by NAME, ID" << "";

        // One column of a module.
        QTest::newRow("strains one, text")
            << int(OneModule) << Module::Strain << false << 0 << "abc" << true << "GENOTYPE" << noColumn
            << "select * from STRAINS where " + like("GENOTYPE") + " order by GENOTYPE, ID" << "pattern=%abc%";
        // The column name is accepted in lower case and comes out upper case. STRAINNO is an
        // integer column, so its test runs on the CAST text.
        QTest::newRow("strains one, number as text, species")
            << int(OneModule) << Module::Strain << false << 2 << "12" << true << "strainno" << noColumn
            << "select * from STRAINS where SPECIESID = :species and " + like("CAST(STRAINNO AS VARCHAR(20))")
                   + " order by STRAINNO, ID"
            << "species=2;pattern=%12%";
        // An empty text drops the LIKE test but keeps the chosen column as the sort key.
        QTest::newRow("strains one, empty")
            << int(OneModule) << Module::Strain << false << 0 << "" << true << "NAME" << noColumn
            << "select * from STRAINS order by NAME, ID" << "";
        // With a species and an empty text, the ordering goes away, as in the all-columns case.
        QTest::newRow("strains one, empty, species: natural order")
            << int(OneModule) << Module::Strain << false << 2 << "" << true << "NAME" << noColumn
            << "select * from STRAINS where SPECIESID = :species" << "species=2";
        // Whether an empty one-column search keeps its ordering depends on the module. Strains
        // without a species and plasmids sort; oligos, antibodies and inventories do not.
        QTest::newRow("oligos one, empty: natural order")
            << int(OneModule) << Module::Oligo << false << 0 << "" << true << "SEQUENCE" << noColumn
            << "select * from OLIGO" << "";
        QTest::newRow("oligos one, text")
            << int(OneModule) << Module::Oligo << false << 0 << "gat" << true << "SEQUENCE" << noColumn
            << "select * from OLIGO where " + like("SEQUENCE") + " order by SEQUENCE, ID" << "pattern=%gat%";
        QTest::newRow("plasmids one, empty: ordered")
            << int(OneModule) << Module::Plasmid << false << 0 << "" << true << "OTHERMARKER" << noColumn
            << "select * from PLASMID order by OTHERMARKER, ID" << "";
        QTest::newRow("antibodies one, empty: natural order")
            << int(OneModule) << Module::Antibody << false << 0 << "" << true << "ABNAME" << noColumn
            << "select * from ANTIBODY" << "";
        QTest::newRow("inventories one, empty: natural order")
            << int(OneModule) << Module::Inventory << false << 0 << "" << true << "OWNER" << noColumn
            << "select * from INVENTORY" << "";
        // A time stamp column is searched without a CAST, unlike the number columns.
        QTest::newRow("inventories one, time stamp")
            << int(OneModule) << Module::Inventory << false << 0 << "2024" << true << "TIMEADDED" << noColumn
            << "select * from INVENTORY where " + like("TIMEADDED") + " order by TIMEADDED, ID" << "pattern=%2024%";

        // Custom lists.
        QTest::newRow("custom strains all, text")
            << int(AllCustom) << Module::Strain << true << 0 << "abc" << false << noColumn << noColumn
            << "select * from STRAINS where CUSTOMSTRAIN = 1 and " + anyOf(kStrainCols) + " order by NAME, ID"
            << "pattern=%abc%";
        // Custom lists filter on their module's own flag column set to 1, take no species and sort
        // by the name column (ABNAME for antibodies). Custom oligo searches leave out KEYWORD.
        QTest::newRow("custom oligos all, text: no keyword")
            << int(AllCustom) << Module::Oligo << true << 0 << "abc" << false << noColumn << noColumn
            << "select * from OLIGO where CUSTOMOLIGO = 1 and " + anyOf(kCustomOligoCols) + " order by NAME, ID"
            << "pattern=%abc%";
        QTest::newRow("custom antibodies all, empty")
            << int(AllCustom) << Module::Antibody << true << 0 << "" << false << noColumn << noColumn
            << "select * from ANTIBODY where CUSTOMANTIBODY = 1 order by ABNAME, ID" << "";
        // The all-columns custom search on inventories uses the plain list without TIMEADDED; the
        // title-click row below adds it.
        QTest::newRow("custom inventories all, text: no time stamp")
            << int(AllCustom) << Module::Inventory << true << 0 << "tip" << false << noColumn << noColumn
            << "select * from INVENTORY where CUSTOMID = 1 and " + anyOf(kInventoryCols) + " order by NAME, ID"
            << "pattern=%tip%";
        // An empty one-column custom search still sorts by the chosen column, here COMPANY, ID.
        QTest::newRow("custom inventories one, empty: ordered")
            << int(OneCustom) << Module::Inventory << true << 0 << "" << true << "COMPANY" << noColumn
            << "select * from INVENTORY where CUSTOMID = 1 order by COMPANY, ID" << "";
        QTest::newRow("custom plasmids one, text")
            << int(OneCustom) << Module::Plasmid << true << 0 << "amp" << true << "SELMARKER" << noColumn
            << "select * from PLASMID where CUSTOMPLASMID = 1 and " + like("SELMARKER") + " order by SELMARKER, ID"
            << "pattern=%amp%";

        // Title clicks: always ordered by the sort column.
        QTest::newRow("title strains, empty, species")
            << int(TitleClick) << Module::Strain << false << 3 << "" << true << "GENOTYPE" << "SPECIESID"
            << "select * from STRAINS where SPECIESID = :species order by SPECIESID, ID" << "species=3";
        // The sort column comes from the click, not from the module, so an all-columns search here
        // sorts by LOCATION, ID.
        QTest::newRow("title strains, all columns")
            << int(TitleClick) << Module::Strain << false << 0 << "abc" << false << noColumn << "LOCATION"
            << "select * from STRAINS where " + anyOf(kStrainCols) + " order by LOCATION, ID" << "pattern=%abc%";
        // With a column chosen, the LIKE test uses that column while the order follows sort.
        QTest::newRow("title strains, one column, species")
            << int(TitleClick) << Module::Strain << false << 1 << "abc" << true << "GENOTYPE" << "NAME"
            << "select * from STRAINS where SPECIESID = :species and " + like("GENOTYPE") + " order by NAME, ID"
            << "species=1;pattern=%abc%";
        // columnChosen with an empty column drops the text filter altogether. Only the species
        // test and its binding remain, and no pattern is bound.
        QTest::newRow("title strains, chosen column with no filter column")
            << int(TitleClick) << Module::Strain << false << 1 << "abc" << true << noColumn << "NAME"
            << "select * from STRAINS where SPECIESID = :species order by NAME, ID" << "species=1";
        // Species is ignored for oligos and for custom strains, even on a title click.
        QTest::newRow("title oligos, species ignored")
            << int(TitleClick) << Module::Oligo << false << 4 << "" << false << noColumn << "OLIGONO"
            << "select * from OLIGO order by OLIGONO, ID" << "";
        QTest::newRow("title custom strains, species ignored")
            << int(TitleClick) << Module::Strain << true << 4 << "" << false << noColumn << "STRAINNO"
            << "select * from STRAINS where CUSTOMSTRAIN = 1 order by STRAINNO, ID" << "";
        QTest::newRow("title custom oligos, all columns: no keyword")
            << int(TitleClick) << Module::Oligo << true << 0 << "abc" << false << noColumn << "LOCATION"
            << "select * from OLIGO where CUSTOMOLIGO = 1 and " + anyOf(kCustomOligoCols) + " order by LOCATION, ID"
            << "pattern=%abc%";
        // A custom inventory title click tests TIMEADDED after the other inventory columns, unlike
        // allColumnsCustom above.
        QTest::newRow("title custom inventories, all columns: with time stamp")
            << int(TitleClick) << Module::Inventory << true << 0 << "tip" << false << noColumn << "LOCATIONID"
            << "select * from INVENTORY where CUSTOMID = 1 and " + anyOf(kInventoryCols + " TIMEADDED")
                   + " order by LOCATIONID, ID"
            << "pattern=%tip%";
        // Sorting by ID gives "order by ID", without a second ID key.
        QTest::newRow("title inventories, all columns: no time stamp")
            << int(TitleClick) << Module::Inventory << false << 0 << "tip" << false << noColumn << "ID"
            << "select * from INVENTORY where " + anyOf(kInventoryCols) + " order by ID" << "pattern=%tip%";
        // Custom lists take no species, so the pattern is the only binding even here.
        QTest::newRow("title custom antibodies, one column")
            << int(TitleClick) << Module::Antibody << true << 0 << "7" << true << "ABNUMBER" << "ABNAME"
            << "select * from ANTIBODY where CUSTOMANTIBODY = 1 and " + like("CAST(ABNUMBER AS VARCHAR(20))")
                   + " order by ABNAME, ID"
            << "pattern=%7%";
    }

    void composition()
    {
        QFETCH(int, kind);
        QFETCH(Module, module);
        QFETCH(bool, customList);
        QFETCH(int, species);
        QFETCH(QString, text);
        QFETCH(bool, columnChosen);
        QFETCH(QString, column);
        QFETCH(QString, sort);
        QFETCH(QString, sql);
        QFETCH(QString, params);

        SqlStatement s;
        switch (Kind(kind)) {
        case AllModule: s = SearchComposer::allColumnsModule(module, species, text); break;
        case OneModule: s = SearchComposer::oneColumnModule(module, species, text, column); break;
        case AllCustom: s = SearchComposer::allColumnsCustom(module, text); break;
        case OneCustom: s = SearchComposer::oneColumnCustom(module, text, column); break;
        case TitleClick:
            s = SearchComposer::titleClick(module, customList, species, text, columnChosen, column, sort);
            break;
        }
        QCOMPARE(s.sql(), sql);
        QCOMPARE(paramsText(s.bindings()), params);
        // The species binding must hold a QMetaType::Int, not just print as a number; paramsText
        // alone would also accept a "3" held as a string.
        for (const auto &p : s.bindings())
            if (p.first == QLatin1String("species"))
                QCOMPARE(p.second.typeId(), QMetaType::Int);
    }

    void columnNames_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("gridField");
        QTest::addColumn<QString>("sortColumn");
        // Lookup fields map to the key column they display: LOCATION for strains, oligos and
        // plasmids, LOCATIONID for antibodies and inventories, and SPECIESID for the species name.
        // The grid field matches in any letter case, as LocationName shows, and a plain field
        // comes back upper-cased.
        QTest::newRow("strain location") << Module::Strain << "locationname" << "LOCATION";
        QTest::newRow("strain species") << Module::Strain << "speciesname" << "SPECIESID";
        QTest::newRow("oligo location") << Module::Oligo << "locationname" << "LOCATION";
        QTest::newRow("plasmid location") << Module::Plasmid << "locationname" << "LOCATION";
        QTest::newRow("antibody location") << Module::Antibody << "locationname" << "LOCATIONID";
        QTest::newRow("inventory location") << Module::Inventory << "LocationName" << "LOCATIONID";
        QTest::newRow("plain column") << Module::Plasmid << "lenghtbp" << "LENGHTBP";
    }

    void columnNames()
    {
        QFETCH(Module, module);
        QFETCH(QString, gridField);
        QFETCH(QString, sortColumn);
        QCOMPARE(SearchComposer::sortColumnFor(module, gridField), sortColumn);
    }

    void captions()
    {
        // Caption lookup turns a search caption into its column, for example Name into ABNAME for
        // antibodies.
        QCOMPARE(SearchComposer::filterColumnForCaption(Module::Antibody, QStringLiteral("Name")), QStringLiteral("ABNAME"));
        QCOMPARE(SearchComposer::filterColumnForCaption(Module::Inventory, QStringLiteral("Timestamp")), QStringLiteral("TIMEADDED"));
        // Titles the table does not know: a grid title, a renamed one, another case.
        QCOMPARE(SearchComposer::filterColumnForCaption(Module::Strain, QStringLiteral("Other marker")), QString());
        QCOMPARE(SearchComposer::filterColumnForCaption(Module::Inventory, QStringLiteral("Description")), QString());
        // Only the exact spelling of a caption is found, so a lower-case variant returns an empty
        // QString.
        QCOMPARE(SearchComposer::filterColumnForCaption(Module::Strain, QStringLiteral("name")), QString());

        // isSearchableColumn, unlike the caption lookup, accepts lower case. Lookup fields are
        // refused, and so is SPECIESID, even though the species filter uses it.
        QVERIFY(SearchComposer::isSearchableColumn(Module::Plasmid, QStringLiteral("othermarker")));
        QVERIFY(SearchComposer::isSearchableColumn(Module::Inventory, QStringLiteral("TIMEADDED")));
        QVERIFY(!SearchComposer::isSearchableColumn(Module::Strain, QStringLiteral("locationname")));
        QVERIFY(!SearchComposer::isSearchableColumn(Module::Strain, QStringLiteral("SPECIESID")));
    }

    // The designed columns and the search captions are kept apart from the
    // module's list: each must name a field that list reads, once, so a
    // mistyped, swapped or other module's entry shows here and not as an
    // empty grid column or a caption that finds nothing.
    void designedColumnsBelongToTheirModule_data()
    {
        QTest::addColumn<Module>("module");
        // One row per module, named by the module's prefix, so a failure shows which module broke.
        for (Module m : allModules)
            QTest::newRow(ModuleCatalog::module(m).prefix) << m;
    }

    void designedColumnsBelongToTheirModule()
    {
        QFETCH(Module, module);
        const ModuleDesc &m = ModuleCatalog::module(module);
        const QStringList &fields = ModuleCatalog::chain(m.chain).fields;
        QSet<QString> seenFields, seenTitles;
        // Fields are compared upper-cased, so NAME and name count as a duplicate; titles are
        // compared as written.
        for (const GridColumn &c : ModuleColumns::defaults(module)) {
            const QString field = QString::fromLatin1(c.field);
            QVERIFY2(fields.contains(field, Qt::CaseInsensitive), c.field);
            QVERIFY2(!seenFields.contains(field.toUpper()), c.field);
            QVERIFY2(!seenTitles.contains(QString::fromLatin1(c.title)), c.title);
            seenFields.insert(field.toUpper());
            seenTitles.insert(QString::fromLatin1(c.title));
        }
        // The number and name columns must be among the defaults. They are looked up as stored, so
        // they only match seenFields if stored in upper case.
        QVERIFY(seenFields.contains(QString::fromLatin1(m.numberColumn)));
        QVERIFY(seenFields.contains(QString::fromLatin1(m.nameColumn)));

        QSet<QString> seenCaptions;
        for (const CaptionColumn &c : ModuleColumns::captions(module)) {
            QVERIFY2(fields.contains(QLatin1String(c.column), Qt::CaseInsensitive), c.column);
            QVERIFY2(!seenCaptions.contains(QString::fromLatin1(c.caption)), c.caption);
            seenCaptions.insert(QString::fromLatin1(c.caption));
            // Each caption must map back through filterColumnForCaption to exactly its own column
            // string.
            QCOMPARE(SearchComposer::filterColumnForCaption(module, QString::fromLatin1(c.caption)),
                     QString::fromLatin1(c.column));
        }
    }

    void foreignColumnsAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sort");
        // Each row must throw CryoError. The columns are a name carrying SQL punctuation, a lookup
        // field, an unsearchable column, a field the module lacks (antibody columns here use
        // ABNAME), and foreign sort or filter columns.
        QTest::newRow("one column, injected") << int(OneModule) << Module::Strain << "NAME) or (1=1" << "";
        QTest::newRow("one column, lookup") << int(OneModule) << Module::Strain << "locationname" << "";
        QTest::newRow("one column, unsearched") << int(OneModule) << Module::Strain << "SPECIESID" << "";
        QTest::newRow("one column, empty text still checked") << int(OneModule) << Module::Oligo << "PWD" << "";
        QTest::newRow("one column, other module's") << int(OneCustom) << Module::Antibody << "NAME" << "";
        QTest::newRow("title, foreign sort") << int(TitleClick) << Module::Strain << "" << "NAME; drop table strains";
        // Whatever sortColumnFor yields for a species lookup on oligos must still be refused as a
        // sort, since oligos take no species filter.
        QTest::newRow("title, other module's lookup") << int(TitleClick) << Module::Oligo << ""
                                                      << SearchComposer::sortColumnFor(Module::Oligo, "speciesname");
        QTest::newRow("title, foreign filter") << int(TitleClick) << Module::Strain << "PWD" << "NAME";
    }

    void foreignColumnsAreRefused()
    {
        QFETCH(int, kind);
        QFETCH(Module, module);
        QFETCH(QString, column);
        QFETCH(QString, sort);
        // The oligo one-column row uses an empty text, which shows the column is checked even when
        // no LIKE test would be built. The other rows pass x, so a filter would be composed.
        const QString text = kind == OneModule && module == Module::Oligo ? QString() : QStringLiteral("x");
        switch (Kind(kind)) {
        case AllModule:
            QVERIFY_THROWS_EXCEPTION(CryoError, SearchComposer::allColumnsModule(module, 0, text));
            break;
        case OneModule:
            QVERIFY_THROWS_EXCEPTION(CryoError, SearchComposer::oneColumnModule(module, 0, text, column));
            break;
        case OneCustom:
            QVERIFY_THROWS_EXCEPTION(CryoError, SearchComposer::oneColumnCustom(module, text, column));
            break;
        case TitleClick:
            // The custom list is off, species is 0 and columnChosen is on, so the given column is
            // taken as the filter.
            QVERIFY_THROWS_EXCEPTION(CryoError,
                                     SearchComposer::titleClick(module, false, 0, text, true, column, sort));
            break;
        default:
            QFAIL("no such case");
        }
    }

    void fillSearchColumns()
    {
        const QVector<QPair<QString, bool>> list{
            {"Number", true}, {"Name", false}, {"Genotype", true}, {"Location", true}};
        // Only pairs marked true become entries, and each keeps its index in list as its position:
        // Number 0, Genotype 2, Location 3.
        const auto entries = SearchEngine::FillSearchColumns(0, list);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[1].caption, QStringLiteral("Genotype"));
        QCOMPARE(entries[1].position, 2);
        QCOMPARE(entries[2].position, 3);
        // Section 5 returns the same three entries as section 0.
        QCOMPARE(SearchEngine::FillSearchColumns(5, list).size(), 3);
        // The custom-list target asks for section 4: "all columns" only.
        QVERIFY(SearchEngine::FillSearchColumns(4, list).isEmpty());
        QVERIFY(SearchEngine::FillSearchColumns(6, list).isEmpty());
    }
};

QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
