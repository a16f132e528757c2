// Spreadsheet files as tables, and their columns matched to a module's fields.

#include "TestFolder.h"

#include "base/CryoError.h"
#include "context/AppContext.h"
#include "import/FileMapping.h"
#include "import/Importer.h"
#include "import/TableFile.h"

#include <QFile>
#include <QtTest>
#include <quazip.h>
#include <quazipfile.h>
#include <sys/resource.h>

namespace {

// Builds a fixture's path from CRYO_IMPORT_FIXTURES, a string literal the build defines, so the
// "/" joins it at compile time; fixture("quoted.csv") gives that folder followed by "/quoted.csv".
QString fixture(const char *name)
{
    return QStringLiteral(CRYO_IMPORT_FIXTURES "/") + QLatin1String(name);
}

using Rows = QVector<QStringList>;

// Peak memory of the process so far, in bytes.
qint64 peakMemory()
{
    // Zero-initialised, so a failing getrusage leaves a peak of 0 rather than undefined bytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident set size, which Linux reports in kilobytes, hence the factor
    // of 1024; being a peak it never falls, so callers compare two readings to see how far it rose
    // between them.
    return qint64(usage.ru_maxrss) * 1024;
}

// A file made at test time in the test's own folder.
QString written(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // An open failure or a short write stops the whole run with qFatal, since a test reading a
    // partly written file would be checking the wrong input.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A workbook whose sheet unpacks to far more than the limit (a zip bomb).
QString zipBomb(const QTemporaryDir &dir)
{
    // The workbook holds only the three parts needed to reach the sheet: the workbook naming sheet
    // "S" with relation rId1, the relations mapping rId1 to worksheets/sheet1.xml, and that sheet.
    const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        qFatal("cannot make %s", qPrintable(path));
    // Writes one zip entry by writing data repeat times, so a huge uncompressed entry is built
    // without ever holding it whole in memory.
    auto add = [&zip](const QString &name, const QByteArray &data, qint64 repeat = 1) {
        QuaZipFile file(&zip);
        // No password, a CRC of 0, deflate at level 1; long runs of one byte still shrink to a
        // tiny fraction, so the archive stays small on disk while its content is huge.
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, 1);
        for (qint64 i = 0; i < repeat; ++i)
            file.write(data);
        file.close();
    };
    add(QStringLiteral("xl/workbook.xml"),
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>");
    add(QStringLiteral("xl/_rels/workbook.xml.rels"),
        "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    // One mebibyte of spaces written MaxUnpackedBytes / 1 MiB + 1 times: the integer division
    // rounds down and the +1 puts the sheet strictly past the limit, so a limit of 100 MiB would
    // give a 101 MiB sheet.
    add(QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray(1024 * 1024, ' '),
        TableFile::MaxUnpackedBytes / (1024 * 1024) + 1);
    zip.close();
    return path;
}

} // namespace

// QtTest runs each private slot as a test, in the order declared here, and each _data slot
// supplies the rows for the slot of the same name.
class TestTableFile : public QObject
{
    Q_OBJECT

private slots:
    // Declared first because slots run in declaration order, and this test measures how far the
    // process's peak memory rises, which any earlier test would already have raised.
    void memoryStaysNearTheText();
    void readsFixtures_data();
    void readsFixtures();
    void workbookSheets();
    void numberFormats_data();
    void numberFormats();
    void damagedWorkbookRefused();
    void hostileFilesRefused_data();
    void hostileFilesRefused();
    void progressAndCancel();
    void xlsReaderFaultsAreRefusals();
    void headersMatchFieldTitles_data();
    void headersMatchFieldTitles();
    void mappedColumnsMakeTheRequest();
    void titleRowChosen_data();
    void titleRowChosen();
    void otherWorkbooksNumberedAsTheSheet_data();
    void otherWorkbooksNumberedAsTheSheet();
    void delimiterFromManyLines_data();
    void delimiterFromManyLines();
    void matchingUsesTheColumnsContent_data();
    void matchingUsesTheColumnsContent();
    void twoColumnsForOneFieldClash();
};

// Each row names a file, the sheet index to read (0 for text files), and the titles and records
// expected, every cell as the text the file's own program would show.
void TestTableFile::readsFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<Rows>("rows");

    // Expects the byte-order mark gone from the first title, doubled quotation marks made single,
    // the CRLF inside the quoted cell kept as "\r\n" while record-ending CRLFs are dropped, and
    // the empty last cell kept as an empty string.
    QTest::newRow("quoted CSV with a BOM, CRLF and a line break in a cell")
        << fixture("quoted.csv") << 0 << QStringList{"Number", "Name", "Comment 1"}
        << Rows{{"1", "Smith, J.", "said \"hello\""}, {"2", "plain", "two\r\nlines"}, {"3", "last", ""}};
    // The semicolon is expected as the delimiter here, so "1,50" is one cell, and "2;5" is
    // expected whole as well.
    QTest::newRow("semicolons and decimal commas")
        << fixture("semicolon.csv") << 0 << QStringList{"name", "number", "Unit cost"}
        << Rows{{"Pipette", "10", "1,50"}, {"Gloves", "11", "2;5"}};
    // This fixture's bytes are expected to be read as Windows-1252, giving Å, ö, é and the euro
    // sign as Unicode text.
    QTest::newRow("Windows-1252") << fixture("latin.csv") << 0 << QStringList{"Name", "Comment 1"}
                                  << Rows{{QString::fromUtf8("Åström"), QString::fromUtf8("café 5 €")}};
    QTest::newRow("TSV") << fixture("tabs.tsv") << 0 << QStringList{"Number", "Name", "Comment 1"}
                         << Rows{{"7", "A, b; c", "x"}, {"8", "D", ""}};
    // XLSX cells are expected as shown under their formats: a date as "29.02.2024", 0.5 as "0.50",
    // grouping and percent applied, and an empty cell as an empty string in its place so every row
    // keeps all five columns.
    QTest::newRow("XLSX first sheet: dates, number formats, empty cells")
        << fixture("two_sheets.xlsx") << 0
        << QStringList{"Number", "Name", "Received", "Concentration", "Comment 1"}
        << Rows{{"1", "E. coli K12", "29.02.2024", "0.50", "first"},
                {"2", QString::fromUtf8("Ställ"), "", "1,234.50", ""},
                {"3", "", "2023-12-31 13:45", "300%", "kept"}};
    // The "#" of the commented title line is expected gone from the titles, while commas inside
    // tab-separated cells stay part of the cell text.
    QTest::newRow("TAB export with a commented title line of blanks")
        << fixture("commented.tab") << 0 << QStringList{"ID", "Name", "Genotype", "Comment"}
        << Rows{{"1", "W303", "leu2-3,112 trp1-1", "from A, B"}, {"2", "BY4741", "his3, leu2", ""},
                {"3", "S288C", "wild type", "kept, checked"}};
    QTest::newRow("XLSX second sheet") << fixture("two_sheets.xlsx") << 1 << QStringList{"Name", "Length bp"}
                                       << Rows{{"pUC19", "2686"}};
    QTest::newRow("UTF-16 with its byte-order mark")
        << fixture("utf16.txt") << 0 << QStringList{"Number", "Name"} << Rows{{"1", QString::fromUtf8("Åström µ")}};
    // Values too large, infinite or not a number cannot be dates, so under a date format they are
    // expected as the number's own text; only the last value, a real date, is formatted.
    QTest::newRow("XLSX numbers no date can be, under a date format, as written")
        << fixture("dates_beyond.xlsx") << 0 << QStringList{"Received"}
        << Rows{{"1e308"}, {"inf"}, {"nan"}, {"-1E+20"}, {"2024-02-29"}};
    // XLS numbers are expected in plain form ("0.5", "1234.5") rather than under a display format,
    // and the date in year-month-day order.
    QTest::newRow("XLS first sheet: text, numbers, a date, an empty cell")
        << fixture("legacy.xls") << 0 << QStringList{"Number", "Name", "Received", "Concentration"}
        << Rows{{"1", "E. coli K12", "2024-02-29", "0.5"}, {"2", QString::fromUtf8("Ställ"), "", "1234.5"}};
    QTest::newRow("XLS second sheet") << fixture("legacy.xls") << 1 << QStringList{"Name", "Length bp"}
                                      << Rows{{"pUC19", "2686"}};
    // ODS expectations: the two spaces inside "E. coli  K12" kept, line breaks inside a cell as
    // "\n", notes left out, a repeated row giving two rows, and nothing read past the last filled
    // row.
    QTest::newRow("ODS: shown texts, spaces, line breaks, notes left out, repeats, the sheet's filled-out end")
        << fixture("two_sheets.ods") << 0 << QStringList{"Number", "Name", "Received"}
        << Rows{{"1", "E. coli  K12", "29.02.2024"},
                {"2", "two\nlines\nand more", ""},
                {"same", "same", ""},
                {"same", "same", ""}};
    QTest::newRow("ODS second sheet") << fixture("two_sheets.ods") << 1 << QStringList{"Name", "Length bp"}
                                      << Rows{{"pUC19", "2686"}};
}

// Reads the whole file through TableFile::read, which returns the titles apart from the records,
// and compares both cell by cell.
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

// All three workbook formats are expected to list their sheets in workbook order, the same index
// readsFixtures passes; a delimited text file has no sheets and gives an empty list.
void TestTableFile::workbookSheets()
{
    QCOMPARE(TableFile::sheetNames(fixture("two_sheets.xlsx")), (QStringList{"Strains", "Plasmids"}));
    QCOMPARE(TableFile::sheetNames(fixture("legacy.xls")), (QStringList{"Strains", "Plasmids"}));
    QCOMPARE(TableFile::sheetNames(fixture("two_sheets.ods")), (QStringList{"Strains", "Plasmids"}));
    QCOMPARE(TableFile::sheetNames(fixture("tabs.tsv")), QStringList());
    QVERIFY(TableFile::isXlsx(fixture("two_sheets.xlsx")));
    QVERIFY(!TableFile::isXlsx(fixture("tabs.tsv")));
}

// Each row is a cell's numeric value, a format code and the text expected; the serial day 45351 is
// expected to show as 29 February 2024, and its fraction .75 as 18:00.
void TestTableFile::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");

    // An empty code is expected to behave as "General".
    QTest::newRow("general whole") << 2686.0 << "" << "2686";
    // 0.1 + 0.2 is 0.30000000000000004 in binary floating point; General is expected to round it
    // to "0.3" rather than show every digit.
    QTest::newRow("general fraction") << 0.1 + 0.2 << "General" << "0.3";
    QTest::newRow("fixed decimals") << 2.5 << "0.00" << "2.50";
    QTest::newRow("grouping") << 1234567.0 << "#,##0" << "1,234,567";
    QTest::newRow("percent") << 0.125 << "0.0%" << "12.5%";
    QTest::newRow("builtin short date") << 45351.0 << TableFile::builtinFormat(14) << "2024-02-29";
    QTest::newRow("day first") << 45351.0 << "dd/mm/yyyy" << "29/02/2024";
    // "mm" right after an hour means minutes, so it must give "00" here, while "mmm" gives the
    // month's short name.
    QTest::newRow("minutes after hours") << 45351.75 << "d mmm yyyy h:mm" << "29 Feb 2024 18:00";
    // 0.75 of a day is 18:00, shown on the twelve-hour clock as "6:00 PM" with no leading zero.
    QTest::newRow("twelve-hour clock") << 0.75 << "h:mm AM/PM" << "6:00 PM";
    // "@" marks the cell as text, so the number is expected as plain "12".
    QTest::newRow("text format") << 12.0 << "@" << "12";
}

void TestTableFile::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, code);
    QFETCH(QString, shown);
    QCOMPARE(TableFile::formatNumber(value, code), shown);
}

// Starts with the zip local-header signature "PK\x03\x04" and then 200 junk bytes: it looks like a
// workbook but cannot be unpacked, and read must throw CryoError rather than return a table or
// crash.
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

// Each refusal is checked by its language key and its arguments, so the test does not depend on
// translated wording; the message must still contain every argument.
void TestTableFile::hostileFilesRefused_data()
{
    QTest::addColumn<QString>("file");         // a fixture, or made here when it starts with "make:"
    QTest::addColumn<QString>("key");          // the refusal's language text
    QTest::addColumn<QStringList>("named");    // what it names, in order

    // Limits are expected in the current locale's number format, as the messages show them; with
    // English settings a limit of 1000 would read "1,000".
    const QString columns = QLocale().toString(TableFile::MaxColumns);
    const QString rows = QLocale().toString(TableFile::MaxRows);
    const QString cells = QLocale().toString(TableFile::MaxCells);
    // The offending cell is expected as the file wrote its reference, followed by the column and
    // row limits, so the user can find it.
    QTest::newRow("XLSX column beyond a sheet (eight letters)")
        << fixture("column_beyond.xlsx") << "Import_file_cell_beyond" << QStringList{"AATYHWUR1", columns, rows};
    QTest::newRow("XLSX row beyond a sheet") << fixture("row_beyond.xlsx") << "Import_file_cell_beyond"
                                             << QStringList{"A2000000000", columns, rows};
    // An ODS column-repeat count that would carry text past the last allowed column is refused,
    // naming the first cell beyond it.
    QTest::newRow("ODS text repeated beyond the last column")
        << fixture("wide_repeat.ods") << "Import_file_cell_beyond" << QStringList{"XFE1", columns, rows};
    // A quotation never closed would swallow the rest of the file into one cell; the refusal names
    // a line, 3 in this fixture.
    QTest::newRow("quotation never closed, named by its line")
        << fixture("open_quote.csv") << "Import_file_open_quote" << QStringList{"3"};
    QTest::newRow("binary data") << "make:binary" << "Import_file_not_a_table" << QStringList();
    // The limit is named in whole mebibytes, the same division zipBomb uses to size its sheet.
    QTest::newRow("zip bomb") << "make:bomb" << "Import_file_too_large"
                              << QStringList{QLocale().toString(TableFile::MaxUnpackedBytes / (1024 * 1024))};
    QTest::newRow("text beyond the rows of a sheet") << "make:rows" << "Import_file_too_many_rows" << QStringList{rows};
    QTest::newRow("text beyond the columns of a sheet")
        << "make:columns" << "Import_file_too_many_columns" << QStringList{columns};
    QTest::newRow("text of too many cells") << "make:cells" << "Import_file_too_many_cells" << QStringList{cells};
    QTest::newRow("one wide row makes every row wide") << "make:wide" << "Import_file_too_many_cells"
                                                       << QStringList{cells};
}

// Rows whose file starts with "make:" get it built in a fresh temporary folder, removed when dir
// goes out of scope; other rows read a fixture in place.
void TestTableFile::hostileFilesRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QStringList, named);

    QTemporaryDir dir;
    // Each built file sits just past one limit. For "make:cells", every line ",,,,,,,,,\n" has
    // nine commas and so ten empty cells, and MaxCells / 10 + 1 lines exceed MaxCells even after
    // the division rounds down: a limit of 1,000 gives 101 lines and 1,010 cells.
    if (file == QLatin1String("make:binary")) {
        // A PNG signature and header followed by filler, named .xls so the extension points to a
        // workbook while the content is neither a workbook nor text.
        file = written(dir, QStringLiteral("picture.xls"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(500, '\x7f'));
    } else if (file == QLatin1String("make:bomb")) {
        file = zipBomb(dir);
    } else if (file == QLatin1String("make:rows")) {
        // MaxRows + 1 lines of one cell each: one line more than the limit.
        file = written(dir, QStringLiteral("rows.csv"), QByteArray("a\n").repeated(TableFile::MaxRows + 1));
    } else if (file == QLatin1String("make:columns")) {
        // MaxColumns commas followed by "a" make MaxColumns + 1 cells on one line, as the two
        // commas of "a,a,a" make three cells.
        file = written(dir, QStringLiteral("columns.csv"), QByteArray("a,").repeated(TableFile::MaxColumns) + "a\n");
    } else if (file == QLatin1String("make:cells")) {
        // Empty cells are the cheapest to hold and still count.
        file = written(dir, QStringLiteral("cells.csv"), QByteArray(",,,,,,,,,\n").repeated(TableFile::MaxCells / 10 + 1));
    } else if (file == QLatin1String("make:wide")) {
        // A first line of MaxColumns cells (MaxColumns − 1 commas) and then MaxCells / MaxColumns
        // one-cell lines; few cells are written, but counted at the widest row's width they pass
        // MaxCells: 100 columns and a 1,000-cell limit give 11 rows × 100 = 1,100.
        file = written(dir, QStringLiteral("wide.csv"),
                       QByteArray(",").repeated(TableFile::MaxColumns - 1) + "a\n"
                           + QByteArray("a\n").repeated(TableFile::MaxCells / TableFile::MaxColumns));
    }
    // A read that returns reaches QFAIL; an exception of another type leaves the slot and fails it
    // too, so only TableFile::Error with the right key and arguments passes.
    try {
        TableFile::read(file);
        QFAIL("the file was read");
    } catch (const TableFile::Error &e) {
        QCOMPARE(e.key(), key);
        QCOMPARE(e.args(), named);
        for (const QString &n : named)
            QVERIFY2(e.message().contains(n), qPrintable(e.message()));
    }
}

void TestTableFile::progressAndCancel()
{
    QTemporaryDir dir;
    // 300,000 identical lines of 20 bytes make a 6,000,000-byte file; the first line becomes the
    // titles, leaving 299,999 records.
    const QString path = written(dir, QStringLiteral("long.csv"), QByteArray("some text,more text\n").repeated(300000));
    qint64 calls = 0;
    qint64 last = -1;
    qint64 whole = 0;
    // The callback gets the progress so far and the total; returning true lets the read go on.
    const FileTable table = TableFile::read(path, 0, [&](qint64 done, qint64 total) {
        ++calls;
        // QVERIFY returns from the function it is written in, but this callback must return bool,
        // so the check runs in a void lambda called at once; a failure is still recorded against
        // the test.
        [&] { QVERIFY(done >= last && done <= total); }();
        last = done;
        whole = total;
        return true;
    });
    QCOMPARE(table.rows.size(), 299999);
    // Progress is expected in batches: neither once per line, which would be 300,000 calls, nor
    // only a handful of times.
    QVERIFY(calls > 10 && calls < 1000);
    QVERIFY(whole > 0);

    // Stopped part-way: nothing is returned.
    qint64 seen = 0;
    // Returning false once a quarter is reached cancels; the reader must throw Cancelled rather
    // than hand back part of the table.
    QVERIFY_THROWS_EXCEPTION(TableFile::Cancelled, TableFile::read(path, 0, [&](qint64 done, qint64 total) {
        seen = done;
        return done < total / 4;
    }));
    // 3,000,000 is half the file's 6,000,000 bytes: the last progress seen must fall well short of
    // the end, so reading stopped soon after the callback first refused.
    QVERIFY(seen < 3000000);
    // The ODS reader must honour a refusal too, here at its very first report.
    QVERIFY_THROWS_EXCEPTION(TableFile::Cancelled, TableFile::read(fixture("two_sheets.ods"), 0, [](qint64, qint64) {
        return false;
    }));
}

void TestTableFile::xlsReaderFaultsAreRefusals()
{
    // A file the reading library overreads on (found by fuzzing): whatever
    // the library does, this process goes on.
    try {
        TableFile::sheetNames(fixture("freexl_overread.xls"));
        TableFile::read(fixture("freexl_overread.xls"));
    } catch (const CryoError &) {
    }

    // A reader that dies on the file refuses it, and one that says why, says so.
    QTemporaryDir dir;
    // The XLS reader program is taken from CRYOLEDGER_XLSREAD; its value is kept here so it can be
    // put back for the final read and the tests after this one.
    const QByteArray reader = qgetenv("CRYOLEDGER_XLSREAD");
    // One script writes a single byte and then kills itself with SIGSEGV, dying on a signal
    // mid-answer; the other writes a reason to stderr and exits with status 3.
    const QString dies = written(dir, QStringLiteral("dies.sh"), "#!/bin/sh\nprintf '\\002'\nkill -SEGV $$\n");
    const QString says = written(dir, QStringLiteral("says.sh"), "#!/bin/sh\necho 'the workbook is protected by a password' >&2\nexit 3\n");
    // Owner read and execute permission, enough for the script to be started as a program.
    QFile::setPermissions(dies, QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(says, QFile::ReadOwner | QFile::ExeOwner);
    // Points the variable at the given script, reads legacy.xls and returns the CryoError's
    // message; "<read>" means the read succeeded, so an unexpected success shows in the comparison
    // as that text.
    auto reason = [](const QString &readerPath) {
        qputenv("CRYOLEDGER_XLSREAD", readerPath.toLocal8Bit());
        try {
            TableFile::read(fixture("legacy.xls"));
        } catch (const CryoError &e) {
            return e.message();
        }
        return QStringLiteral("<read>");
    };
    const QString died = reason(dies);
    const QString said = reason(says);
    // Put back before any comparison, because a failing QCOMPARE returns from the slot and would
    // otherwise leave the script in place for later tests.
    qputenv("CRYOLEDGER_XLSREAD", reader);
    QCOMPARE(died, QStringLiteral("the workbook is damaged: its reader stopped on it"));
    QCOMPARE(said, QStringLiteral("the workbook is protected by a password"));
    // With the real reader back, legacy.xls yields its two records again.
    QCOMPARE(TableFile::read(fixture("legacy.xls")).rows.size(), 2);
}

void TestTableFile::memoryStaysNearTheText()
{
    // Runs first, while the process's peak is still its start.
    QTemporaryDir dir;
    // Reserved ahead so appending lines does not reallocate and copy the growing buffer again and
    // again.
    QByteArray text;
    text.reserve(40 * 1024 * 1024);
    // Each line is 115 bytes, so about 273,500 lines reach 30 MiB, well over the 100,000 rows
    // checked below.
    const QByteArray line = QByteArray("plasmid name,") + QByteArray(60, 'x') + ",a comment of a few words,12.5,2024-01-02\n";
    while (text.size() < 30 * 1024 * 1024)
        text += line;
    const QString path = written(dir, QStringLiteral("big.csv"), text);
    const qsizetype size = text.size();
    // The text is released so that only the reader's own memory is alive while it runs.
    text = QByteArray();
    const qint64 before = peakMemory();
    const FileTable table = TableFile::read(path);
    // How far the peak rose during the read; it must stay under six times the file's size, about
    // 180 MiB for this 30 MiB file.
    const qint64 grown = peakMemory() - before;
    QVERIFY(table.rows.size() > 100000);
    qInfo("%lld MB for %lld MB", grown >> 20, qint64(size) >> 20);
    QVERIFY2(grown < 6 * size, qPrintable(QStringLiteral("%1 MB for %2 MB").arg(grown >> 20).arg(size >> 20)));
}

// languageType is written into Language.ini to choose the language whose field titles are matched;
// mapping gives, for each header, the preview column it should match or -1 for none.
void TestTableFile::headersMatchFieldTitles_data()
{
    // In the English row " NAME " takes the name column and the later "Name" gets -1: each field
    // is expected to go to the first matching header only, and "Colour" matches no field.
    QTest::addColumn<QString>("languageType");
    QTest::addColumn<Module>("module");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QVector<int>>("mapping");

    // Preview columns of strains: 0 number, 1 name, 8 location, 9 comment 1, 14 species.
    QTest::newRow("English, any case, colon and blanks")
        << "1" << Module::Strain << QStringList{" NAME ", "number:", "Colour", "comment 1", "Species", "Name"}
        << QVector<int>{1, 0, -1, 9, 14, -1};
    // German titles are expected to match with case and accents ignored, "STUCKPREIS" and
    // "lagerort" among them.
    QTest::newRow("German, accents ignored")
        << "5" << Module::Inventory << QStringList{"Beschreibung", "STUCKPREIS", "lagerort", "Kaufdatum"}
        << QVector<int>{1, 10, 11, 6};
    // Matching uses only the chosen language's titles, so English headers in a German setup match
    // nothing.
    QTest::newRow("English titles in the German file do not match")
        << "5" << Module::Inventory << QStringList{"Description", "Unit cost"} << QVector<int>{-1, -1};
}

void TestTableFile::headersMatchFieldTitles()
{
    QFETCH(QString, languageType);
    QFETCH(Module, module);
    QFETCH(QStringList, headers);
    QFETCH(QVector<int>, mapping);

    // A folder without a database: only settings files are needed to produce the field titles.
    TestFolder folder(TestFolder::WithoutDatabase);
    QFile language(folder.file(QStringLiteral("Language.ini")));
    QVERIFY(language.open(QIODevice::WriteOnly));
    // Written and closed before the AppContext is built on the folder, so the chosen language is
    // in place when Importer asks for titles.
    language.write("[Language]\nType=" + languageType.toLatin1() + "\n");
    language.close();
    AppContext app(folder.path());
    app.settings.CreateInifile();
    // preMatch maps each header to a preview column of the module's titles, -1 where none fits.
    QCOMPARE(FileMapping::preMatch(headers, Importer(app).titles(Module(module))), mapping);
}

void TestTableFile::mappedColumnsMakeTheRequest()
{
    // The first sheet's columns are Number, Name, Received, Concentration and Comment 1, as
    // readsFixtures shows.
    const FileTable table = TableFile::read(fixture("two_sheets.xlsx"));
    // Name and comment 1 mapped, the number not: rows numbered from 1.
    const QVector<int> mapping{-1, 1, -1, -1, 9};
    // The last two arguments come back as the request's locationId and speciesId.
    const ImportRequest r = FileMapping::request(Module::Strain, table, mapping, 5, 6);
    QCOMPARE(Importer::rowCount(r), 3);
    // No column is mapped to the number, so strainno is expected to count the rows from 1.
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

    // auto_titles.xlsx has generated titles "Column1".. on row 1; choosing index 1 takes sheet row
    // 2 as the titles and leaves records on rows 3 and 4, while choosing 0 keeps row 1 as titles
    // and turns the real titles into a record numbered 2.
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
    // With -1 every row is a record and each column gets an empty title.
    QTest::newRow("no title row: every row a record")
        << fixture("untitled.csv") << -1 << QStringList{"", "", ""}
        << Rows{{"1", "pUC19", "cloning"}, {"2", "pBR322", "old"}} << QVector<int>{1, 2} << true;
    // The line break inside record 2's cell pushes record 3's start further down, so its number is
    // not just one more than the previous record's.
    QTest::newRow("a cell with a line break: the next record on its own line")
        << fixture("quoted.csv") << 0 << QStringList{"Number", "Name", "Comment 1"}
        << Rows{{"1", "Smith, J.", "said \"hello\""}, {"2", "plain", "two\r\nlines"}, {"3", "last", ""}}
        << QVector<int>{2, 3, 6} << true;
}

// readRows returns the raw rows with their numbers; tabulate then takes the chosen row as titles,
// so one set of rows can be tabulated in different ways.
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
    // textLines is expected true for text files, whose numbers are line numbers, and false for
    // workbooks, whose numbers are sheet rows.
    QCOMPARE(table.textLines, textLines);
}

void TestTableFile::otherWorkbooksNumberedAsTheSheet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QVector<int>>("numbers");   // of the records under the first row

    // legacy.xls has its titles on row 1 and records on rows 2 and 3.
    QTest::newRow("xls") << fixture("legacy.xls") << "Number" << QVector<int>{2, 3};
    // Three empty rows between the first record and the next.
    QTest::newRow("ods, over its empty rows") << fixture("two_sheets.ods") << "Number" << QVector<int>{2, 6, 7, 8};
}

// XLS and ODS sheets take the title-row choice too, their records named by
// the sheet's row numbers.
void TestTableFile::otherWorkbooksNumberedAsTheSheet()
{
    QFETCH(QString, file);
    QFETCH(QString, firstTitle);
    QFETCH(QVector<int>, numbers);
    // Read once and tabulated twice below, with and without a title row.
    const FileRows rows = TableFile::readRows(file);
    QVERIFY(!rows.textLines);
    const FileTable titled = TableFile::tabulate(rows, 0);
    QCOMPARE(titled.headers.value(0), firstTitle);
    QCOMPARE(titled.rowNumbers, numbers);
    // read() is expected to take the first row as titles for these files, giving the same numbers.
    QCOMPARE(TableFile::read(file).rowNumbers, numbers);
    const FileTable untitled = TableFile::tabulate(rows, -1);
    QCOMPARE(untitled.rows.value(0).value(0), firstTitle);
    // Untitled, the title row becomes a record numbered 1 ahead of the others.
    QCOMPARE(untitled.rowNumbers, QVector<int>{1} + numbers);
}

// Each row is a text and the delimiter expected to be detected in it.
void TestTableFile::delimiterFromManyLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");

    // A title line with blanks but no tab, then 30 lines each with two tabs and three commas:
    // commas outnumber tabs on every line, yet tab is the delimiter expected.
    QString tabbed = QStringLiteral("# Strain Name Genotype\n");
    for (int i = 0; i < 30; ++i)
        tabbed += QStringLiteral("%1\tname, %1\tura3, leu2, his3\n").arg(i);
    QTest::newRow("title line without a tab, commas in the cells") << tabbed << "\t";
    // Every line has two semicolons, while commas occur only inside some cells; the decimal commas
    // must not win.
    QTest::newRow("semicolons with decimal commas")
        << "Name;Cost;Unit\na;1,5;g\nb;2,25;ml\nc;3;l, dry\n" << ";";
    // The note line has a comma and no "|", while the four table lines each have two "|".
    QTest::newRow("a note above the table")
        << "List of primers, 2024\nName|Sequence|Length\np1|ACGT|4\np2|GGCC|4\np3|AT|2\n" << "|";
    // Commas and semicolons inside quotation marks must not count, leaving one comma outside
    // quotes on each line.
    QTest::newRow("quoted commas") << "a,b\n\"1,2\",3\n\"4;5\",6\n" << ",";
}

void TestTableFile::delimiterFromManyLines()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QCOMPARE(QString(TableFile::detectDelimiter(text)), delimiter);
    // readDelimited is expected to keep the delimiter it detected on the table it returns.
    const FileTable detected = TableFile::readDelimited(text.toUtf8());
    QCOMPARE(QString(detected.delimiter), delimiter);
    // The user's choice overrides the detection.
    const FileTable chosen = TableFile::readDelimited(text.toUtf8(), QLatin1Char('#'));
    QCOMPARE(chosen.delimiter, QLatin1Char('#'));
}

// Each header's expected Plasmid preview column, -1 for none; the rows are passed so cell content
// can change the choice.
void TestTableFile::matchingUsesTheColumnsContent_data()
{
    // In the first row "# \"ID\"" is expected to match the number once "#", quotes and blanks are
    // set aside, "Plasmid  Name" the name and "Plasmid keywords " the keyword field.
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QVector<int>>("mapping");

    // Plasmid preview columns: 0 number, 1 name, 7 comment 1, 10 keyword.
    QTest::newRow("blanks, quotes, '#', the module's name and plurals")
        << QStringList{"# \"ID\"", "Plasmid  Name", "Plasmid keywords ", "Comment 1 "}
        << Rows{{"1", "pA", "k", "c"}} << QVector<int>{0, 1, 10, 7};
    // Only one of four name cells is filled, so "code" is expected to take the name column (1) and
    // "name" to stay unmapped, while Comment 1 still goes to 7.
    QTest::newRow("a mostly empty name column gives way to the code column")
        << QStringList{"code", "name", "Comment 1"}
        << Rows{{"pXY1", "", "a"}, {"pXY2", "", "b"}, {"pXY3", "old one", "c"}, {"pXY4", "", "d"}}
        << QVector<int>{1, -1, 7};
    // Both name cells filled: "name" keeps column 1, and "code", holding numbers, is expected as
    // the number, column 0.
    QTest::newRow("a filled name column keeps its field")
        << QStringList{"code", "name"} << Rows{{"7", "pA"}, {"8", "pB"}} << QVector<int>{0, 1};
    // An "ID" title is not enough: the cell "AB-1" is no number, so the column stays unmapped.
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
    // The module's singular and plural names are passed so titles that begin with them still match
    // once that word is taken off.
    QCOMPARE(FileMapping::preMatch(headers, titles, rows, {QStringLiteral("Plasmid"), QStringLiteral("Plasmids")}),
             mapping);
}

void TestTableFile::twoColumnsForOneFieldClash()
{
    // Expects every pair of columns mapped to one field, lower column first: field 1 sits in
    // columns 0, 3 and 5, giving (0,3), (0,5) and (3,5); field 3 appears once, and -1 never
    // clashes.
    QCOMPARE(FileMapping::clashes({1, -1, 3, 1, -1, 1}),
             (QVector<QPair<int, int>>{{0, 3}, {0, 5}, {3, 5}}));
    // Distinct fields plus any number of -1 give no clash.
    QVERIFY(FileMapping::clashes({0, 1, -1, -1}).isEmpty());
}

// QTEST_GUILESS_MAIN builds only a QCoreApplication, since reading and matching tables need no
// widgets.
QTEST_GUILESS_MAIN(TestTableFile)
#include "tst_tablefile.moc"
