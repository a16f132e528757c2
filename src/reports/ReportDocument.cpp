#include "reports/ReportDocument.h"

#include "base/TimeStamp.h"
#include "data/Dataset.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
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
        + size_t(m_texts.capacity()) + m_shapes.capacity() * sizeof(ShapeRect);
}

QPageLayout ReportDocument::pageLayout() const
{
    const QSizeF portrait(qMin(pageWidth, pageHeight), qMax(pageWidth, pageHeight));
    const QPageSize known(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    if (known.id() != QPageSize::Custom)
        return QPageLayout(known, pageWidth > pageHeight ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF());
    // A label of a roll is its own page, as the printer feeds it.
    return QPageLayout(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Millimeter, QString(),
                                 QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

void ReportDocument::addShape(const QVector<QRectF> &rects, float x, float y, float w, float h)
{
    Item item{x, y, w, h, ReportBox::Kind::Shape, ReportStyle::Value, quint32(m_shapes.size()),
              quint32(rects.size())};
    for (const QRectF &r : rects)
        m_shapes.push_back({float(r.x()), float(r.y()), float(r.width()), float(r.height())});
    addItem(item);
}

void ReportDocument::reserve(size_t items, size_t pages)
{
    m_items.reserve(items);
    m_pages.reserve(pages);
}

void ReportDocument::startPage()
{
    m_pages.push_back({quint32(m_items.size()), 0});
}

quint32 ReportDocument::addText(QStringView text, quint32 *length)
{
    const QByteArray bytes = text.toUtf8();
    *length = quint32(bytes.size());
    // A text that came before is shared: markers, projects, places and labels repeat a lot.
    const auto known = m_textIndex.constFind(bytes);
    if (known != m_textIndex.cend())
        return *known;
    const quint32 offset = quint32(m_texts.size());
    m_texts.append(bytes);
    m_textIndex.insert(bytes, offset);
    return offset;
}

void ReportDocument::squeeze()
{
    m_items.shrink_to_fit();
    m_pages.shrink_to_fit();
    m_texts.squeeze();
    m_shapes.shrink_to_fit();
    m_textIndex = {};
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

// What a build knows before its first page.
struct BuildFacts
{
    QString printed;
    int records = 0;
    int pages = 1;
};

QVector<PreparedBox> prepare(const ReportBand &band, ReportDocument &doc, const Dataset *dataset,
                             const BuildFacts &facts)
{
    QVector<PreparedBox> result;
    for (const ReportBox &b : band.boxes) {
        PreparedBox p{&b};
        if (b.kind == ReportBox::Kind::Text && b.fill == ReportFill::PrintDate) {
            p.textOffset = doc.addText(QString(b.text).arg(facts.printed), &p.textLength);
        } else if (b.kind == ReportBox::Kind::Text && b.fill == ReportFill::RecordCount) {
            p.textOffset = doc.addText(QString(b.text).arg(facts.records), &p.textLength);
        } else if (b.kind == ReportBox::Kind::Text) {
            p.textOffset = doc.addText(b.text, &p.textLength);
        } else if (b.kind == ReportBox::Kind::Field && dataset) {
            p.field = dataset->fieldIndex(b.field);
        }
        result << p;
    }
    return result;
}

// page: 0-based, for the page number of a footer; pages: how many.
void place(ReportDocument &doc, const QVector<PreparedBox> &boxes, double left, double top, const Dataset *dataset,
           int row, int page = -1, int pages = 0)
{
    for (const PreparedBox &p : boxes) {
        const ReportBox &b = *p.box;
        ReportDocument::Item item{float(left + b.mm.x()), float(top + b.mm.y()), float(b.mm.width()),
                                  float(b.mm.height()), b.kind, b.style, p.textOffset, p.textLength, b.align};
        if (b.fill == ReportFill::PageNumber && page >= 0) {
            item.textOffset = doc.addText(QString(b.text).arg(page + 1).arg(pages), &item.textLength);
        } else if (b.kind == ReportBox::Kind::Field) {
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

ReportDocument ReportLayouter::build(const ReportTemplate &report, const ReportRows &rows, const QDate &printed,
                                     const QLocale &locale)
{
    ReportDocument doc;
    doc.title = report.title();
    doc.landscape = report.landscape;
    doc.pageWidth = report.pageWidth();
    doc.pageHeight = report.pageHeight();

    const Dataset *dataset = rows.dataset;
    const int count = rows.count();
    const double m = ReportTemplate::margin;
    const double bodyTop = m + report.header.height;
    const double footerTop = m + report.printableHeight() - report.footer.height;

    // Records run down the body; one that would reach into the footer starts
    // a page. Walked twice: the pages counted first, so the items are stored
    // without moving and every footer knows the number of pages, then placed.
    auto walk = [&](const auto &pageBreak, const auto &placeRecord) {
        double y = bodyTop;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && y + report.record.height > footerTop + 1e-6) {
                pageBreak();
                y = bodyTop;
            }
            placeRecord(i, y);
            y += report.record.height;
        }
    };
    BuildFacts facts;
    facts.printed = TimeStamp::shortDate(printed, locale);
    facts.records = count;
    if (report.pagePerRecord)
        facts.pages = qMax(count, 1);
    else
        walk([&] { ++facts.pages; }, [](int, double) {});

    const QVector<PreparedBox> header = prepare(report.header, doc, dataset, facts);
    const QVector<PreparedBox> record = prepare(report.record, doc, dataset, facts);
    const QVector<PreparedBox> footer = prepare(report.footer, doc, dataset, facts);
    auto newPage = [&](int row) {
        doc.startPage();
        place(doc, header, m, m, dataset, row);
        place(doc, footer, m, footerTop, dataset, row, doc.pageCount() - 1, facts.pages);
    };

    const size_t pageItems = size_t(header.size() + footer.size());
    const size_t recordItems = size_t(record.size()) * size_t(count);
    if (report.pagePerRecord) {
        doc.reserve(size_t(qMax(count, 1)) * pageItems + recordItems, size_t(qMax(count, 1)));
        for (int i = 0; i < count; ++i) {
            newPage(rows.row(i));
            place(doc, record, m, bodyTop, dataset, rows.row(i));
        }
        if (count == 0)
            newPage(-1);
        doc.squeeze();
        return doc;
    }

    const size_t pages = size_t(facts.pages);
    doc.reserve(pages * pageItems + recordItems, pages);
    newPage(-1);
    walk([&] { newPage(-1); }, [&](int i, double y) { place(doc, record, m, y, dataset, rows.row(i)); });
    doc.squeeze();
    return doc;
}

namespace {

// Characters measured one by one: Latin letters, digits and punctuation,
// which the shaper leaves as they are, so a text of them is as wide as its
// characters' advances added up (kerning is off). Not "f": it starts the
// ligatures (ff, fi, fl, ffi), which may be wider or narrower than their letters.
constexpr char16_t simpleEnd = 0x250;

bool isSimple(char16_t u)
{
    return (u >= 0x20 && u < 0x7F && u != u'f') || (u >= 0xA0 && u < simpleEnd && u != 0xAD);
}

struct StyleMetrics
{
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    double ascent = 0;                          // mm
    std::array<double, simpleEnd> advances;     // units; negative until measured
};

// Pixels at the reference resolution: 10 per point.
int fullPixelSize(ReportStyle style)
{
    switch (style) {
    case ReportStyle::Title:
        return 120;
    case ReportStyle::Footer:
        return 80;
    case ReportStyle::Tag:
    case ReportStyle::TagBold:
        return 70;
    default:
        return 100;
    }
}

// A style's metrics at its full size less `smaller` pixels (a tenth of a
// point each), measured once.
StyleMetrics &metricsFor(ReportStyle style, int smaller = 0)
{
    static std::array<std::vector<std::unique_ptr<StyleMetrics>>, reportStyleCount> cache;
    std::vector<std::unique_ptr<StyleMetrics>> &sizes = cache[size_t(style)];
    if (sizes.size() <= size_t(smaller))
        sizes.resize(size_t(smaller) + 1);
    std::unique_ptr<StyleMetrics> &m = sizes[size_t(smaller)];
    if (!m) {
        m = std::make_unique<StyleMetrics>();
        QFont f;
        f.setFamilies(ReportText::families());
        f.setStyleHint(QFont::SansSerif);
        f.setPixelSize(fullPixelSize(style) - smaller);
        f.setBold(style == ReportStyle::Label || style == ReportStyle::Title || style == ReportStyle::TagBold);
        f.setItalic(style == ReportStyle::ValueItalic);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(false);
        m->font = f;
        m->metrics = std::make_unique<QFontMetricsF>(f);
        m->ascent = m->metrics->ascent() * 25.4 / ReportText::referenceDpi;
        m->advances.fill(-1);
    }
    return *m;
}

int maxSmaller(ReportStyle style)
{
    return int(fullPixelSize(style) * (1 - ReportText::minimumScale) + 0.5);
}

double toMm(double units)
{
    return units * 25.4 / ReportText::referenceDpi;
}

// The width of a text of simple characters from their advances, measured
// once per character; -1 when a character needs the shaper.
double simpleWidth(StyleMetrics &m, QStringView text)
{
    double width = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!isSimple(u))
            return -1;
        double &advance = m.advances[u];
        if (advance < 0)
            advance = m.metrics->horizontalAdvance(c);
        width += advance;
    }
    return width;
}

// Wrapped texts repeat (the same genotype, marker or comment on many
// records): their lines are kept per text, face and box. Bounded; a full
// cache starts over.
struct WrapKey
{
    QString text;
    ReportStyle style;
    float width;
    float height;
    bool operator==(const WrapKey &o) const
    {
        return style == o.style && width == o.width && height == o.height && text == o.text;
    }
};

size_t qHash(const WrapKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, int(key.style), key.width, key.height);
}

constexpr int wrapCacheSize = 2048;

QString wrapBody(const QString &text)
{
    QString body = text;
    body.remove(QLatin1Char('\r'));
    body.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return body;
}

// The lines of the body that the box holds; whole: every line of it.
QVector<ReportText::Line> wrap(const QString &body, StyleMetrics &m, double widthMm, double heightMm, bool *whole,
                               int *restAt)
{
    QVector<ReportText::Line> lines;
    QTextLayout layout(body, m.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double width = ReportText::toUnits(widthMm);
    const double height = ReportText::toUnits(heightMm);
    double y = 0;
    *whole = true;
    *restAt = int(body.size());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const double bottom = y + line.height();
        if (!lines.isEmpty() && bottom > height + 0.5) {
            *whole = false;
            break;
        }
        QString part = body.mid(line.textStart(), line.textLength());
        while (part.endsWith(QChar::LineSeparator) || part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        lines.append({part, toMm(y + line.ascent())});
        *restAt = line.textStart();
        y = bottom;
    }
    layout.endLayout();
    // A single line taller than the box is kept; what follows it is cut.
    if (*whole && !lines.isEmpty() && layout.lineCount() > lines.size())
        *whole = false;
    return lines;
}

// The last line as far as it goes with an ellipsis where the text is cut:
// the rest of the text, elided to the box's width.
QString ellipsized(const QString &body, int lineStart, StyleMetrics &m, double widthMm)
{
    const double width = ReportText::toUnits(widthMm);
    QString rest = body.mid(lineStart);
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    const QString elided = m.metrics->elidedText(rest, Qt::ElideRight, width);
    if (elided.endsWith(QChar(0x2026)))
        return elided;
    // The rest fits on the line (it was broken at a line end): the mark goes
    // after as much of it as leaves room.
    QString line = rest.trimmed();
    while (!line.isEmpty() && m.metrics->horizontalAdvance(line + QChar(0x2026)) > width)
        line.chop(1);
    return line + QChar(0x2026);
}

ReportText::Block layoutBlock(const QString &text, ReportStyle style, double widthMm, double heightMm)
{
    const QString body = wrapBody(text);
    bool whole = false;
    int restAt = 0;
    auto at = [&](int smaller) {
        ReportText::Block block;
        block.lines = wrap(body, metricsFor(style, smaller), widthMm, heightMm, &whole, &restAt);
        block.scale = double(fullPixelSize(style) - smaller) / fullPixelSize(style);
        return block;
    };
    ReportText::Block block = at(0);
    if (whole)
        return block;
    // Smaller, down to the least size, before anything is cut: the largest
    // size at which the whole text fits.
    const int least = maxSmaller(style);
    ReportText::Block smallest = at(least);
    if (!whole) {
        smallest.cut = true;
        smallest.lines.last().text = ellipsized(body, restAt, metricsFor(style, least), widthMm);
        return smallest;
    }
    int fits = least;
    int low = 1;
    while (low < fits) {
        const int mid = (low + fits) / 2;
        ReportText::Block tried = at(mid);
        if (whole) {
            fits = mid;
            smallest = std::move(tried);
        } else {
            low = mid + 1;
        }
    }
    return smallest;
}

}

QStringList ReportText::families()
{
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
}

QFont ReportText::font(ReportStyle style, double scale)
{
    const int smaller = qBound(0, qRound(fullPixelSize(style) * (1 - scale)), maxSmaller(style));
    return metricsFor(style, smaller).font;
}

namespace {

// True when the text surely stays on one line at full size, told without the
// shaper; false when it may not.
bool fitsQuickly(QStringView text, ReportStyle style, double widthMm)
{
    const double width = simpleWidth(metricsFor(style), text);
    return width >= 0 && width <= ReportText::toUnits(widthMm);
}

bool isMultiLine(QStringView text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

}

ReportText::Block ReportText::fit(QStringView text, ReportStyle style, double widthMm, double heightMm)
{
    if (text.isEmpty())
        return {};
    const bool multiLine = isMultiLine(text);
    if (!multiLine && fitsQuickly(text, style, widthMm))
        return {{{text.toString(), metricsFor(style).ascent}}};

    static QHash<WrapKey, Block> cache;
    WrapKey key{text.toString(), style, float(widthMm), float(heightMm)};
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    StyleMetrics &m = metricsFor(style);
    Block block;
    if (!multiLine && m.metrics->horizontalAdvance(key.text) <= toUnits(widthMm))
        block.lines.append({key.text, m.ascent});
    else
        block = layoutBlock(key.text, style, widthMm, heightMm);
    if (cache.size() >= wrapCacheSize)
        cache.clear();
    cache.insert(std::move(key), block);
    return block;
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
    // One black pen for rules and text alike: text takes only its colour.
    QPen pen(Qt::black);
    pen.setWidthF(ReportText::toUnits(0.25));
    painter.setPen(pen);
    int count = 0;
    const ReportDocument::Item *items = doc.pageItems(page, &count);
    const QFont *currentFont = nullptr;
    auto useFont = [&](ReportStyle style, double scale) -> StyleMetrics & {
        StyleMetrics &m = metricsFor(style, qRound(fullPixelSize(style) * (1 - scale)));
        if (currentFont != &m.font) {
            painter.setFont(m.font);
            currentFont = &m.font;
        }
        return m;
    };
    for (int i = 0; i < count; ++i) {
        const ReportDocument::Item &item = items[i];
        const double x = ReportText::toUnits(item.x);
        const double y = ReportText::toUnits(item.y);
        if (item.kind == ReportBox::Kind::Rule) {
            painter.drawLine(QPointF(x, y), QPointF(x + ReportText::toUnits(item.w), y));
            continue;
        }
        if (item.kind == ReportBox::Kind::Shape) {
            // One path per shape: the modules of a code join without seams.
            int n = 0;
            const ReportDocument::ShapeRect *rects = doc.shapeRects(item, &n);
            QPainterPath path;
            for (int r = 0; r < n; ++r)
                path.addRect(QRectF(ReportText::toUnits(rects[r].x), ReportText::toUnits(rects[r].y),
                                    ReportText::toUnits(rects[r].w), ReportText::toUnits(rects[r].h)));
            path.setFillRule(Qt::WindingFill);
            painter.fillPath(path, Qt::black);
            continue;
        }
        const QString text = doc.text(item);
        if (text.isEmpty())
            continue;
        if (!highlight.isEmpty() && text.contains(highlight, Qt::CaseInsensitive))
            painter.fillRect(QRectF(x, y, ReportText::toUnits(item.w), ReportText::toUnits(item.h)),
                             QColor(255, 230, 0));
        if (item.align == ReportAlign::Left && !isMultiLine(text) && fitsQuickly(text, item.style, item.w)) {
            StyleMetrics &m = useFont(item.style, 1);
            painter.drawText(QPointF(x, y + ReportText::toUnits(m.ascent)), text);
            continue;
        }
        const ReportText::Block block = ReportText::fit(text, item.style, item.w, item.h);
        StyleMetrics &m = useFont(item.style, block.scale);
        for (const ReportText::Line &line : block.lines) {
            double left = x;
            if (item.align != ReportAlign::Left) {
                const double room = ReportText::toUnits(item.w) - m.metrics->horizontalAdvance(line.text);
                left += item.align == ReportAlign::Right ? room : room / 2;
            }
            painter.drawText(QPointF(left, y + ReportText::toUnits(line.baseline)), line.text);
        }
    }
    painter.restore();
}
