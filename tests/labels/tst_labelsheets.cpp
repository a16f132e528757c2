/*
 * Checks label keys, lab layout storage, sheet composition, text fitting and printed codes. Key
 * parsing, formatting and prefix rules are driven by data rows. Layouts are saved, found and
 * removed through an AppSettings in a TestFolder, and are reopened with a new AppSettings to stand
 * for a restart. LabelSheet::compose builds a ReportDocument. Its page items are inspected
 * directly, or painted by renderPage into a grayscale image. That image is checked for ink outside
 * the items, then cut into one file per label and decoded by an external reader through readCodes.
 */
#include "TestFolder.h"

#include "base/AppSettings.h"
#include "labels/LabelKey.h"
#include "labels/LabelLayout.h"
#include "labels/LabelSheet.h"
#include "labels/LabelSymbol.h"
#include "reports/ReportDocument.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 100 records as a collection has them: accents, Greek letters, names far
// longer than a tube label, empty fields and records with nothing but a code.
QVector<LabelRecord> sampleRecords()
{
    QVector<LabelRecord> out;
    for (int i = 0; i < 100; ++i) {
        // Every seventh record (i = 0, 7, 14, …) gets a long ID, such as 1000000 + 7 × 7919 =
        // 1055433 for i = 7; the rest get i + 1. Codes of different lengths then land on the same
        // sheet.
        const qint64 id = i % 7 == 0 ? 1000000 + i * 7919 : i + 1;
        LabelRecord r;
        // i % 5 cycles the module and the kind of text together, so each module value is paired
        // with the same one of the five text cases below.
        r.code = LabelKey::format(Module(i % 5), id);
        switch (i % 5) {
        case 0:
            r.lines = {QString::number(i + 1), QStringLiteral("Saccharomyces cerevisiae Δura3 α-Faktor Ünïcödé")};
            break;
        case 1:
            // The formatted name is tripled by repeated(3), which makes it far longer than any
            // label can show.
            r.lines = {QStringLiteral("pRS416-GAL1-yEGFP-ADH1t-with-a-very-long-name-that-goes-on-and-on-%1").arg(i)
                           .repeated(3)};
            break;
        case 2:
            r.lines = {QString::number(i + 1), QStringLiteral("β-Galactosidase"), QStringLiteral("−80 °C, Box 3"),
                       QStringLiteral("Crème brûlée lab, Øresund"), QStringLiteral("γδ T-cell line")};
            break;
        case 3:
            break;   // every field empty: the code alone
        default:
            r.lines = {QStringLiteral("E. coli DH5α")};
        }
        out.append(r);
    }
    return out;
}

QImage renderPage(const ReportDocument &doc, int page, double dpi)
{
    // Millimetres become pixels through inches: an A4 width of 210 mm at 600 dpi is 210 / 25.4 ×
    // 600 ≈ 4960.6, which rounds to 4961. Grayscale8 gives one byte per pixel, which the stray-ink
    // scan reads directly.
    QImage image(qRound(doc.pageWidth / 25.4 * dpi), qRound(doc.pageHeight / 25.4 * dpi),
                 QImage::Format_Grayscale8);
    // The same resolution is stored in dots per metre (600 / 0.0254 ≈ 23622), so the image's
    // logical DPI agrees with the size just computed.
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A new QImage holds undefined data, so it is filled white; any pixel below 128 is later taken
    // for ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportRenderer::paint(painter, doc, page);
    return image;
}

// Rounds outwards, flooring the top-left and ceiling the bottom-right, so the pixel rectangle
// covers the whole millimetre box. QRect's two-point constructor includes the corner pixel: a box
// from 0 to 38.1 mm at 600 dpi spans pixels 0 to 900, which is 901 wide.
QRect pixels(const QRectF &mm, double dpi)
{
    const double f = dpi / 25.4;
    return QRect(QPoint(qFloor(mm.left() * f), qFloor(mm.top() * f)), QPoint(qCeil(mm.right() * f), qCeil(mm.bottom() * f)));
}

// Codes read from the files, one line per file that held one, in file order.
QStringList readCodes(Symbology symbology, const QStringList &files)
{
    // One reader process decodes every file, and its output lines come back in the order of the
    // file list.
    QProcess p;
    if (symbology == Symbology::DataMatrix)
        p.start(QStringLiteral("dmtxread"), QStringList{QStringLiteral("-n"), QStringLiteral("-N1"),
                                                        QStringLiteral("-m"), QStringLiteral("4000")} + files);
    else
        p.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q"), QStringLiteral("--raw")} + files);
    // Waits up to 300000 ms. On a timeout the single message line cannot equal the expected codes,
    // so the final comparison fails and shows it.
    if (!p.waitForFinished(300000))
        return {QStringLiteral("reader did not finish")};
    // SkipEmptyParts drops the empty piece after the last newline. A label that yields no code
    // adds no line, which shortens the list and makes the comparison fail.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}

// Each private slot is a QtTest case; a slot with a _data twin runs once per row added there.
class TestLabelSheets : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void keyPrefixes_data();
    void keyPrefixes();
    void shippedLayoutsFitTheirPages();
    void labLayoutsAreStoredAndShippedOnesStay();
    void labLayoutMeasuresAreChecked_data();
    void labLayoutMeasuresAreChecked();
    void labLayoutEditedInItsPlaceAndNamesKeptApart();
    void startPositionOnAUsedSheet();
    void longTextIsSetSmallerThenCutWithAMark();
    void everyCodeReadsBackAndNoTextLeavesItsLabel_data();
    void everyCodeReadsBackAndNoTextLeavesItsLabel();
};

void TestLabelSheets::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Module>("module");
    QTest::addColumn<qint64>("id");
    // Valid rows give the module and ID the parse must return. Invalid rows carry placeholder
    // values that keys() never reads, because it returns before fetching them.
    QTest::newRow("strain") << "CL:S:12345" << true << Module::Strain << qint64(12345);
    QTest::newRow("oligo") << "CL:O:1" << true << Module::Oligo << qint64(1);
    QTest::newRow("plasmid") << "CL:P:77" << true << Module::Plasmid << qint64(77);
    // The largest 32-bit signed value, which must still parse.
    QTest::newRow("antibody") << "CL:A:2147483647" << true << Module::Antibody << qint64(2147483647);
    QTest::newRow("inventory") << "CL:I:9" << true << Module::Inventory << qint64(9);
    // A leading blank and a trailing CR LF are trimmed before parsing.
    QTest::newRow("blanks around, as a scanner may add") << " CL:S:5\r\n" << true << Module::Strain << qint64(5);
    QTest::newRow("unknown module") << "CL:X:5" << false << Module::Strain << qint64(0);
    QTest::newRow("lower case") << "cl:s:5" << false << Module::Strain << qint64(0);
    QTest::newRow("no ID") << "CL:S:" << false << Module::Strain << qint64(0);
    QTest::newRow("zero") << "CL:S:0" << false << Module::Strain << qint64(0);
    QTest::newRow("leading zero") << "CL:S:05" << false << Module::Strain << qint64(0);
    QTest::newRow("negative") << "CL:S:-5" << false << Module::Strain << qint64(0);
    QTest::newRow("letters after") << "CL:S:5a" << false << Module::Strain << qint64(0);
    QTest::newRow("inner blank") << "CL:S:1 2" << false << Module::Strain << qint64(0);
    QTest::newRow("text before") << "xCL:S:5" << false << Module::Strain << qint64(0);
    // A 19-digit ID is rejected, although 1234567890123456789 is below the qint64 maximum; the
    // parse limits the length.
    QTest::newRow("too long") << "CL:S:1234567890123456789" << false << Module::Strain << qint64(0);
    QTest::newRow("a search") << "CLN1 deletion" << false << Module::Strain << qint64(0);
}

void TestLabelSheets::keys()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<LabelKey::Record> r = LabelKey::parse(text);
    // The optional's truth says whether the parse succeeded.
    QCOMPARE(bool(r), valid);
    if (!valid)
        return;
    QFETCH(Module, module);
    QFETCH(qint64, id);
    QCOMPARE(r->module, module);
    QCOMPARE(r->id, id);
    // What is printed reads back as the same record.
    QCOMPARE(LabelKey::parse(LabelKey::format(r->module, r->id)), r);
}

void TestLabelSheets::keyPrefixes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    // Each accepted string can still grow into a valid key, including the empty string. Among the
    // rejected ones, "CL:S:0" fails because no ID may begin with 0, matching the leading-zero row
    // in keys_data.
    for (const char *yes : {"", "C", "CL", "CL:", "CL:S", "CL:S:", "CL:I:12"})
        QTest::newRow(yes[0] ? yes : "empty") << QString::fromLatin1(yes) << true;
    for (const char *no : {"c", "CX", "CL-", "CL:Z", "CL:S5", "CL:S:0", "CL:S:1x", "Cl"})
        QTest::newRow(no) << QString::fromLatin1(no) << false;
}

void TestLabelSheets::keyPrefixes()
{
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    QCOMPARE(LabelKey::isPrefix(text), prefix);
}

void TestLabelSheets::shippedLayoutsFitTheirPages()
{
    QStringList names;
    for (const LabelLayout &l : LabelLayouts::shipped()) {
        // problem() is empty for a layout that passes every measure check; the failure message
        // names the layout and its problem.
        QVERIFY2(l.problem().isEmpty(), qPrintable(l.name + QLatin1Char(' ') + l.problem()));
        names << l.name;
        // A layout with one label per page is treated as a roll here.
        if (l.perPage() == 1) {
            // A roll's page is its label.
            QCOMPARE(l.pageWidth, l.labelWidth);
            QCOMPARE(l.pageHeight, l.labelHeight);
        }
    }
    // The shipped list order is fixed: later tests pick layouts by index, such as [1] for A4-40
    // and [3] for the 21-per-page sheet.
    QCOMPARE(names, (QStringList{"A4-65", "A4-40", "A4-24", "A4-21", "Letter-30", "Letter-80", "Roll-25x10",
                                 "Roll-33x13", "BoxLid-76x25"}));
    QCOMPARE(LabelLayouts::shipped()[0].perPage(), 65);
}

void TestLabelSheets::labLayoutsAreStoredAndShippedOnesStay()
{
    TestFolder folder(TestFolder::WithoutDatabase);
    LabelLayout mine;
    // The name contains ';' and '=', the separators of the stored entry format shown below, so it
    // must survive the round trip intact.
    mine.name = QStringLiteral("Plate; 96 wells=narrow");
    mine.pageWidth = 100;
    mine.pageHeight = 60;
    mine.labelWidth = 45;
    mine.labelHeight = 12;
    mine.left = 3;
    mine.top = 4;
    mine.pitchX = 50;
    mine.pitchY = 14;
    mine.columns = 2;
    mine.rows = 4;
    mine.symbology = Symbology::QrCode;
    {
        AppSettings settings(folder.path());
        LabelLayouts::save(settings, mine);
        // A shipped name, in any case, is refused and nothing is written.
        LabelLayout fake = LabelLayouts::shipped()[0];
        // A lower-case copy of a shipped name with a changed width must be refused; the width
        // check after the restart shows that nothing replaced A4-65.
        fake.name = QStringLiteral("a4-65");
        fake.labelWidth = 10;
        QVERIFY_THROWS_EXCEPTION(LayoutError, LabelLayouts::save(settings, fake));
        QVERIFY_THROWS_EXCEPTION(LayoutError, LabelLayouts::remove(settings, QStringLiteral("Roll-25x10")));
        // An entry written by hand under a shipped name and a damaged one.
        settings.WriteStrToIni(QStringLiteral("LabelLayouts"), QStringLiteral("2"),
                               QStringLiteral("v1;page=210x297;label=20x20;origin=0x0;pitch=20x20;grid=2x2;"
                                              "symbol=qr;name=A4-65"));
        settings.WriteStrToIni(QStringLiteral("LabelLayouts"), QStringLiteral("3"), QStringLiteral("v1;page=junk"));
        settings.WriteIntToIni(QStringLiteral("LabelLayouts"), QStringLiteral("Count"), 3);
    }
    // After a restart.
    AppSettings settings(folder.path());
    const QVector<LabelLayout> all = LabelLayouts::all(settings);
    QCOMPARE(all.size(), LabelLayouts::shipped().size() + 1);
    const std::optional<LabelLayout> stored = LabelLayouts::find(settings, mine.name);
    QVERIFY(stored);
    QVERIFY(!stored->shipped);
    // Place 7 is the last of this 2 × 4 grid, so comparing it checks origin, pitch and size
    // together.
    QCOMPARE(stored->labelRect(7), mine.labelRect(7));
    QCOMPARE(stored->symbology, Symbology::QrCode);
    const std::optional<LabelLayout> a4 = LabelLayouts::find(settings, QStringLiteral("A4-65"));
    QVERIFY(a4 && a4->shipped);
    QCOMPARE(a4->perPage(), 65);
    // The shipped A4-65 keeps its own 38.1 mm width, not the 10 mm of the refused copy or the 20
    // mm of the hand-written entry.
    QCOMPARE(a4->labelWidth, 38.1);

    LabelLayouts::remove(settings, mine.name);
    QVERIFY(!LabelLayouts::find(settings, mine.name));
    QCOMPARE(LabelLayouts::all(settings).size(), LabelLayouts::shipped().size());
}

void TestLabelSheets::labLayoutMeasuresAreChecked_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no name") << "name" << "label_layout_no_name";
    QTest::newRow("label too small for a code") << "tiny" << "label_layout_bad_size";
    QTest::newRow("labels overlap") << "overlap" << "label_layout_overlap";
    QTest::newRow("last row off the page") << "off" << "label_layout_off_page";
    QTest::newRow("label larger than the page") << "huge" << "label_layout_too_big";
    QTest::newRow("zero rows") << "norows" << "label_layout_bad_grid";
    QTest::newRow("zero columns") << "nocolumns" << "label_layout_bad_grid";
    QTest::newRow("margin leaves no room") << "margin" << "label_layout_off_page";
}

void TestLabelSheets::labLayoutMeasuresAreChecked()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    TestFolder folder(TestFolder::WithoutDatabase);
    AppSettings settings(folder.path());
    // Each row starts from a valid copy of A4-40 under a new name and breaks one measure. The
    // final else, for "off", sets 11 rows.
    LabelLayout l = LabelLayouts::shipped()[1];   // A4-40
    l.name = QStringLiteral("Mine");
    if (change == QLatin1String("name"))
        l.name = QStringLiteral("  ");
    else if (change == QLatin1String("tiny"))
        l.labelHeight = 5;
    else if (change == QLatin1String("overlap"))
        l.pitchX = 40;
    else if (change == QLatin1String("huge"))
        l.labelHeight = 300;
    else if (change == QLatin1String("norows"))
        l.rows = 0;
    else if (change == QLatin1String("nocolumns"))
        l.columns = 0;
    else if (change == QLatin1String("margin"))
        l.top = 10;
    else
        l.rows = 11;
    // save must throw; reaching QFAIL means the bad layout was stored.
    try {
        LabelLayouts::save(settings, l);
        QFAIL("stored");
    } catch (const LayoutError &e) {
        // textKey() names the message shown to the user, so each kind of fault must map to its own
        // key.
        QCOMPARE(e.textKey(), reason);
    }
    // A refused save leaves the stored set unchanged.
    QCOMPARE(LabelLayouts::all(settings).size(), LabelLayouts::shipped().size());
}

void TestLabelSheets::labLayoutEditedInItsPlaceAndNamesKeptApart()
{
    TestFolder folder(TestFolder::WithoutDatabase);
    AppSettings settings(folder.path());
    // Lists the lab layouts as name/labels-per-page in stored order, so the list shows both what
    // changed and that an edited entry kept its position.
    auto mine = [&] {
        QStringList names;
        for (const LabelLayout &l : LabelLayouts::all(settings))
            if (!l.shipped)
                names << QStringLiteral("%1/%2").arg(l.name).arg(l.perPage());
        return names.join(QLatin1Char(' '));
    };
    LabelLayout l = LabelLayouts::shipped()[1];   // A4-40
    for (const char *name : {"Plate", "Vials", "Racks"}) {
        l.name = QString::fromLatin1(name);
        LabelLayouts::save(settings, l);
    }
    // Renamed and changed in its place.
    l.name = QStringLiteral("Plate 96");
    l.rows = 3;
    // The third argument names the entry to replace. With A4-40's columns, 3 rows give 12 labels,
    // so it has 4 columns, and the renamed entry keeps its first place.
    LabelLayouts::save(settings, l, QStringLiteral("Plate"));
    QCOMPARE(mine(), QStringLiteral("Plate 96/12 Vials/40 Racks/40"));
    // Changed under its own name.
    l.rows = 2;
    // Saving under its own current name is an edit, not a name clash; 2 rows × 4 columns gives 8.
    LabelLayouts::save(settings, l, QStringLiteral("Plate 96"));
    QCOMPARE(mine(), QStringLiteral("Plate 96/8 Vials/40 Racks/40"));
    // Neither a new stock nor an edited one takes another's name, in any case.
    l.name = QStringLiteral("vials");
    QVERIFY_THROWS_EXCEPTION(LayoutError, LabelLayouts::save(settings, l));
    QVERIFY_THROWS_EXCEPTION(LayoutError, LabelLayouts::save(settings, l, QStringLiteral("Racks")));
    QCOMPARE(mine(), QStringLiteral("Plate 96/8 Vials/40 Racks/40"));
}

void TestLabelSheets::startPositionOnAUsedSheet()
{
    const LabelLayout &a4 = LabelLayouts::shipped()[3];   // 21 a page
    QVector<LabelRecord> records;
    for (int i = 1; i <= 25; ++i)
        records.append({LabelKey::format(Module::Strain, i), {QStringLiteral("strain %1").arg(i)}});
    // 18 labels of the first sheet are gone: the 19th is the first free one.
    const ReportDocument doc = LabelSheet::compose(a4, Symbology::DataMatrix, records, 18);
    QCOMPARE(doc.pageCount(), 3);
    // Collects the page's Shape items, one per label here, so their count and position show where
    // the labels went.
    auto shapes = [&](int page) {
        QVector<QRectF> out;
        int n = 0;
        const ReportDocument::Item *items = doc.pageItems(page, &n);
        for (int i = 0; i < n; ++i)
            if (items[i].kind == ReportBox::Kind::Shape)
                out.append(QRectF(items[i].x, items[i].y, items[i].w, items[i].h));
        return out;
    };
    const QVector<QRectF> first = shapes(0);
    QCOMPARE(first.size(), 3);
    // Place 18 is zero-based: it is the 19th label.
    QVERIFY(a4.labelRect(18).contains(first[0]));
    QVERIFY(a4.labelRect(20).contains(first[2]));
    const QVector<QRectF> second = shapes(1);
    QCOMPARE(second.size(), 21);
    QVERIFY(a4.labelRect(0).contains(second[0]));
    // A start past the sheet's last place is its last place.
    QCOMPARE(LabelSheet::compose(a4, Symbology::DataMatrix, records.mid(0, 2), 500).pageCount(), 2);
}

void TestLabelSheets::longTextIsSetSmallerThenCutWithAMark()
{
    // Three records: a name repeated four times, seven single-word fields, and one short word.
    const LabelLayout &a4 = LabelLayouts::shipped()[0];   // 38.1 x 21.2 mm: six lines beside the code
    const QString longName = QStringLiteral("Saccharomyces cerevisiae W303 Δura3 his3-11,15 leu2-3,112 trp1-1 "
                                            "can1-100 ade2-1 ").repeated(4);
    // Seven fields: one line too many at full size, not at a fifth smaller.
    QStringList seven;
    for (const char *gene : {"ura3", "his3", "leu2", "trp1", "ade2", "can1", "lys2"})
        seven << QString::fromLatin1(gene);
    const QVector<LabelRecord> records{{LabelKey::format(Module::Strain, 1), {longName}},
                                       {LabelKey::format(Module::Strain, 2), seven},
                                       {LabelKey::format(Module::Strain, 3), {QStringLiteral("wt")}}};
    const ReportDocument doc = LabelSheet::compose(a4, Symbology::DataMatrix, records);
    QVector<ReportText::Block> blocks;
    int n = 0;
    const ReportDocument::Item *items = doc.pageItems(0, &n);
    for (int i = 0; i < n; ++i)
        if (items[i].kind == ReportBox::Kind::Text)
            blocks.append(ReportText::fit(doc.text(items[i]), items[i].style, items[i].w, items[i].h));
    // One text item per record on page 0, in record order.
    QCOMPARE(blocks.size(), 3);
    QVERIFY(blocks[0].cut);
    // A block that is cut ends its last line with the ellipsis character U+2026, after shrinking
    // to minimumScale did not make it fit.
    QVERIFY(blocks[0].lines.last().text.endsWith(QChar(0x2026)));
    QCOMPARE(blocks[0].scale, ReportText::minimumScale);
    QVERIFY(!blocks[1].cut);
    QCOMPARE(blocks[1].lines.size(), 7);
    // The seven fields fit only after being set smaller, but still above the smallest allowed
    // scale.
    QVERIFY(blocks[1].scale < 1);
    QVERIFY(blocks[1].scale >= ReportText::minimumScale);
    QVERIFY(!blocks[2].cut);
    QCOMPARE(blocks[2].scale, 1.0);
}

void TestLabelSheets::everyCodeReadsBackAndNoTextLeavesItsLabel_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("symbology");
    QTest::addColumn<double>("dpi");
    // Every shipped layout is tried with Data Matrix at 600 dpi, plus a few QR and Code 128 cases.
    // The box-lid Code 128 row uses 300 dpi.
    for (const LabelLayout &l : LabelLayouts::shipped())
        QTest::addRow("%s Data Matrix", qPrintable(l.name)) << l.name << int(Symbology::DataMatrix) << 600.0;
    QTest::newRow("A4-65 QR") << "A4-65" << int(Symbology::QrCode) << 600.0;
    QTest::newRow("Roll-25x10 QR") << "Roll-25x10" << int(Symbology::QrCode) << 600.0;
    QTest::newRow("Letter-30 Code 128") << "Letter-30" << int(Symbology::Code128) << 600.0;
    QTest::newRow("Roll-33x13 Code 128") << "Roll-33x13" << int(Symbology::Code128) << 600.0;
    QTest::newRow("BoxLid-76x25 Code 128") << "BoxLid-76x25" << int(Symbology::Code128) << 300.0;
}

void TestLabelSheets::everyCodeReadsBackAndNoTextLeavesItsLabel()
{
    QFETCH(QString, layout);
    QFETCH(int, symbology);
    QFETCH(double, dpi);
    const Symbology s = Symbology(symbology);
    const QString reader = QLatin1String(s == Symbology::DataMatrix ? "dmtxread" : "zbarimg");
    // A missing reader fails the test rather than skipping it, so a machine without the tools
    // cannot pass.
    if (QStandardPaths::findExecutable(reader).isEmpty())
        QFAIL(qPrintable(reader + QLatin1String(" is missing: run scripts/setup.sh")));
    LabelLayout l;
    // Picks the shipped layout named by the row.
    for (const LabelLayout &shipped : LabelLayouts::shipped())
        if (shipped.name == layout)
            l = shipped;
    const QVector<LabelRecord> records = sampleRecords();
    // A sheet begun at its third label, so the start position is read back too.
    const int start = l.perPage() > 1 ? 2 : 0;
    const ReportDocument doc = LabelSheet::compose(l, s, records, start);
    // Ceiling division of the labels used by the labels per page: A4-65 gives (100 + 2 + 64) / 65
    // = 2 pages, and a roll gives 100.
    QCOMPARE(doc.pageCount(), (records.size() + start + l.perPage() - 1) / l.perPage());

    QTemporaryDir dir;
    QStringList files;
    QStringList expected;
    int record = 0;
    for (int page = 0; page < doc.pageCount(); ++page) {
        const QImage image = renderPage(doc, page, dpi);
        // Every dark dot lies in a box of its own label's: the code's or the text's.
        QImage outside = image;
        {
            QPainter mask(&outside);
            int n = 0;
            const ReportDocument::Item *items = doc.pageItems(page, &n);
            for (int i = 0; i < n; ++i) {
                const QRectF box(items[i].x, items[i].y, items[i].w, items[i].h);
                bool inLabel = false;
                for (int place = 0; place < l.perPage(); ++place)
                    inLabel = inLabel || l.labelRect(place).adjusted(-0.01, -0.01, 0.01, 0.01).contains(box);
                QVERIFY2(inLabel, qPrintable(QStringLiteral("page %1 item %2 outside every label").arg(page).arg(i)));
                // Each item's box is whitened with one extra pixel all round, to cover
                // anti-aliased edges. Whatever dark pixels remain were drawn outside every item.
                mask.fillRect(pixels(box, dpi).adjusted(-1, -1, 1, 1), Qt::white);
            }
        }
        int stray = 0;
        for (int y = 0; y < outside.height(); ++y) {
            const uchar *line = outside.constScanLine(y);
            for (int x = 0; x < outside.width(); ++x)
                stray += line[x] < 128;
        }
        QCOMPARE(stray, 0);
        // Each label cut out as a scanner sees it.
        for (int place = page == 0 ? start : 0; place < l.perPage() && record < records.size(); ++place) {
            // Zero-padded names, such as 007.png, name the files in record order.
            const QString file = dir.filePath(QStringLiteral("%1.png").arg(record, 3, 10, QLatin1Char('0')));
            // Only the label's own pixels are saved, so each file holds one code, as a scanner
            // aimed at that label would see.
            QVERIFY(image.copy(pixels(l.labelRect(place), dpi)).save(file));
            files << file;
            expected << records[record++].code;
        }
    }
    QCOMPARE(record, records.size());
    // The decoded codes must match in order, so a label placed in the wrong spot or read as
    // another code also fails.
    QCOMPARE(readCodes(s, files), expected);
}

QTEST_MAIN(TestLabelSheets)
#include "tst_labelsheets.moc"
