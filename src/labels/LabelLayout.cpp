/*
 * Describes label stocks as measures, checks them, and keeps a lab's own stocks in the settings
 * file beside the built-in ones. Each stored stock is one toText() line under a numbered key of
 * the LabelLayouts section, and Count holds how many there are. storedEntries() reads them back in
 * order, and writeEntries() rewrites the whole section. all(), find(), save() and remove() work on
 * parsed entries, so an entry that fromText() rejects is skipped when reading and dropped when
 * save() or remove() rewrites the list. Shipped names are reserved: they cannot be saved or
 * removed, and a stored stock using one is ignored.
 */
#include "labels/LabelLayout.h"

#include "base/AppSettings.h"

#include <QUrl>

namespace {

const QString kSection = QStringLiteral("LabelLayouts");
const QString kCount = QStringLiteral("Count");
// The smallest label a code and a line of text fit on.
constexpr double minLabelSide = 8;
constexpr int maxPerPage = 400;
// Measuring slack: stocks are given to a hundredth of a millimetre.
constexpr double slack = 0.05;

// Positional measures in mm, in the order the shipped table below gives them; the result is marked
// shipped.
LabelLayout sheet(const char *name, double pageW, double pageH, double w, double h, double left, double top,
                  double pitchX, double pitchY, int columns, int rows)
{
    LabelLayout l;
    l.name = QString::fromLatin1(name);
    l.shipped = true;
    l.pageWidth = pageW;
    l.pageHeight = pageH;
    l.labelWidth = w;
    l.labelHeight = h;
    l.left = left;
    l.top = top;
    l.pitchX = pitchX;
    l.pitchY = pitchY;
    l.columns = columns;
    l.rows = rows;
    return l;
}

LabelLayout roll(const char *name, double w, double h)
{
    // A roll is a page exactly one label big: origin 0, pitch equal to the label, one column and
    // one row, so problem() finds nothing off the page.
    return sheet(name, w, h, w, h, 0, 0, w, h, 1, 1);
}

constexpr double inch = 25.4;

QString symbolName(Symbology s)
{
    switch (s) {
    case Symbology::QrCode:
        return QStringLiteral("qr");
    case Symbology::Code128:
        return QStringLiteral("code128");
    default:
        return QStringLiteral("datamatrix");
    }
}

// Eight significant digits keep hundredths of a millimetre; for example, 38.1 and 21.2 give
// "38.1x21.2".
QString pair(double a, double b)
{
    return QString::number(a, 'g', 8) + QLatin1Char('x') + QString::number(b, 'g', 8);
}

bool readPair(const QString &text, double *a, double *b)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool ok1 = false, ok2 = false;
    if (parts.size() != 2)
        return false;
    *a = parts[0].toDouble(&ok1);
    *b = parts[1].toDouble(&ok2);
    return ok1 && ok2;
}

// Case and surrounding blanks are ignored, so "a4-65 " also counts as a shipped name.
bool isShippedName(const QString &name)
{
    for (const LabelLayout &l : LabelLayouts::shipped())
        if (l.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList storedEntries(AppSettings &settings)
{
    QStringList out;
    const int count = settings.ReadIntIni(kSection, kCount, 0);
    for (int i = 1; i <= count; ++i)
        out.append(settings.ReadStrFromIni(kSection, QString::number(i)));
    return out;
}

void writeEntries(AppSettings &settings, const QStringList &entries)
{
    // Erasing first drops numbered keys left over from a longer list.
    settings.EraseSection(kSection);
    for (int i = 0; i < entries.size(); ++i)
        settings.WriteStrToIni(kSection, QString::number(i + 1), entries[i]);
    settings.WriteIntToIni(kSection, kCount, int(entries.size()));
}

}

QRectF LabelLayout::labelRect(int place) const
{
    // Places run across, then down: with 5 columns, place 7 is column 2 of row 1.
    const int column = place % columns;
    const int row = place / columns;
    return QRectF(left + column * pitchX, top + row * pitchY, labelWidth, labelHeight);
}

QString LabelLayout::problem() const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("label_layout_no_name");
    if (columns < 1 || rows < 1 || perPage() > maxPerPage)
        return QStringLiteral("label_layout_bad_grid");
    // Written as a negated test so that a NaN measure also fails.
    if (!(labelWidth >= minLabelSide && labelHeight >= minLabelSide))
        return QStringLiteral("label_layout_bad_size");
    if (labelWidth > pageWidth + slack || labelHeight > pageHeight + slack)
        return QStringLiteral("label_layout_too_big");
    if (!(left >= 0 && top >= 0))
        return QStringLiteral("label_layout_off_page");
    // A pitch is checked only when there is a second label in that direction, so a single column
    // may have any pitchX.
    if ((columns > 1 && pitchX + slack < labelWidth) || (rows > 1 && pitchY + slack < labelHeight))
        return QStringLiteral("label_layout_overlap");
    // Checking the last place is enough, since labels step right and down from the origin. For
    // A4-65, place 64 is column 4 of row 12: its right edge is 4.65 + 4 × 40.6 + 38.1 = 205.15 and
    // its bottom is 10.7 + 12 × 21.2 + 21.2 = 286.3, both within 210 × 297.
    const QRectF last = labelRect(perPage() - 1);
    if (last.right() > pageWidth + slack || last.bottom() > pageHeight + slack)
        return QStringLiteral("label_layout_off_page");
    return QString();
}

const QVector<LabelLayout> &LabelLayouts::shipped()
{
    // Built once on the first call and shared after that; the US Letter measures are converted
    // from inches.
    static const QVector<LabelLayout> layouts = [] {
        QVector<LabelLayout> l;
        l.append(sheet("A4-65", 210, 297, 38.1, 21.2, 4.65, 10.7, 40.6, 21.2, 5, 13));
        l.append(sheet("A4-40", 210, 297, 52.5, 29.7, 0, 0, 52.5, 29.7, 4, 10));
        l.append(sheet("A4-24", 210, 297, 70, 37, 0, 0.5, 70, 37, 3, 8));
        l.append(sheet("A4-21", 210, 297, 70, 42.3, 0, 0.45, 70, 42.3, 3, 7));
        l.append(sheet("Letter-30", 8.5 * inch, 11 * inch, 2.625 * inch, 1 * inch, 0.1875 * inch, 0.5 * inch,
                       2.75 * inch, 1 * inch, 3, 10));
        l.append(sheet("Letter-80", 8.5 * inch, 11 * inch, 1.75 * inch, 0.5 * inch, 0.3 * inch, 0.5 * inch,
                       2.05 * inch, 0.5 * inch, 4, 20));
        l.append(roll("Roll-25x10", 25, 10));
        l.append(roll("Roll-33x13", 33, 13));
        l.append(roll("BoxLid-76x25", 76, 25));
        return l;
    }();
    return layouts;
}

QString LabelLayouts::toText(const LabelLayout &l)
{
    // The name is percent-encoded so that a ';' or '=' in it cannot split the entry; the leading
    // "v1" is the only tag fromText() accepts.
    return QStringList{QStringLiteral("v1"),
                       QStringLiteral("page=") + pair(l.pageWidth, l.pageHeight),
                       QStringLiteral("label=") + pair(l.labelWidth, l.labelHeight),
                       QStringLiteral("origin=") + pair(l.left, l.top),
                       QStringLiteral("pitch=") + pair(l.pitchX, l.pitchY),
                       QStringLiteral("grid=") + QStringLiteral("%1x%2").arg(l.columns).arg(l.rows),
                       QStringLiteral("symbol=") + symbolName(l.symbology),
                       QStringLiteral("name=") + QString::fromLatin1(QUrl::toPercentEncoding(l.name))}
        .join(QLatin1Char(';'));
}

std::optional<LabelLayout> LabelLayouts::fromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.value(0) != QLatin1String("v1"))
        return std::nullopt;
    LabelLayout l;
    int seen = 0;
    // Keys may come in any order; unknown keys are skipped and not counted.
    for (const QString &part : parts.mid(1)) {
        const int eq = part.indexOf(QLatin1Char('='));
        const QString key = part.left(eq);
        const QString value = part.mid(eq + 1);
        bool ok = true;
        if (key == QLatin1String("page"))
            ok = readPair(value, &l.pageWidth, &l.pageHeight);
        else if (key == QLatin1String("label"))
            ok = readPair(value, &l.labelWidth, &l.labelHeight);
        else if (key == QLatin1String("origin"))
            ok = readPair(value, &l.left, &l.top);
        else if (key == QLatin1String("pitch"))
            ok = readPair(value, &l.pitchX, &l.pitchY);
        else if (key == QLatin1String("grid")) {
            double c = 0, r = 0;
            ok = readPair(value, &c, &r);
            // The grid is read as two numbers and cut to whole counts.
            l.columns = int(c);
            l.rows = int(r);
        } else if (key == QLatin1String("symbol")) {
            // Any symbol value other than qr or code128 reads as DataMatrix.
            l.symbology = value == QLatin1String("qr")        ? Symbology::QrCode
                : value == QLatin1String("code128")           ? Symbology::Code128
                                                              : Symbology::DataMatrix;
        } else if (key == QLatin1String("name")) {
            l.name = QUrl::fromPercentEncoding(value.toLatin1());
        } else {
            continue;
        }
        if (!ok)
            return std::nullopt;
        ++seen;
    }
    // At least seven recognised keys must have been read and the measures must pass problem();
    // otherwise the entry counts as damaged.
    if (seen < 7 || !l.problem().isEmpty())
        return std::nullopt;
    return l;
}

QVector<LabelLayout> LabelLayouts::all(AppSettings &settings)
{
    // Shipped stocks come first, then the stored ones in their stored order.
    QVector<LabelLayout> out = shipped();
    for (const QString &entry : storedEntries(settings)) {
        const std::optional<LabelLayout> l = fromText(entry);
        if (l && !isShippedName(l->name))
            out.append(*l);
    }
    return out;
}

std::optional<LabelLayout> LabelLayouts::find(AppSettings &settings, const QString &name)
{
    for (const LabelLayout &l : all(settings))
        if (l.name == name)
            return l;
    return std::nullopt;
}

void LabelLayouts::save(AppSettings &settings, const LabelLayout &layout, const QString &replacing)
{
    if (isShippedName(layout.name))
        throw LayoutError(QStringLiteral("label_layout_shipped"));
    LabelLayout stored = layout;
    stored.name = layout.name.trimmed();
    stored.shipped = false;
    const QString problem = stored.problem();
    if (!problem.isEmpty())
        throw LayoutError(problem);
    QStringList entries;
    int place = -1;
    for (const QString &entry : storedEntries(settings)) {
        const std::optional<LabelLayout> l = fromText(entry);
        if (!l)
            continue;
        // The entry being edited is left out and its index remembered, so the new text takes its
        // place even when it is renamed.
        if (!replacing.isEmpty() && l->name == replacing) {
            place = int(entries.size());
            continue;
        }
        // Another of the lab's stocks keeps its name: a new one never overwrites it.
        if (l->name.compare(stored.name, Qt::CaseInsensitive) == 0)
            throw LayoutError(QStringLiteral("label_layout_exists"));
        entries.append(entry);
    }
    // An edited stock keeps its place in the list.
    entries.insert(place >= 0 ? place : entries.size(), toText(stored));
    // Nothing is written until every check has passed, so a thrown LayoutError leaves the stored
    // list as it was; a replacing name that matches no entry makes this an append.
    writeEntries(settings, entries);
}

void LabelLayouts::remove(AppSettings &settings, const QString &name)
{
    if (isShippedName(name))
        throw LayoutError(QStringLiteral("label_layout_shipped"));
    QStringList entries;
    for (const QString &entry : storedEntries(settings)) {
        const std::optional<LabelLayout> l = fromText(entry);
        // Entries that fail to parse are dropped from the rewritten list along with the removed
        // one.
        if (l && l->name != name)
            entries.append(entry);
    }
    writeEntries(settings, entries);
}
