// Report benchmark: the strain overview of a large list built, written as
// PDF and previewed, next to a bare QPdfWriter loop drawing the same strings
// at the same places; prints times and memory.
//   cryoledger-bench-reports [--rows N] [--runs R] [--keep DIR]   (QT_QPA_PLATFORM=offscreen without a display)
// The report PDF (build and write) and the bare loop take turns, R times
// each (3 by default), the first of a pair alternating, so neither always
// meets a cold cache; each pair's ratio is printed, then their median. Beside
// the elapsed time, the main thread's processor time (what other jobs on a
// shared machine do not add to).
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
#include <ctime>
#include <vector>

namespace {

// Elapsed and processor time of one measured piece, in ms.
struct Times
{
    double wall = 0;
    double cpu = 0;
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

template<typename Work>
Times measure(const Work &work)
{
    QElapsedTimer timer;
    const double cpu = threadCpuMs();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, threadCpuMs() - cpu};
}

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
void barePdf(const ReportDocument &doc, const QString &path)
{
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
}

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
        context.DMod.dataset(Chain::Strain).finishFetch();   // the rest of the strains, read in the background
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
            const ReportDocument built = ReportLayouter::build(overview, all);
            ReportExport::write(built, ReportExport::Format::Pdf, pdf);
        };
        auto barePdfRun = [&] { barePdf(doc, bare); };
        std::vector<double> wallRatios;
        std::vector<double> cpuRatios;
        std::printf("strains: %d, pages: %d\n", strains.rowCount(), doc.pageCount());
        std::printf("build: %.0f ms, preview first page: %.0f ms\n", buildMs, previewMs);
        for (int run = 0; run < runs; ++run) {
            Times program;
            Times plain;
            if (run % 2 == 0) {
                program = measure(programPdf);
                plain = measure(barePdfRun);
            } else {
                plain = measure(barePdfRun);
                program = measure(programPdf);
            }
            wallRatios.push_back(program.wall / plain.wall);
            cpuRatios.push_back(program.cpu / plain.cpu);
            std::printf("run %d: report PDF (build + write): %.0f ms, bare QPdfWriter loop: %.0f ms, ratio %.2f; "
                        "processor time %.0f ms and %.0f ms, ratio %.2f\n",
                        run + 1, program.wall, plain.wall, wallRatios.back(), program.cpu, plain.cpu,
                        cpuRatios.back());
            std::fflush(stdout);
        }
        std::printf("ratio report/bare over %d runs: elapsed median %.2f (%.2f to %.2f), processor time median %.2f "
                    "(%.2f to %.2f)\n",
                    runs, median(wallRatios), *std::min_element(wallRatios.begin(), wallRatios.end()),
                    *std::max_element(wallRatios.begin(), wallRatios.end()), median(cpuRatios),
                    *std::min_element(cpuRatios.begin(), cpuRatios.end()),
                    *std::max_element(cpuRatios.begin(), cpuRatios.end()));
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
