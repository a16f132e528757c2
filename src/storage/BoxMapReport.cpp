/*
 * Lays out printed maps of storage boxes as positioned text and rule items in a ReportDocument.
 * For each id that names a box, one page draws a grid headed by column numbers, with a label per
 * row and the name of each occupied cell, and closes with a footer giving the print date and the
 * used and free counts. Then one or more pages list its tubes in cell order. The two local helpers
 * each append one item and store its text in the document, recording the text's offset and length.
 */
#include "storage/BoxMapReport.h"

#include "context/AppContext.h"
#include "data/ModuleCatalog.h"
#include "storage/StorageService.h"

#include <QDate>
#include <algorithm>

namespace {

constexpr double kMargin = 12;
constexpr double kTitleHeight = 10;
constexpr double kHeadHeight = 6;
constexpr double kListLine = 5.5;

void text(ReportDocument &doc, double x, double y, double w, double h, const QString &s,
          ReportStyle style = ReportStyle::Value, ReportAlign align = ReportAlign::Left)
{
    ReportDocument::Item item{};
    item.x = float(x);
    item.y = float(y);
    item.w = float(w);
    item.h = float(h);
    item.kind = ReportBox::Kind::Text;
    item.style = style;
    item.align = align;
    item.textOffset = doc.addText(s, &item.textLength);
    doc.addItem(item);
}

void rule(ReportDocument &doc, double x, double y, double w)
{
    ReportDocument::Item item{};
    item.x = float(x);
    item.y = float(y);
    item.w = float(w);
    item.h = 0;
    item.kind = ReportBox::Kind::Rule;
    item.style = ReportStyle::Value;
    // A rule has no text, yet it still gets an offset and length into the document's texts, as a
    // text item does.
    item.textOffset = doc.addText(QString(), &item.textLength);
    doc.addItem(item);
}

} // namespace

ReportDocument BoxMapReport::build(AppContext &app, StorageService &storage, const QVector<int> &boxes)
{
    ReportDocument doc;
    doc.title = app.L(QStringLiteral("Storage_report_title"));
    doc.landscape = true;
    const double width = doc.pageWidth - 2 * kMargin;
    const QString printed = app.L(QStringLiteral("Storage_report_printed")).arg(QDate::currentDate().toString(Qt::ISODate));
    for (int boxId : boxes) {
        const StorageNode *box = storage.node(boxId);
        // Ids that are unknown, or that name a place without rows and columns, are skipped without
        // a page.
        if (!box || !box->size.isBox())
            continue;
        QVector<Placement> tubes = storage.contents(boxId);
        // Sorted by row, then column, so the list pages read A1, A2 and on to B1 in the box's own
        // order.
        std::sort(tubes.begin(), tubes.end(), [](const Placement &a, const Placement &b) { return a.cell < b.cell; });
        const QString path = storage.pathText(boxId);

        // The map: a row of column numbers, then a line per row of the box.
        doc.startPage();
        text(doc, kMargin, kMargin, width, kTitleHeight, path, ReportStyle::Title);
        const double top = kMargin + kTitleHeight + 2;
        const double rowHead = 8;
        // The columns share the width left after the row labels. With a width of 270 and 9
        // columns, each cell is (270 - 8) / 9, about 29.1 wide. Rows share the height below the
        // header but are never taller than 14.
        const double cellW = (width - rowHead) / box->size.cols;
        const double cellH = std::min(14.0, (doc.pageHeight - top - kMargin - kHeadHeight - 8) / box->size.rows);
        for (int c = 0; c < box->size.cols; ++c)
            text(doc, kMargin + rowHead + c * cellW, top, cellW, kHeadHeight, QString::number(c + 1),
                 ReportStyle::Label, ReportAlign::Center);
        QHash<int, const Placement *> at;
        // Keyed as row * columns + column; the pointers stay valid because tubes is not changed
        // while the map is drawn.
        for (const Placement &p : tubes)
            at.insert(p.cell.row * box->size.cols + p.cell.col, &p);
        for (int r = 0; r < box->size.rows; ++r) {
            const double y = top + kHeadHeight + r * cellH;
            rule(doc, kMargin, y, width);
            text(doc, kMargin, y + 1, rowHead, cellH - 1,
                 box->size.naming == CellNaming::Numbered ? QString::number(r * box->size.cols + 1)
                                                          : QString(QLatin1Char(char('A' + r))),
                 ReportStyle::Label);
            for (int c = 0; c < box->size.cols; ++c)
                if (const Placement *p = at.value(r * box->size.cols + c))
                    text(doc, kMargin + rowHead + c * cellW + 0.5, y + 1, cellW - 1, cellH - 1,
                         p->name.isEmpty() ? QStringLiteral("#%1").arg(p->recordId) : p->name,
                         ReportStyle::Value, ReportAlign::Center);
        }
        rule(doc, kMargin, top + kHeadHeight + box->size.rows * cellH, width);
        // The counts are the tubes read and the cells left over: 30 tubes in a 9 x 9 box print 30
        // and 51.
        text(doc, kMargin, doc.pageHeight - kMargin, width, 5,
             printed + QStringLiteral("   ") + app.L(QStringLiteral("Storage_report_counts"))
                                                 .arg(tubes.size())
                                                 .arg(box->size.cells() - tubes.size()),
             ReportStyle::Footer);

        // The list of its tubes, as many pages as it takes.
        const int perPage = int((doc.pageHeight - top - 2 * kMargin) / kListLine) - 1;
        // Rows per list page come from the height below the header. On a page 210 high, (210 - 24
        // - 24) / 5.5 is 29.45, which gives 29 and then 28 rows. The loop runs at least once, so
        // an empty box still gets one list page with its headers, and the break below ends it
        // there.
        for (int first = 0; first < tubes.size() || first == 0; first += perPage) {
            doc.startPage();
            text(doc, kMargin, kMargin, width, kTitleHeight, path, ReportStyle::Title);
            text(doc, kMargin, top, 25, kListLine, app.L(QStringLiteral("Storage_report_cell")), ReportStyle::Label);
            text(doc, kMargin + 25, top, 60, kListLine, app.L(QStringLiteral("Storage_report_module")),
                 ReportStyle::Label);
            text(doc, kMargin + 85, top, width - 85, kListLine, app.L(QStringLiteral("Storage_report_name")),
                 ReportStyle::Label);
            rule(doc, kMargin, top + kListLine, width);
            for (int i = first; i < tubes.size() && i < first + perPage; ++i) {
                const Placement &p = tubes[i];
                const double y = top + kListLine + 1 + (i - first) * kListLine;
                text(doc, kMargin, y, 25, kListLine, CellNames::name(box->size, p.cell));
                text(doc, kMargin + 25, y, 60, kListLine, ModuleCatalog::moduleName(app.settings, p.module));
                text(doc, kMargin + 85, y, width - 85, kListLine,
                     p.name.isEmpty() ? QStringLiteral("#%1").arg(p.recordId) : p.name);
            }
            if (tubes.isEmpty())
                break;
        }
    }
    doc.squeeze();
    return doc;
}
