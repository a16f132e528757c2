/*
 * Tests how report designs are laid out over small datasets written straight into the fixture
 * database, then opened by start() as an AppContext with a TReportForm. build() runs
 * ReportCommands for a ReportSource and ReportKind and returns a ReportDocument, and the tests
 * read it back page by page through pageItems() and text(). Several tests call ReportText::fit and
 * QFontMetricsF directly to check wrapping, shrinking and cutting, and one paints a page with
 * ReportRenderer and inspects its pixels. Settings and the interface language are changed on disk
 * between builds to show that titles, labels and footers are read at each build. init() gives each
 * test a fresh database, and cleanup() drops the form, then the context, then closes the database.
 */
#include "DbFixture.h"
#include "ReportTestData.h"
#include "ToolRun.h"

#include "base/AppSettings.h"
#include "base/IniFile.h"
#include "base/TimeStamp.h"
#include "context/AppContext.h"
#include "reports/ReportCommands.h"
#include "reports/ReportExport.h"
#include "reports/TReportForm.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ReportTestData;

// The designs laid out over real datasets: pages, rows per page, boxes that
// cut what does not fit, titles and labels read afresh at each build.
class TestReportLayout : public QObject
{
    Q_OBJECT

private:
    // Opened by init() before each test and closed by cleanup(). Tests insert their rows here
    // before start(), so the context opens over data that is already complete.
    DbFixture m_db;
    // Null until start(). build() and the non-null path of setSetting() dereference it, so both
    // need start() to have run.
    std::unique_ptr<AppContext> m_app;
    // Built from the context's settings and texts, so cleanup() resets it before m_app and it
    // never outlives them.
    std::unique_ptr<TReportForm> m_form;

    // Seeding comes first and start() follows, so the context and the form are created over the
    // finished dataset and the language file as written at that moment.
    void start()
    {
        m_app = m_db.openApp();
        m_form = std::make_unique<TReportForm>(m_app->settings, m_app->texts);
    }
    // Each call makes a new ReportCommands over the context's data module and the shared form,
    // always with ReportScope::All, so every record of the source is laid out.
    ReportDocument build(ReportSource source, ReportKind kind)
    {
        ReportCommands commands(m_app->DMod, *m_form);
        return commands.build(source, kind, ReportScope::All);
    }
    // Items on a page showing a record's name, and their tops.
    static QVector<double> recordTops(const ReportDocument &doc, int page)
    {
        QVector<double> tops;
        int count = 0;
        // pageItems returns a pointer to the page's first item and writes the item count to count.
        // Both loops stay inside that count.
        const ReportDocument::Item *items = doc.pageItems(page, &count);
        // Only items whose text starts with "rec-" count, as the names inserted by these tests do.
        // Headers, labels and footer lines are skipped, and a page with no records gives an empty
        // vector.
        for (int i = 0; i < count; ++i)
            if (doc.text(items[i]).startsWith(QLatin1String("rec-")))
                tops << items[i].y;
        return tops;
    }
    static QStringList pageTexts(const ReportDocument &doc, int page)
    {
        // Collects every item's text in page order, including titles, labels and footer lines.
        // Callers only use contains() on the result, so an item's position is never checked
        // through this helper.
        QStringList texts;
        int count = 0;
        const ReportDocument::Item *items = doc.pageItems(page, &count);
        for (int i = 0; i < count; ++i)
            texts << doc.text(items[i]);
        return texts;
    }
    // The interface language (and with it the settings file the next start() reads).
    void setLanguage(const QString &type)
    {
        // Writes Type in the Language section of Language.ini in the fixture folder. The values
        // used below are the codes "1" to "5", and "5" gives the German texts.
        IniFile(m_db.folder().file(QStringLiteral("Language.ini")))
            .writeString(QStringLiteral("Language"), QStringLiteral("Type"), type);
    }
    // Rewrites a key of the settings file, or drops it when value is null.
    void setSetting(const QString &section, const QString &key, const QString &value)
    {
        // A null value removes the key. An empty but non-null string still goes to WriteStrToIni
        // and is stored as an empty value.
        if (!value.isNull()) {
            // Written through the running context's settings, so start() must have run. The next
            // build picks up the new value.
            m_app->settings.WriteStrToIni(section, key, value);
            return;
        }
        // The removal edits the English settings file by hand: it reads the whole file, drops the
        // key's lines and writes everything back.
        QFile file(m_db.folder().file(QStringLiteral("Cryoledger_en.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        file.close();
        bool inSection = false;
        // inSection becomes true at a header equal to [section], ignoring case, and false at the
        // next header. Inside it, a line starting with key= is removed and i-- makes the line that
        // slides into the gap be checked as well. The '=' in the prefix keeps key 7 from matching
        // a line for key 70.
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (line.startsWith(QLatin1Char('[')))
                inSection = line.compare(QLatin1Char('[') + section + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
            else if (inSection && line.startsWith(key + QLatin1Char('=')))
                lines.removeAt(i--);
        }
        // The file is truncated and rewritten from the remaining lines. A trailing newline
        // survives because split() left an empty last element that join() turns back into it.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
    }

private slots:
    // Each test starts on an empty database, so rows inserted by one test never reach the next.
    void init() { m_db.open(); }
    // Reset order matters: the form is built from the context's members, so it goes first, and the
    // database is closed last.
    void cleanup()
    {
        m_form.reset();
        m_app.reset();
        m_db.close();
    }

    // Record bands stack below the page header until the footer; a detailed
    // record takes a page of its own; the species designs give one page per species.
    void pagesAndRowsPerPage_data()
    {
        // Other values are indexes for ModuleCatalog::moduleAt. The custom column chooses the
        // custom design of that module instead of the stock one.
        QTest::addColumn<int>("module");   // -1: species
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pages");
        // Counted with recordTops on page 0, so only items whose text starts with "rec-" count.
        QTest::addColumn<int>("firstPageRows");
        QTest::addColumn<double>("rowPitch");   // mm between the first two rows
        // Kinds are stored as ints in the data table and turned back into ReportKind by the test.
        const int overview = int(ReportKind::Overview);
        const int detail = int(ReportKind::Detail);
        // Landscape printable height 190 mm, portrait 277 mm, footer 6 mm.
        QTest::newRow("strain overview, three") << 0 << false << overview << 3 << 1 << 3 << 16.0;
        // Nine rows of 16 mm fill the first strain page. A tenth record therefore opens a second
        // page, leaving nine rows on the first.
        QTest::newRow("strain overview, a full page") << 0 << false << overview << 9 << 1 << 9 << 16.0;
        QTest::newRow("strain overview, one more") << 0 << false << overview << 10 << 2 << 9 << 16.0;
        // Each design has its own row pitch and so its own capacity. The stock plasmid design fits
        // 14 rows at 11 mm, while the custom one fits 12 at 13 mm.
        QTest::newRow("oligo overview") << 1 << false << overview << 13 << 2 << 12 << 13.0;
        QTest::newRow("plasmid overview") << 2 << false << overview << 15 << 2 << 14 << 11.0;
        QTest::newRow("custom plasmid overview") << 2 << true << overview << 15 << 2 << 12 << 13.0;
        QTest::newRow("antibody overview") << 3 << false << overview << 16 << 1 << 16 << 10.0;
        QTest::newRow("custom antibody overview") << 3 << true << overview << 16 << 2 << 13 << 12.0;
        QTest::newRow("inventory overview") << 4 << false << overview << 17 << 2 << 16 << 10.0;
        QTest::newRow("custom inventory overview") << 4 << true << overview << 19 << 2 << 18 << 9.0;
        // A detailed record takes a whole page, so the page count equals the record count and the
        // first page holds one row.
        QTest::newRow("strain detail") << 0 << false << detail << 3 << 3 << 1 << 0.0;
        QTest::newRow("custom oligo detail") << 1 << true << detail << 3 << 3 << 1 << 0.0;
        QTest::newRow("inventory detail") << 4 << false << detail << 2 << 2 << 1 << 0.0;
        // An empty dataset still gives one page with header and footer, and no record rows.
        QTest::newRow("strain overview, empty") << 0 << false << overview << 0 << 1 << 0 << 0.0;
        QTest::newRow("antibody detail, empty") << 3 << false << detail << 0 << 1 << 0 << 0.0;
        // Species names are not counted as record rows, so firstPageRows is 0 and only the page
        // count and the per-page "Species n" text are checked.
        QTest::newRow("species overview") << -1 << false << overview << 4 << 4 << 0 << 0.0;
        QTest::newRow("species detail") << -1 << false << detail << 2 << 2 << 0 << 0.0;
    }
    void pagesAndRowsPerPage()
    {
        QFETCH(int, module);
        QFETCH(bool, custom);
        QFETCH(int, kind);
        QFETCH(int, records);
        QFETCH(int, pages);
        QFETCH(int, firstPageRows);
        QFETCH(double, rowPitch);
        // Rows are inserted before start() so that the context opens over the complete dataset.
        if (module < 0)
            insertSpecies(m_db, records);
        else
            insertRecords(m_db, *ModuleCatalog::moduleAt(module), records, 1, custom);
        start();

        // Species pages, custom lists and stock module pages each have their own ReportSource
        // factory. The same choice is made in footerOnEveryPage and everyDesignPrintedInGerman.
        const ReportSource source = module < 0 ? ReportSource::speciesPage()
            : custom                           ? ReportSource::customPage(*ModuleCatalog::moduleAt(module))
                                               : ReportSource::modulePage(*ModuleCatalog::moduleAt(module));
        const ReportDocument doc = build(source, ReportKind(kind));
        QCOMPARE(doc.pageCount(), pages);
        // For species, page p must hold the text "Species p+1": four species give four pages named
        // Species 1 to Species 4.
        if (module < 0) {
            for (int p = 0; p < pages; ++p)
                QVERIFY2(pageTexts(doc, p).contains(QStringLiteral("Species %1").arg(p + 1)), qPrintable(QString::number(p)));
            return;
        }
        const QVector<double> tops = recordTops(doc, 0);
        QCOMPARE(tops.size(), firstPageRows);
        // The pitch is checked only where the data gives one and the first page has two rows or
        // more. For example, the oligo overview's second row must stand 13 mm below the first.
        if (rowPitch > 0 && tops.size() > 1)
            QCOMPARE(double(tops[1] - tops[0]), rowPitch);
        // Every record is printed once, in dataset order.
        int printed = 0;
        // Rows are summed over all pages, so ten strains give 9 + 1 = 10 and no record is dropped
        // or doubled between pages.
        for (int p = 0; p < pages; ++p)
            printed += recordTops(doc, p).size();
        QCOMPARE(printed, records);
        // The footer rule closes every page 10 mm above the paper's edge.
        int count = 0;
        // Only the last page is searched for the footer rule.
        const ReportDocument::Item *items = doc.pageItems(pages - 1, &count);
        const double pageHeight = doc.pageHeight;
        // With page height H, a rule qualifies when its top lies strictly between H-16 and H-10,
        // that is inside the 6 mm footer above the 10 mm bottom margin.
        const bool footerRule = std::any_of(items, items + count, [&](const ReportDocument::Item &i) {
            return i.kind == ReportBox::Kind::Rule && i.y > pageHeight - 10 - 6 && i.y < pageHeight - 10;
        });
        QVERIFY(footerRule);
    }

    // A long genotype wraps inside its 74 x 11 mm box, set a fifth smaller,
    // and is cut at the box's bottom with an ellipsis; the row keeps its
    // 16 mm and the picture stays inside.
    void longGenotypeIsCutAtItsBox()
    {
        // The repeated line is cut to 200 characters, far more than three 8 pt lines can hold in a
        // 74 mm box.
        const QString genotype = QStringLiteral("MATa ura3-52 leu2-3,112 his3-11,15 trp1-1 ade2-1 can1-100 ")
                                     .repeated(4).left(200);
        // The genotype is passed as the named bind value :g.
        m_db.exec(QStringLiteral("insert into strains (id, strainno, name, genotype) values (1, 1, 'rec-1', :g)"),
                  {{"g", genotype}});
        // A second strain with no genotype gives the next row, whose top shows whether the first
        // row kept its 16 mm.
        m_db.exec(QStringLiteral("insert into strains (id, strainno, name) values (2, 2, 'rec-2')"));
        start();
        const ReportDocument doc = build(ReportSource::modulePage(Module::Strain), ReportKind::Overview);

        int count = 0;
        const ReportDocument::Item *items = doc.pageItems(0, &count);
        const ReportDocument::Item *box = nullptr;
        // The document stores the full genotype text. Cutting happens only when the text is
        // fitted, so the item is found by exact equality with the whole string.
        for (int i = 0; i < count; ++i)
            if (doc.text(items[i]) == genotype)
                box = &items[i];
        QVERIFY(box);
        QCOMPARE(QSizeF(box->w, box->h), QSizeF(74, 11));
        // The first record's top equals the genotype box's top, and the next record starts exactly
        // 16 mm lower, so the overflowing box did not stretch its row.
        QCOMPARE(recordTops(doc, 0), (QVector<double>{box->y, box->y + 16}));

        // Refits the item's stored text with its own style and size to get the lines that are laid
        // out in the box.
        const ReportText::Block block = ReportText::fit(doc.text(*box), box->style, box->w, box->h);
        const QVector<ReportText::Line> &lines = block.lines;
        // Reaching minimumScale shows that shrinking was used up before the text was cut.
        QCOMPARE(block.scale, ReportText::minimumScale);
        QVERIFY(block.cut);
        QCOMPARE(lines.size(), 3);   // three lines of 8 pt fit in 11 mm
        // Together, the three lines hold fewer characters than the genotype, so part of it was
        // dropped.
        QVERIFY(lines[0].text.size() + lines[1].text.size() + lines[2].text.size() < genotype.size());
        QVERIFY(genotype.startsWith(lines[0].text));
        // U+2026 is the ellipsis character that marks the cut.
        QVERIFY2(lines[2].text.endsWith(QChar(0x2026)), qPrintable(lines[2].text));

        // Painted: ink inside the box, nothing between its bottom and the next row.
        const double dpi = 150;
        // The page is rasterised at 150 dpi. A 297 mm side becomes 297 / 25.4 × 150 ≈ 1754 pixels.
        QImage page(qRound(doc.pageWidth / 25.4 * dpi), qRound(doc.pageHeight / 25.4 * dpi), QImage::Format_RGB32);
        // 150 / 0.0254 ≈ 5906 dots per metre, so the painter's millimetre scale matches the pixel
        // grid used by px().
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        page.fill(Qt::white);
        {
            // The painter sits in its own block so painting has ended before any pixel is read.
            QPainter painter(&page);
            ReportRenderer::paint(painter, doc, 0);
        }
        auto px = [dpi](double mm) { return qRound(mm / 25.4 * dpi); };
        // Reports whether any pixel in the millimetre rectangle is darker than grey level 128.
        // Pixel ends are exclusive, so a rectangle's bottom edge belongs to the area below it.
        auto inked = [&](double left, double top, double width, double height) {
            for (int y = px(top); y < px(top + height); ++y)
                for (int x = px(left); x < px(left + width); ++x)
                    if (qGray(page.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        QVERIFY(inked(box->x, box->y, box->w, box->h));
        // The strip begins 0.3 mm under the box and ends 0.3 mm above the next row: 16 - 11 - 0.6
        // = 4.4 mm tall, with no ink allowed in it.
        QVERIFY(!inked(box->x, box->y + box->h + 0.3, box->w, 16 - box->h - 0.6));
    }

    // Titles and labels come from the settings file at each build: a renamed
    // module, a changed field title, a missing key (empty label, values still
    // printed); custom lists print the module's title, the species their own.
    // A text stays on one line exactly when the shaper says it is no wider
    // than its box, whatever shortcut measures it: accents, ligatures, Greek,
    // tabs, and the bold face, which is wider than the value face.
    void oneLineExactlyWhenTheShaperSaysItFits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("widthStyle");   // the face whose width sizes the box
        QTest::addRow("plain") << QStringLiteral("Strain 104857") << int(ReportStyle::Value)
                               << int(ReportStyle::Value);
        QTest::addRow("accents") << QStringLiteral("Åsa Øberg-Müller ĳ") << int(ReportStyle::Value)
                                 << int(ReportStyle::Value);
        QTest::addRow("ligatures") << QStringLiteral("official fluffy staff") << int(ReportStyle::ValueItalic)
                                   << int(ReportStyle::ValueItalic);
        QTest::addRow("greek and arrow") << QStringLiteral("α-factor → ura3Δ") << int(ReportStyle::Value)
                                         << int(ReportStyle::Value);
        QTest::addRow("combining mark") << QStringLiteral("Cafe\u0301 noir") << int(ReportStyle::Value)
                                        << int(ReportStyle::Value);
        QTest::addRow("tab") << QStringLiteral("pRS416\tpUG6") << int(ReportStyle::Value) << int(ReportStyle::Value);
        QTest::addRow("bold in a value-wide box") << QStringLiteral("Strain position") << int(ReportStyle::Label)
                                                  << int(ReportStyle::Value);
        QTest::addRow("title") << QStringLiteral("Strains | Overview") << int(ReportStyle::Title)
                               << int(ReportStyle::Title);
    }
    void oneLineExactlyWhenTheShaperSaysItFits()
    {
        QFETCH(QString, text);
        QFETCH(int, style);
        QFETCH(int, widthStyle);
        auto shaped = [&](int s) {
            // The advance is in font units at referenceDpi. Multiplying by 25.4 and dividing by
            // that dpi gives millimetres.
            return QFontMetricsF(ReportText::font(ReportStyle(s))).horizontalAdvance(text) * 25.4
                / ReportText::referenceDpi;
        };
        const double exact = shaped(style);
        const double box = shaped(widthStyle);
        // One width lies just above the box face's width and one lies 0.05 mm below it. With the
        // same face in both, the text must stay whole on one line at the first width and must not
        // at the second. For the bold row, the exact width is compared against both values.
        for (const double width : {box + 1e-6, box - 0.05}) {
            // The 50 mm height leaves room for several lines, so a text that does not fit wraps
            // instead of being cut.
            const QVector<ReportText::Line> lines = ReportText::fit(text, ReportStyle(style), width, 50).lines;
            const bool oneLine = lines.size() == 1 && lines[0].text == text;
            QCOMPARE(oneLine, exact <= width);
        }
    }

    // Wrapped lines depend on the text, the face and both sides of the box,
    // asked in any order.
    void wrappingFollowsFaceAndBox()
    {
        const QString genotype = QStringLiteral("MATa ura3-52 leu2-3,112 his3-11,15 trp1-1 ade2-1 can1-100");
        auto joined = [](const ReportText::Block &block) {
            QStringList parts;
            for (const ReportText::Line &l : block.lines)
                parts << l.text;
            return parts.join(QLatin1Char('|'));
        };
        // Four fits of the same genotype: 50 mm wide and tall, 50 mm wide but only 5 mm tall, 80
        // mm wide, and the bold Label face at 50 mm.
        const QString narrow = joined(ReportText::fit(genotype, ReportStyle::Value, 50, 50));
        const QString cut = joined(ReportText::fit(genotype, ReportStyle::Value, 50, 5));
        const QString wide = joined(ReportText::fit(genotype, ReportStyle::Value, 80, 50));
        const QString bold = joined(ReportText::fit(genotype, ReportStyle::Label, 50, 50));
        // Each '|' marks a line break, so the narrow box must give at least three lines.
        QVERIFY(narrow.count(QLatin1Char('|')) >= 2);
        // Cut: one line, smaller, going further than the first line of the
        // whole text before its ellipsis.
        QVERIFY(!cut.contains(QLatin1Char('|')));
        QVERIFY(cut.endsWith(QChar(0x2026)));
        QVERIFY(genotype.startsWith(cut.chopped(1)));
        // The index of the first '|' is the length of narrow's first line. After removing the
        // ellipsis, the cut line must be longer than that, because it was set smaller.
        QVERIFY(cut.size() - 1 > narrow.indexOf(QLatin1Char('|')));
        // The wider box needs fewer breaks than the 50 mm one.
        QVERIFY(wide.count(QLatin1Char('|')) < narrow.count(QLatin1Char('|')));
        // The bold face is wider: its lines break no later.
        QVERIFY(bold.indexOf(QLatin1Char('|')) <= narrow.indexOf(QLatin1Char('|')));
        QVERIFY(bold.count(QLatin1Char('|')) >= narrow.count(QLatin1Char('|')));
        // Asked again, the same.
        QCOMPARE(joined(ReportText::fit(genotype, ReportStyle::Value, 50, 50)), narrow);
        QCOMPARE(joined(ReportText::fit(genotype, ReportStyle::Value, 50, 5)), cut);
        // Every line of a box starts below the last.
        const QVector<ReportText::Line> lines = ReportText::fit(genotype, ReportStyle::Value, 50, 50).lines;
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY(lines[i].baseline > lines[i - 1].baseline);
        // The first baseline depends only on the face and the box top: it matches the baseline of
        // the single word "MATa" in a 40 mm box.
        QCOMPARE(lines[0].baseline, ReportText::fit(QStringLiteral("MATa"), ReportStyle::Value, 40, 50).lines[0].baseline);
    }

    void titlesAndLabelsAreReadAtEachBuild_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");   // null: the key is removed
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");   // expected where the changed label stands
        // The text the design itself prints at that place, which must be gone after the change. It
        // is empty in rows that check only the title.
        QTest::addColumn<QString>("designLabel");
        const int overview = int(ReportKind::Overview);
        const int detail = int(ReportKind::Detail);
        // The ModuleCaption keys in these rows are the module index plus one: 1 for module 0, 4
        // for module 3 and 5 for module 4.
        QTest::newRow("renamed strains, overview") << "ModuleCaption" << "1" << "Yeasts" << 0 << false << overview
                                                   << "Yeasts | Overview" << QString() << QString();
        QTest::newRow("renamed strains, custom detail") << "ModuleCaption" << "1" << "Yeasts" << 0 << true << detail
                                                        << "Yeasts | Detail" << QString() << QString();
        // A long name stands whole in the title, however narrow the design drew its box.
        QTest::newRow("long name, overview") << "ModuleCaption" << "1" << "Glycerol stocks of yeast strains" << 0
                                             << false << overview << "Glycerol stocks of yeast strains | Overview"
                                             << QString() << QString();
        QTest::newRow("long name, custom detail") << "ModuleCaption" << "5" << "Shared instruments of the cold room"
                                                  << 4 << true << detail << "Shared instruments of the cold room | Detail"
                                                  << QString() << QString();
        // Removing the stored caption makes the title fall back to the built-in module name.
        QTest::newRow("no stored name") << "ModuleCaption" << "4" << QString() << 3 << true << overview
                                        << "Antibodies | Overview" << QString() << QString();
        // Four rows, one per kind with and without the custom design, each renaming label 3 of
        // StrainText from "Plasmid(s)" to "Vectors".
        for (int kind : {overview, detail})
            for (bool custom : {false, true})
                QTest::addRow("plasmid(s) title, kind %d custom %d", kind, int(custom))
                    << "StrainText" << "3" << "Vectors" << 0 << custom << kind
                    << (kind == overview ? "Strains | Overview" : "Strains | Detail") << "Vectors" << "Plasmid(s)";
        // With the isotype key removed, the label prints empty, while the antibody's IgG1 value
        // must still appear.
        QTest::newRow("isotype key absent") << "AntibodyText" << "7" << QString() << 3 << false << overview
                                            << "Proteins | Overview" << "" << "Isotype";
    }
    void titlesAndLabelsAreReadAtEachBuild()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, module);
        QFETCH(bool, custom);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, designLabel);
        insertRecords(m_db, *ModuleCatalog::moduleAt(module), 1, 1, custom);
        // Gives every antibody row an isotype, so the value is there to print whether or not its
        // label is.
        m_db.exec(QStringLiteral("update antibody set isotype = 'IgG1'"));
        start();
        const ReportSource source = custom ? ReportSource::customPage(*ModuleCatalog::moduleAt(module)) : ReportSource::modulePage(*ModuleCatalog::moduleAt(module));
        build(source, ReportKind(kind));   // an earlier build keeps no stale texts
        // The setting changes between the two builds, so the second one shows that texts are read
        // again.
        setSetting(section, key, value);
        const ReportDocument doc = build(source, ReportKind(kind));

        QCOMPARE(doc.title, title);
        QVERIFY(pageTexts(doc, 0).contains(title));
        int count = 0;
        const ReportDocument::Item *items = doc.pageItems(0, &count);
        // An item holding the title may wrap, but its lines joined with single spaces must give
        // the whole title back, so nothing is cut or set aside.
        for (int i = 0; i < count; ++i) {
            if (doc.text(items[i]) != title)
                continue;
            QStringList printed;
            for (const ReportText::Line &line : ReportText::fit(title, items[i].style, items[i].w, items[i].h).lines)
                printed << line.text;
            QCOMPARE(printed.join(QLatin1Char(' ')), title);
        }
        if (designLabel.isEmpty())
            return;
        // The label stands where the design puts the field's label.
        const ReportTemplate &t = m_form->report(source.templateName(ReportKind(kind)));
        QRectF where;
        for (const ReportBand *band : {&t.header, &t.record})
            for (const ReportBox &b : band->boxes)
                if (b.labelKey == key.toInt() && b.kind == ReportBox::Kind::Text)
                    where = b.mm;
        // A default QRectF is null, so this fails when no box of the design carries that label
        // key.
        QVERIFY(!where.isNull());
        QStringList found;
        for (int i = 0; i < count; ++i)
            if (items[i].style == ReportStyle::Label && qAbs(items[i].x - 10 - where.x()) < 0.01
                && items[i].w == float(where.width()))
                found << doc.text(items[i]);
        QVERIFY2(found.contains(label), qPrintable(found.join(QLatin1Char('|'))));
        QVERIFY(!pageTexts(doc, 0).contains(designLabel));
        if (section == QLatin1String("AntibodyText"))
            QVERIFY(pageTexts(doc, 0).contains(QStringLiteral("IgG1")));
    }

    // Every design's title and labels, as the shipped settings of each
    // language name them, stand whole on one line of their boxes at their
    // full size, in the face that is actually used: Arial, or one made to
    // its measures.
    void designLabelsFitTheirBoxes_data()
    {
        QTest::addColumn<QString>("language");
        // Language codes are numbered from 1, so row n writes the string n as the language Type.
        for (int n = 1; n <= int(SettingKeys::LanguageCodes.size()); ++n)
            QTest::newRow(SettingKeys::LanguageCodes[n - 1]) << QString::number(n);
    }
    void designLabelsFitTheirBoxes()
    {
        QFETCH(QString, language);
        setLanguage(language);
        start();
        // Every report style's font must resolve to one of the families ReportText lists.
        // Otherwise the widths measured below would not match what is printed.
        const QStringList metricTwins = ReportText::families();
        for (int s = 0; s < reportStyleCount; ++s) {
            const QString family = QFontInfo(ReportText::font(ReportStyle(s))).family();
            QVERIFY2(metricTwins.contains(family), qPrintable(family));
        }
        // All 22 designs are checked for each language.
        QCOMPARE(m_form->reports().size(), 22);
        for (const ReportTemplate &design : m_form->reports()) {
            ReportTemplate &t = m_form->report(design.name);
            // refresh() loads the current language's texts into the design's boxes before they are
            // measured.
            m_form->refresh(t);
            double widest = 0;
            QString widestText;
            for (const ReportBand *band : {&t.header, &t.record}) {
                for (const ReportBox &b : band->boxes) {
                    if (b.kind != ReportBox::Kind::Text || b.text.isEmpty())
                        continue;
                    const double mm = QFontMetricsF(ReportText::font(b.style)).horizontalAdvance(b.text) * 25.4
                        / ReportText::referenceDpi;
                    // The ratio is text width over box width. A 30 mm text in a 40 mm box gives
                    // 0.75, and the largest ratio plus its description are kept for the failure
                    // message.
                    if (mm / b.mm.width() > widest) {
                        widest = mm / b.mm.width();
                        widestText = QStringLiteral("%1: \"%2\" %3 mm in %4 mm")
                                         .arg(t.name, b.text)
                                         .arg(mm, 0, 'f', 1)
                                         .arg(b.mm.width());
                    }
                    const ReportText::Block block = ReportText::fit(b.text, b.style, b.mm.width(), b.mm.height());
                    QVERIFY2(block.lines.size() == 1 && block.lines[0].text == b.text && block.scale == 1,
                             qPrintable(widestText));
                }
            }
            // widest > 0 also makes sure each design had at least one non-empty text box to check.
            QVERIFY2(widest > 0 && widest <= 1, qPrintable(widestText));
        }
    }

    // A text too wide for its box is set smaller, by a fifth at most, before
    // anything is cut; past that it is cut with an ellipsis at the end.
    void tooWideTextIsSetSmallerThenCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("expect");   // whole, smaller, cut
        const QString species = QStringLiteral("Saccharomyces cerevisiae");
        const int italic = int(ReportStyle::ValueItalic);
        // The italic species name fits whole at 58 mm, must shrink at 40 mm, and must be cut at 28
        // mm because even minimumScale is too wide.
        QTest::newRow("species in its 58 mm box") << species << italic << 58.0 << 5.0 << "whole";
        QTest::newRow("species in 40 mm") << species << italic << 40.0 << 5.0 << "smaller";
        QTest::newRow("species in 28 mm") << species << italic << 28.0 << 5.0 << "cut";
        QTest::newRow("label a little too wide") << QStringLiteral("Strain position:") << int(ReportStyle::Label)
                                                 << 24.0 << 5.0 << "smaller";
        // At 45 mm the genotype needs two lines, which fit in 11 mm, so it stays whole at full
        // size.
        QTest::newRow("two lines fit, three would not")
            << QStringLiteral("MATa ura3-52 leu2-3,112 his3-11,15 trp1-1 ade2-1") << int(ReportStyle::Value) << 45.0
            << 11.0 << "whole";
        // A single word with no break point cannot wrap, so it must be cut.
        QTest::newRow("one word longer than the box") << QStringLiteral("ADE2URA3LEU2HIS3TRP1LYS2MET15")
                                                      << int(ReportStyle::Value) << 30.0 << 5.0 << "cut";
    }
    void tooWideTextIsSetSmallerThenCut()
    {
        QFETCH(QString, text);
        QFETCH(int, style);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, expect);
        const ReportText::Block block = ReportText::fit(text, ReportStyle(style), width, height);
        QVERIFY(!block.lines.isEmpty());
        QStringList shown;
        for (const ReportText::Line &l : block.lines)
            shown << l.text;
        const QString joined = shown.join(QLatin1Char(' '));
        // Every line as drawn is within the box's width at the size it is drawn.
        const QFontMetricsF metrics(ReportText::font(ReportStyle(style), block.scale));
        for (const QString &line : shown)
            QVERIFY2(metrics.horizontalAdvance(line) <= ReportText::toUnits(width) + 0.5, qPrintable(line));
        if (expect == QLatin1String("whole")) {
            QCOMPARE(block.scale, 1.0);
            QVERIFY(!block.cut);
            // Spaces are removed before comparing, since wrapping may drop the spaces at breaks.
            QCOMPARE(QString(joined).remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
        } else if (expect == QLatin1String("smaller")) {
            QVERIFY2(block.scale < 1 && block.scale >= ReportText::minimumScale, qPrintable(QString::number(block.scale)));
            QVERIFY(!block.cut);
            QCOMPARE(joined, text);
            // Not smaller than needed: a tenth of a point larger would not fit.
            const QFontMetricsF larger(ReportText::font(ReportStyle(style), block.scale + 0.01));
            // If the chosen scale were not the largest that fits, this step up would still fit and
            // this check would fail.
            QVERIFY(larger.horizontalAdvance(text) > ReportText::toUnits(width));
        } else {
            QCOMPARE(block.scale, ReportText::minimumScale);
            QVERIFY(block.cut);
            QVERIFY2(joined.endsWith(QChar(0x2026)), qPrintable(joined));
            QVERIFY(text.startsWith(joined.chopped(1)));
            // Over five characters, ellipsis included, must remain of the cut text.
            QVERIFY(joined.size() > 5);
        }
    }

    // Every page of every kind of design closes with the date of printing,
    // the number of records and "page n of m", inside the footer band, in
    // the language of the moment.
    void footerOnEveryPage_data()
    {
        QTest::addColumn<int>("module");   // -1: species
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pages");
        const int overview = int(ReportKind::Overview);
        const int detail = int(ReportKind::Detail);
        // Ten strains span two pages, three oligo details span three, and an empty antibody list
        // still has one page, each with a footer.
        QTest::newRow("strain overview") << 0 << false << overview << 10 << 2;
        QTest::newRow("custom inventory overview") << 4 << true << overview << 2 << 1;
        QTest::newRow("oligo detail") << 1 << false << detail << 3 << 3;
        QTest::newRow("species overview") << -1 << false << overview << 2 << 2;
        QTest::newRow("empty antibody overview") << 3 << false << overview << 0 << 1;
    }
    void footerOnEveryPage()
    {
        QFETCH(int, module);
        QFETCH(bool, custom);
        QFETCH(int, kind);
        QFETCH(int, records);
        QFETCH(int, pages);
        if (module < 0)
            insertSpecies(m_db, records);
        else
            insertRecords(m_db, *ModuleCatalog::moduleAt(module), records, 1, custom);
        start();
        const ReportSource source = module < 0 ? ReportSource::speciesPage()
            : custom                           ? ReportSource::customPage(*ModuleCatalog::moduleAt(module))
                                               : ReportSource::modulePage(*ModuleCatalog::moduleAt(module));
        // Before any language is written, the texts are English.
        QCOMPARE(m_app->L(QStringLiteral("Report_page")), QStringLiteral("Page"));
        // "1" is English and "5" German. Each language is written after start() has run, so the
        // build must read it again.
        for (const char *language : {"1", "5"}) {
            setLanguage(QLatin1String(language));
            // The expected date is formatted with the texts' locale after the language change,
            // matching what the build should print.
            const QString date = TimeStamp::shortDate(QDate::currentDate(), m_app->texts.locale());
            const ReportDocument doc = build(source, ReportKind(kind));
            QCOMPARE(doc.pageCount(), pages);
            for (int p = 0; p < pages; ++p) {
                // The three footer lines: print date, record count, and page p+1 of pages, each
                // assembled from the current language's texts.
                const QStringList expected = {
                    m_app->L(QStringLiteral("Report_printed")) + QLatin1Char(' ') + date,
                    m_app->L(QStringLiteral("Report_records")) + QStringLiteral(" %1").arg(records),
                    QStringLiteral("%1 %2 %3 %4")
                        .arg(m_app->L(QStringLiteral("Report_page")))
                        .arg(p + 1)
                        .arg(m_app->L(QStringLiteral("Report_page_of")))
                        .arg(pages),
                };
                int count = 0;
                const ReportDocument::Item *items = doc.pageItems(p, &count);
                for (const QString &text : expected) {
                    const auto *item = std::find_if(items, items + count,
                                                    [&](const ReportDocument::Item &i) { return doc.text(i) == text; });
                    QVERIFY2(item != items + count, qPrintable(text));
                    // With page height H, a footer item's top must be no more than 7 mm above H-10
                    // and its bottom must not pass H-10, the 10 mm margin.
                    QVERIFY(item->y >= doc.pageHeight - 10 - 7 && item->y + item->h <= doc.pageHeight - 10 + 1e-3);
                    // Whole on its line.
                    const ReportText::Block block = ReportText::fit(text, item->style, item->w, item->h);
                    QVERIFY(block.lines.size() == 1 && block.scale == 1);
                }
            }
            // After the German build, page 1 must read "Seite 1 von n".
            if (QLatin1String(language) == QLatin1String("5"))
                QVERIFY(pageTexts(doc, 0).contains(QStringLiteral("Seite 1 von %1").arg(pages)));
        }
    }

    // Every design of every module printed to PDF in German, as a German lab
    // gets it: each label and the title whole on its line in the face used
    // (nothing set smaller, nothing cut), read back whole from the file, and
    // every page closing with the print date, the record count and "page n
    // of m".
    void everyDesignPrintedInGerman_data()
    {
        QTest::addColumn<int>("module");   // -1: species
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("kind");
        for (int kind : {int(ReportKind::Overview), int(ReportKind::Detail)}) {
            const char *kindName = kind == int(ReportKind::Overview) ? "overview" : "detail";
            // Index -1 is the species design, which has no custom version, so its custom row is
            // skipped.
            for (int m = -1; m < ModuleCatalog::moduleCount; ++m)
                for (bool custom : {false, true}) {
                    if (m < 0 && custom)
                        continue;
                    QTest::addRow("%s%s %s", custom ? "custom " : "",
                                  m < 0 ? "species" : ModuleCatalog::module(*ModuleCatalog::moduleAt(m)).table, kindName)
                        << m << custom << kind;
                }
        }
    }
    void everyDesignPrintedInGerman()
    {
        QFETCH(int, module);
        QFETCH(bool, custom);
        QFETCH(int, kind);
        // Three records per design are enough to print every label and value box.
        const int records = 3;
        if (module < 0)
            insertSpecies(m_db, records);
        else
            insertRecords(m_db, *ModuleCatalog::moduleAt(module), records, 1, custom);
        setLanguage(QStringLiteral("5"));
        start();
        const ReportSource source = module < 0 ? ReportSource::speciesPage()
            : custom                           ? ReportSource::customPage(*ModuleCatalog::moduleAt(module))
                                               : ReportSource::modulePage(*ModuleCatalog::moduleAt(module));
        const ReportDocument doc = build(source, ReportKind(kind));
        QVERIFY(doc.pageCount() >= 1);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bericht.pdf"));
        // A single PDF file is expected, whose path comes back as the one element of the list.
        QCOMPARE(ReportExport::write(doc, ReportExport::Format::Pdf, file), QStringList{file});
        // The PDF is read back with the pdftotext tool, keeping layout and writing to standard
        // output. Pages are split at form feeds.
        const QStringList pages = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'));
        // Only at least as many parts are required, since the text may end with a form feed that
        // leaves an empty last part.
        QVERIFY2(pages.size() >= doc.pageCount(), qPrintable(pages.join(QLatin1String("<page>"))));

        // German dates read as dd.MM.yy, as printDateInTheInterfaceLanguage also expects for
        // language 5.
        const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
        int labels = 0;
        for (int p = 0; p < doc.pageCount(); ++p) {
            // pdftotext writes a line's words with single or more blanks between them.
            QString page = pages[p];
            page.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
            int count = 0;
            const ReportDocument::Item *items = doc.pageItems(p, &count);
            for (int i = 0; i < count; ++i) {
                const ReportDocument::Item &item = items[i];
                const QString text = doc.text(item);
                // Only labels, titles and footer lines must stay whole. Value texts may still be
                // set smaller or cut.
                if (item.kind != ReportBox::Kind::Text || text.isEmpty()
                    || (item.style != ReportStyle::Label && item.style != ReportStyle::Title
                        && item.style != ReportStyle::Footer))
                    continue;
                const ReportText::Block block = ReportText::fit(text, item.style, item.w, item.h);
                QVERIFY2(block.lines.size() == 1 && block.scale == 1 && !block.cut,
                         qPrintable(QStringLiteral("\"%1\" in %2 mm").arg(text).arg(item.w)));
                QVERIFY2(page.contains(text), qPrintable(QStringLiteral("%1 not on page %2:\n%3").arg(text).arg(p + 1).arg(page)));
                // The bool adds 1 for each label, and the total must be above 0 so that each
                // design prints some labels.
                labels += item.style == ReportStyle::Label;
            }
            // The German footer texts must appear on every page, written out as the lab would read
            // them.
            for (const QString &footer : {QStringLiteral("Druckdatum: ") + date,
                                          QStringLiteral("Datensätze: %1").arg(records),
                                          QStringLiteral("Seite %1 von %2").arg(p + 1).arg(doc.pageCount())})
                QVERIFY2(page.contains(footer), qPrintable(QStringLiteral("%1 not on page %2:\n%3").arg(footer).arg(p + 1).arg(page)));
        }
        QVERIFY(labels > 0);
        // Takes the part of the title text after its first '|', trimmed. For "a | b" that is "b",
        // and it must appear on the first page.
        QVERIFY(pages[0].contains(m_app->L(kind == int(ReportKind::Overview) ? QStringLiteral("report_title_overview")
                                                                           : QStringLiteral("report_title_detail"))
                                      .section(QLatin1Char('|'), 1).trimmed()));
    }

    // The print date is written as the interface language writes dates,
    // whatever the system's locale.
    void printDateInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("format");
        // Each language code is paired with the date format the footer must use. English and
        // French share dd/MM/yyyy.
        QTest::newRow("en") << "1" << "dd/MM/yyyy";
        QTest::newRow("se") << "2" << "yyyy-MM-dd";
        QTest::newRow("es") << "3" << "d/M/yy";
        QTest::newRow("fr") << "4" << "dd/MM/yyyy";
        QTest::newRow("de") << "5" << "dd.MM.yy";
    }
    void printDateInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, format);
        insertRecords(m_db, Module::Strain, 1);
        start();
        // The language changes after start(), so the expected date shows the build reading the
        // language again.
        setLanguage(language);
        const ReportDocument doc = build(ReportSource::modulePage(Module::Strain), ReportKind::Overview);
        const QString expected =
            m_app->L(QStringLiteral("Report_printed")) + QLatin1Char(' ') + QDate::currentDate().toString(format);
        QVERIFY2(pageTexts(doc, 0).contains(expected), qPrintable(pageTexts(doc, 0).join(QLatin1Char('|'))));
    }

    void speciesDesignsKeepTheirOwnTexts()
    {
        insertSpecies(m_db, 1);
        start();
        // Renaming module caption 1 must leave the species titles, which keep their own texts.
        setSetting(QStringLiteral("ModuleCaption"), QStringLiteral("1"), QStringLiteral("Yeasts"));
        const ReportDocument overview = build(ReportSource::speciesPage(), ReportKind::Overview);
        const ReportDocument detail = build(ReportSource::speciesPage(), ReportKind::Detail);
        QCOMPARE(overview.title, QStringLiteral("Species | Overview"));
        QCOMPARE(detail.title, QStringLiteral("Species | Detail"));
        // The labels and values of one species must appear on both the overview and the detail
        // page.
        for (const QString &text : {QStringLiteral("Species"), QStringLiteral("Reference"), QStringLiteral("Species 1"),
                                    QStringLiteral("ref-1")})
            QVERIFY2(pageTexts(overview, 0).contains(text) && pageTexts(detail, 0).contains(text), qPrintable(text));
        // Comment 2 appears only in the detail design.
        QVERIFY(pageTexts(detail, 0).contains(QStringLiteral("Comment 2")));
    }
};

// Generates main(), which runs each private slot, with init() and cleanup() around every test
// function.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
