/*
 * Turns a table file into rows of cell text, all under shared limits. DelimitedParser decodes and
 * parses delimited text piece by piece, Workbook reads an XLSX from its zip parts, and ODS and XLS
 * files go to TableReading's readers. kindOf picks the reader from the file's first bytes and
 * readRows dispatches to it. Each reading path of readRows ends in nonEmptyRows, which drops blank
 * rows, keeps each record's row or line number and pads rows to one width. A Budget made for each
 * reading counts cells and reports progress, and the TableReading throw helpers turn each exceeded
 * limit into a TableFile::Error that carries a text key and its arguments. tabulate then splits
 * the rows into titles and records, and formatNumber shows numeric cells in their format code.
 */
#include "import/TableFile.h"

#include "base/CryoError.h"
#include "data/TextCodec.h"
#include "import/TableReading.h"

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
#include <quazipfileinfo.h>

namespace {

// Rows of nothing but empty cells are no records; the rest padded to one width.
FileRows nonEmptyRows(QVector<QStringList> rows, QVector<int> numbers)
{
    // rows and numbers run in parallel. When numbers is shorter, or empty as for XLSX and XLS, a
    // row's number is its index + 1. An example: rows {"a",""}, {" ",""}, {"b","c","d"} with no
    // numbers give two records, numbered 1 and 3, each 3 wide, the first padded to {"a","",""}.
    FileRows out;
    int width = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        // A row is dropped only when every cell is blank after trimming, so a row holding only
        // spaces counts as empty too.
        if (std::all_of(row.cbegin(), row.cend(), [](const QString &c) { return c.trimmed().isEmpty(); }))
            continue;
        width = std::max(width, int(row.size()));
        out.rows << row;
        out.numbers << (i < numbers.size() ? numbers.at(i) : i + 1);
    }
    // Every row is made as wide as the widest: that too must stay within bounds.
    if (qint64(width) * out.rows.size() > TableFile::MaxCells)
        TableReading::tooManyCells();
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
    // Rows whose first cell does not start with '#' are returned unchanged. Otherwise the '#' and
    // the spaces around it are stripped from the first cell.
    if (row.isEmpty() || !row.first().trimmed().startsWith(QLatin1Char('#')))
        return row;
    QString &first = row.first();
    first = first.trimmed().mid(1).trimmed();
    const int width = int(row.size());
    const bool alone = std::all_of(row.cbegin() + 1, row.cend(), [](const QString &c) { return c.trimmed().isEmpty(); });
    // The text is split only when the first cell holds every title and the rest of the row is
    // blank; otherwise the row keeps its columns.
    if (width < 2 || !alone)
        return row;
    // Tab or runs of two or more spaces are tried first, then any whitespace, and a split is taken
    // only if it gives exactly the row's width. An example: "# Name  Date\tPlace" in a row 3 wide
    // splits into "Name", "Date" and "Place".
    for (const char *pattern : {"\\t|\\s{2,}", "\\s+"}) {
        const QStringList parts = first.split(QRegularExpression(QLatin1String(pattern)), Qt::SkipEmptyParts);
        if (parts.size() == width)
            return parts;
    }
    return row;
}

} // namespace

// --- Limits and progress -----------------------------------------------------

TableFile::Error::Error(const char *key, const QString &english, const QStringList &args)
    : CryoError(english), m_key(QLatin1String(key)), m_args(args)
{
}

namespace TableReading {

namespace {

QString count(qint64 n)
{
    // Limit figures in the messages use the user's locale, with its digit grouping.
    return QLocale().toString(n);
}

} // namespace

void Budget::addCells(qint64 n)
{
    // The count runs over a whole reading. n may be negative, and readText uses that to start a
    // copied budget again from zero.
    m_cells += n;
    if (m_cells > TableFile::MaxCells)
        tooManyCells();
}

void tooManyCells()
{
    throw TableFile::Error("Import_file_too_many_cells",
                           QStringLiteral("The file holds more than %1 cells, more than the import takes from one "
                                          "file. Please split it into smaller files.")
                               .arg(count(TableFile::MaxCells)),
                           {count(TableFile::MaxCells)});
}

void Budget::progress(qint64 done, qint64 total)
{
    // With no callback, nothing is reported and the reading can never be cancelled.
    if (!m_progress)
        return;
    // A few hundred reports per reading at most.
    const qint64 step = std::max<qint64>(1, total / 200);
    if (m_lastReported >= 0 && done - m_lastReported < step && done < total)
        return;
    m_lastReported = done;
    // A callback that returns false cancels the reading by throwing TableFile::Cancelled out of
    // whatever reader is running.
    if (!m_progress(done, total))
        throw TableFile::Cancelled();
}

QString cellName(qint64 column, qint64 row)
{
    // Column letters count in base 26 with no zero digit, and both arguments count from 0. An
    // example: column 54 gives c = 55, then 'C'; c = 2 gives 'B'; so the name is "BC". Column 26
    // gives "AA", and row 0 becomes row 1.
    QString letters;
    for (qint64 c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return letters + QString::number(row + 1);
}

void beyondSheet(const QString &cell)
{
    throw TableFile::Error("Import_file_cell_beyond",
                           QStringLiteral("The cell %1 lies beyond the last column (%2) or the last row (%3) a sheet "
                                          "can have.")
                               .arg(cell, count(TableFile::MaxColumns), count(TableFile::MaxRows)),
                           {cell, count(TableFile::MaxColumns), count(TableFile::MaxRows)});
}

void tooManyRows()
{
    throw TableFile::Error("Import_file_too_many_rows",
                           QStringLiteral("The file has more than %1 rows, the most a sheet can have.")
                               .arg(count(TableFile::MaxRows)),
                           {count(TableFile::MaxRows)});
}

void tooManyColumns()
{
    throw TableFile::Error("Import_file_too_many_columns",
                           QStringLiteral("The file has more than %1 columns, the most a sheet can have.")
                               .arg(count(TableFile::MaxColumns)),
                           {count(TableFile::MaxColumns)});
}

void tooLarge()
{
    const QString mb = count(TableFile::MaxUnpackedBytes / (1024 * 1024));
    throw TableFile::Error("Import_file_too_large",
                           QStringLiteral("The file unpacks to more than %1 MB of text, more than the import takes "
                                          "from one file. Please split it into smaller files.")
                               .arg(mb),
                           {mb});
}

void notATable()
{
    throw TableFile::Error("Import_file_not_a_table",
                           QStringLiteral("This file is none of the kinds the import reads: text with separated "
                                          "columns (CSV, TSV, TXT, TAB), Excel workbooks (XLSX, XLS) and "
                                          "OpenDocument spreadsheets (ODS)."));
}

void place(QStringList &row, qint64 column, const QString &text, Budget &budget, qint64 rowIndex)
{
    // A column outside [0, MaxColumns) is refused. The name in the message is clamped into range,
    // so a negative column or a huge one still gives a name that can be printed.
    if (column < 0 || column >= TableFile::MaxColumns)
        beyondSheet(cellName(std::clamp<qint64>(column, 0, TableFile::MaxColumns), rowIndex));
    // Overwriting a cell that already exists adds nothing to the cell count.
    if (row.size() > column) {
        row[column] = text;
        return;
    }
    // The new cell and the empty padding before it are counted together. An example: a row of size
    // 2 with column 5 counts 4 cells and pads indices 2 to 4 before appending.
    budget.addCells(column + 1 - row.size());
    while (row.size() < column)
        row << QString();
    row << text;
}

QByteArray unpack(QuaZip &zip, const QString &name, bool required)
{
    // Workbook relationship targets may start with '/', while archive entry names never do.
    QString actual = name;
    if (actual.startsWith(QLatin1Char('/')))
        actual.remove(0, 1);
    // Entry names compare without regard to case, as the spreadsheet programs do.
    if (!zip.setCurrentFile(actual, QuaZip::csInsensitive)) {
        if (required)
            throw CryoError(QStringLiteral("the workbook lacks its part %1").arg(actual));
        return QByteArray();
    }
    QuaZipFileInfo64 info;
    // The size stated in the archive is checked first, so a part that declares itself too large is
    // refused before any of it is unpacked.
    if (zip.getCurrentFileInfo(&info) && info.uncompressedSize > quint64(TableFile::MaxUnpackedBytes))
        tooLarge();
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        throw CryoError(QStringLiteral("the workbook's part %1 cannot be unpacked").arg(actual));
    // The size an archive states may be false: the bytes are counted as they come.
    QByteArray data;
    // Reads in pieces of 64 KiB and checks the running total before appending, so the held data
    // never goes past the limit even when the stated size is smaller than the real one.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            throw CryoError(QStringLiteral("the workbook's part %1 cannot be unpacked").arg(actual));
        if (n == 0)
            break;
        if (data.size() + n > TableFile::MaxUnpackedBytes)
            tooLarge();
        data.append(buffer, n);
    }
    file.close();
    return data;
}

} // namespace TableReading

bool TableFile::looksBinary(const QByteArray &bytes)
{
    // Only the first 64 KiB is looked at. A single NUL byte makes the bytes binary. Otherwise
    // other control bytes (tab, LF, CR and form feed excepted) must make up more than 1% of the
    // head: for a full 64 KiB head, that is more than 655 of them.
    const QByteArray head = bytes.left(64 * 1024);
    qsizetype controls = 0;
    for (const char c : head) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0)
            return true;
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f')
            ++controls;
    }
    return controls > head.size() / 100;
}

FileTable TableFile::tabulate(const FileRows &rows, int titleRow)
{
    FileTable t;
    t.textLines = rows.textLines;
    t.delimiter = rows.delimiter;
    // nonEmptyRows gives every row the same width, so the first row's size gives the number of
    // untitled columns when there is no title row.
    const int width = rows.rows.isEmpty() ? 0 : int(rows.rows.first().size());
    int first = 0;
    // titleRow counts among the kept rows, from 0. A title row that is out of range, such as -1,
    // means no titles: the headers are empty strings and every row stays a record.
    if (titleRow >= 0 && titleRow < rows.rows.size()) {
        t.headers = titlesOf(rows.rows.at(titleRow));
        first = titleRow + 1;
    } else {
        for (int i = 0; i < width; ++i)
            t.headers << QString();
    }
    t.rows = rows.rows.mid(first);
    // The row numbers are sliced exactly as the rows are, so rowNumbers[i] remains the file row or
    // line of rows[i].
    t.rowNumbers = rows.numbers.mid(first);
    return t;
}

QString TableFile::decode(const QByteArray &bytes)
{
    // A UTF-16 byte-order mark selects little- or big-endian decoding of the bytes after it.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16(QByteArrayView(bytes).sliced(2));
    }
    QByteArray data = bytes;
    // A UTF-8 byte-order mark is dropped so that it does not end up at the start of the first
    // cell.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(data);
    // Text that is not valid UTF-8 is decoded again, whole, as Windows-1252, which gives a
    // character for every byte.
    if (!utf8.hasError())
        return text;
    return TextCodec::decode(data.constData(), int(data.size()), TextCodec::Charset::Windows1252);
}

QChar TableFile::detectDelimiter(const QString &text)
{
    // Candidates are tried in this order. A later one wins only with a strictly higher score, so
    // on a tie the earlier one is kept, and when no candidate splits any row, the comma is
    // returned.
    const QChar candidates[] = {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(','), QLatin1Char('|')};
    // Only the first lines count; a huge file is decided as quickly as a small one.
    const QString head = text.left(256 * 1024);
    QChar best = QLatin1Char(',');
    int bestScore = 0;
    for (QChar c : candidates) {
        QVector<QStringList> rows = parseDelimited(head, c);
        // When the text was cut at 256K characters, the last parsed row may be a partial line, so
        // it is not counted.
        if (rows.size() > 1 && head.size() < text.size())
            rows.removeLast();   // may be cut short
        if (rows.size() > 500)
            rows.resize(500);
        // The width most rows share; a commented title line or a note above
        // the table does not decide it.
        QHash<int, int> widths;
        // Rows of one cell are left out, since a wrong delimiter leaves each line whole, and so
        // are rows starting with '#'. An example: ten lines of "a,b,c" give the comma a score of
        // 10, while the semicolon splits nothing and scores 0.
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

namespace {

// The one reader of delimited text, fed piece by piece so a file need not be
// held as text whole. With a budget, a file: its rows, columns and cells are
// held to the limits, and a quotation never closed is refused, naming the
// line it opened on.
class DelimitedParser
{
public:
    // Without a budget (parseDelimited), no limits apply, and a quotation that never closes simply
    // becomes the last cell.
    DelimitedParser(QChar delimiter, TableReading::Budget *budget) : m_delimiter(delimiter), m_budget(budget) {}

    void feed(QStringView text)
    {
        // Every character goes through step(), so a row or a quoted cell may span any number of
        // fed pieces.
        for (const QChar c : text)
            step(c);
    }

    QVector<QStringList> finish(QVector<int> *lineStarts = nullptr)
    {
        // A quote seen last, with nothing after it, closes the quotation, so text ending in "x"
        // reads as complete.
        if (m_quoteSeen)
            m_quoted = false;
        if (m_budget && m_quoted) {
            const QString at = QLocale().toString(m_quoteLine);
            throw TableFile::Error("Import_file_open_quote",
                                   QStringLiteral("The quotation mark that opens a cell on line %1 is never closed, "
                                                  "so the rest of the file would become that one cell. Please close "
                                                  "or remove it.")
                                       .arg(at),
                                   {at});
        }
        // Adds the last row when the text does not end with a line break. Text that ends with one
        // leaves m_started false and the field and row empty, so no extra empty row is added.
        if (m_started || !m_field.isEmpty() || !m_row.isEmpty()) {
            endField();
            endRow();
        }
        if (lineStarts)
            *lineStarts = std::move(m_lineStarts);
        return std::move(m_rows);
    }

private:
    void step(QChar c)
    {
        // Lines are counted as a CR, or an LF that does not follow a CR, so CR LF counts once.
        // Line breaks inside quoted cells are counted too, which keeps later line numbers true.
        const bool afterCr = m_previousCr;
        m_previousCr = c == QLatin1Char('\r');
        if (c == QLatin1Char('\r') || (c == QLatin1Char('\n') && !afterCr))
            ++m_line;
        // Inside quotes, a quote only marks a possible end. The next character decides: another
        // quote adds one literal quote, and anything else ends the quotation and is handled below
        // as an unquoted character.
        if (m_quoted) {
            if (m_quoteSeen) {
                m_quoteSeen = false;
                if (c == QLatin1Char('"')) {
                    m_field += c;   // a doubled quote
                    return;
                }
                m_quoted = false;   // the closing quote; c is read as outside
            } else if (c == QLatin1Char('"')) {
                m_quoteSeen = true;
                return;
            } else {
                m_field += c;
                return;
            }
        }
        // An LF that follows the CR which just ended a row is the second half of a CR LF and is
        // skipped. Without this, every CR LF line would be followed by an empty row.
        if (c == QLatin1Char('\n') && afterCr && m_rowEndedByCr) {
            m_rowEndedByCr = false;   // the second half of CR LF
            return;
        }
        m_rowEndedByCr = false;
        // A quote opens a quotation only at the start of a field. Elsewhere it is kept as a
        // literal character, so 5"3 stays as it is.
        if (c == QLatin1Char('"') && m_field.isEmpty()) {
            m_quoted = true;
            m_quoteLine = m_line;
            m_started = true;
        } else if (c == m_delimiter) {
            endField();
            m_started = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            endField();
            endRow();
            m_started = false;
            m_rowEndedByCr = c == QLatin1Char('\r');
        } else {
            m_field += c;
            m_started = true;
        }
    }

    void endField()
    {
        // Each cell gets a buffer of its own size; the field's grown one is reused.
        m_row << (m_field.isEmpty() ? QString() : QString(m_field.constData(), m_field.size()));
        m_field.truncate(0);
        if (m_budget) {
            m_budget->addCells(1);
            if (m_row.size() > TableFile::MaxColumns)
                TableReading::tooManyColumns();
        }
    }

    void endRow()
    {
        // squeeze() drops the list's unused capacity before the row is stored, since rows are kept
        // for the whole reading.
        m_row.squeeze();
        m_rows << m_row;
        m_row.clear();
        m_lineStarts << int(m_rowStart);
        m_rowStart = m_line;
        if (m_budget && m_rows.size() > TableFile::MaxRows)
            TableReading::tooManyRows();
    }

    const QChar m_delimiter;
    TableReading::Budget *m_budget;
    QVector<QStringList> m_rows;
    QStringList m_row;
    QString m_field;
    bool m_quoted = false;
    bool m_quoteSeen = false;
    bool m_started = false;
    bool m_previousCr = false;
    bool m_rowEndedByCr = false;
    // Lines count from 1, as the text lines shown to the user do.
    qint64 m_line = 1;
    qint64 m_quoteLine = 0;
    qint64 m_rowStart = 1;       // the text line the row being read starts on
    QVector<int> m_lineStarts;
};

// A text file decoded and parsed a piece at a time, so the file is never held
// whole as text besides its cells. A null delimiter is told from the start,
// the same in any encoding.
FileRows readText(QByteArrayView bytes, QChar delimiter, TableReading::Budget &budget)
{
    // The text is decoded and parsed 256 KiB of bytes at a time; detecting a delimiter looks at
    // the first 1 MiB.
    constexpr qsizetype chunk = 256 * 1024;
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (delimiter.isNull()) {
        const QByteArray head = bytes.first(std::min(bytes.size(), 4 * chunk)).toByteArray();
        delimiter = TableFile::detectDelimiter(TableFile::decode(head));
    }
    QVector<int> lines;
    // Captures lines by reference. The finish(&lines) call in each return fills it before rowsOf
    // runs, so each record's number is the text line its row starts on.
    const auto rowsOf = [&](QVector<QStringList> rows) {
        FileRows out = nonEmptyRows(std::move(rows), std::move(lines));
        out.textLines = true;
        out.delimiter = delimiter;
        return out;
    };
    if (utf16) {
        // The decoder keeps its state across pieces, so a code unit or surrogate pair split at a
        // piece boundary is still decoded whole.
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        bytes = bytes.sliced(2);
        DelimitedParser parser(delimiter, &budget);
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            budget.progress(at, bytes.size());
            parser.feed(QString(decoder.decode(bytes.sliced(at, std::min(chunk, bytes.size() - at)))));
        }
        return rowsOf(parser.finish(&lines));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    {
        QStringDecoder utf8(QStringDecoder::Utf8);
        DelimitedParser parser(delimiter, &budget);
        // Parsing stops at the first UTF-8 decoding error. The rows parsed so far are thrown away,
        // and the cells they counted are reset in the new budget below.
        for (qsizetype at = 0; at < bytes.size() && !utf8.hasError(); at += chunk) {
            budget.progress(at, bytes.size());
            parser.feed(QString(utf8.decode(bytes.sliced(at, std::min(chunk, bytes.size() - at)))));
        }
        if (!utf8.hasError())
            return rowsOf(parser.finish(&lines));
    }
    // Not UTF-8 after all: read again as Windows-1252, counting afresh.
    TableReading::Budget again = budget;
    again.addCells(-budget.cells());
    DelimitedParser parser(delimiter, &again);
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        again.progress(at, bytes.size());
        const qsizetype n = std::min(chunk, bytes.size() - at);
        // Windows-1252 maps each byte to a character on its own, so decoding piece by piece at any
        // boundary gives the same text as decoding it whole.
        parser.feed(TextCodec::decode(bytes.data() + at, int(n), TextCodec::Charset::Windows1252));
    }
    return rowsOf(parser.finish(&lines));
}

} // namespace

QVector<QStringList> TableFile::parseDelimited(const QString &text, QChar delimiter, QVector<int> *lineStarts)
{
    // A parser without a budget is used, so no limit is enforced here and no TableFile::Error is
    // thrown for an unclosed quote.
    DelimitedParser parser(delimiter, nullptr);
    parser.feed(text);
    return parser.finish(lineStarts);
}

FileRows TableFile::delimitedRows(const QByteArray &bytes, QChar delimiter, const Progress &progress)
{
    // The whole file is held to the unpacked limit first, because readText holds every cell it
    // parses.
    if (bytes.size() > MaxUnpackedBytes)
        TableReading::tooLarge();
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // The binary test is skipped for UTF-16, because its ASCII characters carry NUL bytes that
    // looksBinary would take as binary.
    if (!utf16 && looksBinary(bytes))
        TableReading::notATable();
    TableReading::Budget budget(progress);
    return readText(bytes, delimiter, budget);
}

FileTable TableFile::readDelimited(const QByteArray &bytes, QChar delimiter, const Progress &progress)
{
    return tabulate(delimitedRows(bytes, delimiter, progress));
}

FileTable TableFile::readDelimited(const QByteArray &bytes, const Progress &progress)
{
    // A null delimiter makes readText detect one from the start of the file.
    return readDelimited(bytes, QChar(), progress);
}

// --- XLSX ------------------------------------------------------------------

namespace {

class Workbook
{
public:
    // Reads the workbook part and its relationships at once, so sheetNames() needs no further
    // unpacking. Any zip archive without xl/workbook.xml is refused as not a table.
    explicit Workbook(const QString &path) : m_zip(path)
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            throw CryoError(QStringLiteral("not a readable workbook (error %1)").arg(m_zip.getZipError()));
        // Any other zip archive (a document, a picture collection) is no table.
        if (!m_zip.setCurrentFile(QStringLiteral("xl/workbook.xml"), QuaZip::csInsensitive))
            TableReading::notATable();
        readWorkbook();
    }

    const QStringList &sheetNames() const { return m_names; }

    // Shared strings and styles are read only on the first call for this Workbook and kept for
    // later sheets. index counts the sheets that were resolved, in sheetNames() order.
    FileRows sheet(int index, TableReading::Budget &budget)
    {
        if (index < 0 || index >= m_targets.size())
            throw CryoError(QStringLiteral("the workbook has no sheet %1").arg(index + 1));
        readSharedStrings(budget);
        readStyles();
        // Rows left out of the sheet's part are kept as empty ones, so each
        // row's place is its number on the sheet.
        return nonEmptyRows(readSheet(m_targets.at(index), budget), {});
    }

private:
    QByteArray entry(const QString &name, bool required = true)
    {
        return TableReading::unpack(m_zip, name, required);
    }

    static void check(const QXmlStreamReader &xml, const QString &part)
    {
        if (xml.hasError())
            throw CryoError(QStringLiteral("the workbook's part %1 is damaged: %2").arg(part, xml.errorString()));
    }

    void readWorkbook()
    {
        // Relationship IDs map to part paths. A sheet element gives only an ID, and this map turns
        // it into the part to unpack.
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
                // date1904 accepts "1" or "true" in any case; any other value, or no attribute,
                // keeps the 1899 epoch.
                m_date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                // The ID attribute is matched by its local name alone, whatever prefix the file
                // binds its namespace to.
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                }
                QString target = targets.value(id);
                // A sheet whose relationship ID is unknown is left out of both lists, so m_names
                // and m_targets always stay the same length and in step.
                if (target.isEmpty())
                    continue;
                // Relative targets are relative to xl/. Absolute ones keep their leading '/',
                // which unpack strips.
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

    void readSharedStrings(TableReading::Budget &budget)
    {
        if (m_stringsRead)
            return;
        m_stringsRead = true;
        const QByteArray part = entry(QStringLiteral("xl/sharedStrings.xml"), false);
        // An empty result covers both a missing part and an empty one.
        if (part.isEmpty())
            return;   // every text of the workbook is inline
        QXmlStreamReader xml(part);
        QString current;
        int phonetic = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                // All t runs of an si are joined into one text, except those inside rPh (phonetic
                // guides). phonetic counts nested rPh so their t elements are skipped.
                if (xml.name() == QLatin1String("si"))
                    current.clear();
                else if (xml.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml.name() == QLatin1String("t") && phonetic == 0)
                    current += xml.readElementText();
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("si")) {
                    // Each shared text is held once more than its cells.
                    budget.addCells(1);
                    // A string's index in m_strings is its place among the si elements, which is
                    // the value of a cell of type "s".
                    m_strings << current;
                }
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
        // numFmt entries map format IDs to codes. xf entries inside cellXfs are taken in order, so
        // a cell's style attribute indexes m_xfFormats; xf entries elsewhere, as in cellStyleXfs,
        // are ignored.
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
        // Kept as a local until the part has been checked, so the custom formats are only stored
        // after the whole part has read without error.
        m_customFormats = custom;
    }

    QString formatCode(int style) const
    {
        // A cell without a style, or with an index outside the list, gets an empty code, which
        // formatNumber treats as General.
        if (style < 0 || style >= m_xfFormats.size())
            return QString();
        const int id = m_xfFormats.at(style);
        const auto it = m_customFormats.constFind(id);
        // A custom format takes precedence over the built-in one with the same ID.
        return it != m_customFormats.cend() ? it.value() : TableFile::builtinFormat(id);
    }

    // "BC12" -> 54 (zero-based column of the cell reference); a reference
    // beyond the sheet's last column or row is refused, naming the cell.
    static int columnOf(QStringView ref)
    {
        qint64 col = 0;
        qsizetype i = 0;
        // An example: for "BC12", B gives 2 and C gives 2 * 26 + 3 = 55, so the result is 54.
        // Non-ASCII letters are refused, and the bound is checked on each letter so col cannot
        // overflow on a long run of letters.
        for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
            const char16_t u = ref.at(i).toUpper().unicode();
            if (u < u'A' || u > u'Z' || col > TableFile::MaxColumns)
                TableReading::beyondSheet(ref.left(32).toString());
            col = col * 26 + (u - u'A' + 1);
        }
        bool ok = false;
        const qint64 row = ref.sliced(i).toLongLong(&ok);
        // A reference with no letters is refused. A row part, when there is one, must parse and
        // lie in 1..MaxRows; letters alone pass.
        if (col < 1 || col > TableFile::MaxColumns || (i < ref.size() && (!ok || row < 1 || row > TableFile::MaxRows)))
            TableReading::beyondSheet(ref.left(32).toString());
        return int(col - 1);
    }

    QVector<QStringList> readSheet(const QString &part, TableReading::Budget &budget)
    {
        const QByteArray bytes = entry(part);
        QXmlStreamReader xml(bytes);
        QVector<QStringList> rows;
        QStringList row;
        int nextColumn = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
                row.clear();
                nextColumn = 0;
                budget.progress(xml.characterOffset(), bytes.size());
                // Rows left out of the file are empty rows of the sheet.
                const QStringView number = xml.attributes().value(QLatin1String("r"));
                // A missing or unparsable row number gives 0, and such rows are simply appended in
                // the order they come.
                const qint64 r = number.toLongLong();
                if (r > TableFile::MaxRows || r < 0)
                    TableReading::beyondSheet(QStringLiteral("A") + number.left(32).toString());
                if (rows.size() >= TableFile::MaxRows)
                    TableReading::tooManyRows();
                // Pads with empty rows so this row lands at index r - 1. An example: r = 5 with 2
                // rows read adds 2 empty rows; nonEmptyRows later drops them while keeping the
                // sheet numbers.
                while (r > 0 && rows.size() < r - 1)
                    rows << QStringList();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
                rows << row;
            } else if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
                const auto a = xml.attributes();
                const QString ref = a.value(QLatin1String("r")).toString();
                // A cell without a reference follows the one before it, or takes column 0 at the
                // start of a row.
                const int col = ref.isEmpty() ? nextColumn : columnOf(ref);
                const QString type = a.value(QLatin1String("t")).toString();
                const int style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : -1;
                const QString text = cellText(xml, type, style);
                // rows.size() is the zero-based index of the row being built, and it names the
                // cell in a limit error.
                TableReading::place(row, col, text, budget, rows.size());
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
        // Runs from the cell's start tag to its end tag. readElementText consumes each v and t
        // completely, and every t of rich inline text is joined.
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
            // An index that does not parse, or lies outside the list, gives an empty cell.
            return i >= 0 && i < m_strings.size() ? m_strings.at(i) : QString();
        }
        if (type == QLatin1String("inlineStr"))
            return inlineText;
        if (type == QLatin1String("str") || type == QLatin1String("e"))
            return value;
        // Booleans read as TRUE or FALSE; any value other than "1" is FALSE.
        if (type == QLatin1String("b"))
            return value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (value.isEmpty())
            return QString();
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that is not a finite number is kept as it is written.
        if (!ok || !std::isfinite(number))
            return value;
        const QString shown = TableFile::formatNumber(number, formatCode(style), m_date1904);
        // A null result, as for a date out of range, keeps the raw number.
        return shown.isNull() ? value : shown;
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
    // An example: [Red]#,##0.00_);(#,##0.00) gives "#,##0.00". Brackets are removed, the
    // underscore and the character after it are skipped, and reading stops at the first ';'. A
    // quoted literal is dropped whole.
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
            // A bracket that is never closed ends the code there.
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
    // Decided by the first telling character, so "0.00" and "#,##0" are numbers and "yyyy-mm-dd"
    // is a date. A code with neither kind of character is not a date.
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
    // When AM/PM appears anywhere in the code, hours become 12-hour h and hh; otherwise they are
    // 24-hour H and HH.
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
            // Each literal character, quoted or escaped, becomes its own quoted literal in Qt's
            // format, so letters in it are not read as fields.
            const QChar lit = c == QLatin1Char('\\') && i + 1 < code.size() ? code.at(++i) : c;
            out += QLatin1Char('\'') + QString(lit) + QLatin1Char('\'');
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            // A bracketed part such as [h] or a colour is dropped; one that is never closed ends
            // the conversion.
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
        // run is the count of the same letter in any case, so "YYYY" and "yyyy" both give yyyy.
        qsizetype run = 1;
        while (i + run < code.size() && code.at(i + run).toLower() == l)
            ++run;
        if (l == QLatin1Char('y')) {
            // One or two y give a two-digit year; three or more give four digits.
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
            // Separators are skipped to find the next field. An example: in "mm:ss", the rest
            // after "mm" is "ss", so the run is minutes. In "d-mmm-yy", the run follows no hour
            // and no s follows it, so it gives MMM.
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
            // Any other letter is kept as a quoted literal, so that Qt does not read it as a
            // field.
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
    // A percent code shows the value times 100. An example: 0.125 with "0.0%" gives "12.5%".
    const bool percent = bare.contains(QLatin1Char('%'));
    if (percent)
        value *= 100.0;
    const qsizetype point = bare.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0) {
        // Decimals are counted from the placeholders right after the point, stopping at the first
        // other character, so "0.00" gives 2.
        for (qsizetype i = point + 1; i < bare.size(); ++i) {
            const QChar c = bare.at(i);
            if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?'))
                ++decimals;
            else
                break;
        }
    }
    // A comma before the point (or anywhere, when there is no point) turns on thousands grouping.
    // An example: 1234.56 with "#,##0.00" gives "1,234.56".
    const bool grouped = bare.contains(QLatin1Char(',')) && bare.indexOf(QLatin1Char(',')) < (point < 0 ? bare.size() : point);
    // The C locale always uses '.' for the decimal point and ',' for grouping, whatever the user's
    // locale.
    QLocale c(QLocale::C);
    if (grouped)
        c.setNumberOptions(QLocale::DefaultNumberOptions);
    else
        c.setNumberOptions(QLocale::OmitGroupSeparator);
    QString out = c.toString(value, 'f', decimals);
    // Rounding a small negative number to no decimals can give "-0", which is shown as "0".
    if (out == QLatin1String("-0"))
        out = QStringLiteral("0");
    // A currency sign or unit written bare around the digits stays.
    const qsizetype first = bare.indexOf(QRegularExpression(QStringLiteral("[0#?]")));
    const qsizetype last = bare.lastIndexOf(QRegularExpression(QStringLiteral("[0#?%]")));
    QString prefix = first > 0 ? bare.left(first) : QString();
    QString suffix = last >= 0 ? bare.mid(last + 1) : QString();
    // Commas before the first placeholder are grouping marks, not part of the prefix.
    prefix.remove(QLatin1Char(','));
    return prefix.trimmed() + out + (percent ? QStringLiteral("%") : QString()) + suffix;
}

} // namespace

QString TableFile::builtinFormat(int id)
{
    // Built-in format IDs that a workbook may use without declaring them in styles.xml. Any ID not
    // listed gives an empty code and is treated as General.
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
        // Days from 0001-01-01 to 9999-12-31 around either epoch; anything
        // else is no date (and would overflow the conversion).
        if (!std::isfinite(value) || value < -700000.0 || value > 2960000.0)
            return QString();
        const QDateTime epoch = date1904 ? QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC)
                                         : QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        // The day count is turned into whole seconds, rounded, and then into milliseconds. An
        // example: 1.5 with "yyyy-mm-dd h:mm" converts to "yyyy-MM-dd H:mm" and gives "1899-12-31
        // 12:00".
        const qint64 ms = qint64(std::llround(value * 86400.0)) * 1000;
        return epoch.addMSecs(ms).toString(qtDateFormat(formatCode));
    }
    // Any code that is not General or a date is shown as a number.
    return numberText(value, bare);
}

TableFile::Kind TableFile::kindOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened is refused with Qt's description of the failure.
    if (!file.open(QIODevice::ReadOnly))
        throw CryoError(file.errorString());
    const QByteArray head = file.read(8);
    // These eight bytes mark an Excel 97-2003 workbook, which the external reader process reads.
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return Kind::Xls;
    // Any file that is not a zip archive is read as delimited text; delimitedRows then refuses
    // content that looks binary.
    if (!head.startsWith(QByteArray("PK\x03\x04", 4)))
        return Kind::Text;
    file.close();
    // An OpenDocument file names its kind in its first part.
    QuaZip zip(path);
    // Only the first 100 bytes of the mimetype entry are compared, trimmed, with the OpenDocument
    // spreadsheet type.
    if (zip.open(QuaZip::mdUnzip) && zip.setCurrentFile(QStringLiteral("mimetype"))) {
        QuaZipFile part(&zip);
        if (part.open(QIODevice::ReadOnly)
            && part.read(100).trimmed() == QByteArray("application/vnd.oasis.opendocument.spreadsheet"))
            return Kind::Ods;
    }
    return Kind::Xlsx;
}

QStringList TableFile::sheetNames(const QString &path)
{
    switch (kindOf(path)) {
    case Kind::Xlsx: return Workbook(path).sheetNames();
    case Kind::Ods: return TableReading::odsSheetNames(path);
    case Kind::Xls: return TableReading::xlsSheetNames(path);
    case Kind::Text: break;
    }
    // Delimited text has no sheets, so the list is empty.
    return {};
}

FileTable TableFile::readXlsx(const QString &path, int sheet, const Progress &progress)
{
    // Reads the path as XLSX whatever kindOf would say.
    TableReading::Budget budget(progress);
    return tabulate(Workbook(path).sheet(sheet, budget));
}

bool TableFile::isXlsx(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the zip signature is checked, so an ODS file, or any other zip archive, passes too.
    return file.read(4) == QByteArray("PK\x03\x04", 4);
}

FileTable TableFile::read(const QString &path, int sheet, const Progress &progress)
{
    // A null delimiter makes text files have their delimiter detected.
    return tabulate(readRows(path, sheet, QChar(), progress));
}

FileRows TableFile::readRows(const QString &path, int sheet, QChar delimiter, const Progress &progress)
{
    // This budget serves only the sheet kinds; for text, delimitedRows makes its own budget from
    // the same progress callback.
    TableReading::Budget budget(progress);
    switch (kindOf(path)) {
    case Kind::Xlsx: return Workbook(path).sheet(sheet, budget);
    case Kind::Ods: {
        QVector<int> numbers;
        TableReading::Rows rows = TableReading::readOds(path, sheet, budget, &numbers);
        return nonEmptyRows(std::move(rows), std::move(numbers));
    }
    case Kind::Xls: return nonEmptyRows(TableReading::readXls(path, sheet, budget), {});
    case Kind::Text: break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CryoError(file.errorString());
    // Checked before readAll(), so an oversized text file is refused without being loaded.
    if (file.size() > MaxUnpackedBytes)
        TableReading::tooLarge();
    return delimitedRows(file.readAll(), delimiter, progress);
}
