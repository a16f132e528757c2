// The OpenDocument spreadsheet and the Excel 97-2003 workbook.

#include "import/TableReading.h"

#include <QFile>
#include <QXmlStreamReader>
#include <freexl.h>
#include <quazip.h>

namespace TableReading {

// --- OpenDocument ------------------------------------------------------------

namespace {

const QLatin1String kTableNs("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QLatin1String kTextNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QLatin1String kOfficeNs("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

bool is(const QXmlStreamReader &xml, QLatin1String ns, const char *name)
{
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

QByteArray content(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        throw CryoError(QStringLiteral("not a readable spreadsheet (error %1)").arg(zip.getZipError()));
    return unpack(zip, QStringLiteral("content.xml"), true);
}

void check(const QXmlStreamReader &xml)
{
    if (xml.hasError())
        throw CryoError(QStringLiteral("the spreadsheet's part content.xml is damaged: %1").arg(xml.errorString()));
}

qint64 repeats(const QXmlStreamReader &xml, const char *attribute)
{
    const QStringView v = xml.attributes().value(kTableNs, QLatin1String(attribute));
    const qint64 n = v.isEmpty() ? 1 : v.toLongLong();
    return n < 1 ? 1 : n;
}

// The text of the element the reader stands on, to its end, as the sheet
// shows it: spaces, tabs and line breaks written as elements, notes left out.
void appendText(QXmlStreamReader &xml, QString &out, qint64 &budgetChars)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            out += xml.text();
        } else if (xml.isStartElement()) {
            if (is(xml, kOfficeNs, "annotation")) {
                xml.skipCurrentElement();
            } else if (is(xml, kTextNs, "s")) {
                const QStringView c = xml.attributes().value(kTextNs, QLatin1String("c"));
                const qint64 n = c.isEmpty() ? 1 : std::clamp<qint64>(c.toLongLong(), 1, 1 << 16);
                budgetChars += n;
                if (budgetChars > TableFile::MaxUnpackedBytes)
                    tooLarge();
                out += QString(qsizetype(n), QLatin1Char(' '));
                xml.skipCurrentElement();
            } else if (is(xml, kTextNs, "tab")) {
                out += QLatin1Char('\t');
                xml.skipCurrentElement();
            } else if (is(xml, kTextNs, "line-break")) {
                out += QLatin1Char('\n');
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

QString cellText(QXmlStreamReader &xml, qint64 &budgetChars)
{
    QString text;
    bool first = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement())
            break;   // the cell's own end
        if (!xml.isStartElement())
            continue;
        if (is(xml, kTextNs, "p") || is(xml, kTextNs, "h")) {
            if (!first)
                text += QLatin1Char('\n');
            first = false;
            appendText(xml, text, budgetChars);
        } else {
            xml.skipCurrentElement();
        }
    }
    return text;
}

} // namespace

QStringList odsSheetNames(const QString &path)
{
    QXmlStreamReader xml(content(path));
    QStringList names;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && is(xml, kTableNs, "table")) {
            names << xml.attributes().value(kTableNs, QLatin1String("name")).toString();
            xml.skipCurrentElement();
        }
    }
    check(xml);
    if (names.isEmpty())
        throw CryoError(QStringLiteral("the spreadsheet has no sheets"));
    return names;
}

Rows readOds(const QString &path, int sheet, Budget &budget)
{
    const QByteArray bytes = content(path);
    QXmlStreamReader xml(bytes);
    int table = -1;
    Rows rows;
    qint64 rowIndex = 0;
    qint64 chars = 0;
    bool found = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (is(xml, kTableNs, "table")) {
            if (++table != sheet) {
                xml.skipCurrentElement();
                continue;
            }
            found = true;
        } else if (found && is(xml, kTableNs, "table-row")) {
            budget.progress(xml.characterOffset(), bytes.size());
            const qint64 rowRepeats = repeats(xml, "number-rows-repeated");
            QStringList row;
            qint64 column = 0;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement())
                    break;   // the row's end
                if (!xml.isStartElement())
                    continue;
                if (!is(xml, kTableNs, "table-cell") && !is(xml, kTableNs, "covered-table-cell")) {
                    xml.skipCurrentElement();
                    continue;
                }
                const qint64 cellRepeats = repeats(xml, "number-columns-repeated");
                const QString text = cellText(xml, chars);
                // Empty cells, however many, take room only before a cell with text.
                if (!text.isEmpty()) {
                    if (column + cellRepeats > TableFile::MaxColumns)
                        beyondSheet(cellName(std::min<qint64>(column + cellRepeats, TableFile::MaxColumns), rowIndex));
                    for (qint64 i = 0; i < cellRepeats; ++i)
                        place(row, column + i, text, budget, rowIndex);
                }
                column += cellRepeats;
            }
            if (!row.isEmpty()) {
                if (rowIndex + rowRepeats > TableFile::MaxRows)
                    tooManyRows();
                budget.addCells(row.size() * (rowRepeats - 1));
                // Empty rows make no record; only the rows with text are kept.
                for (qint64 i = 0; i < rowRepeats; ++i)
                    rows << row;
            }
            rowIndex += rowRepeats;
        }
    }
    check(xml);
    if (!found)
        throw CryoError(QStringLiteral("the spreadsheet has no sheet %1").arg(sheet + 1));
    return rows;
}

// --- Excel 97-2003 -----------------------------------------------------------

namespace {

class Xls
{
public:
    Xls(const QString &path, bool infoOnly)
    {
        if (QFile(path).size() > TableFile::MaxUnpackedBytes)
            tooLarge();
        const QByteArray name = QFile::encodeName(path);
        const int rc = infoOnly ? freexl_open_info(name.constData(), &m_handle)
                                : freexl_open(name.constData(), &m_handle);
        if (rc != FREEXL_OK)
            throw CryoError(QStringLiteral("not a readable Excel 97-2003 workbook (error %1)").arg(rc));
        unsigned int protection = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK
            && protection == FREEXL_BIFF_OBFUSCATED)
            throw CryoError(QStringLiteral("the workbook is protected by a password"));
    }
    ~Xls()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    Xls(const Xls &) = delete;
    Xls &operator=(const Xls &) = delete;

    int sheetCount() const
    {
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            return 0;
        return int(std::min(count, 65535u));
    }

    const void *handle() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

QString xlsCell(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE: {
        const QString shown = TableFile::formatNumber(v.value.double_value, QString());
        return shown;
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    default:
        return QString();
    }
}

} // namespace

QStringList xlsSheetNames(const QString &path)
{
    const Xls xls(path, true);
    QStringList names;
    const int count = xls.sheetCount();
    for (int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(xls.handle(), (unsigned short)i, &name) != FREEXL_OK)
            break;
        names << (name ? QString::fromUtf8(name) : QString());
    }
    if (names.isEmpty())
        throw CryoError(QStringLiteral("the workbook has no sheets"));
    return names;
}

Rows readXls(const QString &path, int sheet, Budget &budget)
{
    const Xls xls(path, false);
    if (sheet < 0 || sheet >= xls.sheetCount()
        || freexl_select_active_worksheet(xls.handle(), (unsigned short)sheet) != FREEXL_OK)
        throw CryoError(QStringLiteral("the workbook has no sheet %1").arg(sheet + 1));
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(xls.handle(), &rowCount, &columnCount) != FREEXL_OK)
        throw CryoError(QStringLiteral("the workbook's sheet %1 cannot be read").arg(sheet + 1));
    if (rowCount > unsigned(TableFile::MaxRows))
        tooManyRows();
    Rows rows;
    for (unsigned int r = 0; r < rowCount; ++r) {
        budget.progress(r, rowCount);
        QStringList row;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(xls.handle(), r, c, &value) != FREEXL_OK)
                continue;
            const QString text = xlsCell(value);
            if (!text.isEmpty())
                place(row, c, text, budget, r);
        }
        rows << row;
    }
    return rows;
}

} // namespace TableReading
