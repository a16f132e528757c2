#include "reports/ReportDocument.h"

#include "data/Dataset.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <array>
#include <memory>

const ReportDocument::Item *ReportDocument::pageItems(int page, int *count) const
{
    const Page &p = m_pages[size_t(page)];
    *count = int(p.count);
    return m_items.data() + p.first;
}

size_t ReportDocument::memoryUsed() const
{
    return m_items.capacity() * sizeof(Item) + m_pages.capacity() * sizeof(Page)
        + size_t(m_texts.capacity());
}

void ReportDocument::startPage()
{
    m_pages.push_back({quint32(m_items.size()), 0});
}

quint32 ReportDocument::addText(QStringView text, quint32 *length)
{
    const quint32 offset = quint32(m_texts.size());
    const QByteArray bytes = text.toUtf8();
    m_texts.append(bytes);
    *length = quint32(bytes.size());
    return offset;
}

void ReportDocument::squeeze()
{
    m_items.shrink_to_fit();
    m_pages.shrink_to_fit();
    m_texts.squeeze();
}

void ReportDocument::addItem(const Item &item)
{
    m_items.push_back(item);
    ++m_pages.back().count;
}

int ReportRows::count() const
{
    if (!all)
        return int(rows.size());
    return dataset ? dataset->rowCount() : 0;
}

namespace {

// A band's boxes with their texts stored once per build and their fields
// looked up once.
struct PreparedBox
{
    const ReportBox *box;
    quint32 textOffset = 0;
    quint32 textLength = 0;
    int field = -1;
};

QVector<PreparedBox> prepare(const ReportBand &band, ReportDocument &doc, const Dataset *dataset)
{
    QVector<PreparedBox> result;
    for (const ReportBox &b : band.boxes) {
        PreparedBox p{&b};
        if (b.kind == ReportBox::Kind::Text) {
            p.textOffset = doc.addText(b.text, &p.textLength);
        } else if (b.kind == ReportBox::Kind::Field && dataset) {
            p.field = dataset->fieldIndex(b.field);
        }
        result << p;
    }
    return result;
}

void place(ReportDocument &doc, const QVector<PreparedBox> &boxes, double left, double top, const Dataset *dataset,
           int row)
{
    for (const PreparedBox &p : boxes) {
        const ReportBox &b = *p.box;
        ReportDocument::Item item{float(left + b.mm.x()), float(top + b.mm.y()), float(b.mm.width()),
                                  float(b.mm.height()), b.kind, b.style, p.textOffset, p.textLength};
        if (b.kind == ReportBox::Kind::Field) {
            item.kind = ReportBox::Kind::Text;
            item.textOffset = 0;
            item.textLength = 0;
            if (p.field >= 0 && row >= 0) {
                item.textOffset = doc.addText(dataset->text(row, p.field), &item.textLength);
            }
        }
        doc.addItem(item);
    }
}

}

ReportDocument ReportLayouter::build(const ReportTemplate &report, const ReportRows &rows)
{
    ReportDocument doc;
    doc.title = report.title();
    doc.landscape = report.landscape;
    doc.pageWidth = report.pageWidth();
    doc.pageHeight = report.pageHeight();

    const Dataset *dataset = rows.dataset;
    const QVector<PreparedBox> header = prepare(report.header, doc, dataset);
    const QVector<PreparedBox> record = prepare(report.record, doc, dataset);
    const QVector<PreparedBox> footer = prepare(report.footer, doc, dataset);
    const double m = ReportTemplate::margin;
    const double bodyTop = m + report.header.height;
    const double footerTop = m + report.printableHeight() - report.footer.height;

    auto newPage = [&](int row) {
        doc.startPage();
        place(doc, header, m, m, dataset, row);
        place(doc, footer, m, footerTop, dataset, row);
    };

    const int count = rows.count();
    if (report.pagePerRecord) {
        for (int i = 0; i < count; ++i) {
            newPage(rows.row(i));
            place(doc, record, m, bodyTop, dataset, rows.row(i));
        }
        if (count == 0)
            newPage(-1);
        doc.squeeze();
        return doc;
    }

    newPage(-1);
    double y = bodyTop;
    bool pageHasRecords = false;
    for (int i = 0; i < count; ++i) {
        if (pageHasRecords && y + report.record.height > footerTop + 1e-6) {
            newPage(-1);
            y = bodyTop;
        }
        place(doc, record, m, y, dataset, rows.row(i));
        y += report.record.height;
        pageHasRecords = true;
    }
    doc.squeeze();
    return doc;
}

namespace {

struct StyleMetrics
{
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
};

StyleMetrics &metricsFor(ReportStyle style)
{
    static std::array<StyleMetrics, reportStyleCount> cache;
    StyleMetrics &m = cache[size_t(style)];
    if (!m.metrics) {
        const bool title = style == ReportStyle::Title;
        QFont f(QStringLiteral("Arial"));
        f.setStyleHint(QFont::SansSerif);
        // Pixels at the reference resolution: 10 per point.
        f.setPixelSize(int((title ? 12 : 10) * ReportText::referenceDpi / 72));
        f.setBold(style == ReportStyle::Label || title);
        f.setItalic(style == ReportStyle::ValueItalic);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(false);
        m.font = f;
        m.metrics = std::make_unique<QFontMetricsF>(f);
    }
    return m;
}

double toMm(double units)
{
    return units * 25.4 / ReportText::referenceDpi;
}

}

QFont ReportText::font(ReportStyle style)
{
    return metricsFor(style).font;
}

QVector<ReportText::Line> ReportText::fit(QStringView text, ReportStyle style, double widthMm, double heightMm)
{
    QVector<Line> lines;
    if (text.isEmpty())
        return lines;
    StyleMetrics &m = metricsFor(style);
    const double width = toUnits(widthMm);
    const bool multiLine = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!multiLine && m.metrics->horizontalAdvance(text.toString()) <= width) {
        lines.append({text.toString(), toMm(m.metrics->ascent())});
        return lines;
    }

    QString body = text.toString();
    body.remove(QLatin1Char('\r'));
    body.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(body, m.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const double height = toUnits(heightMm);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const double bottom = y + line.height();
        if (!lines.isEmpty() && bottom > height + 0.5)
            break;
        QString part = body.mid(line.textStart(), line.textLength());
        while (part.endsWith(QChar::LineSeparator) || part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        lines.append({part, toMm(y + line.ascent())});
        y = bottom;
    }
    layout.endLayout();
    return lines;
}

void ReportRenderer::paint(QPainter &painter, const ReportDocument &doc, int page, QPointF origin, double zoom,
                           const QString &highlight)
{
    painter.save();
    const QPaintDevice *device = painter.device();
    const double sx = device->logicalDpiX() / ReportText::referenceDpi * zoom;
    const double sy = device->logicalDpiY() / ReportText::referenceDpi * zoom;
    painter.translate(origin);
    painter.scale(sx, sy);
    QPen rulePen(Qt::black);
    rulePen.setWidthF(ReportText::toUnits(0.25));
    int count = 0;
    const ReportDocument::Item *items = doc.pageItems(page, &count);
    int currentStyle = -1;
    painter.setPen(Qt::black);
    for (int i = 0; i < count; ++i) {
        const ReportDocument::Item &item = items[i];
        const double x = ReportText::toUnits(item.x);
        const double y = ReportText::toUnits(item.y);
        if (item.kind == ReportBox::Kind::Rule) {
            painter.setPen(rulePen);
            painter.drawLine(QPointF(x, y), QPointF(x + ReportText::toUnits(item.w), y));
            painter.setPen(Qt::black);
            continue;
        }
        const QString text = doc.text(item);
        if (text.isEmpty())
            continue;
        if (!highlight.isEmpty() && text.contains(highlight, Qt::CaseInsensitive))
            painter.fillRect(QRectF(x, y, ReportText::toUnits(item.w), ReportText::toUnits(item.h)),
                             QColor(255, 230, 0));
        if (currentStyle != int(item.style)) {
            painter.setFont(ReportText::font(item.style));
            currentStyle = int(item.style);
        }
        for (const ReportText::Line &line : ReportText::fit(text, item.style, item.w, item.h))
            painter.drawText(QPointF(x, y + ReportText::toUnits(line.baseline)), line.text);
    }
    painter.restore();
}
