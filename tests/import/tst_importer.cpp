// The import core on a real embedded database: rows from pasted boxes, the
// insert of every module, and all-or-nothing when a row is refused.

#include "DbFixture.h"
#include "../records/LegacyDatabase.h"

#include "base/TimeStamp.h"
#include "context/AppContext.h"
#include "data/FbConnection.h"
#include "data/ModuleCatalog.h"
#include "import/FileMapping.h"
#include "import/ImportRows.h"
#include "import/Importer.h"
#include "import/TableFile.h"
#include "storage/StorageService.h"

#include <QtTest>

namespace {

// Runs the import core against an embedded database that DbFixture opens for each test. init seeds
// five locations, one species and one old record with id 1 and number 500 in each module table,
// then opens an AppContext on that database; cleanup releases the context before closing the
// database. Most tests build an ImportRequest through request(), run it with an Importer on a
// FixedClock, and read rows back through column(), which skips the seeded record. Refusals are
// checked by catching ImportError and comparing table snapshots taken before and after the run.
// kModules is indexed by int(Module), so its order has to agree with ModuleCatalog::allModules and
// kModuleNames.
class FixedClock : public Clock
{
public:
    // Returns the same moment on every call, so the TIMEADDED of every imported row can be
    // compared with TimeStamp::format(now()).
    QDateTime now() const override { return QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)); }
};

// The five modules as the tests expect them, written out here rather than
// read from the descriptions the import works from.
struct ModuleCase
{
    // Table and column names are put straight into the SQL that init() and column() build.
    const char *table;
    const char *numberColumn;
    const char *nameColumn;
    const char *locationColumn;
    // Keys of the request's boxes for each module; they are lower case, unlike the column names.
    const char *numberParameter;
    const char *nameParameter;
    const char *numberTitle;   // shipped English field titles
    // The field that ImportError::field() must name when a name cell is refused.
    const char *nameTitle;
};

// Picked by int(module), so row 3 is ANTIBODY, whose columns are ABNUMBER, ABNAME and LOCATIONID
// rather than the usual names.
const ModuleCase kModules[] = {
    {"STRAINS", "STRAINNO", "NAME", "LOCATION", "strainno", "name", "Number", "Name"},
    {"OLIGO", "OLIGONO", "NAME", "LOCATION", "oligono", "name", "Number", "Name"},
    {"PLASMID", "PLASMIDNO", "NAME", "LOCATION", "plasmidno", "name", "Number", "Name"},
    {"ANTIBODY", "ABNUMBER", "ABNAME", "LOCATIONID", "abnumber", "abname", "Number", "Name"},
    {"INVENTORY", "INVENTORYNO", "NAME", "LOCATIONID", "inventoryno", "name", "Inventory number", "Description"},
};

// Joins stem.arg(i) for i from `from` to `to` inclusive, one per line with no trailing line end;
// numbered("n%1", 1, 3) gives "n1\nn2\nn3". If from > to the result is empty.
QString numbered(const QString &stem, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << stem.arg(i);
    return out.join(QLatin1Char('\n'));
}

// Inclusive range as ints, e.g. ints(101, 103) is {101, 102, 103}; it matches column() values
// after toInt().
QVariantList ints(int from, int to)
{
    QVariantList out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

// Shares its index with ModuleCatalog::allModules in the data functions, where it names each data
// row.
const char *const kModuleNames[] = {"strains", "oligos", "plasmids", "antibodies", "inventories"};

} // namespace

// Qt Test runs each private slot as a test, calling init before each run (once per data row) and
// cleanup after it.
class TestImporter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Each *_data slot fills the table that its namesake reads with QFETCH; the test runs once per
    // row.
    void pastedLines_data();
    void pastedLines();
    void importsEveryModule_data();
    void importsEveryModule();
    void refusedRowImportsNothing_data();
    void refusedRowImportsNothing();
    void readOnlyUserRefused_data();
    void readOnlyUserRefused();
    void previewShowsTitlesLocationAndSpecies();
    void locationsAndSpeciesByName();
    void windows1252DatabaseRefusesUnstorableText();
    void entryChosenInTheWizardDeletedElsewhere_data();
    void entryChosenInTheWizardDeletedElsewhere();
    void longCells_data();
    void longCells();
    void missingNamesAddedWithTheImport();
    void leftOutRecordsSavedToImportAgain();
    void rowsNamedAsTheFileShowsThem();
    void placesFromTheFile_data();
    void placesFromTheFile();
    void cellTakenByAnotherInstallationDuringTheImport();

private:
    // A request as the wizard makes it: the number box filled when empty.
    ImportRequest request(Module module, const QString &numbers, const QString &names) const;
    QVariantList column(Module module, const char *column);

    // Seeds, snapshots and queries the database directly, apart from the program context in m_app.
    DbFixture m_db;
    // Created at the end of init, once the seed rows are in, and reset in cleanup before the
    // database closes.
    std::unique_ptr<AppContext> m_app;
    FixedClock m_clock;
    // Ids 10 to 14, one per module by int(Module), with the texts "Freezer 0" to "Freezer 4".
    int m_locations[5] = {};
    // Set to 7 in init, the id of the only species row that is seeded.
    int m_species = 0;
};

void TestImporter::init()
{
    m_db.open();
    // A location of each module's own, and a species besides the one that
    // numbers would otherwise be drawn for.
    for (int i = 0; i < 5; ++i) {
        // Module i's location gets id 10 + i and the text "Freezer i", which tests later match by
        // id or by name.
        m_locations[i] = 10 + i;
        m_db.exec(QStringLiteral("insert into locations (id, text) values (:id, :text)"),
                  {{"id", m_locations[i]}, {"text", QStringLiteral("Freezer %1").arg(i)}});
    }
    m_species = 7;
    // The id given here must equal m_species, because later checks compare SPECIESID against it.
    m_db.exec(QStringLiteral("insert into species (id, name) values (7, 'E. coli')"));
    // Existing records with high numbers: imported rows are numbered from 1 all the same.
    for (const ModuleCase &c : kModules)
        m_db.exec(QStringLiteral("insert into %1 (id, %2, %3) values (1, 'old', 500)")
                      .arg(QLatin1String(c.table), QLatin1String(c.nameColumn), QLatin1String(c.numberColumn)));
    // Opened after seeding, so the module datasets already hold the old record; importsEveryModule
    // counts it as the 1 in 1 + rows.
    m_app = m_db.openApp(QStringLiteral("tester"));
}

void TestImporter::cleanup()
{
    // Released in the reverse of init's order: the context goes before the database it was opened
    // on.
    m_app.reset();
    m_db.close();
}

ImportRequest TestImporter::request(Module module, const QString &numbers, const QString &names) const
{
    // The module selects its kModules row, which supplies the box keys, and its own seeded
    // location.
    const ModuleCase &c = kModules[int(module)];
    const QHash<QString, QString> boxes{
        {QLatin1String(c.numberParameter), ImportRows::filledNumbers(numbers, names)},
        {QLatin1String(c.nameParameter), names}};
    // Only strains take a species; every other module gets species 0.
    return Importer::fromBoxes(module, boxes, m_locations[int(module)],
                               module == Module::Strain ? m_species : 0);
}

QVariantList TestImporter::column(Module module, const char *column)
{
    // Reads the program's own connection, so it sees what the import committed. Rows with id > 1
    // leave out the seeded record, and ordering by id gives the import's rows in id order.
    SqlQuery q(m_app->DMod.SQLConnection);
    q.setSql(QStringLiteral("select %1 from %2 where id > 1 order by id")
                 .arg(QLatin1String(column), QLatin1String(kModules[int(module)].table)));
    const RowSet rows = q.select();
    QVariantList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, 0);
    return out;
}

void TestImporter::pastedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // Empty text gives no lines at all, not one empty line.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("trailing line end is no record") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("windows line ends") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("blank line inside stays") << "1\n\n3" << QStringList{"1", "", "3"};
    // Unlike empty text, a lone line end yields one blank record.
    QTest::newRow("only a line end is one blank line") << "\n" << QStringList{""};
    QTest::newRow("tabs, blanks and accents kept") << QString::fromUtf8("  Café\tnoir \nÅström\t\n")
                                                  << QStringList{QString::fromUtf8("  Café\tnoir "),
                                                                 QString::fromUtf8("Åström\t")};
    // A cell copied from a spreadsheet comes quoted: its line breaks stay inside the record, and a
    // doubled quote stands for one quote.
    QTest::newRow("quoted cells with line breaks and quotes, as a spreadsheet copies them")
        << "anti-GFP\r\n\"first line\nsecond\"\r\n\"say \"\"hi\"\"\nthere\"\r\nlast\r\n"
        << QStringList{"anti-GFP", "first line\nsecond", "say \"hi\"\nthere", "last"};
    // Each of these lines keeps its quote marks as typed and ends at its line end.
    QTest::newRow("a quote that opens no quoted cell stays")
        << "\"5 mm tube\n\"a\" b\n12\" ruler" << QStringList{"\"5 mm tube", "\"a\" b", "12\" ruler"};
    QTest::newRow("a quoted cell alone") << "\"one\ntwo\"" << QStringList{"one\ntwo"};
}

void TestImporter::pastedLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(ImportRows::lines(text), lines);
}

void TestImporter::importsEveryModule_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QVariantList>("storedNumbers");
    QTest::addColumn<QVariantList>("storedNames");

    // Tabs and non-ASCII letters inside one name cell must come back unchanged, because the name
    // box is split only at line ends.
    const QString accented = QString::fromUtf8("Stämm\t«α» Ñandú\tcafé");
    for (int m = 0; m < 5; ++m) {
        // Has no trailing line end; the row adds one, which pastedLines shows adds no record.
        const QString names120 = numbered(QStringLiteral("name %1"), 1, 120);
        QVariantList names;
        for (const QString &n : names120.split(QLatin1Char('\n')))
            names << n;
        // With no numbers the rows are numbered 1 to 120, even though the seeded record already
        // holds 500.
        QTest::addRow("%s: 120 names, no numbers", kModuleNames[m]) << ModuleCatalog::allModules[size_t(m)] << QString() << names120 + "\n"
                                                                    << ints(1, 120) << names;
        // The number box sets the row count: 10 numbers make 10 rows, and names n11 and n12 are
        // not stored.
        QTest::addRow("%s: 10 numbers, 12 names", kModuleNames[m])
            << ModuleCatalog::allModules[size_t(m)] << numbered(QStringLiteral("%1"), 101, 110) << numbered(QStringLiteral("n%1"), 1, 12)
            << ints(101, 110) << QVariantList{"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10"};
        // 12 numbers with 10 names: the last two rows are stored with empty names.
        QTest::addRow("%s: 12 numbers, 10 names", kModuleNames[m])
            << ModuleCatalog::allModules[size_t(m)] << numbered(QStringLiteral("%1"), 1, 12) << numbered(QStringLiteral("n%1"), 1, 10)
            << ints(1, 12) << QVariantList{"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10", "", ""};
        // A blank number line still makes a row; its number is stored as -1.
        QTest::addRow("%s: a blank number line", kModuleNames[m])
            << ModuleCatalog::allModules[size_t(m)] << "4\n\n6\n" << "a\nb\nc\n" << QVariantList{4, -1, 6} << QVariantList{"a", "b", "c"};
        // " 8" is stored as 8, and the name's CRLF is dropped while its tabs stay.
        QTest::addRow("%s: accents and tabs", kModuleNames[m])
            << ModuleCatalog::allModules[size_t(m)] << " 8\n" << accented + "\r\n" << QVariantList{8} << QVariantList{accented};
    }
}

void TestImporter::importsEveryModule()
{
    QFETCH(Module, module);
    QFETCH(QString, numbers);
    QFETCH(QString, names);
    QFETCH(QVariantList, storedNumbers);
    QFETCH(QVariantList, storedNames);
    const ModuleCase &c = kModules[int(module)];

    // Last values the progress callback saw; both must end at the stored row count.
    int lastDone = 0, lastTotal = 0;
    Importer importer(*m_app, m_clock);
    const Importer::Outcome outcome = importer.run(request(module, numbers, names), [&](int done, int total) {
        lastDone = done;
        lastTotal = total;
    });

    // outcome.rows counts stored rows, e.g. 10 in the "10 numbers, 12 names" case.
    QCOMPARE(outcome.rows, storedNumbers.size());
    QVERIFY2(outcome.warning.isEmpty(), qPrintable(outcome.warning));
    QCOMPARE(lastDone, storedNumbers.size());
    QCOMPARE(lastTotal, storedNumbers.size());
    QVariantList gotNumbers;
    for (const QVariant &v : column(module, c.numberColumn))
        gotNumbers << v.toInt();
    QCOMPARE(gotNumbers, storedNumbers);
    QVariantList gotNames;
    for (const QVariant &v : column(module, c.nameColumn))
        gotNames << v.toString();
    QCOMPARE(gotNames, storedNames);
    // Each module's rows in its own location; strains in the chosen species.
    for (const QVariant &v : column(module, c.locationColumn))
        QCOMPARE(v.toInt(), m_locations[int(module)]);
    // Only strains have a species column, filled with the species request() passed in.
    if (module == Module::Strain) {
        for (const QVariant &v : column(module, "SPECIESID"))
            QCOMPARE(v.toInt(), m_species);
    }
    // Every row carries the fixed clock's time, formatted as TimeStamp stores it.
    for (const QVariant &v : column(module, "TIMEADDED"))
        QCOMPARE(v.toString(), TimeStamp::format(m_clock.now()));
    // The grid's dataset already holds the rows.
    QCOMPARE(m_app->DMod.moduleDataset(module).rowCount(), 1 + storedNumbers.size());
}

void TestImporter::refusedRowImportsNothing_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("numberRefused");   // else the name
    QTest::addColumn<QString>("reasonHolds");
    QTest::addColumn<QString>("fixedLine");    // what the user corrects the line to

    const QString names = numbered(QStringLiteral("n%1"), 1, 80);
    QStringList numbers = numbered(QStringLiteral("%1"), 1, 80).split(QLatin1Char('\n'));
    numbers[56] = QStringLiteral("57a");
    for (int m = 0; m < 5; ++m) {
        // The reason must quote the bad cell "57a"; the later fix puts "57" back.
        QTest::addRow("%s: non-integer number in line 57", kModuleNames[m])
            << ModuleCatalog::allModules[size_t(m)] << numbers.join(QLatin1Char('\n')) << names << 57 << true << "57a" << "57";
        QStringList longName = names.split(QLatin1Char('\n'));
        longName[2] = QString(300, QLatin1Char('x'));
        QTest::addRow("%s: 300-character name in line 3", kModuleNames[m])
            << ModuleCatalog::allModules[size_t(m)] << QString() << longName.join(QLatin1Char('\n')) << 3 << false << "300" << "n3";
    }
}

void TestImporter::refusedRowImportsNothing()
{
    QFETCH(Module, module);
    QFETCH(QString, numbers);
    QFETCH(QString, names);
    QFETCH(int, line);
    QFETCH(bool, numberRefused);
    QFETCH(QString, reasonHolds);
    QFETCH(QString, fixedLine);
    const ModuleCase &c = kModules[int(module)];
    // Snapshot of the whole table, for comparison after the refused run.
    const QStringList before = m_db.tableSnapshot(QLatin1String(c.table));

    Importer importer(*m_app, m_clock);
    // The run must throw; reaching QFAIL means the bad row went in.
    try {
        importer.run(request(module, numbers, names));
        QFAIL("the refused row was imported");
    } catch (const ImportError &e) {
        QCOMPARE(e.line(), line);
        // The field is named by its shipped title, taken from kModules for the module under test.
        QCOMPARE(e.field(), QLatin1String(numberRefused ? c.numberTitle : c.nameTitle));
        QVERIFY2(e.reason().contains(reasonHolds), qPrintable(e.reason()));
    }
    // The table is unchanged, so the rows before the bad line were not kept either; in the number
    // case that is rows 1 to 56.
    QCOMPARE(m_db.tableSnapshot(QLatin1String(c.table)), before);

    // The corrected line goes in with every other row, each once.
    QStringList fixedNumbers = numbers.split(QLatin1Char('\n'));
    // The same importer runs again with only the refused line replaced; in the name case numbers
    // is empty, so request() fills the number box again.
    QStringList fixedNames = names.split(QLatin1Char('\n'));
    (numberRefused ? fixedNumbers : fixedNames)[line - 1] = fixedLine;
    const Importer::Outcome outcome =
        importer.run(request(module, numbers.isEmpty() ? QString() : fixedNumbers.join(QLatin1Char('\n')),
                             fixedNames.join(QLatin1Char('\n'))));
    // 80 rows and 80 distinct numbers, so nothing from the refused attempt is left and nothing is
    // doubled.
    QCOMPARE(outcome.rows, 80);
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from %1 where id > 1").arg(QLatin1String(c.table))).toInt(),
             80);
    QCOMPARE(m_db.scalar(QStringLiteral("select count(distinct %1) from %2 where id > 1")
                             .arg(QLatin1String(c.numberColumn), QLatin1String(c.table)))
                 .toInt(),
             80);
}

void TestImporter::readOnlyUserRefused_data()
{
    QTest::addColumn<Module>("module");
    for (int m = 0; m < 5; ++m)
        QTest::newRow(kModuleNames[m]) << ModuleCatalog::allModules[size_t(m)];
}

void TestImporter::readOnlyUserRefused()
{
    QFETCH(Module, module);
    // The rights given here must make run throw CryoError with the table unchanged.
    m_app->SetUserRights(3);
    const QStringList before = m_db.tableSnapshot(QLatin1String(kModules[int(module)].table));
    Importer importer(*m_app, m_clock);
    QVERIFY_THROWS_EXCEPTION(CryoError, importer.run(request(module, QString(), QStringLiteral("a\nb"))));
    QCOMPARE(m_db.tableSnapshot(QLatin1String(kModules[int(module)].table)), before);
}

void TestImporter::previewShowsTitlesLocationAndSpecies()
{
    Importer importer(*m_app, m_clock);
    const QStringList titles = importer.titles(Module::Strain);
    // Strains have 16 preview columns; each preview row below has the same width.
    QCOMPARE(titles.size(), 16);
    QCOMPARE(titles.mid(0, 3), (QStringList{"Number", "Name", "Plasmid(s)"}));
    QCOMPARE(titles.at(8), QStringLiteral("Location"));
    QCOMPARE(titles.at(14), QStringLiteral("Species"));
    QCOMPARE(titles.at(15), QStringLiteral("Strain position"));

    ImportRequest r = request(Module::Strain, QStringLiteral("5\n6"), QStringLiteral("a\nb"));
    r.set(QStringLiteral("strainposition"), {QStringLiteral("box 1")});
    const QVector<QStringList> rows = importer.preview(r);
    QCOMPARE(rows.size(), 2);
    // Location and species appear by name ("Freezer 0", "E. coli") at indexes 8 and 14. Columns
    // with no input are empty strings.
    QCOMPARE(rows.at(0), (QStringList{"5", "a", "", "", "", "", "", "", "Freezer 0", "", "", "", "", "", "E. coli",
                                      "box 1"}));
    QCOMPARE(rows.at(1).at(15), QString());
}

void TestImporter::locationsAndSpeciesByName()
{
    ImportRequest r = request(Module::Strain, QString(), QStringLiteral("a\nb\nc"));
    // Names match regardless of case and a trailing blank. The empty second name falls back to the
    // request's location, Freezer 0 (m_locations[0]).
    r.locationNames = QStringList{QStringLiteral("freezer 3 "), QString(), QStringLiteral("Freezer 4")};
    r.speciesNames = QStringList{QString(), QStringLiteral("e. COLI")};
    Importer importer(*m_app, m_clock);
    importer.run(r);
    QCOMPARE(column(Module::Strain, "LOCATION"), (QVariantList{m_locations[3], m_locations[0], m_locations[4]}));
    QCOMPARE(column(Module::Strain, "SPECIESID"), (QVariantList{m_species, m_species, m_species}));

    const QStringList before = m_db.tableSnapshot(QStringLiteral("STRAINS"));
    r.locationNames = QStringList{QString(), QStringLiteral("Fridge")};
    try {
        importer.run(r);
        QFAIL("an unknown location was taken");
    } catch (const ImportError &e) {
        QCOMPARE(e.line(), 2);
        QCOMPARE(e.field(), QStringLiteral("Location"));
        QVERIFY(e.reason().contains(QLatin1String("Fridge")));
    }
    QCOMPARE(m_db.tableSnapshot(QStringLiteral("STRAINS")), before);
}

// A database of an older installation holds Windows-1252 only: a row with
// other characters imports nothing and names its line and field.
void TestImporter::windows1252DatabaseRefusesUnstorableText()
{
    TestFolder folder;
    makeLegacyDatabase(folder.databasePath());
    // A context of its own on the legacy database, set up step by step instead of through the
    // fixture's openApp.
    AppContext app(folder.path());
    app.settings.CreateInifile();
    app.SetLoggedInUser(QStringLiteral("tester"));
    app.DataModuleCreate();
    app.DMod.LoadData();
    // Only the second name holds characters outside Windows-1252; "Müller €", "Œuf" and "Ångström"
    // fit in it.
    QStringList names{QStringLiteral("Müller €"), QStringLiteral("Œuf α-β 日本"), QStringLiteral("Ångström")};
    const auto requestFor = [&names] {
        ImportRequest r;
        r.module = Module::Strain;
        r.set(QStringLiteral("strainno"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        r.set(QStringLiteral("name"), names);
        // The guillemets are in Windows-1252, so this genotype cell is not refused.
        r.set(QStringLiteral("genotype"), {QStringLiteral("ura3-52 «lab»"), QStringLiteral("his3"), QString()});
        return r;
    };
    Importer importer(app, m_clock);
    try {
        importer.run(requestFor());
        QFAIL("a text the database cannot hold was imported");
    } catch (const ImportError &e) {
        QCOMPARE(e.line(), 2);
        QCOMPARE(e.field(), QStringLiteral("Name"));
        // The reason quotes only the characters that cannot be stored, "αβ日本", and not the ones
        // that can.
        QVERIFY2(e.reason().contains(QStringLiteral("αβ日本")), qPrintable(e.reason()));
    }
    SqlQuery q(app.DMod.SQLConnection);
    q.setSql(QStringLiteral("select count(*) from strains"));
    QCOMPARE(q.scalar().toInt(), 0);

    names[1] = QStringLiteral("Œuf");
    QCOMPARE(importer.run(requestFor()).rows, 3);
    q.setSql(QStringLiteral("select name, genotype from strains order by strainno"));
    const RowSet rows = q.select();
    QCOMPARE(rows.rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(rows.text(r, 0), names.at(r));
    QCOMPARE(rows.text(0, 1), QStringLiteral("ura3-52 «lab»"));
}

// Another installation deletes the location or species the wizard offered
// and the user chose: the import names it and stores no key to nothing.
void TestImporter::entryChosenInTheWizardDeletedElsewhere_data()
{
    QTest::addColumn<Module>("module");
    QTest::addColumn<bool>("species");
    // One location case per module, plus one species case, which only strains have.
    for (Module module : ModuleCatalog::allModules)
        QTest::addRow("%s, location", kModuleNames[int(module)]) << module << false;
    QTest::newRow("strains, species") << Module::Strain << true;
}

void TestImporter::entryChosenInTheWizardDeletedElsewhere()
{
    QFETCH(Module, module);
    QFETCH(bool, species);
    const QString table = QLatin1String(kModules[int(module)].table);
    // Through the fixture's own attachment, not the program's.
    if (species)
        m_db.exec(QStringLiteral("delete from species where id = :id"), {{"id", m_species}});
    else
        m_db.exec(QStringLiteral("delete from locations where id = :id"), {{"id", m_locations[int(module)]}});
    // Taken after the delete, so only the import's own effect is compared.
    const QStringList before = m_db.tableSnapshot(table);
    Importer importer(*m_app, m_clock);
    try {
        importer.run(request(module, QString(), QStringLiteral("first\nsecond")));
        QFAIL("a key to a deleted entry was imported");
    } catch (const ImportError &e) {
        QCOMPARE(e.line(), 1);
        // The localised text followed by the entry's name, e.g. "Freezer 2" for plasmids.
        QCOMPARE(e.reason(), m_app->L(QStringLiteral("Entry_deleted_elsewhere")) + QLatin1Char(' ')
                                 + (species ? QStringLiteral("E. coli") : QStringLiteral("Freezer %1").arg(int(module))));
    }
    QCOMPARE(m_db.tableSnapshot(table), before);
}

void TestImporter::longCells_data()
{
    QTest::addColumn<int>("choice");   // LongCells, for both fields
    QTest::addColumn<QStringList>("storedNames");
    QTest::addColumn<QStringList>("storedComments");
    QTest::addColumn<int>("cut");
    QTest::addColumn<QVector<int>>("leftOut");

    // 99 letters plus one emoji make 100 letters, though the emoji takes two UTF-16 units.
    const QString name100 = QString(99, QLatin1Char('n')) + QString::fromUtf8("😀");
    // Cut: the 103-letter name is cut back to name100 and the 300- and 256-letter comments to 255.
    // cut counts three cut cells: one name and two comments.
    QTest::newRow("cut at the column's length")
        << int(LongCells::Cut) << QStringList{"pA", "pB", name100, "pD"}
        << QStringList{"short", QString(255, QLatin1Char('d')), "fits", QString(255, QLatin1Char('e'))} << 3
        << QVector<int>{};
    // LeaveOut: every row with a long cell is left out, i.e. rows 1, 2 and 3 counting from 0, so
    // only pA is stored.
    QTest::newRow("rows left out") << int(LongCells::LeaveOut) << QStringList{"pA"} << QStringList{"short"} << 0
                                   << QVector<int>{1, 2, 3};
}

// Plasmid descriptions longer than their 255 characters and a name longer
// than its 100: found before anything is written, then cut or left out.
void TestImporter::longCells()
{
    QFETCH(int, choice);
    QFETCH(QStringList, storedNames);
    QFETCH(QStringList, storedComments);
    QFETCH(int, cut);
    QFETCH(QVector<int>, leftOut);
    // A letter outside the basic plane counts once, as the database counts it.
    const QString name100 = QString(99, QLatin1Char('n')) + QString::fromUtf8("😀");
    // The third name is name100 plus "xyz", 103 letters against the 100 limit.
    ImportRequest r = request(Module::Plasmid, QString(), QStringList{"pA", "pB", name100 + "xyz", "pD"}.join('\n'));
    r.set(QStringLiteral("comment1"),
          {QStringLiteral("short"), QString(300, QLatin1Char('d')), QStringLiteral("fits"), QString(256, QLatin1Char('e'))});
    Importer importer(*m_app, m_clock);

    // check() finds long cells without writing anything. Its row indexes count from 0, so {2} is
    // the third name.
    const ImportCheck check = importer.check(r);
    QCOMPARE(check.tooLong.size(), 2);
    QCOMPARE(check.tooLong.at(0).title, QStringLiteral("Name"));
    QCOMPARE(check.tooLong.at(0).limit, 100);
    QCOMPARE(check.tooLong.at(0).rows, QVector<int>{2});
    QCOMPARE(check.tooLong.at(0).column, 1);
    QCOMPARE(check.tooLong.at(1).title, QStringLiteral("Comment 1"));
    // Comments of 300 and 256 letters in rows 1 and 3; 255 fits exactly.
    QCOMPARE(check.tooLong.at(1).rows, (QVector<int>{1, 3}));

    // Unchosen: refused in the field's words, nothing written.
    const QStringList before = m_db.tableSnapshot(QStringLiteral("PLASMID"));
    try {
        importer.run(r);
        QFAIL("a long cell was imported");
    } catch (const ImportError &e) {
        QCOMPARE(e.line(), 3);
        QCOMPARE(e.field(), QStringLiteral("Name"));
        QVERIFY2(e.reason().contains(QLatin1String("103")) && e.reason().contains(QLatin1String("100")),
                 qPrintable(e.reason()));
    }
    QCOMPARE(m_db.tableSnapshot(QStringLiteral("PLASMID")), before);

    // The same choice for both fields, keyed by the request's box names.
    r.longCells.insert(QStringLiteral("name"), LongCells(choice));
    r.longCells.insert(QStringLiteral("comment1"), LongCells(choice));
    const Importer::Outcome outcome = importer.run(r);
    QCOMPARE(outcome.rows, storedNames.size());
    QCOMPARE(outcome.cut, cut);
    QCOMPARE(outcome.leftOut, leftOut);
    QStringList names, comments;
    for (const QVariant &v : column(Module::Plasmid, "NAME"))
        names << v.toString();
    for (const QVariant &v : column(Module::Plasmid, "COMMENT1"))
        comments << v.toString();
    QCOMPARE(names, storedNames);
    QCOMPARE(comments, storedComments);
    // The records keep their own numbers, whichever are left out.
    QCOMPARE(column(Module::Plasmid, "PLASMIDNO").size(), storedNames.size());
    QCOMPARE(column(Module::Plasmid, "PLASMIDNO").first().toInt(), 1);
}

// Every location and species name the database lacks, listed once; added in
// the import's transaction when asked, so a refused row adds none of them.
void TestImporter::missingNamesAddedWithTheImport()
{
    ImportRequest r = request(Module::Strain, QStringLiteral("1\n2\n3\n4"), QStringLiteral("a\nb\nc\nd"));
    // "rack 9 " matches "Rack 9" regardless of case and trailing blank, so it is listed once;
    // "freezer 1" already exists.
    r.locationNames = {QStringLiteral("Rack 9"), QStringLiteral("freezer 1"), QStringLiteral("rack 9 "),
                       QStringLiteral("Shelf B")};
    r.speciesNames = {QString(), QStringLiteral("S. pombe"), QString(), QString()};
    Importer importer(*m_app, m_clock);
    const ImportCheck check = importer.check(r);
    QCOMPARE(check.missingLocations, (QStringList{"Rack 9", "Shelf B"}));
    QCOMPARE(check.missingSpecies, QStringList{"S. pombe"});

    r.addMissingNames = true;
    r.set(QStringLiteral("strainno"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("4")});
    QVERIFY_THROWS_EXCEPTION(ImportError, importer.run(r));
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from locations")).toInt(), 5);
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from species")).toInt(), 1);

    r.set(QStringLiteral("strainno"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    const Importer::Outcome outcome = importer.run(r);
    // Three names added: Rack 9, Shelf B and S. pombe; locations go from 5 to 7.
    QCOMPARE(outcome.namesAdded, 3);
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from locations")).toInt(), 7);
    const int rack = m_db.scalar(QStringLiteral("select id from locations where text = 'Rack 9'")).toInt();
    const int shelf = m_db.scalar(QStringLiteral("select id from locations where text = 'Shelf B'")).toInt();
    const int pombe = m_db.scalar(QStringLiteral("select id from species where name = 'S. pombe'")).toInt();
    // Rows 1 and 3 share the one new Rack 9, and row 2 keeps the existing Freezer 1.
    QCOMPARE(column(Module::Strain, "LOCATION"), (QVariantList{rack, m_locations[1], rack, shelf}));
    QCOMPARE(column(Module::Strain, "SPECIESID"), (QVariantList{m_species, pombe, m_species, m_species}));
    QVERIFY(importer.check(r).missingLocations.isEmpty());
    // The pickers know the new names at once.
    QVERIFY(m_app->DMod.dataset(Chain::Storage).findRow(QStringLiteral("TEXT"), QStringLiteral("Shelf B")) >= 0);
}

// The records left out for long cells, saved as a table the file import
// reads back cell for cell: tabs, quotes and line breaks inside cells too.
void TestImporter::leftOutRecordsSavedToImportAgain()
{
    // 101 letters, one past the 100 limit on plasmid names.
    const QString longName = QString(101, QLatin1Char('n'));
    ImportRequest r = request(Module::Plasmid, QString(),
                              QStringList{"pA", longName, "pC", longName + "2"}.join('\n'));
    r.set(QStringLiteral("comment1"), {QStringLiteral("a"), QStringLiteral("tab\there \"quoted\"\nnext line"),
                                       QStringLiteral("c"), QString()});
    // The seeded text of module 1's location, "Freezer 1", given to row 1 by name.
    const QString place = m_db.scalar(QStringLiteral("select text from locations where id = %1").arg(m_locations[1])).toString();
    r.locationNames = {QString(), place, QString(), QString()};
    r.longCells.insert(QStringLiteral("name"), LongCells::LeaveOut);
    Importer importer(*m_app, m_clock);
    const Importer::Outcome outcome = importer.run(r);
    // Rows 1 and 3, counting from 0, had long names and are left out.
    QCOMPARE(outcome.leftOut, (QVector<int>{1, 3}));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("left out.txt"));
    // Writes only the left-out rows, in a form TableFile::read parses back with titled columns.
    importer.saveLeftOut(path, r, outcome.leftOut);
    const FileTable table = TableFile::read(path);
    QVERIFY(table.headers.contains(QStringLiteral("Name")));
    QVERIFY(table.headers.contains(QStringLiteral("Comment 1")));
    QCOMPARE(table.rows.size(), 2);
    const int name = int(table.headers.indexOf(QStringLiteral("Name")));
    const int comment = int(table.headers.indexOf(QStringLiteral("Comment 1")));
    QCOMPARE(table.rows.at(0).at(name), longName);
    QCOMPARE(table.rows.at(0).at(comment), QStringLiteral("tab\there \"quoted\"\nnext line"));
    QCOMPARE(table.rows.at(1).at(name), longName + "2");
    QCOMPARE(table.rows.at(1).at(comment), QString());
    // The left-out row keeps the location name it was given, so a second import puts it in the
    // same place.
    QVERIFY(table.rows.at(0).contains(place));

    // A folder that cannot take the file: refused naming it, nothing half-written.
    const QString nowhere = dir.filePath(QStringLiteral("no such folder/left out.txt"));
    try {
        importer.saveLeftOut(nowhere, r, outcome.leftOut);
        QFAIL("saved into a missing folder");
    } catch (const CryoError &e) {
        QVERIFY2(e.message().contains(nowhere), qPrintable(e.message()));
    }
}

void TestImporter::rowsNamedAsTheFileShowsThem()
{
    Importer importer(*m_app, m_clock);
    ImportRequest r;
    QCOMPARE(importer.rowName(r, 4), QStringLiteral("Line 5"));
    r.fileRows = {3, 4, 107};
    // fileRows maps index 2 to the file's 107, called a row unless fileLines says the file counts
    // lines.
    QCOMPARE(importer.rowName(r, 2), QStringLiteral("Row 107"));
    r.fileLines = true;
    QCOMPARE(importer.rowName(r, 2), QStringLiteral("Line 107"));
}

// A file's place column ("Box 7 C4"), or its box and cell columns, mapped on
// the mapping page: each record gets its tube in the import's transaction;
// a place that cannot be taken refuses its row, naming it, and nothing is
// written, boxes least of all.
void TestImporter::placesFromTheFile_data()
{
    QTest::addColumn<QString>("file");        // tab-separated, title row first
    QTest::addColumn<QStringList>("placed");  // per imported record: box name and cell, "-" none
    QTest::addColumn<int>("refusedLine");     // 0: imported
    QTest::addColumn<QStringList>("reason");  // words the refusal holds

    // Expected box name and cell per record; the cells of numbered Box 8 are plain numbers.
    const QStringList placed{"Box 7/C4", "Box 8/3", "-", "Box 9/B2"};
    // A path with ›, a colon after the box name, an empty place, and a lower-case box and cell all
    // parse.
    QTest::newRow("one column") << "Name\tPlace in box\nn1\tFreezer A \u203a Box 7 C4\nn2\tBox 8: 3\nn3\t\nn4\tbox 9 b2\n"
                                << placed << 0 << QStringList();
    QTest::newRow("two columns") << "Name\tBox\tCell\nn1\tFreezer A/Box 7\tc4\nn2\tBox 8\t3\nn3\t\t\nn4\tBox 9\tB2\n"
                                 << placed << 0 << QStringList();
    // Box 8 is 2x2 and numbered, so 4 is its last cell.
    QTest::newRow("numbered cell after a blank") << "Name\tPlace in box\nn1\tBox 8 4\n" << QStringList{"Box 8/4"} << 0
                                                 << QStringList();
    QTest::newRow("empty place") << "Name\tPlace in box\nn1\t\nn2\t  \n" << QStringList{"-", "-"} << 0 << QStringList();
    QTest::newRow("unknown box") << "Name\tPlace in box\nn1\tBox 9 A2\nn2\tBox 99 A1\n" << QStringList() << 2
                                 << QStringList{"Box 99"};
    // A1 of Box 9 holds strain 1, the seeded record named "old".
    QTest::newRow("taken cell") << "Name\tPlace in box\nn1\tBox 9 A1\n" << QStringList() << 1
                                << QStringList{"Box 9 \u203a A1", "old"};
    QTest::newRow("same cell twice in the file") << "Name\tPlace in box\nn1\tBox 9 A2\nn2\tBox 9 C3\nn3\tbox 9 a2\n"
                                                 << QStringList() << 3 << QStringList{"Box 9 \u203a A2", "n1", "Line 2"};
    // Two boxes named Box 7 under different parents; the refusal names both paths.
    QTest::newRow("ambiguous box") << "Name\tPlace in box\nn1\tBox 7 A1\n" << QStringList() << 1
                                   << QStringList{"Freezer A \u203a Rack 2 \u203a Box 7", "Freezer B \u203a Box 7"};
    // A9 fits the 9x9 Box 9, but J1 lies past its ninth row, I.
    QTest::newRow("cell outside the box") << "Name\tPlace in box\nn1\tBox 9 A9\nn2\tBox 9 J1\n" << QStringList() << 2
                                          << QStringList{"J1", "Box 9"};
    // Box 8 has 4 numbered cells, so 5 is outside it.
    QTest::newRow("numbered cell outside the box") << "Name\tBox\tCell\nn1\tBox 8\t5\n" << QStringList() << 1
                                                   << QStringList{"5", "Box 8"};
    QTest::newRow("cell without a box") << "Name\tBox\tCell\nn1\t\tA1\n" << QStringList() << 1 << QStringList{"A1"};
    QTest::newRow("box without a cell") << "Name\tPlace in box\nn1\tBox 9\n" << QStringList() << 1
                                        << QStringList{"Box 9"};
}

void TestImporter::placesFromTheFile()
{
    QFETCH(QString, file);
    QFETCH(QStringList, placed);
    QFETCH(int, refusedLine);
    QFETCH(QStringList, reason);

    // Freezer A › Rack 2 › Box 7 (9x9) and Box 8 (2x2, numbered); Freezer B ›
    // Box 7 and Box 9 (9x9), A1 of Box 9 holding strain 1.
    StorageService storage(*m_app);
    QVERIFY(storage.available());
    storage.reload();
    const int freezerA = storage.createNode(QStringLiteral("Freezer A"), 0, {});
    const int rack = storage.createNode(QStringLiteral("Rack 2"), freezerA, {});
    const int freezerB = storage.createNode(QStringLiteral("Freezer B"), 0, {});
    QHash<QString, int> boxes;
    boxes.insert(QStringLiteral("Box 7"), storage.createNode(QStringLiteral("Box 7"), rack, {9, 9}));
    boxes.insert(QStringLiteral("Box 8"), storage.createNode(QStringLiteral("Box 8"), rack, {2, 2, CellNaming::Numbered}));
    storage.createNode(QStringLiteral("Box 7"), freezerB, {9, 9});
    boxes.insert(QStringLiteral("Box 9"), storage.createNode(QStringLiteral("Box 9"), freezerB, {9, 9}));
    // Cell {0, 0} is A1, which the "taken cell" case runs into.
    storage.place(Module::Strain, 1, boxes.value(QStringLiteral("Box 9")), {0, 0});
    const QStringList locationsBefore = m_db.tableSnapshot(QStringLiteral("locations"));
    const auto placements = [&] {
        // Ordered by box, row and column so snapshots compare regardless of insert order.
        return m_db.tableSnapshot(QStringLiteral("placement"), QStringLiteral("boxid, boxrow, boxcol"));
    };
    const QStringList placementsBefore = placements();

    // The columns mapped as the mapping page pre-matches them by their titles.
    const FileTable table = TableFile::readDelimited(file.toUtf8(), QLatin1Char('\t'));
    Importer importer(*m_app, m_clock);
    // -1 would mark a file column left unmatched; every column here has to map.
    const QVector<int> mapping = FileMapping::preMatch(table.headers, importer.mappingTitles(Module::Strain), table.rows);
    QVERIFY(!mapping.contains(-1));
    const ImportRequest r = FileMapping::request(Module::Strain, table, mapping, m_locations[0], m_species);
    QVERIFY(r.hasPlaces());

    // The same request is checked first and then run, so check and run can be compared.
    const ImportCheck check = importer.check(r);
    if (refusedLine == 0) {
        QVERIFY2(check.placeProblems.isEmpty(), qPrintable(check.placeProblems.value(0).reason));
        const Importer::Outcome outcome = importer.run(r);
        QCOMPARE(outcome.rows, placed.size());
        // Placed rows exclude the "-" entries, e.g. 3 of 4 in the one- and two-column cases.
        QCOMPARE(outcome.placed, int(placed.size() - placed.count(QStringLiteral("-"))));
        // Reloaded so the service sees the placements the import wrote.
        storage.reload();
        QStringList got;
        const QVariantList ids = column(Module::Strain, "ID");
        for (const QVariant &id : ids) {
            const QVector<Placement> tubes = storage.placesOf(Module::Strain, id.toInt());
            QVERIFY(tubes.size() <= 1);
            got << (tubes.isEmpty() ? QStringLiteral("-")
                                    : storage.node(tubes.first().box)->name + QLatin1Char('/')
                                          + CellNames::name(storage.node(tubes.first().box)->size, tubes.first().cell));
        }
        QCOMPARE(got, placed);
        // Places resolve to existing boxes and add no location names.
        QCOMPARE(m_db.tableSnapshot(QStringLiteral("locations")), locationsBefore);
        return;
    }
    // Listed before anything is written, and refused the same way by the import itself.
    QVERIFY(!check.placeProblems.isEmpty());
    // record counts from 0, so the first problem's record + 1 is the refused line.
    QCOMPARE(check.placeProblems.first().record + 1, refusedLine);
    if (QTest::currentDataTag() == QLatin1String("unknown box"))
        QCOMPARE(check.unknownBoxes, QStringList{QStringLiteral("Box 99")});
    else
        QVERIFY(check.unknownBoxes.isEmpty());
    try {
        importer.run(r);
        QFAIL("imported");
    } catch (const ImportError &e) {
        QCOMPARE(e.line(), refusedLine);
        QVERIFY2(!e.field().isEmpty(), qPrintable(e.message()));
        for (const QString &word : reason)
            QVERIFY2(e.reason().contains(word), qPrintable(e.reason()));
        // The run refuses with word-for-word the reason the check listed.
        QCOMPARE(e.reason(), check.placeProblems.first().reason);
    }
    // No strain beyond the seeded one, and placements as before, so neither rows nor tubes were
    // written.
    QCOMPARE(column(Module::Strain, "ID"), QVariantList());
    QCOMPARE(placements(), placementsBefore);
    QCOMPARE(m_db.tableSnapshot(QStringLiteral("locations")), locationsBefore);
}

// The check found the cell free, but another installation takes it while
// the rows go in: the database's key refuses the tube, the import names the
// row and the record that holds the cell, and writes nothing.
void TestImporter::cellTakenByAnotherInstallationDuringTheImport()
{
    StorageService storage(*m_app);
    QVERIFY(storage.available());
    storage.reload();
    // A 9x9 box at the top level, so its path is just "Box 1".
    const int box = storage.createNode(QStringLiteral("Box 1"), 0, {9, 9});
    ImportRequest r = request(Module::Strain, QString(), QStringLiteral("a\nb\nc"));
    r.places = {QStringLiteral("Box 1 A1"), QStringLiteral("Box 1 A2"), QStringLiteral("Box 1 A3")};
    Importer importer(*m_app, m_clock);
    QVERIFY(importer.check(r).placeProblems.isEmpty());

    // A second connection to the same database file, standing for another installation.
    FbConnection other;
    other.open({m_db.folder().databasePath(), QStringLiteral("SYSDBA"), QString()});
    try {
        importer.run(r, [&](int done, int) {
            if (done == 1)
                other.executeImmediate(QStringLiteral("insert into placement values (%1, 0, 1, 0, 1)").arg(box));
        });
        QFAIL("imported");
    } catch (const ImportError &e) {
        QCOMPARE(e.line(), 2);
        QVERIFY2(e.reason().contains(QStringLiteral("Box 1 \u203a A2")) && e.reason().contains(QStringLiteral("old")),
                 qPrintable(e.reason()));
    }
    QCOMPARE(column(Module::Strain, "ID"), QVariantList());
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from placement")).toInt(), 1);
}

// Runs every slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestImporter)
#include "tst_importer.moc"
