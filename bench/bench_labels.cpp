// Label benchmark: 1,000 labels composed and written as PDF, next to a bare
// loop that draws the same texts and codes at the same places with nothing
// but QPdfWriter, QPainter and the symbol library; prints times.
//   cryoledger-bench-labels [--labels N] [--layout NAME] [--runs R]   (QT_QPA_PLATFORM=offscreen without a display)
//   cryoledger-bench-labels --scan ROWS [--runs R]: scan to record opened in the real window instead
// The two take turns, R times each (3 by default), the first of a pair
// alternating; each pair's ratio is printed, then their median.
#include "BenchSupport.h"
#include "labels/LabelKey.h"
#include "labels/LabelLayout.h"
#include "labels/LabelSheet.h"
#include "labels/LabelSymbol.h"
#include "reports/ReportExport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QVector<LabelRecord> makeRecords(int n)
{
    QVector<LabelRecord> out;
    for (int i = 1; i <= n; ++i)
        out.append({LabelKey::format(Module::Strain, 100000 + i),
                    {QString::number(i), QStringLiteral("CLN%1 Δura3 α-factor").arg(i), QStringLiteral("Box %1").arg(i % 80)}});
    return out;
}

// The same codes and texts: the library's rectangles filled as one path per
// code, the texts drawn whole at the text box's top, no fitting.
void bareLoop(const LabelLayout &layout, const QVector<LabelRecord> &records, const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(layout.pageWidth, layout.pageHeight), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF()));
    writer.setResolution(1200);
    QPainter painter(&writer);
    const double f = 1200 / 25.4;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(qRound(7 * 1200 / 72.0));
    painter.setFont(font);
    int place = 0;
    for (int i = 0; i < records.size(); ++i) {
        if (place == layout.perPage()) {
            writer.newPage();
            place = 0;
        }
        const LabelParts parts = LabelSheet::parts(layout.labelRect(place++), Symbology::DataMatrix);
        zint_symbol *symbol = ZBarcode_Create();
        symbol->symbology = BARCODE_DATAMATRIX;
        symbol->output_options |= BARCODE_QUIET_ZONES;
        symbol->option_3 = DM_SQUARE;
        const QByteArray data = records[i].code.toLatin1();
        ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char *>(data.constData()),
                                          int(data.size()), 0);
        const double side = qMin(parts.symbol.width(), parts.symbol.height());
        const double s = side / symbol->vector->width;
        QPainterPath codePath;
        for (zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
            codePath.addRect(QRectF((parts.symbol.x() + r->x * s) * f, (parts.symbol.y() + r->y * s) * f,
                                    r->width * s * f, r->height * s * f));
        painter.fillPath(codePath, Qt::black);
        ZBarcode_Delete(symbol);
        const QRectF text(parts.text.x() * f, parts.text.y() * f, parts.text.width() * f, parts.text.height() * f);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, records[i].lines.join(QLatin1Char('\n')));
    }
}

}

int scanBench(int rows, int runs);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int labels = 1000;
    int runs = 3;
    int scanRows = 0;
    QString layoutName = QStringLiteral("A4-65");
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--labels") && i + 1 < argc)
            labels = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--layout") && i + 1 < argc)
            layoutName = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--scan") && i + 1 < argc)
            scanRows = std::max(10, std::atoi(argv[++i]));
    }
    if (scanRows > 0)
        return scanBench(scanRows, runs);
    LabelLayout layout;
    for (const LabelLayout &l : LabelLayouts::shipped())
        if (l.name == layoutName)
            layout = l;
    if (layout.name.isEmpty()) {
        std::fprintf(stderr, "unknown layout\n");
        return 2;
    }
    const QVector<LabelRecord> records = makeRecords(labels);
    QTemporaryDir dir;
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
        double ours = 0, bare = 0;
        auto timeOurs = [&] {
            QElapsedTimer t;
            t.start();
            const ReportDocument doc = LabelSheet::compose(layout, Symbology::DataMatrix, records);
            ReportExport::write(doc, ReportExport::Format::Pdf, dir.filePath(QStringLiteral("labels.pdf")));
            ours = t.nsecsElapsed() / 1e6;
        };
        auto timeBare = [&] {
            QElapsedTimer t;
            t.start();
            bareLoop(layout, records, dir.filePath(QStringLiteral("bare.pdf")));
            bare = t.nsecsElapsed() / 1e6;
        };
        if (run % 2) {
            timeBare();
            timeOurs();
        } else {
            timeOurs();
            timeBare();
        }
        ratios.push_back(ours / bare);
        std::printf("run %d: labels to PDF %.0f ms, bare loop %.0f ms, ratio %.2f\n", run + 1, ours, bare, ours / bare);
    }
    std::printf("%d labels on %s: median ratio %.2f (target within 1.5)\n", labels, qPrintable(layout.name),
                median(ratios));
    return 0;
}
