// The OpenDocument spreadsheet, and the Excel 97-2003 workbook through its
// reader process (tools/xlsread.cpp).

#include "import/TableReading.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>
#include <quazip.h>

namespace TableReading {

// --- OpenDocument ------------------------------------------------------------

namespace {

// Elements and attributes are matched by these namespace URIs, never by prefix, so a file that
// binds the namespaces to other prefixes reads the same.
const QLatin1String kTableNs("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QLatin1String kTextNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QLatin1String kOfficeNs("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

// Compares the resolved namespace and the local name of the token the reader stands on; it is
// meaningful only on start or end elements.
bool is(const QXmlStreamReader &xml, QLatin1String ns, const char *name)
{
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

// A file that QuaZip cannot open as an archive is refused with its error code. A missing
// content.xml is refused by unpack, because the part is required, and the part is held to the
// unpacked size limit there.
QByteArray content(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        throw CryoError(QStringLiteral("not a readable spreadsheet (error %1)").arg(zip.getZipError()));
    return unpack(zip, QStringLiteral("content.xml"), true);
}

// Called once a reading loop has ended, because atEnd() is also reached on malformed XML; without
// it, a damaged part would read as a shorter table and raise no error.
void check(const QXmlStreamReader &xml)
{
    if (xml.hasError())
        throw CryoError(QStringLiteral("the spreadsheet's part content.xml is damaged: %1").arg(xml.errorString()));
}

// A missing attribute counts as 1, and so does one that does not parse, because toLongLong gives
// 0. Anything below 1 counts as 1 too, so "0" or "-5" still yields one row or one cell.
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
    // depth counts the elements open inside the one the reader started on, so nested spans and
    // links add their text and the loop ends at the matching end tag. Each element that is handled
    // below is consumed whole by skipCurrentElement and never changes depth.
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
                // A count of 0 gives one space, and one above 65536 gives 65536. budgetChars is
                // shared by every cell of the sheet being read, so the cap limits the spaces in
                // the whole reading, not in one cell.
                const qint64 n = c.isEmpty() ? 1 : std::clamp<qint64>(c.toLongLong(), 1, 1 << 16);
                // Spaces written as a count cost nothing in the file: they are
                // held to a sixteenth of the text a file may unpack to.
                budgetChars += n;
                if (budgetChars > TableFile::MaxUnpackedBytes / 16)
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

// Expects the reader on a cell's start tag. Each text:p or text:h becomes one line, so two
// paragraphs "a" and "b" give "a\nb", and every other child is skipped whole. Because each child
// is consumed to its end, the first end element met here is the cell's own.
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

// Reads only the table elements and skips each one whole, so the names come in document order. A
// name's index is the sheet number that readOds takes.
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

// Counts table elements from 0 to find the requested sheet, then expands every row and cell by its
// repeat attributes. numbers receives the 1-based sheet row of each kept row, and chars caps the
// spaces written as counts across the whole sheet.
Rows readOds(const QString &path, int sheet, Budget &budget, QVector<int> *numbers)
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
            // The rows of every other table are skipped with it, so they never reach rows and
            // never advance rowIndex.
            if (++table != sheet) {
                xml.skipCurrentElement();
                continue;
            }
            found = true;
        } else if (found && is(xml, kTableNs, "table-row")) {
            // Progress is reported against the size of the whole content.xml part, because the
            // reader's offset runs through every table in it.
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
                // An example: a cell holding "a" with a repeat count of 3, read at column 2, fills
                // columns 2, 3 and 4. A trailing empty cell repeated 16000 times only moves column
                // on and puts nothing into the row.
                const qint64 cellRepeats = repeats(xml, "number-columns-repeated");
                const QString text = cellText(xml, chars);
                // Empty cells, however many, take room only before a cell with text.
                if (!text.isEmpty()) {
                    // The bound is checked before any copy is placed, so a huge repeat count is
                    // refused at once, naming the cell at the limit, rather than after placing
                    // thousands of copies.
                    if (column + cellRepeats > TableFile::MaxColumns)
                        beyondSheet(cellName(std::min<qint64>(column + cellRepeats, TableFile::MaxColumns), rowIndex));
                    for (qint64 i = 0; i < cellRepeats; ++i)
                        place(row, column + i, text, budget, rowIndex);
                }
                column += cellRepeats;
            }
            // An example: a row with text, repeated 3 times and starting at rowIndex 9, yields
            // three rows numbered 10, 11 and 12. Budget counts only the copies after the first,
            // because place() already counted the first.
            if (!row.isEmpty()) {
                if (rowIndex + rowRepeats > TableFile::MaxRows)
                    tooManyRows();
                budget.addCells(row.size() * (rowRepeats - 1));
                // Empty rows make no record; only the rows with text are kept.
                for (qint64 i = 0; i < rowRepeats; ++i) {
                    rows << row;
                    if (numbers)
                        *numbers << int(rowIndex + i + 1);
                }
            }
            // Empty rows still move rowIndex on, so rows after them keep their real sheet numbers
            // in numbers and in the cell names of errors.
            rowIndex += rowRepeats;
        }
    }
    check(xml);
    // The document has fewer tables than sheet + 1.
    if (!found)
        throw CryoError(QStringLiteral("the spreadsheet has no sheet %1").arg(sheet + 1));
    return rows;
}

// --- Excel 97-2003 -----------------------------------------------------------

namespace {

QString xlsReader()
{
    // When the CRYOLEDGER_XLSREAD environment variable is set, it names the reader program;
    // otherwise the program is taken from the application's own directory.
    const QString configured = qEnvironmentVariable("CRYOLEDGER_XLSREAD");
    return configured.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/cryoledger-xlsread")
                                : configured;
}

// The answer of the reader process, taken apart as it arrives.
class XlsAnswer
{
public:
    // The workbook file itself is held to the unpacked size limit before the process starts. A
    // program that cannot be started is refused, naming the path that was tried.
    XlsAnswer(const QString &path, const QStringList &args, Budget &budget) : m_budget(budget)
    {
        if (QFile(path).size() > TableFile::MaxUnpackedBytes)
            tooLarge();
        m_process.setProgram(xlsReader());
        m_process.setArguments(QStringList{path} + args);
        m_process.start(QIODevice::ReadOnly);
        if (!m_process.waitForStarted())
            throw CryoError(QStringLiteral("the reader of Excel 97-2003 workbooks (%1) cannot be started: %2")
                                .arg(m_process.program(), m_process.errorString()));
    }
    // Kills a reader that is still running, so an exception thrown partway through an answer (a
    // limit, damage or cancelling) leaves no process behind.
    ~XlsAnswer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Reads four bytes, least significant first: the bytes 01 00 00 00 give 1. take() supplies
    // exactly n bytes or throws, so the indexing stays in range.
    quint32 u32()
    {
        const QByteArray b = take(4);
        return quint32(uchar(b[0])) | quint32(uchar(b[1])) << 8 | quint32(uchar(b[2])) << 16 | quint32(uchar(b[3])) << 24;
    }
    quint16 u16()
    {
        const QByteArray b = take(2);
        return quint16(uchar(b[0]) | uchar(b[1]) << 8);
    }
    // A text is a 32-bit byte length followed by that many bytes of UTF-8. The length is checked
    // before take() waits for that much data, so a garbled length cannot make it collect a huge
    // buffer.
    QString text()
    {
        const quint32 n = u32();
        // No cell of the format holds more.
        if (n > 1024 * 1024)
            damaged();
        return QString::fromUtf8(take(n));
    }
    void progress(qint64 done, qint64 total) { m_budget.progress(done, total); }
    // The reader must have ended well, having said all it had to.
    void finish()
    {
        m_process.waitForFinished(-1);
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0 || m_at < m_buffer.size())
            damaged();
    }

private:
    // Waits up to a second so the exit code can be read. Exit code 3 with a message on standard
    // error turns that message into the error; every other case gets the generic message.
    [[noreturn]] void damaged()
    {
        m_process.waitForFinished(1000);
        const QString reason = QString::fromUtf8(m_process.readAllStandardError()).trimmed();
        if (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 3 && !reason.isEmpty())
            throw CryoError(reason);
        throw CryoError(QStringLiteral("the workbook is damaged: its reader stopped on it"));
    }

    // Consumed bytes are dropped from the front only when more data is needed, so many small reads
    // share one buffer. The process is polled in 100 ms waits, and a process that has ended with
    // nothing left to read means the answer stopped short.
    QByteArray take(qint64 n)
    {
        while (m_buffer.size() - m_at < n) {
            if (m_at > 0) {
                m_buffer.remove(0, m_at);
                m_at = 0;
            }
            if (!m_process.waitForReadyRead(100)) {
                if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
                    damaged();
                m_budget.progress(m_lastDone, m_lastTotal);   // lets a waiting user cancel
                continue;
            }
            m_buffer += m_process.readAllStandardOutput();
        }
        const QByteArray out = m_buffer.mid(m_at, n);
        m_at += n;
        return out;
    }

public:
    // The progress that take() repeats while it waits for data. readXls updates it before each
    // row, and the total starts at 1 so that a report made before the first row has a nonzero
    // total.
    qint64 m_lastDone = 0;
    qint64 m_lastTotal = 1;

private:
    Budget &m_budget;
    QProcess m_process;
    QByteArray m_buffer;
    qint64 m_at = 0;
};

} // namespace

// Runs the reader with "names": the answer is a sheet count, then one text per sheet. The budget
// has no progress callback, because listing sheets reports no progress.
QStringList xlsSheetNames(const QString &path)
{
    const TableFile::Progress none;
    Budget budget(none);
    XlsAnswer answer(path, {QStringLiteral("names")}, budget);
    const quint32 count = answer.u32();
    // A count of 0, or one above 65535, is refused as a workbook without sheets, before any name
    // is read.
    if (count == 0 || count > 65535)
        throw CryoError(QStringLiteral("the workbook has no sheets"));
    QStringList names;
    for (quint32 i = 0; i < count; ++i)
        names << answer.text();
    answer.finish();
    return names;
}

// Runs the reader with "sheet" and the zero-based index as text. The answer is a row count, then,
// for each row, a 16-bit cell count followed by that many texts. Rows are returned as they come,
// and the caller drops the empty ones.
Rows readXls(const QString &path, int sheet, Budget &budget)
{
    XlsAnswer answer(path, {QStringLiteral("sheet"), QString::number(sheet)}, budget);
    const quint32 count = answer.u32();
    if (count > quint32(TableFile::MaxRows))
        tooManyRows();
    Rows rows;
    for (quint32 r = 0; r < count; ++r) {
        answer.m_lastDone = r;
        answer.m_lastTotal = count;
        answer.progress(r, count);
        const quint16 cells = answer.u16();
        // A row that declares more than 256 cells is refused as too many columns before any of its
        // cells is read.
        if (cells > 256)
            tooManyColumns();
        // The cells are counted before they are read, so a row that would go over the cell limit
        // stops the reading at once.
        budget.addCells(cells);
        QStringList row;
        row.reserve(cells);
        for (quint16 c = 0; c < cells; ++c)
            row << answer.text();
        rows << row;
    }
    answer.finish();
    return rows;
}

} // namespace TableReading
