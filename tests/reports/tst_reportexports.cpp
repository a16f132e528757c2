/*
 * Writes export formats to disk and checks the files with outside readers and with small parsers
 * written here. initTestCase must run first: it fills a fresh database with twelve strains, gives
 * strain 1 a genotype holding a semicolon and quotes, and builds the overview report that most
 * tests share through m_strains. It also sets m_dir, which every output path is built from. Texts
 * no database column can hold come from handMade documents, and the text that outside tools print
 * is searched or split into fields. cleanupTestCase drops the application context before it closes
 * the database.
 */
#include "DbFixture.h"
#include "ReportTestData.h"
#include "ToolRun.h"
#include "TestFolder.h"

#include "base/TimeStamp.h"
#include "context/AppContext.h"
#include "reports/ReportCommands.h"
#include "reports/ReportExport.h"
#include "reports/TReportForm.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using namespace ReportTestData;

// Every export format written and read back by a reader of its own: poppler
// for PDF, unrtf for RTF, tiffinfo for TIFF, Qt's image readers, a CSV
// parser, Qt's HTML reader.
class TestReportExports : public QObject
{
    Q_OBJECT

private:
    // Opened once for the whole class in initTestCase and closed in cleanupTestCase, so every test
    // sees the same twelve strains.
    DbFixture m_db;
    // Reset before m_db.close() so the context is gone before its database closes.
    std::unique_ptr<AppContext> m_app;
    ReportDocument m_strains;   // twelve strains: two overview pages
    // path() appends names to this exactly as it stands, adding no separator.
    QString m_dir;

    // The tests treat the returned text as the tool's printed report and search it or split it
    // into lines.
    static QString run(const QString &program, const QStringList &args) { return runTool(program, args); }
    // Returns the trimmed value of the first "name:" line, or an empty string if there is none.
    // Matching name plus colon keeps "Pages" from matching "Page size". For example, "Pages:
    // 2" gives "2".
    static QString field(const QString &pdfinfo, const QString &name)
    {
        for (const QString &line : pdfinfo.split(QLatin1Char('\n')))
            if (line.startsWith(name + QLatin1Char(':')))
                return line.mid(name.size() + 1).trimmed();
        return QString();
    }
    // A one-page report of hand-made items, for texts no database column here can hold.
    static ReportDocument handMade(const QStringList &values)
    {
        // Each value becomes one text item 40 wide, and the items stand 45 apart from x = 10, so
        // three values sit at 10, 55 and 100. The item points at its text through the offset and
        // length that addText returns.
        ReportDocument doc;
        doc.title = QStringLiteral("Hand made");
        doc.startPage();
        float x = 10;
        for (const QString &v : values) {
            quint32 length = 0;
            const quint32 offset = doc.addText(v, &length);
            doc.addItem({x, 20, 40, 5, ReportBox::Kind::Text, ReportStyle::Value, offset, length});
            x += 45;
        }
        return doc;
    }
    // RFC 4180 fields with ";" between them.
    static QList<QStringList> parseCsv(const QString &text)
    {
        // A two-state scanner: inside quotes, separators and newlines belong to the value. A row
        // is stored only when a newline is reached, so the text must end with one or its last row
        // is lost.
        QList<QStringList> rows;
        QStringList row;
        QString value;
        bool quoted = false;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted) {
                // A doubled quote inside quotes gives one quote, so "ade2; ""his3""" reads as
                // ade2; "his3".
                if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    value += c;
                    ++i;
                } else if (c == QLatin1Char('"')) {
                    quoted = false;
                } else {
                    value += c;
                }
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == QLatin1Char(';')) {
                row << value;
                value.clear();
            } else if (c == QLatin1Char('\r')) {
            } else if (c == QLatin1Char('\n')) {
                row << value;
                rows << row;
                row.clear();
                value.clear();
            } else {
                value += c;
            }
        }
        return rows;
    }
    QString path(const QString &name) const { return m_dir + name; }

private slots:
    void initTestCase()
    {
        m_db.open();
        // Record 1's genotype, set next, needs both quoting and escaping in the text formats.
        insertRecords(m_db, Module::Strain, 12);
        m_db.exec(QStringLiteral("update strains set genotype = :g where id = 1"), {{"g", QStringLiteral("ade2; \"his3\"")}});
        m_app = m_db.openApp();
        TReportForm form(m_app->settings, m_app->texts);
        ReportCommands commands(m_app->DMod, form);
        // Twelve strains fill two overview pages: the CSV test below counts nine records on the
        // first page and three on the second.
        m_strains = commands.build(ReportSource::modulePage(Module::Strain), ReportKind::Overview, ReportScope::All);
        QCOMPARE(m_strains.pageCount(), 2);
        m_dir = m_db.folder().path();
    }
    void cleanupTestCase()
    {
        m_app.reset();
        m_db.close();
    }

    // Title from the report, author and subject added after the writer, every
    // page, the text searchable; a file already there is replaced.
    void pdf()
    {
        // Writes a 200,000-byte file of 'x' first. If the writer wrote over it without cutting it
        // short, those bytes would stay after the PDF and pdfinfo would read them too.
        const QString file = path(QStringLiteral("strains.pdf"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'x'));
        old.close();

        // write returns the files it wrote: one for a PDF.
        QCOMPARE(ReportExport::write(m_strains, ReportExport::Format::Pdf, file), QStringList{file});
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        QCOMPARE(field(info, QStringLiteral("Pages")), QStringLiteral("2"));
        QCOMPARE(field(info, QStringLiteral("Title")), QStringLiteral("Strains | Overview"));
        QCOMPARE(field(info, QStringLiteral("Author")), QStringLiteral("Cryoledger"));
        QCOMPARE(field(info, QStringLiteral("Subject")), QStringLiteral("Cryoledger PDF export"));
        QCOMPARE(field(info, QStringLiteral("Encrypted")), QStringLiteral("no"));
        // 842 x 595 points is A4 turned to landscape.
        QVERIFY2(field(info, QStringLiteral("Page size")).startsWith(QLatin1String("842 x 595")), qPrintable(info));

        // -layout keeps items at their places on the line, and "-" sends the text to standard
        // output.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        // The space after "rec-1" keeps "rec-10" to "rec-12" from passing for it.
        QVERIFY2(text.contains(QLatin1String("rec-1 ")) && text.contains(QLatin1String("rec-12")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Genotype:")));
        QVERIFY(text.contains(QLatin1String("ade2; \"his3\"")));
        // The footer on both pages: the date of printing, the records, the page.
        const QStringList pages = text.split(QLatin1Char('\f'));
        for (int p = 0; p < 2; ++p) {
            const QString &page = pages.value(p);
            QVERIFY2(page.contains(QStringLiteral("Page %1 of 2").arg(p + 1)), qPrintable(page));
            QVERIFY(page.contains(QLatin1String("Records: 12")));
            // The date is formatted through the same TimeStamp call and locale that the report
            // uses.
            QVERIFY(page.contains(QLatin1String("Printed: ") + TimeStamp::shortDate(QDate::currentDate(), m_app->texts.locale())));
        }
    }

    // Author and subject are set on the file as written and on one that
    // already carries them; the title and the page stay. A file whose
    // cross-reference table points elsewhere is refused and left as it was.
    void pdfInfoUpdateKeepsTheTitle_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addRow("as written") << QString();
        QTest::addRow("second update") << QStringLiteral("update");
        QTest::addRow("table points elsewhere") << QStringLiteral("table");
    }
    void pdfInfoUpdateKeepsTheTitle()
    {
        QFETCH(QString, damage);
        const QString file = path(QStringLiteral("info.pdf"));
        ReportExport::write(handMade({QStringLiteral("rec-1")}), ReportExport::Format::Pdf, file);
        if (damage == QLatin1String("update")) {
            // Gives the file an author and subject already, so the update below must replace them.
            ReportExport::addPdfInfo(file, QStringLiteral("First"), QStringLiteral("First"));
        } else if (damage == QLatin1String("table")) {
            // The writer's table lists the document information first
            // (object 1): send that entry to the file's start.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray pdf = f.readAll();
            // Finds the cross-reference section. table + 6 lies past "\nxref\n", the next newline
            // ends the "0 N" header, and each entry is 20 bytes, so + 20 skips object 0's free
            // entry.
            const int table = pdf.indexOf("\nxref\n0 ");
            QVERIFY(table > 0);
            const int entry = pdf.indexOf('\n', table + 6) + 1 + 20;   // past object 0's entry
            // Within an entry, 10 offset digits, a space, 5 generation digits and a space come
            // first, so position 17 holds the 'n' of an object in use.
            QCOMPARE(pdf.mid(entry + 17, 1), QByteArray("n"));
            // Zeroing the ten offset digits points object 1 at the file's first byte.
            pdf.replace(entry, 10, "0000000000");
            QVERIFY(f.seek(0));
            f.write(pdf);
            f.close();
            // The update must throw WriteError, and the file must then hold exactly the damaged
            // bytes written above.
            QVERIFY_THROWS_EXCEPTION(ReportExport::WriteError,
                                     ReportExport::addPdfInfo(file, QStringLiteral("Second"), QStringLiteral("Subject")));
            QFile after(file);
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), pdf);
            return;
        }
        ReportExport::addPdfInfo(file, QStringLiteral("Second"), QStringLiteral("Subject"));
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        QCOMPARE(field(info, QStringLiteral("Title")), QStringLiteral("Hand made"));
        QCOMPARE(field(info, QStringLiteral("Author")), QStringLiteral("Second"));
        QCOMPARE(field(info, QStringLiteral("Subject")), QStringLiteral("Subject"));
        QCOMPARE(field(info, QStringLiteral("Pages")), QStringLiteral("1"));
    }

    void csv()
    {
        const QString file = path(QStringLiteral("strains.csv"));
        ReportExport::write(m_strains, ReportExport::Format::Csv, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file starts with the UTF-8 byte order mark.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // The three mark bytes are skipped before parsing.
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes.mid(3)));
        // Per page: the title, the labels, the records, the footer.
        QCOMPARE(rows.size(), 3 + 9 + 3 + 3);
        QCOMPARE(rows[1], (QStringList{"Number:", "Name:", "Plasmid(s):", "Marker(s):", "Genotype:", "Strain position:"}));
        QCOMPARE(rows[2].value(0), QStringLiteral("1"));
        QCOMPARE(rows[2].value(4), QStringLiteral("ade2; \"his3\""));
        // The row before the last footer is the last record of page two.
        QCOMPARE(rows[rows.size() - 2].value(1), QStringLiteral("rec-12"));
        QCOMPARE(rows.last().value(2), QStringLiteral("Page 2 of 2"));
        // Quotes only where needed.
        QVERIFY(bytes.contains("\r\n2;rec-2;;;;\r\n"));
    }

    // Letters outside any 8-bit code page survive the text exports.
    void textExportsKeepEveryLetter()
    {
        // The newline in "two\nlines" must be quoted in the CSV to come back as one field rather
        // than end the row.
        const ReportDocument doc = handMade({QStringLiteral("α-amylase → β"), QStringLiteral("Müller"),
                                             QStringLiteral("two\nlines")});
        ReportExport::write(doc, ReportExport::Format::Csv, path(QStringLiteral("letters.csv")));
        ReportExport::write(doc, ReportExport::Format::Text, path(QStringLiteral("letters.txt")));
        QFile csvFile(path(QStringLiteral("letters.csv")));
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        // The whole file must read back as a single row of three fields.
        QCOMPARE(parseCsv(QString::fromUtf8(csvFile.readAll().mid(3))),
                 (QList<QStringList>{{QStringLiteral("α-amylase → β"), QStringLiteral("Müller"),
                                      QStringLiteral("two\nlines")}}));
        QFile textFile(path(QStringLiteral("letters.txt")));
        QVERIFY(textFile.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(textFile.readAll());
        QVERIFY2(text.contains(QStringLiteral("α-amylase → β")) && text.contains(QStringLiteral("Müller")),
                 qPrintable(text));
    }

    // Simple text: the page's lines at their places, no empty lines.
    void simpleText()
    {
        const QString file = path(QStringLiteral("strains.txt"));
        ReportExport::write(m_strains, ReportExport::Format::Text, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList pages = QString::fromUtf8(f.readAll()).split(QLatin1Char('\f'));
        QCOMPARE(pages.size(), 2);
        // SkipEmptyParts only tidies the split; the check below that no "\n\n" occurs is what bars
        // empty lines.
        const QStringList lines = pages[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("Strains | Overview"));
        QVERIFY(lines[1].startsWith(QLatin1String("Number:")));
        QVERIFY(!pages[0].contains(QLatin1String("\n\n")));
        // The name stands in its column on every record line.
        const int column = lines[2].indexOf(QLatin1String("rec-1"));
        QVERIFY(column > 0);
        QCOMPARE(lines[3].indexOf(QLatin1String("rec-2")), column);
    }

    void html()
    {
        const QString file = path(QStringLiteral("strains.html"));
        ReportExport::write(m_strains, ReportExport::Format::Html, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        // Reading the file through Qt's HTML parser checks that the quoted genotype is escaped so
        // that it comes back as text.
        QTextDocument reader;
        reader.setHtml(html);
        const QString text = reader.toPlainText();
        QVERIFY(text.contains(QLatin1String("rec-12")));
        QVERIFY(text.contains(QLatin1String("ade2; \"his3\"")));
        // Each report page is one element with class "page".
        QCOMPARE(html.count(QLatin1String("class=\"page\"")), 2);
        // No src or href means the file loads no images and links to nothing outside itself.
        QVERIFY(!html.contains(QLatin1String("src=")) && !html.contains(QLatin1String("href=")));
    }

    void rtf()
    {
        const QString file = path(QStringLiteral("letters.rtf"));
        // Braces and backslashes are RTF control characters, so these texts must be escaped to
        // come through.
        const ReportDocument doc = handMade({QStringLiteral("{braces} \\ back"), QStringLiteral("α-amylase")});
        ReportExport::write(doc, ReportExport::Format::Rtf, file);
        const QString text = run(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
        QVERIFY2(text.contains(QLatin1String("{braces} \\ back")), qPrintable(text));
        // Letters past 8 bits travel as Unicode escapes (the reader here prints them as "?").
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(raw.readAll().contains("\\u945?-amylase"));

        const QString strains = path(QStringLiteral("strains.rtf"));
        ReportExport::write(m_strains, ReportExport::Format::Rtf, strains);
        const QString strainText = run(QStringLiteral("unrtf"), {QStringLiteral("--text"), strains});
        QVERIFY(strainText.contains(QLatin1String("Strains | Overview")));
        QVERIFY(strainText.contains(QLatin1String("rec-12")));
    }

    void tiffHoldsEveryPage()
    {
        const QString file = path(QStringLiteral("strains.tif"));
        QCOMPARE(ReportExport::write(m_strains, ReportExport::Format::Tiff, file), QStringList{file});
        const QString info = run(QStringLiteral("tiffinfo"), {file});
        // tiffinfo prints one directory per image, so the count of 2 means one image per page.
        QCOMPARE(info.count(QLatin1String("TIFF Directory")), 2);
        // 1754 x 1240 pixels is A4 landscape at 150 dots per inch.
        QVERIFY2(info.contains(QLatin1String("Image Width: 1754 Image Length: 1240")), qPrintable(info));
    }

    // One file per page: the chosen name, then "-2", "-3" before the extension.
    void imagesOnePerPage_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("readerFormat");
        QTest::newRow("JPEG") << int(ReportExport::Format::Jpeg) << QByteArray("jpeg");
        QTest::newRow("BMP") << int(ReportExport::Format::Bmp) << QByteArray("bmp");
        QTest::newRow("GIF") << int(ReportExport::Format::Gif) << QByteArray("gif");
    }
    void imagesOnePerPage()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, readerFormat);
        const auto f = ReportExport::Format(format);
        // Each format writes into its own subfolder, so the data rows never see each other's
        // files.
        const QString dir = path(QString::fromLatin1(readerFormat) + QLatin1Char('/'));
        QVERIFY(QDir().mkpath(dir));
        const QString suffix = ReportExport::suffix(f);
        const QString two = dir + QStringLiteral("strains.") + suffix;
        // The second page's file takes "-2" before the extension, beside the name that was chosen.
        QCOMPARE(ReportExport::write(m_strains, f, two),
                 (QStringList{two, dir + QStringLiteral("strains-2.") + suffix}));
        for (const QString &file : {two, dir + QStringLiteral("strains-2.") + suffix}) {
            QImageReader reader(file);
            QCOMPARE(reader.format(), readerFormat);
            QCOMPARE(reader.size(), QSize(1754, 1240));
            const QImage image = reader.read();
            QVERIFY(!image.isNull());
            // The text is on it: dark pixels in the title's place.
            const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
            int dark = 0;
            // Counts pixels darker than mid-gray in the box where the title is drawn; more than
            // 100 shows that text was rendered.
            for (int y = 59; y < 95; ++y)
                for (int x = 59; x < 400; ++x)
                    dark += qGray(gray.pixel(x, y)) < 128;
            QVERIFY(dark > 100);
        }
        const QString one = dir + QStringLiteral("single.") + suffix;
        // A one-page report writes only the chosen name, with no "-2" file.
        QCOMPARE(ReportExport::write(handMade({QStringLiteral("x")}), f, one), QStringList{one});
        QVERIFY(!QFile::exists(dir + QStringLiteral("single-2.") + suffix));
    }

    void unwritableTargetIsReported()
    {
        // The parent folders do not exist, so the target cannot be opened.
        const QString file = path(QStringLiteral("no/such/folder/strains.csv"));
        // Covers a text format, PDF, multi-page TIFF and a one-file-per-page image format; each
        // must throw a CryoError whose message holds the phrase checked below.
        for (auto f : {ReportExport::Format::Csv, ReportExport::Format::Pdf, ReportExport::Format::Tiff,
                       ReportExport::Format::Gif}) {
            try {
                ReportExport::write(m_strains, f, file);
                QFAIL("no error");
            } catch (const CryoError &e) {
                QVERIFY(e.message().contains(QLatin1String("Unable to write to")));
            }
        }
    }
};

QTEST_MAIN(TestReportExports)
#include "tst_reportexports.moc"
