#pragma once

#include "reports/ReportTemplate.h"

#include <QDate>
#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <vector>

class Dataset;
class QPainter;

// A built report: pages as light lists of positioned items in millimetres,
// with every distinct text kept once, as UTF-8, in one arena. Pages are drawn only when shown or
// exported, so a report of thousands of pages stays small.
class ReportDocument
{
public:
    struct Item
    {
        float x, y, w, h;          // mm from the page's top-left corner
        ReportBox::Kind kind;      // Text or Rule (field values are Text by now)
        ReportStyle style;
        quint32 textOffset;        // bytes of UTF-8 in the arena
        quint32 textLength;
        ReportAlign align = ReportAlign::Left;
    };

    // A filled rectangle of a shape, in mm on the page.
    struct ShapeRect
    {
        float x, y, w, h;
    };

    QString title;
    bool landscape = true;
    double pageWidth = 297;    // mm
    double pageHeight = 210;

    int pageCount() const { return int(m_pages.size()); }
    // Items of a page, in the order they are drawn.
    const Item *pageItems(int page, int *count) const;
    QString text(const Item &item) const
    {
        return QString::fromUtf8(m_texts.constData() + item.textOffset, int(item.textLength));
    }
    size_t memoryUsed() const;
    // The rectangles of a Shape item.
    const ShapeRect *shapeRects(const Item &item, int *count) const
    {
        *count = int(item.textLength);
        return m_shapes.data() + item.textOffset;
    }
    // The paper: A4 or US Letter when the page has their size, else a page of its own size (a label roll).
    QPageLayout pageLayout() const;

    // Building.
    void reserve(size_t items, size_t pages);
    void startPage();
    // Stores a text once; its offset and length in bytes go into the items showing it.
    quint32 addText(QStringView text, quint32 *length);
    void addItem(const Item &item);
    // A Shape item filling rects (mm on the page) within the box x, y, w, h.
    void addShape(const QVector<QRectF> &rects, float x, float y, float w, float h);
    // Gives back what building reserved beyond what the report holds.
    void squeeze();

private:
    struct Page
    {
        quint32 first;
        quint32 count;
    };
    std::vector<Item> m_items;
    std::vector<Page> m_pages;
    QByteArray m_texts;
    std::vector<ShapeRect> m_shapes;
    QHash<QByteArray, quint32> m_textIndex;   // while building
};

// The records a build reads: a dataset's rows, all of them or a chosen list.
struct ReportRows
{
    const Dataset *dataset = nullptr;
    bool all = true;
    std::vector<int> rows;     // when !all, in report order

    int count() const;
    int row(int i) const { return all ? i : rows[size_t(i)]; }
};

namespace ReportLayouter {
// Lays the template out over the rows: the page header on top of every page,
// as many record bands as fit above the page footer, one page per record for
// page-bound designs. Fields the dataset lacks print empty. The footer
// shows the date of printing (in the locale given: the interface language's),
// the number of records and "page n of m".
ReportDocument build(const ReportTemplate &report, const ReportRows &rows,
                     const QDate &printed = QDate::currentDate(), const QLocale &locale = QLocale::system());
}

// Wrapping and cutting a text inside a fixed box, the same for every output.
namespace ReportText {
struct Line
{
    QString text;
    double baseline;   // mm below the box's top
};
struct Block
{
    QVector<Line> lines;
    double scale = 1;   // of the style's size
    bool cut = false;   // the last line ends in an ellipsis where the text goes on
};
// The designs' faces are Arial; where it is missing, a face made to Arial's
// measures stands in, never whatever the system would pick.
QStringList families();
// The font of a style at the reference resolution that layout is measured
// in, at a scale of its size (1, or down to minimumScale).
QFont font(ReportStyle style, double scale = 1);
constexpr double minimumScale = 0.8;
// The reference resolution: layout units per inch.
constexpr double referenceDpi = 720;
inline double toUnits(double mm) { return mm * referenceDpi / 25.4; }
// The lines in a box of width x height mm: wrapped at word boundaries (or
// anywhere in a word too long for a line). A text that does not fit is set
// smaller, down to minimumScale, until it does; one that does not fit even
// so is cut below the box's bottom, its last line ending in an ellipsis. A
// single line is always kept.
Block fit(QStringView text, ReportStyle style, double widthMm, double heightMm);
}

namespace ReportRenderer {
// Paints one page onto any painter whose device measures itself in dots per
// inch (a printer, a PDF writer, an image, a widget): the page's top-left at
// origin, scaled by zoom (1: real size). highlight: a text to mark where it
// is found (case-insensitive).
void paint(QPainter &painter, const ReportDocument &doc, int page, QPointF origin = {}, double zoom = 1,
           const QString &highlight = QString());
}
