// Spreadsheet files as tables, and their columns matched to a module's fields.

#include "TestFolder.h"

#include "base/CryoError.h"
#include "context/AppContext.h"
#include "import/FileMapping.h"
#include "import/Importer.h"
#include "import/TableFile.h"

#include <QFile>
#include <QtTest>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(CRYO_IMPORT_FIXTURES "/") + QLatin1String(name);
}

using Rows = QVector<QStringList>;

} // namespace

class TestTableFile : public QObject
{
    Q_OBJECT

private slots:
    void readsFixtures_data();
    void readsFixtures();
    void workbookSheets();
    void numberFormats_data();
    void numberFormats();
    void damagedWorkbookRefused();
    void headersMatchFieldTitles_data();
    void headersMatchFieldTitles();
    void mappedColumnsMakeTheRequest();
    void titleRowChosen_data();
    void titleRowChosen();
    void delimiterFromManyLines_data();
    void delimiterFromManyLines();
    void matchingUsesTheColumnsContent_data();
    void matchingUsesTheColumnsContent();
    void twoColumnsForOneFieldClash();
};

void TestTableFile::readsFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("quoted CSV with a BOM, CRLF and a line break in a cell")
        << fixture("quoted.csv") << 0 << QStringList{"Number", "Name", "Comment 1"}
        << Rows{{"1", "Smith, J.", "said \"hello\""}, {"2", "plain", "two\r\nlines"}, {"3", "last", ""}};
    QTest::newRow("semicolons and decimal commas")
        << fixture("semicolon.csv") << 0 << QStringList{"name", "number", "Unit cost"}
        << Rows{{"Pipette", "10", "1,50"}, {"Gloves", "11", "2;5"}};
    QTest::newRow("Windows-1252") << fixture("latin.csv") << 0 << QStringList{"Name", "Comment 1"}
                                  << Rows{{QString::fromUtf8("Åström"), QString::fromUtf8("café 5 €")}};
    QTest::newRow("TSV") << fixture("tabs.tsv") << 0 << QStringList{"Number", "Name", "Comment 1"}
                         << Rows{{"7", "A, b; c", "x"}, {"8", "D", ""}};
    QTest::newRow("XLSX first sheet: dates, number formats, empty cells")
        << fixture("two_sheets.xlsx") << 0
        << QStringList{"Number", "Name", "Received", "Concentration", "Comment 1"}
        << Rows{{"1", "E. coli K12", "29.02.2024", "0.50", "first"},
                {"2", QString::fromUtf8("Ställ"), "", "1,234.50", ""},
                {"3", "", "2023-12-31 13:45", "300%", "kept"}};
    QTest::newRow("TAB export with a commented title line of blanks")
        << fixture("commented.tab") << 0 << QStringList{"ID", "Name", "Genotype", "Comment"}
        << Rows{{"1", "W303", "leu2-3,112 trp1-1", "from A, B"}, {"2", "BY4741", "his3, leu2", ""},
                {"3", "S288C", "wild type", "kept, checked"}};
    QTest::newRow("XLSX second sheet") << fixture("two_sheets.xlsx") << 1 << QStringList{"Name", "Length bp"}
                                       << Rows{{"pUC19", "2686"}};
}

void TestTableFile::readsFixtures()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(QStringList, headers);
    QFETCH(Rows, rows);
    const FileTable table = TableFile::read(file, sheet);
    QCOMPARE(table.headers, headers);
    QCOMPARE(table.rows, rows);
}

void TestTableFile::workbookSheets()
{
    QCOMPARE(TableFile::sheetNames(fixture("two_sheets.xlsx")), (QStringList{"Strains", "Plasmids"}));
    QVERIFY(TableFile::isXlsx(fixture("two_sheets.xlsx")));
    QVERIFY(!TableFile::isXlsx(fixture("tabs.tsv")));
}

void TestTableFile::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");

    QTest::newRow("general whole") << 2686.0 << "" << "2686";
    QTest::newRow("general fraction") << 0.1 + 0.2 << "General" << "0.3";
    QTest::newRow("fixed decimals") << 2.5 << "0.00" << "2.50";
    QTest::newRow("grouping") << 1234567.0 << "#,##0" << "1,234,567";
    QTest::newRow("percent") << 0.125 << "0.0%" << "12.5%";
    QTest::newRow("builtin short date") << 45351.0 << TableFile::builtinFormat(14) << "2024-02-29";
    QTest::newRow("day first") << 45351.0 << "dd/mm/yyyy" << "29/02/2024";
    QTest::newRow("minutes after hours") << 45351.75 << "d mmm yyyy h:mm" << "29 Feb 2024 18:00";
    QTest::newRow("twelve-hour clock") << 0.75 << "h:mm AM/PM" << "6:00 PM";
    QTest::newRow("text format") << 12.0 << "@" << "12";
}

void TestTableFile::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, code);
    QFETCH(QString, shown);
    QCOMPARE(TableFile::formatNumber(value, code), shown);
}

void TestTableFile::damagedWorkbookRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'));
    file.close();
    QVERIFY_THROWS_EXCEPTION(CryoError, TableFile::read(path));
}

void TestTableFile::headersMatchFieldTitles_data()
{
    QTest::addColumn<QString>("languageType");
    QTest::addColumn<int>("module");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QVector<int>>("mapping");

    // Preview columns of strains: 0 number, 1 name, 8 location, 9 comment 1, 14 species.
    QTest::newRow("English, any case, colon and blanks")
        << "1" << int(Module::Strain) << QStringList{" NAME ", "number:", "Colour", "comment 1", "Species", "Name"}
        << QVector<int>{1, 0, -1, 9, 14, -1};
    QTest::newRow("German, accents ignored")
        << "5" << int(Module::Inventory) << QStringList{"Beschreibung", "STUCKPREIS", "lagerort", "Kaufdatum"}
        << QVector<int>{1, 10, 11, 6};
    QTest::newRow("English titles in the German file do not match")
        << "5" << int(Module::Inventory) << QStringList{"Description", "Unit cost"} << QVector<int>{-1, -1};
}

void TestTableFile::headersMatchFieldTitles()
{
    QFETCH(QString, languageType);
    QFETCH(int, module);
    QFETCH(QStringList, headers);
    QFETCH(QVector<int>, mapping);

    TestFolder folder(TestFolder::WithoutDatabase);
    QFile language(folder.file(QStringLiteral("Language.ini")));
    QVERIFY(language.open(QIODevice::WriteOnly));
    language.write("[Language]\nType=" + languageType.toLatin1() + "\n");
    language.close();
    AppContext app(folder.path());
    app.settings.CreateInifile();
    QCOMPARE(FileMapping::preMatch(headers, Importer(app).titles(Module(module))), mapping);
}

void TestTableFile::mappedColumnsMakeTheRequest()
{
    const FileTable table = TableFile::read(fixture("two_sheets.xlsx"));
    // Name and comment 1 mapped, the number not: rows numbered from 1.
    const QVector<int> mapping{-1, 1, -1, -1, 9};
    const ImportRequest r = FileMapping::request(Module::Strain, table, mapping, 5, 6);
    QCOMPARE(Importer::rowCount(r), 3);
    QCOMPARE(r.get(QStringLiteral("strainno")), (QStringList{"1", "2", "3"}));
    QCOMPARE(r.get(QStringLiteral("name")), (QStringList{"E. coli K12", QString::fromUtf8("Ställ"), ""}));
    QCOMPARE(r.get(QStringLiteral("comment1")), (QStringList{"first", "", "kept"}));
    QCOMPARE(r.locationId, 5);
    QCOMPARE(r.speciesId, 6);

    // A location column gives each row its location by name.
    const FileTable places{{"Name", "Where"}, {{"a", "Freezer"}, {"b", ""}}};
    const ImportRequest byName = FileMapping::request(Module::Oligo, places, {1, 10}, 0);
    QCOMPARE(byName.locationNames, (QStringList{"Freezer", ""}));
}

void TestTableFile::titleRowChosen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("titleRow");   // among the rows that hold anything; -1 none
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QVector<int>>("numbers");   // as the file's own program shows them
    QTest::addColumn<bool>("textLines");

    QTest::newRow("automatic titles above the real ones")
        << fixture("auto_titles.xlsx") << 1 << QStringList{"Number", "Name", "Comment 1"}
        << Rows{{"1", "first", "x"}, {"2", "second", "y"}} << QVector<int>{3, 4} << false;
    QTest::newRow("the sheet's first row as titles")
        << fixture("auto_titles.xlsx") << 0 << QStringList{"Column1", "Column2", "Column3"}
        << Rows{{"Number", "Name", "Comment 1"}, {"1", "first", "x"}, {"2", "second", "y"}}
        << QVector<int>{2, 3, 4} << false;
    QTest::newRow("titles on line 3 under a note and a blank line")
        << fixture("titles_line3.csv") << 1 << QStringList{"Number", "Name", "Comment 1"}
        << Rows{{"5", "a", "x"}, {"6", "b", "y"}} << QVector<int>{4, 5} << true;
    QTest::newRow("no title row: every row a record")
        << fixture("untitled.csv") << -1 << QStringList{"", "", ""}
        << Rows{{"1", "pUC19", "cloning"}, {"2", "pBR322", "old"}} << QVector<int>{1, 2} << true;
    QTest::newRow("a cell with a line break: the next record on its own line")
        << fixture("quoted.csv") << 0 << QStringList{"Number", "Name", "Comment 1"}
        << Rows{{"1", "Smith, J.", "said \"hello\""}, {"2", "plain", "two\r\nlines"}, {"3", "last", ""}}
        << QVector<int>{2, 3, 6} << true;
}

void TestTableFile::titleRowChosen()
{
    QFETCH(QString, file);
    QFETCH(int, titleRow);
    QFETCH(QStringList, headers);
    QFETCH(Rows, rows);
    QFETCH(QVector<int>, numbers);
    QFETCH(bool, textLines);
    const FileTable table = TableFile::tabulate(TableFile::readRows(file), titleRow);
    QCOMPARE(table.headers, headers);
    QCOMPARE(table.rows, rows);
    QCOMPARE(table.rowNumbers, numbers);
    QCOMPARE(table.textLines, textLines);
}

void TestTableFile::delimiterFromManyLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");

    QString tabbed = QStringLiteral("# Strain Name Genotype\n");
    for (int i = 0; i < 30; ++i)
        tabbed += QStringLiteral("%1\tname, %1\tura3, leu2, his3\n").arg(i);
    QTest::newRow("title line without a tab, commas in the cells") << tabbed << "\t";
    QTest::newRow("semicolons with decimal commas")
        << "Name;Cost;Unit\na;1,5;g\nb;2,25;ml\nc;3;l, dry\n" << ";";
    QTest::newRow("a note above the table")
        << "List of primers, 2024\nName|Sequence|Length\np1|ACGT|4\np2|GGCC|4\np3|AT|2\n" << "|";
    QTest::newRow("quoted commas") << "a,b\n\"1,2\",3\n\"4;5\",6\n" << ",";
}

void TestTableFile::delimiterFromManyLines()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QCOMPARE(QString(TableFile::detectDelimiter(text)), delimiter);
    const FileTable detected = TableFile::readDelimited(text.toUtf8());
    QCOMPARE(QString(detected.delimiter), delimiter);
    // The user's choice overrides the detection.
    const FileTable chosen = TableFile::readDelimited(text.toUtf8(), QLatin1Char('#'));
    QCOMPARE(chosen.delimiter, QLatin1Char('#'));
}

void TestTableFile::matchingUsesTheColumnsContent_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QVector<int>>("mapping");

    // Plasmid preview columns: 0 number, 1 name, 7 comment 1, 10 keyword.
    QTest::newRow("blanks, quotes, '#', the module's name and plurals")
        << QStringList{"# \"ID\"", "Plasmid  Name", "Plasmid keywords ", "Comment 1 "}
        << Rows{{"1", "pA", "k", "c"}} << QVector<int>{0, 1, 10, 7};
    QTest::newRow("a mostly empty name column gives way to the code column")
        << QStringList{"code", "name", "Comment 1"}
        << Rows{{"pXY1", "", "a"}, {"pXY2", "", "b"}, {"pXY3", "old one", "c"}, {"pXY4", "", "d"}}
        << QVector<int>{1, -1, 7};
    QTest::newRow("a filled name column keeps its field")
        << QStringList{"code", "name"} << Rows{{"7", "pA"}, {"8", "pB"}} << QVector<int>{0, 1};
    QTest::newRow("an ID column of text is no number")
        << QStringList{"ID", "Name"} << Rows{{"AB-1", "x"}} << QVector<int>{-1, 1};
}

void TestTableFile::matchingUsesTheColumnsContent()
{
    QFETCH(QStringList, headers);
    QFETCH(Rows, rows);
    QFETCH(QVector<int>, mapping);
    TestFolder folder(TestFolder::WithoutDatabase);
    AppContext app(folder.path());
    app.settings.CreateInifile();
    const QStringList titles = Importer(app).titles(Module::Plasmid);
    QCOMPARE(FileMapping::preMatch(headers, titles, rows, {QStringLiteral("Plasmid"), QStringLiteral("Plasmids")}),
             mapping);
}

void TestTableFile::twoColumnsForOneFieldClash()
{
    QCOMPARE(FileMapping::clashes({1, -1, 3, 1, -1, 1}),
             (QVector<QPair<int, int>>{{0, 3}, {0, 5}, {3, 5}}));
    QVERIFY(FileMapping::clashes({0, 1, -1, -1}).isEmpty());
}

QTEST_GUILESS_MAIN(TestTableFile)
#include "tst_tablefile.moc"
