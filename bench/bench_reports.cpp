// Report benchmark: the strain overview of a large list built, written as
// PDF and previewed, next to a bare QPdfWriter loop drawing the same strings
// at the same places; prints times and memory.
//   cryoledger-bench-reports [--rows N] [--runs R] [--keep DIR]   (QT_QPA_PLATFORM=offscreen without a display)
// The report PDF (build and write) and the bare loop take turns, R times
// each (3 by default), the first of a pair alternating, so neither always
// meets a cold cache; each pair's ratio is printed, then their median.
// --keep DIR leaves the report's PDF there, with its first page as PNG.
#include "BenchSupport.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"
#include "data/FbConnection.h"
#include "data/TDMod.h"
#include "reports/ReportExport.h"
#include "reports/ReportTemplate.h"
#include "reports/widgets/ReportPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void fill(FbConnection &conn, int rows)
{
    conn.executeImmediate(QStringLiteral(
        "execute block as declare i int = 1; begin "
        "while (i <= 50) do begin insert into locations (id, text) values (:i, 'Freezer ' || :i); i = i + 1; end "
        "i = 1; while (i <= 10) do begin insert into species (id, name) values (:i, 'Species ' || :i); i = i + 1; end end"));
    conn.executeImmediate(QStringLiteral(
        "execute block as declare i int = 1; begin while (i <= %1) do begin "
        "insert into strains (id, name, speciesid, selmarker, genotype, strainno, location, allplasmids, "
        "strainposition) values (:i, 'Strain ' || :i, mod(:i, 10) + 1, 'kanR, ampR', "
        "'MATa ura3-52 leu2-3,112 his3-11,15 trp1-1 ade2-1 can1-100', :i, mod(:i, 50) + 1, 'pRS416, pUG6', "
        "'Box ' || mod(:i, 80) || ' pos ' || mod(:i, 81)); i = i + 1; end end").arg(rows));
}

// The same items drawn with nothing but QPdfWriter and QPainter::drawText:
// one call per text at its box's first baseline (a text the report wraps
// drawn whole), one line per rule.
double barePdf(const ReportDocument &doc, const QString &path)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1200);
    QPainter painter(&writer);
    const double scale = 1200 / ReportText::referenceDpi;
    painter.scale(scale, scale);
    for (int page = 0; page < doc.pageCount(); ++page) {
        if (page > 0)
            writer.newPage();
        int count = 0;
        const ReportDocument::Item *items = doc.pageItems(page, &count);
        for (int i = 0; i < count; ++i) {
            const ReportDocument::Item &item = items[i];
            const double x = ReportText::toUnits(item.x);
            const double y = ReportText::toUnits(item.y);
            if (item.kind == ReportBox::Kind::Rule) {
                painter.drawLine(QPointF(x, y), QPointF(x + ReportText::toUnits(item.w), y));
                continue;
            }
            if (item.textLength == 0)
                continue;
            painter.setFont(ReportText::font(item.style));
            painter.drawText(QPointF(x, y + 80), doc.text(item));
        }
    }
    painter.end();
    return t.nsecsElapsed() / 1e6;
}

class NoUi : public UserInterface
{
public:
    void showMessage(const QString &) override {}
    void showError(const QString &) override {}
    bool askYesNo(const QString &) override { return false; }
    std::optional<QString> openFileName(const FileRequest &) override { return std::nullopt; }
    std::optional<QString> saveFileName(const FileRequest &) override { return std::nullopt; }
    std::optional<QString> promptText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
};

}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int rows = 100000;
    int runs = 3;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc)
            rows = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    QFile schemaFile(QStringLiteral(CRYO_SCHEMA_FILE));
    schemaFile.open(QIODevice::ReadOnly);
    try {
        FbConnection::createDatabase(path, QString::fromUtf8(schemaFile.readAll()));
        {
            FbConnection conn;
            conn.open({path, QStringLiteral("SYSDBA"), QString()});
            fill(conn, rows);
        }
        AppContext context(dir.path() + QLatin1Char('/'));
        context.DMod.openConnection({path, QStringLiteral("SYSDBA"), QString()});
        context.DMod.LoadData();
        const Dataset &strains = context.DMod.dataset(Chain::Strain);

        ReportTemplate overview;
        for (const ReportTemplate &t : ReportTemplates::all())
            if (t.name == QLatin1String("StrainReport"))
                overview = t;
        ReportRows all;
        all.dataset = &strains;

        const long rssBefore = rssKiB();
        QElapsedTimer t;
        t.start();
        const ReportDocument doc = ReportLayouter::build(overview, all);
        const double buildMs = t.nsecsElapsed() / 1e6;
        const long rssAfter = rssKiB();

        // The preview's first page, from the end of the build.
        t.restart();
        NoUi ui;
        {
            ReportPreview preview(doc, context, ui);
            preview.show();
            QApplication::processEvents();
            preview.pageView()->grab();
        }
        const double previewMs = t.nsecsElapsed() / 1e6;

        const QString pdf = dir.path() + QStringLiteral("/report.pdf");
        const QString bare = dir.path() + QStringLiteral("/bare.pdf");
        auto programPdf = [&] {
            QElapsedTimer timer;
            timer.start();
            const ReportDocument built = ReportLayouter::build(overview, all);
            ReportExport::write(built, ReportExport::Format::Pdf, pdf);
            return timer.nsecsElapsed() / 1e6;
        };
        std::vector<double> ratios;
        std::printf("strains: %d, pages: %d\n", strains.rowCount(), doc.pageCount());
        std::printf("build: %.0f ms, preview first page: %.0f ms\n", buildMs, previewMs);
        for (int run = 0; run < runs; ++run) {
            double programMs = 0;
            double bareMs = 0;
            if (run % 2 == 0) {
                programMs = programPdf();
                bareMs = barePdf(doc, bare);
            } else {
                bareMs = barePdf(doc, bare);
                programMs = programPdf();
            }
            ratios.push_back(programMs / bareMs);
            std::printf("run %d: report PDF (build + write): %.0f ms, bare QPdfWriter loop: %.0f ms, ratio %.2f\n",
                        run + 1, programMs, bareMs, ratios.back());
            std::fflush(stdout);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("ratio report/bare: median %.2f, range %.2f to %.2f over %d runs\n", ratios[ratios.size() / 2],
                    ratios.front(), ratios.back(), runs);
        std::printf("PDF size: %.1f MiB (bare %.1f MiB)\n", QFileInfo(pdf).size() / 1048576.0,
                    QFileInfo(bare).size() / 1048576.0);
        std::printf("memory: dataset rows %.1f MiB, built report %.1f MiB (ratio %.2f), RSS growth while building "
                    "%.1f MiB\n",
                    strains.memoryUsed() / 1048576.0, doc.memoryUsed() / 1048576.0,
                    double(doc.memoryUsed()) / double(strains.memoryUsed()), (rssAfter - rssBefore) / 1024.0);
        if (!keep.isEmpty()) {
            QFile::remove(keep + QStringLiteral("/report.pdf"));
            QFile::copy(pdf, keep + QStringLiteral("/report.pdf"));
            ReportExport::renderPage(doc, 0).save(keep + QStringLiteral("/page1.png"));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
