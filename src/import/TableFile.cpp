#include "import/TableFile.h"

#include "base/CryoError.h"
#include "data/TextCodec.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <quazip.h>
#include <quazipfile.h>

namespace {

// Rows of nothing but empty cells are no records; the rest padded to one width.
FileRows nonEmptyRows(QVector<QStringList> rows, QVector<int> numbers)
{
    FileRows out;
    int width = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        if (std::all_of(row.cbegin(), row.cend(), [](const QString &c) { return c.trimmed().isEmpty(); }))
            continue;
        width = std::max(width, int(row.size()));
        out.rows << row;
        out.numbers << (i < numbers.size() ? numbers.at(i) : i + 1);
    }
    for (QStringList &row : out.rows) {
        while (row.size() < width)
            row << QString();
    }
    return out;
}

// A commented title line: without its '#', and split into the columns when
// the export put blanks rather than the delimiter between the titles.
QStringList titlesOf(QStringList row)
{
    if (row.isEmpty() || !row.first().trimmed().startsWith(QLatin1Char('#')))
        return row;
    QString &first = row.first();
    first = first.trimmed().mid(1).trimmed();
    const int width = int(row.size());
    const bool alone = std::all_of(row.cbegin() + 1, row.cend(), [](const QString &c) { return c.trimmed().isEmpty(); });
    if (width < 2 || !alone)
        return row;
    for (const char *pattern : {"\\t|\\s{2,}", "\\s+"}) {
        const QStringList parts = first.split(QRegularExpression(QLatin1String(pattern)), Qt::SkipEmptyParts);
        if (parts.size() == width)
            return parts;
    }
    return row;
}

} // namespace

FileTable TableFile::tabulate(const FileRows &rows, int titleRow)
{
    FileTable t;
    t.textLines = rows.textLines;
    t.delimiter = rows.delimiter;
    const int width = rows.rows.isEmpty() ? 0 : int(rows.rows.first().size());
    int first = 0;
    if (titleRow >= 0 && titleRow < rows.rows.size()) {
        t.headers = titlesOf(rows.rows.at(titleRow));
        first = titleRow + 1;
    } else {
        for (int i = 0; i < width; ++i)
            t.headers << QString();
    }
    t.rows = rows.rows.mid(first);
    t.rowNumbers = rows.numbers.mid(first);
    return t;
}

QString TableFile::decode(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    return TextCodec::decode(data.constData(), int(data.size()), TextCodec::Charset::Windows1252);
}

QChar TableFile::detectDelimiter(const QString &text)
{
    const QChar candidates[] = {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(','), QLatin1Char('|')};
    // Only the first lines count; a huge file is decided as quickly as a small one.
    const QString head = text.left(256 * 1024);
    QChar best = QLatin1Char(',');
    int bestScore = 0;
    for (QChar c : candidates) {
        QVector<QStringList> rows = parseDelimited(head, c);
        if (rows.size() > 1 && head.size() < text.size())
            rows.removeLast();   // may be cut short
        if (rows.size() > 500)
            rows.resize(500);
        // The width most rows share; a commented title line or a note above
        // the table does not decide it.
        QHash<int, int> widths;
        for (const QStringList &row : rows) {
            if (row.size() > 1 && !row.first().trimmed().startsWith(QLatin1Char('#')))
                ++widths[int(row.size())];
        }
        int score = 0;
        for (auto it = widths.cbegin(); it != widths.cend(); ++it)
            score = std::max(score, it.value());
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

QVector<QStringList> TableFile::parseDelimited(const QString &text, QChar delimiter, QVector<int> *lineStarts)
{
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    int line = 1;
    int rowStart = 1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 >= n || text.at(i + 1) != QLatin1Char('\n'))))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == delimiter) {
            row << field;
            field.clear();
            fieldStarted = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row << field;
            rows << row;
            if (lineStarts)
                *lineStarts << rowStart;
            rowStart = ++line;
            row.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
        if (lineStarts)
            *lineStarts << rowStart;
    }
    return rows;
}

FileRows TableFile::delimitedRows(const QByteArray &bytes, QChar delimiter)
{
    const QString text = decode(bytes);
    if (delimiter.isNull())
        delimiter = detectDelimiter(text);
    QVector<int> lines;
    QVector<QStringList> rows = parseDelimited(text, delimiter, &lines);
    FileRows out = nonEmptyRows(std::move(rows), std::move(lines));
    out.textLines = true;
    out.delimiter = delimiter;
    return out;
}

FileTable TableFile::readDelimited(const QByteArray &bytes, QChar delimiter)
{
    return tabulate(delimitedRows(bytes, delimiter));
}

// --- XLSX ------------------------------------------------------------------

namespace {

class Workbook
{
public:
    explicit Workbook(const QString &path) : m_zip(path)
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            throw CryoError(QStringLiteral("not a readable workbook (error %1)").arg(m_zip.getZipError()));
        readWorkbook();
    }

    const QStringList &sheetNames() const { return m_names; }

    FileRows sheet(int index)
    {
        if (index < 0 || index >= m_targets.size())
            throw CryoError(QStringLiteral("the workbook has no sheet %1").arg(index + 1));
        readSharedStrings();
        readStyles();
        // Rows left out of the sheet's part are kept as empty ones, so each
        // row's place is its number on the sheet.
        return nonEmptyRows(readSheet(m_targets.at(index)), {});
    }

private:
    QByteArray entry(const QString &name, bool required = true)
    {
        QString actual = name;
        if (actual.startsWith(QLatin1Char('/')))
            actual.remove(0, 1);
        // Entry names compare without regard to case, as the spreadsheet programs do.
        if (!m_zip.setCurrentFile(actual, QuaZip::csInsensitive)) {
            if (required)
                throw CryoError(QStringLiteral("the workbook lacks its part %1").arg(actual));
            return QByteArray();
        }
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            throw CryoError(QStringLiteral("the workbook's part %1 cannot be unpacked").arg(actual));
        const QByteArray data = file.readAll();
        file.close();
        return data;
    }

    static void check(const QXmlStreamReader &xml, const QString &part)
    {
        if (xml.hasError())
            throw CryoError(QStringLiteral("the workbook's part %1 is damaged: %2").arg(part, xml.errorString()));
    }

    void readWorkbook()
    {
        QHash<QString, QString> targets;
        {
            QXmlStreamReader xml(entry(QStringLiteral("xl/_rels/workbook.xml.rels")));
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("Relationship"))
                    targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                                   xml.attributes().value(QLatin1String("Target")).toString());
            }
            check(xml, QStringLiteral("workbook.xml.rels"));
        }
        QXmlStreamReader xml(entry(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = xml.attributes().value(QLatin1String("date1904")).toString();
                m_date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                }
                QString target = targets.value(id);
                if (target.isEmpty())
                    continue;
                if (!target.startsWith(QLatin1Char('/')))
                    target = QStringLiteral("xl/") + target;
                m_names << xml.attributes().value(QLatin1String("name")).toString();
                m_targets << target;
            }
        }
        check(xml, QStringLiteral("workbook.xml"));
        if (m_targets.isEmpty())
            throw CryoError(QStringLiteral("the workbook has no sheets"));
    }

    void readSharedStrings()
    {
        if (m_stringsRead)
            return;
        m_stringsRead = true;
        const QByteArray part = entry(QStringLiteral("xl/sharedStrings.xml"), false);
        if (part.isEmpty())
            return;   // every text of the workbook is inline
        QXmlStreamReader xml(part);
        QString current;
        int phonetic = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("si"))
                    current.clear();
                else if (xml.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml.name() == QLatin1String("t") && phonetic == 0)
                    current += xml.readElementText();
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("si"))
                    m_strings << current;
                else if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
        check(xml, QStringLiteral("sharedStrings.xml"));
    }

    void readStyles()
    {
        if (m_stylesRead)
            return;
        m_stylesRead = true;
        const QByteArray part = entry(QStringLiteral("xl/styles.xml"), false);
        if (part.isEmpty())
            return;   // every number in the general format
        QXmlStreamReader xml(part);
        QHash<int, QString> custom;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("numFmt"))
                    custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                  a.value(QLatin1String("formatCode")).toString());
                else if (xml.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (xml.name() == QLatin1String("xf") && inCellXfs)
                    m_xfFormats << a.value(QLatin1String("numFmtId")).toInt();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        check(xml, QStringLiteral("styles.xml"));
        m_customFormats = custom;
    }

    QString formatCode(int style) const
    {
        if (style < 0 || style >= m_xfFormats.size())
            return QString();
        const int id = m_xfFormats.at(style);
        const auto it = m_customFormats.constFind(id);
        return it != m_customFormats.cend() ? it.value() : TableFile::builtinFormat(id);
    }

    // "BC12" -> 54 (zero-based column of the cell reference).
    static int columnOf(QStringView ref)
    {
        int col = 0;
        for (QChar c : ref) {
            if (!c.isLetter())
                break;
            col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
        }
        return col - 1;
    }

    QVector<QStringList> readSheet(const QString &part)
    {
        QXmlStreamReader xml(entry(part));
        QVector<QStringList> rows;
        QStringList row;
        int nextColumn = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
                row.clear();
                nextColumn = 0;
                // Rows left out of the file are empty rows of the sheet.
                const int r = xml.attributes().value(QLatin1String("r")).toInt();
                while (r > 0 && rows.size() < r - 1)
                    rows << QStringList();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
                rows << row;
            } else if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
                const auto a = xml.attributes();
                const QString ref = a.value(QLatin1String("r")).toString();
                const int col = ref.isEmpty() ? nextColumn : columnOf(ref);
                const QString type = a.value(QLatin1String("t")).toString();
                const int style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : -1;
                const QString text = cellText(xml, type, style);
                while (row.size() < col)
                    row << QString();
                if (row.size() == col)
                    row << text;
                else
                    row[col] = text;
                nextColumn = col + 1;
            }
        }
        check(xml, part);
        return rows;
    }

    // Reads the cell's element to its end.
    QString cellText(QXmlStreamReader &xml, const QString &type, int style)
    {
        QString value, inlineText;
        while (!(xml.isEndElement() && xml.name() == QLatin1String("c")) && !xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v"))
                value = xml.readElementText();
            else if (xml.name() == QLatin1String("t"))
                inlineText += xml.readElementText();
        }
        if (type == QLatin1String("s")) {
            const int i = value.toInt();
            return i >= 0 && i < m_strings.size() ? m_strings.at(i) : QString();
        }
        if (type == QLatin1String("inlineStr"))
            return inlineText;
        if (type == QLatin1String("str") || type == QLatin1String("e"))
            return value;
        if (type == QLatin1String("b"))
            return value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (value.isEmpty())
            return QString();
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value;
        return TableFile::formatNumber(number, formatCode(style), m_date1904);
    }

    QuaZip m_zip;
    QStringList m_names;
    QStringList m_targets;
    QStringList m_strings;
    QVector<int> m_xfFormats;
    QHash<int, QString> m_customFormats;
    bool m_date1904 = false;
    bool m_stringsRead = false;
    bool m_stylesRead = false;
};

// The code's first section with quoted literals, escapes, colours and
// conditions taken out, for telling dates and numbers apart.
QString bareCode(const QString &code)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                break;
            i = end;
            continue;
        }
        out += c;
    }
    return out;
}

bool isDateCode(const QString &bare)
{
    for (QChar c : bare) {
        const QChar l = c.toLower();
        if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('h') || l == QLatin1Char('s')
            || l == QLatin1Char('m'))
            return true;
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            return false;
    }
    return false;
}

// A date code in Qt's letters: "m" after an hour or before a second is minutes.
QString qtDateFormat(const QString &code)
{
    QString out;
    bool quoted = false;
    bool lastWasHour = false;
    bool ampm = code.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code.at(i);
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (quoted || c == QLatin1Char('\\')) {
            const QChar lit = c == QLatin1Char('\\') && i + 1 < code.size() ? code.at(++i) : c;
            out += QLatin1Char('\'') + QString(lit) + QLatin1Char('\'');
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            i = code.indexOf(QLatin1Char(']'), i);
            if (i < 0)
                break;
            ++i;
            continue;
        }
        if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            i += 5;
            continue;
        }
        const QChar l = c.toLower();
        qsizetype run = 1;
        while (i + run < code.size() && code.at(i + run).toLower() == l)
            ++run;
        if (l == QLatin1Char('y')) {
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else if (l == QLatin1Char('d')) {
            out += run == 1 ? QStringLiteral("d") : run == 2 ? QStringLiteral("dd") : run == 3 ? QStringLiteral("ddd")
                                                                                           : QStringLiteral("dddd");
        } else if (l == QLatin1Char('h')) {
            out += ampm ? (run == 1 ? QStringLiteral("h") : QStringLiteral("hh"))
                        : (run == 1 ? QStringLiteral("H") : QStringLiteral("HH"));
            lastWasHour = true;
            i += run;
            continue;
        } else if (l == QLatin1Char('m')) {
            // Minutes after an hour or before seconds; a month otherwise.
            QString rest = code.mid(i + run).trimmed();
            while (!rest.isEmpty() && !rest.at(0).isLetter())
                rest.remove(0, 1);
            const bool minutes = lastWasHour || rest.startsWith(QLatin1Char('s'), Qt::CaseInsensitive);
            if (minutes)
                out += run == 1 ? QStringLiteral("m") : QStringLiteral("mm");
            else
                out += run == 1 ? QStringLiteral("M") : run == 2 ? QStringLiteral("MM") : run == 3 ? QStringLiteral("MMM")
                                                                                              : QStringLiteral("MMMM");
        } else if (l == QLatin1Char('s')) {
            out += run == 1 ? QStringLiteral("s") : QStringLiteral("ss");
        } else if (c.isLetter()) {
            out += QLatin1Char('\'') + QString(run, c) + QLatin1Char('\'');
        } else {
            // Separators leave an hour before them in force.
            out += QString(run, c);
            i += run;
            continue;
        }
        lastWasHour = false;
        i += run;
    }
    return out;
}

QString numberText(double value, const QString &bare)
{
    const bool percent = bare.contains(QLatin1Char('%'));
    if (percent)
        value *= 100.0;
    const qsizetype point = bare.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0) {
        for (qsizetype i = point + 1; i < bare.size(); ++i) {
            const QChar c = bare.at(i);
            if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?'))
                ++decimals;
            else
                break;
        }
    }
    const bool grouped = bare.contains(QLatin1Char(',')) && bare.indexOf(QLatin1Char(',')) < (point < 0 ? bare.size() : point);
    QLocale c(QLocale::C);
    if (grouped)
        c.setNumberOptions(QLocale::DefaultNumberOptions);
    else
        c.setNumberOptions(QLocale::OmitGroupSeparator);
    QString out = c.toString(value, 'f', decimals);
    if (out == QLatin1String("-0"))
        out = QStringLiteral("0");
    // A currency sign or unit written bare around the digits stays.
    const qsizetype first = bare.indexOf(QRegularExpression(QStringLiteral("[0#?]")));
    const qsizetype last = bare.lastIndexOf(QRegularExpression(QStringLiteral("[0#?%]")));
    QString prefix = first > 0 ? bare.left(first) : QString();
    QString suffix = last >= 0 ? bare.mid(last + 1) : QString();
    prefix.remove(QLatin1Char(','));
    return prefix.trimmed() + out + (percent ? QStringLiteral("%") : QString()) + suffix;
}

} // namespace

QString TableFile::builtinFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    // The short date and time follow the computer's settings in the spreadsheet
    // programs; the import shows them in the unambiguous order.
    case 14: return QStringLiteral("yyyy-mm-dd");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy-mm-dd h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;(#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 49: return QStringLiteral("@");
    default: return QString();   // General
    }
}

QString TableFile::formatNumber(double value, const QString &formatCode, bool date1904)
{
    const QString bare = bareCode(formatCode);
    if (bare.isEmpty() || bare.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
        || bare == QLatin1String("@")) {
        // General: up to fifteen significant digits, no exponent for everyday sizes.
        if (std::abs(value) < 1e15 && value == std::floor(value))
            return QString::number(qint64(value));
        QString s = QString::number(value, 'g', 15);
        return s;
    }
    if (isDateCode(bare)) {
        const QDateTime epoch = date1904 ? QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC)
                                         : QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        const qint64 ms = qint64(std::llround(value * 86400.0)) * 1000;
        return epoch.addMSecs(ms).toString(qtDateFormat(formatCode));
    }
    return numberText(value, bare);
}

QStringList TableFile::sheetNames(const QString &path)
{
    return Workbook(path).sheetNames();
}

FileTable TableFile::readXlsx(const QString &path, int sheet)
{
    return tabulate(Workbook(path).sheet(sheet));
}

bool TableFile::isXlsx(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(4) == QByteArray("PK\x03\x04", 4);
}

FileTable TableFile::read(const QString &path, int sheet)
{
    return tabulate(readRows(path, sheet));
}

FileRows TableFile::readRows(const QString &path, int sheet, QChar delimiter)
{
    if (isXlsx(path))
        return Workbook(path).sheet(sheet);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CryoError(file.errorString());
    return delimitedRows(file.readAll(), delimiter);
}
