#pragma once

#include "data/Module.h"

#include <QRectF>
#include <QString>
#include <QVector>

#include <optional>

// A banded report design as data: A4 pages, a page header, a record band
// printed once per record and a page footer, each holding boxes placed in
// millimetres. Nothing stretches: every box has a fixed size.

enum class ReportKind { Overview, Detail };

// The few faces the designs use; the renderer maps them to fonts.
// Tag and TagBold: the small faces of labels on tubes and sheets.
enum class ReportStyle : quint8 { Value, ValueItalic, Label, Title, Footer, Tag, TagBold };
constexpr int reportStyleCount = 7;

enum class ReportAlign : quint8 { Left, Center, Right };

// What the layouter writes into a footer text: the text is a pattern with
// %1 (and %2) for the date of printing, the number of records, or the page
// number and the number of pages.
enum class ReportFill : quint8 { None, PrintDate, RecordCount, PageNumber };

struct ReportBox
{
    // Shape: filled rectangles (a printed code), built into documents only.
    enum class Kind : quint8 { Text, Field, Rule, Shape };
    Kind kind = Kind::Text;
    QRectF mm;                 // within its band; a rule is a line at the top edge
    QString text;              // Text: what it says
    QString field;             // Field: the dataset field it shows
    int labelKey = -1;         // Text: key of the module's title section rewritten at print time
    QString languageKey;       // Text: language text written at print time (fixed labels)
    ReportStyle style = ReportStyle::Value;
    ReportAlign align = ReportAlign::Left;
    ReportFill fill = ReportFill::None;
    bool isTitle = false;      // the box the refresh writes the title into
};

struct ReportBand
{
    double height = 0;
    QVector<ReportBox> boxes;
};

struct ReportTemplate
{
    QString name;              // "StrainReport"
    ReportKind kind = ReportKind::Overview;
    bool landscape = true;
    // The module whose name and field titles the report shows; none: fixed texts.
    std::optional<Module> module;
    QString binding;           // "StrainDataset"
    QString designTitle;
    // One page per record of the binding (the species designs); the page
    // header's field boxes then show that record.
    bool pagePerRecord = false;
    ReportBand header;
    ReportBand record;
    ReportBand footer;

    static constexpr double margin = 10;   // every side
    double pageWidth() const { return landscape ? 297 : 210; }
    double pageHeight() const { return landscape ? 210 : 297; }
    double printableWidth() const { return pageWidth() - 2 * margin; }
    double printableHeight() const { return pageHeight() - 2 * margin; }

    // The title as it stands (the design title until the first refresh).
    QString title() const;
};

namespace ReportTemplates {
// The 22 designs, in a fixed order: per module overview, detail, custom
// overview, custom detail; then the two species designs.
QVector<ReportTemplate> all();
}
