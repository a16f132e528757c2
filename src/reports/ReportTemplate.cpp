/*
 * Builds the fixed report designs as data. Each of the five modules is spelled out once as a
 * ModuleDesign table and turned into four ReportTemplates: overview, detail and their custom
 * variants. Two hand-built species designs follow. overview() and detail() lay the same header and
 * footer bands over every design and place one label and one value box per column or item; they
 * apply a module's CustomChanges only for the custom variants. designs() and customChanges() are
 * matched by index in ReportTemplates::all(), so both lists must keep the same module order and
 * length. All positions are millimetres inside the printable area of an A4 page.
 */
#include "reports/ReportTemplate.h"

#include "reports/ModuleReports.h"

#include <functional>

namespace {

// A column of an overview: its label in the page header and its value box in
// the record band share the left edge.
struct Column
{
    // Text shown until the refresh replaces it with the entry numbered key in the module's title
    // section.
    const char *label;
    int key;
    const char *field;
    // Millimetres from the left edge of the printable area; width sizes the value box, while the
    // label's width comes from the next column's left.
    double left;
    double width;
};

// An item of a detailed design: a bold label with its value box 5 mm below.
struct Item
{
    const char *label;
    int key;
    const char *field;
    double left;
    double top;
    double width;
    double height;
    bool italic;
};

// Everything that differs between modules, in the order the brace lists in designs() fill it:
// overview bands and columns, then the detail layout and items, then the four titles.
struct ModuleDesign
{
    Module module;              // names, bindings and field titles from its description
    // Heights in millimetres of the overview's page header and of its record band, which repeats
    // once per record.
    double overviewHeader;
    double overviewBand;
    double valueHeight;         // overview value boxes
    QVector<Column> columns;
    // Detail orientation only; overviews are always landscape.
    bool detailLandscape;
    double detailHeader;
    double detailBand;
    // Top of the rule under the title in the detail header, in millimetres from the header's top.
    double detailRule;
    QVector<Item> items;
    const char *titles[4];      // design titles: overview, detail, custom overview, custom detail
};

// Where a custom design differs from its module's.
struct CustomChanges
{
    // The custom variant's record band heights always come from here, even where they equal the
    // module's; the two functions edit a copy of the module's lists, and an empty function leaves
    // that list as it is.
    double overviewBand;
    double detailBand;
    std::function<void(QVector<Column> &)> columns;
    std::function<void(QVector<Item> &)> items;
};

// Millimetre sizes shared by every module design; footerTextTop keeps the footer texts clear of
// the rule drawn at footerRule.
constexpr double titleHeight = 6;
constexpr double labelHeight = 5;
constexpr double labelTop = 11;          // overview column labels
constexpr double secondRule = 20;        // overview rule under the labels
constexpr double footerHeight = 6;
constexpr double footerRule = 1;
constexpr double footerTextTop = 1.6;   // 8 pt text below the rule, inside the band

// A fixed text box; with the default key of -1 the refresh never looks it up in the module's title
// section.
ReportBox text(const QString &t, double left, double top, double width, double height, ReportStyle style, int key = -1)
{
    ReportBox b;
    b.kind = ReportBox::Kind::Text;
    b.mm = QRectF(left, top, width, height);
    b.text = t;
    b.labelKey = key;
    b.style = style;
    return b;
}

// A dataset value box; italic picks ValueItalic, which the strain design uses for the species
// name.
ReportBox field(const QString &f, double left, double top, double width, double height, bool italic = false)
{
    ReportBox b;
    b.kind = ReportBox::Kind::Field;
    b.mm = QRectF(left, top, width, height);
    b.field = f;
    b.style = italic ? ReportStyle::ValueItalic : ReportStyle::Value;
    return b;
}

// A zero-height rectangle starting at the left margin; the rule is drawn along its top edge.
ReportBox rule(double top, double width)
{
    ReportBox b;
    b.kind = ReportBox::Kind::Rule;
    b.mm = QRectF(0, top, width, 0);
    return b;
}

// The title has its line to itself: across the page, so a long module name stands whole.
ReportBand headerBand(const ReportTemplate &t, double height, double ruleTop)
{
    ReportBand band;
    band.height = height;
    // Reads printableWidth and designTitle, so callers set landscape and designTitle before
    // building the header; the title box spans 277 mm on a landscape page and 190 mm on a portrait
    // one.
    ReportBox title = text(t.designTitle, 0, 0, t.printableWidth(), titleHeight, ReportStyle::Title);
    title.isTitle = true;
    band.boxes << title << rule(ruleTop, t.printableWidth());
    return band;
}

// The rule, then the date of printing, the number of records and the page
// number, left, centre and right. The refresh puts the language's patterns in.
ReportBand footerBand(const ReportTemplate &t, double height)
{
    ReportBand band;
    band.height = height;
    band.boxes << rule(footerRule, t.printableWidth());
    // Three equal thirds of the printable width: about 92.3 mm each on landscape, 63.3 mm on
    // portrait.
    const double width = t.printableWidth() / 3;
    const struct { const char *pattern; ReportFill fill; ReportAlign align; } parts[] = {
        {"Printed: %1", ReportFill::PrintDate, ReportAlign::Left},
        {"Records: %1", ReportFill::RecordCount, ReportAlign::Center},
        {"Page %1 of %2", ReportFill::PageNumber, ReportAlign::Right},
    };
    for (int i = 0; i < 3; ++i) {
        // The text fills the band below footerTextTop: with the 6 mm footer of the module designs,
        // 6 - 1.6 = 4.4 mm. The English pattern stands until the refresh replaces it according to
        // fill.
        ReportBox b = text(QLatin1String(parts[i].pattern), i * width, footerTextTop, width, height - footerTextTop,
                           ReportStyle::Footer);
        b.fill = parts[i].fill;
        b.align = parts[i].align;
        band.boxes << b;
    }
    return band;
}

// Builds an overview or its custom variant: a header with the title and a rule at 7 mm, a row of
// labels at labelTop over a second rule, and one value box per column at the top of the record
// band.
ReportTemplate overview(const ModuleDesign &d, bool custom, const CustomChanges &changes)
{
    ReportTemplate t;
    const ModuleReportNames &names = ModuleReports::names(d.module);
    // Name, binding and title all switch together on custom, taking the custom entries of the
    // module's report names.
    t.name = QLatin1String(custom ? names.customOverview : names.overview);
    t.kind = ReportKind::Overview;
    t.landscape = true;
    t.module = d.module;
    t.binding = QLatin1String(custom ? names.customBinding : names.binding);
    t.designTitle = QString::fromUtf8(d.titles[custom ? 2 : 0]);
    // Copied so a custom edit never touches d, from which the plain variant is also built.
    QVector<Column> columns = d.columns;
    if (custom && changes.columns)
        changes.columns(columns);
    t.header = headerBand(t, d.overviewHeader, 7);
    // A label reaches to the next column's label (the last one to the
    // margin): a column's name is often wider than its values.
    for (int i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        // The strain's Strain number label spans 0 to 32 = 32 mm, although its value box is 29 mm,
        // and the last label, Strain position, spans 235 to 277 = 42 mm. The column's own width
        // applies only when the next left is not to the right of this one.
        const double next = i + 1 < columns.size() ? columns[i + 1].left : t.printableWidth();
        t.header.boxes << text(QString::fromUtf8(c.label), c.left, labelTop, next > c.left ? next - c.left : c.width,
                               labelHeight, ReportStyle::Label, c.key);
    }
    t.header.boxes << rule(secondRule, t.printableWidth());
    // Value boxes sit at the band's top, valueHeight high, so the band height sets the spacing
    // between records: for strains, 11 mm boxes in a 16 mm band.
    t.record.height = custom ? changes.overviewBand : d.overviewBand;
    for (const Column &c : columns)
        t.record.boxes << field(QLatin1String(c.field), c.left, 0, c.width, d.valueHeight);
    t.footer = footerBand(t, footerHeight);
    return t;
}

// Builds a detail design: a header with the title, then each item as a label and its value box
// inside the record band, which repeats per record.
ReportTemplate detail(const ModuleDesign &d, bool custom, const CustomChanges &changes)
{
    ReportTemplate t;
    const ModuleReportNames &names = ModuleReports::names(d.module);
    t.name = QLatin1String(custom ? names.customDetail : names.detail);
    t.kind = ReportKind::Detail;
    // Among these designs only strains print their detail in landscape.
    t.landscape = d.detailLandscape;
    t.module = d.module;
    t.binding = QLatin1String(custom ? names.customBinding : names.binding);
    t.designTitle = QString::fromUtf8(d.titles[custom ? 3 : 1]);
    QVector<Item> items = d.items;
    if (custom && changes.items)
        changes.items(items);
    t.header = headerBand(t, d.detailHeader, d.detailRule);
    // Plain and custom heights may differ: plasmids use 169 mm plain against 154 mm custom.
    t.record.height = custom ? changes.detailBand : d.detailBand;
    // Both boxes go into the record band, so the labels repeat with every record; e.g. the
    // antibody Number item, 21 mm wide at top 3, gets a 60 mm label at 3 and its value at 8.
    for (const Item &i : items) {
        // Labels are as wide as their value, never narrower than a short title.
        t.record.boxes << text(QString::fromUtf8(i.label), i.left, i.top, qMax(i.width, 60.0), labelHeight,
                               ReportStyle::Label, i.key)
                       << field(QLatin1String(i.field), i.left, i.top + labelHeight, i.width, i.height, i.italic);
    }
    t.footer = footerBand(t, footerHeight);
    return t;
}

// Pointer to the first item whose field equals fieldName by content, or nullptr when none does; it
// stays valid only until items is resized.
Item *itemOf(QVector<Item> &items, const char *fieldName)
{
    for (Item &i : items)
        if (qstrcmp(i.field, fieldName) == 0)
            return &i;
    return nullptr;
}

// The same lookup over overview columns.
Column *columnOf(QVector<Column> &columns, const char *fieldName)
{
    for (Column &c : columns)
        if (qstrcmp(c.field, fieldName) == 0)
            return &c;
    return nullptr;
}

// Each entry fills a ModuleDesign in member order: module; overview header, band and value
// heights; columns as label, key, field, left, width; then the detail landscape flag, header, band
// and rule top; items as label, key, field, left, top, width, height, italic; then the four
// titles.
QVector<ModuleDesign> designs()
{
    return {
        {Module::Strain, 28, 16, 11,
         {{"Strain number", 0, "STRAINNO", 0, 29},
          {"Name", 16, "NAME", 32, 29},
          {"Plasmid(s)", 3, "ALLPLASMIDS", 63, 54},
          {"Marker(s)", 4, "SELMARKER", 120, 39},
          {"Genotype", 2, "GENOTYPE", 161, 74},
          {"Strain position", 1, "STRAINPOSITION", 235, 30}},
         true, 9, 150, 7,
         {{"Species", 13, "speciesname", 10, 7, 106, 5, true},
          {"Strain number", 0, "STRAINNO", 10, 22, 21, 5, false},
          {"Name", 16, "NAME", 10, 37, 106, 5, false},
          {"Strain position", 1, "STRAINPOSITION", 10, 53, 106, 5, false},
          {"Plasmid(s)", 3, "ALLPLASMIDS", 10, 71, 106, 5, false},
          {"Marker(s)", 4, "SELMARKER", 10, 88, 106, 5, false},
          {"Other marker(s)", 10, "OTHERMARKER", 10, 105, 106, 5, false},
          {"Genotype", 2, "GENOTYPE", 10, 122, 219, 5, false},
          {"Phenotype", 5, "PHENOTYPE", 10, 140, 219, 5, false},
          {"Reference", 11, "REFERENCE", 156, 7, 106, 5, false},
          {"Keyword", 6, "KEYWORD", 156, 22, 106, 5, false},
          {"Comment 1", 7, "COMMENT1", 156, 37, 106, 12, false},
          {"Comment 2", 8, "COMMENT2", 156, 54, 106, 12, false},
          {"Origin", 12, "ORGIN", 156, 71, 106, 5, false},
          {"Project", 14, "PROJECT", 156, 88, 106, 5, false},
          {"Location", 9, "locationname", 156, 104, 106, 5, false}},
         {"Strains | Overview", "Strains | Detail", "Strains | Overview - Custom", "Strains | Detailed - Custom"}},
        {Module::Oligo, 23, 13, 5,
         {{"Oligo number", 1, "OLIGONO", 0, 19},
          {"Name", 0, "NAME", 28, 40},
          // Room for the longer names of the restriction sites' column in other languages.
          {"Restriction site(s)", 3, "RE", 70, 47},
          {"Sequence", 4, "SEQUENCE", 118, 152}},
         false, 17, 180, 7,
         {{"Number", 1, "OLIGONO", 8, 3, 106, 5, false},
          {"Name", 0, "NAME", 8, 19, 106, 5, false},
          {"Sequence", 4, "SEQUENCE", 8, 34, 106, 5, false},
          {"Restriction site(s)", 3, "RE", 8, 49, 106, 5, false},
          {"Comment 1", 5, "COMMENT1", 8, 64, 180, 5, false},
          {"Comment 2", 6, "COMMENT2", 8, 80, 180, 5, false},
          {"Reference", 8, "REFERENCE", 8, 96, 106, 5, false},
          {"Project", 7, "PROJECT", 8, 112, 106, 5, false},
          {"Length (bp)", 2, "LENGTHBP", 8, 129, 106, 5, false},
          {"Keyword", 9, "KEYWORD", 8, 145, 106, 5, false},
          {"Location", 10, "locationname", 8, 160, 42, 5, false}},
         {"Oligos | Overview", "Oligos | Detail", "Oligos | Overview - Custom", "Oligos | Detail - Custom"}},
        {Module::Plasmid, 27, 11, 5,
         {{"Number", 1, "PLASMIDNO", 0, 22},
          {"Name", 0, "NAME", 23, 40},
          {"Marker(s)", 2, "SELMARKER", 61, 46},
          {"Length", 4, "LENGHTBP", 103, 39},
          {"Polylinker", 3, "POLYLINKER", 130, 61},
          {"Reference", 7, "REFERENCE", 192, 55}},
         false, 9, 169, 7,
         {{"Number", 1, "PLASMIDNO", 10, 5, 65, 5, false},
          {"Name", 0, "NAME", 10, 18, 106, 5, false},
          {"Length (bp)", 4, "LENGHTBP", 10, 31, 106, 5, false},
          {"Marker(s)", 2, "SELMARKER", 10, 45, 106, 5, false},
          {"Other marker(s)", 10, "OTHERMARKER", 10, 60, 106, 5, false},
          {"Polylinker", 3, "POLYLINKER", 10, 74, 106, 5, false},
          {"Keyword", 9, "KEYWORD", 10, 88, 106, 5, false},
          {"Reference", 7, "REFERENCE", 10, 102, 106, 5, false},
          {"Comment 1", 5, "COMMENT1", 10, 116, 177, 5, false},
          {"Comment 2", 6, "COMMENT2", 10, 130, 177, 5, false},
          {"Origin", 8, "ORGIN", 10, 144, 106, 5, false},
          {"Location", 11, "locationname", 10, 156, 106, 5, false}},
         {"Plasmids | Overview", "Plasmids | Detail", "Plasmids | Overview", "Plasmids | Detail - Custom"}},
        {Module::Antibody, 23,
         10, 5,
         {{"Number", 0, "ABNUMBER", 0, 29},
          {"Name", 1, "ABNAME", 24, 40},
          {"Excitation", 12, "EXCITE", 64, 26},
          {"Emission", 13, "EMIT", 93, 28},
          {"Isotype", 7, "ISOTYPE", 117, 42},
          {"Specificity", 8, "SPECIFICITY", 149, 42},
          {"Reference", 5, "REFERENCE", 189, 42},
          {"Location", 3, "locationname", 234, 42}},
         false, 13, 221, 9,
         {{"Number", 0, "ABNUMBER", 5, 3, 21, 5, false},
          {"Name", 1, "ABNAME", 5, 16, 106, 5, false},
          {"Size", 6, "ABSIZE", 5, 29, 106, 5, false},
          {"Clone number", 2, "CLONENUMBER", 5, 43, 106, 5, false},
          {"Excitation", 12, "EXCITE", 5, 56, 106, 5, false},
          {"Emission", 13, "EMIT", 5, 71, 106, 5, false},
          {"Concentration", 14, "CONCENTRATION", 5, 86, 106, 5, false},
          {"Isotype", 7, "ISOTYPE", 5, 99, 106, 5, false},
          {"Specificity", 8, "SPECIFICITY", 5, 114, 106, 5, false},
          {"Project", 11, "PROJECT", 5, 129, 106, 5, false},
          {"Comment 1", 9, "COMMENT1", 5, 144, 182, 5, false},
          {"Comment 2", 10, "COMMENT2", 5, 160, 182, 5, false},
          {"Keyword", 4, "KEYWORD", 5, 175, 106, 5, false},
          {"Reference", 5, "REFERENCE", 5, 190, 106, 5, false},
          {"Location", 3, "locationname", 5, 203, 42, 5, false}},
         {"Antibodies | Overview", "Antibodies | Detail", "Antibodies | Overview - Custom", "Antibodies | Detail - Custom"}},
        {Module::Inventory,
         21, 10, 5,
         {{"Number", 0, "INVENTORYNO", 1, 21},
          {"Description", 1, "NAME", 40, 45},
          {"Location", 3, "LocationName", 85, 58},
          {"Manufacturer", 5, "REF", 145, 73},
          {"Date of purchase", 11, "DOP", 206, 73}},
         false, 17, 222, 7,
         {{"Inventory number", 0, "INVENTORYNO", 5, 4, 106, 5, false},
          {"Description", 1, "NAME", 5, 17, 106, 5, false},
          {"Unit cost", 4, "COST", 5, 30, 106, 5, false},
          {"Manufacturer", 5, "REF", 5, 44, 106, 5, false},
          {"Supplier", 9, "COMPANY", 5, 57, 106, 5, false},
          {"Owner", 10, "OWNER", 5, 71, 106, 5, false},
          {"Date of purchase", 11, "DOP", 5, 86, 106, 5, false},
          {"Keyword", 6, "KEYWORD", 5, 100, 106, 5, false},
          {"Comment 1", 7, "COMMENT1", 5, 115, 182, 5, false},
          {"Comment 2", 8, "COMMENT2", 5, 130, 182, 5, false},
          {"Location", 3, "LocationName", 5, 145, 106, 5, false}},
         {"Inventories | Overview", "Inventories | Detail", "Inventories | Overview - Custom",
          "Inventories | Detail  - Custom"}},
    };
}

// In the order of designs().
QVector<CustomChanges> customChanges()
{
    // One entry per module in designs() order: custom overview band, custom detail band, then the
    // column and item edits, with {} where the custom variant keeps the module's list.
    return {
        {16, 150, {},
         [](QVector<Item> &items) {
             // Custom strain detail: the species shown upright, the strain number widened to 106
             // mm, a shorter position label, and the position and location items moved 1 mm down.
             itemOf(items, "speciesname")->italic = false;
             itemOf(items, "STRAINNO")->width = 106;
             Item *position = itemOf(items, "STRAINPOSITION");
             position->label = "Position";
             position->top += 1;
             itemOf(items, "locationname")->top += 1;
         }},
        {13, 180, {}, [](QVector<Item> &items) { itemOf(items, "locationname")->width = 106; }},
        {13, 154, [](QVector<Column> &columns) { columnOf(columns, "SELMARKER")->left = 62; },
         // The custom plasmid list has no location lookup.
         [](QVector<Item> &items) { items.removeAt(int(itemOf(items, "locationname") - items.data())); }},
        {12, 221, {},
         [](QVector<Item> &items) {
             // Custom antibody detail: a shorter excitation label, and number and location widened
             // to 106 mm.
             itemOf(items, "EXCITE")->label = "Excite";
             itemOf(items, "ABNUMBER")->width = 106;
             itemOf(items, "locationname")->width = 106;
         }},
        {9, 222,
         [](QVector<Column> &columns) {
             // Only value box widths change here; the labels still reach to the next column's
             // left, as overview() computes them.
             columnOf(columns, "INVENTORYNO")->width = 28;
             columnOf(columns, "NAME")->width = 45;
             columnOf(columns, "REF")->width = 60;
         },
         {}},
    };
}

// Stands apart from the module tables: portrait, no module, fixed labels translated through
// languageKey, and one page per record. The footer is built first and reads the 190 mm portrait
// width set just above it.
ReportTemplate species(ReportKind kind)
{
    ReportTemplate t;
    t.kind = kind;
    t.landscape = false;
    t.binding = QStringLiteral("SpeciesDataset");
    t.pagePerRecord = true;
    // The footer is 6 mm for the overview and 7 mm for the detail, against 6 mm in every module
    // design.
    t.footer = footerBand(t, kind == ReportKind::Overview ? 6 : 7);
    if (kind == ReportKind::Overview) {
        t.name = QStringLiteral("SpeciesReport");
        t.designTitle = QStringLiteral("Species | Overview");
        // A 22 mm header with its title rule at 8 mm, labels at 12 mm, and a second rule at 20 mm.
        t.header = headerBand(t, 22, 8);
        ReportBox speciesLabel = text(QStringLiteral("Species"), 1, 12, 58, labelHeight, ReportStyle::Label);
        speciesLabel.languageKey = QStringLiteral("Species");
        ReportBox referenceLabel = text(QStringLiteral("Reference"), 68, 12, 106, labelHeight, ReportStyle::Label);
        referenceLabel.languageKey = QStringLiteral("Reference");
        t.header.boxes << speciesLabel << referenceLabel << rule(20, t.printableWidth());
        // The record's line stands 28 mm below the top of the printable area.
        t.record.height = 11;
        // The band begins under the 22 mm header, so within the band the values stand at 28 - 22 =
        // 6 mm.
        t.record.boxes << field(QStringLiteral("NAME"), 1, 28 - 22, 58, 5, true)
                       << field(QStringLiteral("REFERENCE"), 68, 28 - 22, 106, 5);
    } else {
        t.name = QStringLiteral("SpeciesReportDetail");
        t.designTitle = QStringLiteral("Species | Detail");
        // Everything sits in a 71 mm header, whose field boxes show the page's record because
        // pagePerRecord is set.
        t.header = headerBand(t, 71, 7);
        const struct { const char *label; const char *key; const char *field; double top; bool italic; double width; } items[] = {
            {"Species", "Species", "NAME", 14, true, 58},
            {"Reference", "Reference", "REFERENCE", 28, false, 106},
            {"Comment 1", "comment_1", "COMMENT1", 41, false, 106},
            {"Comment 2", "comment_2", "COMMENT2", 54, false, 106},
        };
        for (const auto &i : items) {
            // Each label sits 8 mm from the left and is 106 mm wide, with its value labelHeight
            // below it: e.g. Comment 1 has its label at 41 mm and its value at 46 mm.
            ReportBox label = text(QString::fromLatin1(i.label), 8, i.top, 106, labelHeight, ReportStyle::Label);
            label.languageKey = QString::fromLatin1(i.key);
            t.header.boxes << label << field(QString::fromLatin1(i.field), 8, i.top + labelHeight, i.width, 5, i.italic);
        }
        // No record band: each page shows its record through the header alone.
        t.record.height = 0;
    }
    return t;
}

}

// The text of the first header box marked isTitle, which headerBand set to designTitle and refresh
// overwrites; designTitle is returned only when no header box is marked.
QString ReportTemplate::title() const
{
    for (const ReportBox &b : header.boxes)
        if (b.isTitle)
            return b.text;
    return designTitle;
}

// Four designs per module, 5 × 4 = 20, then the two species designs: 22 in all. A module's plain
// and custom variants get the same CustomChanges entry, and overview() and detail() use it only
// when custom is true.
QVector<ReportTemplate> ReportTemplates::all()
{
    QVector<ReportTemplate> result;
    const QVector<ModuleDesign> modules = designs();
    const QVector<CustomChanges> changes = customChanges();
    for (int m = 0; m < modules.size(); ++m)
        result << overview(modules[m], false, changes[m]) << detail(modules[m], false, changes[m])
               << overview(modules[m], true, changes[m]) << detail(modules[m], true, changes[m]);
    result << species(ReportKind::Overview) << species(ReportKind::Detail);
    return result;
}
