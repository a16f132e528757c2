/*
 * Turns a built ReportDocument into files of nine formats. PDF, TIFF and one image per page are
 * painted through ReportRenderer, while HTML, RTF, CSV and plain text are generated from the
 * pages' positioned items. Each format's write goes through StagedFile, which writes beside the
 * target under a hidden name and renames over it only once the bytes are on the disk, so an error
 * or a cancel leaves the earlier file as it was. ReportExport::write picks the path by format. The
 * progress callback is asked after each painted page, and a false answer throws Cancelled, which
 * unwinds through the staged files and removes them.
 */
#include "reports/ReportExport.h"

#include "base/CryoError.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gif_lib.h>
// Only the standard smart pointers of the PDF library, not its old holder type.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Failures of the export leave through here as a WriteError naming the target and the reason;
// unwinding then runs the StagedFile destructors that delete partial files.
[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    throw ReportExport::WriteError(path, reason);
}

// Lets the caller stop the export between pages.
void report(const ReportExport::Progress &progress, int done, int total)
{
    // An empty progress function is never asked; a callback returning false ends the export by
    // throwing, so it is called only between whole pages.
    if (progress && !progress(done, total))
        throw ReportExport::Cancelled();
}

// A file written beside its target under a passing hidden name and put in
// the target's place only when complete. New files get the mode every file
// of the program gets (read-write for all, less the umask); a replaced file
// keeps its mode. Not put in place, it is removed.
class StagedFile
{
public:
    // Names the staged file like .report.pdf.0a1b2c3d.part in the target's folder, 8 hex digits of
    // a random number, retrying up to 50 times only while the open failed because that name
    // already exists; any other open failure breaks out and refuses.
    explicit StagedFile(const QString &target) : m_target(target)
    {
        const QFileInfo info(target);
        for (int attempt = 0; attempt < 50 && !m_file.isOpen(); ++attempt) {
            m_file.setFileName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                               + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                               QLatin1Char('0')));
            // Created as QFile creates every file: 0666 less the umask.
            if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly) && !m_file.exists())
                break;
        }
        if (!m_file.isOpen())
            refuse(target, m_file.errorString());
        // A target that already exists passes its permissions to the staged file before anything
        // is written, so the rename keeps them.
        if (info.exists())
            m_file.setPermissions(QFile::permissions(target));
    }
    // Runs on every failure and cancel path: a file never placed is closed and deleted, so no
    // .part file stays behind.
    ~StagedFile()
    {
        if (!m_placed) {
            m_file.close();
            QFile::remove(m_file.fileName());
        }
    }
    // Not copyable: two owners would each delete the same staged file.
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    QFile &file() { return m_file; }
    QString path() const { return m_file.fileName(); }
    const QString &target() const { return m_target; }
    // Reports the QFile's error text against the target path, not the hidden staged name the user
    // never chose.
    [[noreturn]] void fail() { refuse(m_target, m_file.errorString()); }
    void write(const QByteArray &bytes)
    {
        // A short write counts as failure, e.g. 4096 bytes asked and 1024 written on a full disk.
        if (m_file.write(bytes) != bytes.size())
            fail();
    }

    // Everything on the disk: a full disk often tells only now.
    void finish()
    {
        // Flush moves Qt's buffer to the system, and fsync moves the system's cache to the disk;
        // only after both can place() put the file in the target's place. A file already closed
        // goes straight to the error check.
        if (m_file.isOpen()) {
            if (!m_file.flush())
                fail();
#ifdef Q_OS_UNIX
            if (::fsync(m_file.handle()) != 0)
                refuse(m_target, QString::fromLocal8Bit(std::strerror(errno)));
#endif
            m_file.close();
        }
        // Catches errors recorded on the QFile by earlier writes that were not checked one by one,
        // such as those made through QImageWriter or the libtiff callbacks.
        if (m_file.error() != QFileDevice::NoError)
            fail();
    }
    // Replaces the target in one step.
    void place()
    {
        std::error_code error;
        // Renames the staged file onto the target in the same folder, replacing an existing file.
        // It must follow finish(), or a file whose tail was still unwritten could take the
        // target's place.
        std::filesystem::rename(QFile::encodeName(path()).toStdString(), QFile::encodeName(m_target).toStdString(),
                                error);
        if (error)
            refuse(m_target, QString::fromLocal8Bit(error.message().c_str()));
        // Set only after success, so the destructor leaves the placed file alone.
        m_placed = true;
    }

private:
    QString m_target;
    QFile m_file;
    bool m_placed = false;
};

// The text items of a page grouped into printed rows: by top edge, then left to right.
std::vector<std::vector<const ReportDocument::Item *>> printedRows(const ReportDocument &doc, int page)
{
    int count = 0;
    const ReportDocument::Item *items = doc.pageItems(page, &count);
    // Tops are keyed in tenths of a millimetre, so items whose tops round alike share a row: y
    // 12.31 and 12.34 both key 123, while 12.36 keys 124. Rules never enter a row.
    std::map<int, std::vector<const ReportDocument::Item *>> byTop;
    for (int i = 0; i < count; ++i)
        if (items[i].kind == ReportBox::Kind::Text)
            byTop[qRound(items[i].y * 10)].push_back(&items[i]);
    std::vector<std::vector<const ReportDocument::Item *>> rows;
    for (auto &entry : byTop) {
        // std::map already yields rows top to bottom; stable_sort keeps drawing order for items at
        // the same x.
        std::stable_sort(entry.second.begin(), entry.second.end(),
                         [](const auto *a, const auto *b) { return a->x < b->x; });
        rows.push_back(std::move(entry.second));
    }
    return rows;
}

// Quotes only values holding the ';' separator, a quote or a line break, doubling inner quotes:
// a"b;c becomes "a""b;c" inside quotes.
QString csvValue(QStringView text)
{
    QString value = text.toString();
    if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n'))
        || value.contains(QLatin1Char('\r'))) {
        value.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + value + QLatin1Char('"');
    }
    return value;
}

// For formats built whole in memory: one staged write, then finish before place, so a failed flush
// or fsync leaves the old target untouched.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    StagedFile file(path);
    file.write(bytes);
    file.finish();
    file.place();
}

QString htmlEscaped(QStringView text)
{
    return text.toString().toHtmlEscaped();
}

// CSS lengths with two decimals: 12.3 gives "12.30mm".
QString mm(double value)
{
    return QString::number(value, 'f', 2) + QLatin1String("mm");
}

// 1440 twips per inch: 25.4 mm gives 1440, and 10 mm gives qRound(566.93) = 567.
int twips(double mmValue)
{
    return qRound(mmValue * 1440 / 25.4);
}

QByteArray rtfEscaped(QStringView text)
{
    QByteArray out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

// libtiff reads, writes and seeks through the staged file.
tsize_t tiffRead(thandle_t h, tdata_t data, tsize_t size)
{
    return tsize_t(static_cast<QFile *>(h)->read(static_cast<char *>(data), qint64(size)));
}

tsize_t tiffWrite(thandle_t h, tdata_t data, tsize_t size)
{
    return tsize_t(static_cast<QFile *>(h)->write(static_cast<const char *>(data), qint64(size)));
}

// Turns libtiff's whence into an absolute position: SEEK_CUR from position 100 with offset 20 goes
// to 120; a failed seek returns -1.
toff_t tiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto *file = static_cast<QFile *>(h);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR)
        to += file->pos();
    else if (whence == SEEK_END)
        to += file->size();
    return file->seek(to) ? toff_t(to) : toff_t(-1);
}

// Closing stays with StagedFile, which still has to flush, fsync and rename the file after libtiff
// is done.
int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t h)
{
    return toff_t(static_cast<QFile *>(h)->size());
}

// Returning zero offers no memory mapping, so libtiff keeps to the read and seek callbacks.
int tiffMap(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}

void tiffUnmap(thandle_t, tdata_t, toff_t) {}

// Writes one multi-page TIFF: each page is rendered, turned to 8-bit grey and written as its own
// deflate-compressed directory tagged with imageDpi and its page number.
void writeTiff(const ReportDocument &doc, StagedFile &staged, const ReportExport::Progress &progress)
{
    TIFF *tif = TIFFClientOpen(QFile::encodeName(staged.path()).constData(), "w", &staged.file(), tiffRead,
                               tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap);
    if (!tif)
        staged.fail();
    // Closed on every way out; a page half written is not closed into a file.
    std::unique_ptr<TIFF, void (*)(TIFF *)> closer(tif, TIFFCleanup);
    const int pages = doc.pageCount();
    for (int page = 0; page < pages; ++page) {
        const QImage image = ReportExport::renderPage(doc, page).convertToFormat(QImage::Format_Grayscale8);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
        // Rows per strip come from libtiff's default for this image width.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(ReportExport::imageDpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(ReportExport::imageDpi));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Page numbers count from zero here, with the total page count as the second value.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(pages));
        bool ok = true;
        for (int y = 0; y < image.height() && ok; ++y)
            ok = TIFFWriteScanline(tif, const_cast<uchar *>(image.constScanLine(y)), uint32_t(y), 0) >= 0;
        // TIFFWriteDirectory ends this page; the TIFFSetField calls of the next turn describe a
        // fresh directory.
        if (!ok || !TIFFWriteDirectory(tif))
            staged.fail();
        report(progress, page + 1, pages);
    }
    // Pushes pending data into the QFile; TIFFCleanup then frees libtiff's state without closing
    // the handle, leaving the file to finish().
    if (TIFFFlush(tif) != 1)
        staged.fail();
}

// EGifOpen stored the staged QFile as UserData; giflib treats a return below size as a write
// error.
int gifWrite(GifFileType *gif, const GifByteType *data, int size)
{
    return int(static_cast<QFile *>(gif->UserData)->write(reinterpret_cast<const char *>(data), size));
}

// Qt reduces the page to at most 256 colours with threshold dithering; the colour map is padded
// with black up to the 256 entries that an 8-bit GIF needs.
void writeGif(const QImage &page, StagedFile &staged)
{
    const QImage image = page.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    int error = 0;
    GifFileType *gif = EGifOpen(&staged.file(), gifWrite, &error);
    if (!gif)
        staged.fail();
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        map->Colors[i] = {GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    // Screen and image both cover the whole page from 0,0, not interlaced and with no local colour
    // map, so each GIF line is the indexed scanline as Qt stores it.
    bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; y < image.height() && ok; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType *>(image.constScanLine(y)), image.width()) == GIF_OK;
    // The map is freed on every path, and EGifCloseFile runs even after a failed line so giflib
    // releases its state before the export fails.
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        staged.fail();
}

// Every page written before any takes its place.
QStringList writeImages(const ReportDocument &doc, ReportExport::Format format, const QString &path,
                        const ReportExport::Progress &progress)
{
    // Staged files are kept until every page is finished and only then placed, in page order; a
    // failure or cancel on page 5 destroys all five staged files, and no existing page file is
    // replaced.
    std::vector<std::unique_ptr<StagedFile>> files;
    const int pages = doc.pageCount();
    for (int page = 0; page < pages; ++page) {
        // Page 0 keeps the chosen path; later pages get -2, -3 and so on before the suffix.
        files.push_back(std::make_unique<StagedFile>(ReportExport::pageFileName(path, page)));
        StagedFile &staged = *files.back();
        const QImage image = ReportExport::renderPage(doc, page);
        if (format == ReportExport::Format::Gif) {
            writeGif(image, staged);
        } else {
            // JPEG and BMP go through Qt's image writers; GIF goes through giflib above.
            QImageWriter writer(&staged.file(), format == ReportExport::Format::Jpeg ? "jpeg" : "bmp");
            if (!writer.write(image))
                staged.fail();
        }
        staged.finish();
        report(progress, page + 1, pages);
    }
    QStringList names;
    for (const auto &staged : files) {
        staged->place();
        names << staged->target();
    }
    return names;
}

// Paints every page at 1200 dpi into the document's page layout. The writer sits in its own scope
// so the PDF is ended before the file's state is checked.
void writePdf(const ReportDocument &doc, StagedFile &staged, const ReportExport::Progress &progress)
{
    QFile &file = staged.file();
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(doc.pageLayout());
        writer.setResolution(1200);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Cryoledger"));
        QPainter painter;
        if (!painter.begin(&writer))
            staged.fail();
        const int pages = doc.pageCount();
        for (int page = 0; page < pages; ++page) {
            // newPage comes before each page but the first, since the writer starts with one page
            // open.
            if (page > 0)
                writer.newPage();
            ReportRenderer::paint(painter, doc, page);
            report(progress, page + 1, pages);
        }
        if (!painter.end())
            staged.fail();
    }
    // The writer's own failures show only in the file's state: look before
    // the update's seeks clear it.
    if (file.error() != QFileDevice::NoError || (file.isOpen() && !file.flush()))
        staged.fail();
    // A file the writer left closed is opened again read-write, since addPdfInfo reads it back and
    // rewrites it in place.
    if (!file.isOpen() && !file.open(QIODevice::ReadWrite))
        staged.fail();
    // Runs on the staged file, so a failure here still leaves the target as it was.
    ReportExport::addPdfInfo(file, QStringLiteral("Cryoledger"), QStringLiteral("Cryoledger PDF export"));
}

}

// Indexed by the Format's value; this table and the suffix table list the formats in the same
// order, so a new format needs an entry in both at its enum position.
QString ReportExport::caption(Format format)
{
    static const char *const captions[] = {"PDF", "HTML", "CSV", "RTF", "Simple text", "TIFF", "JPEG", "BMP", "GIF"};
    return QLatin1String(captions[int(format)]);
}

QString ReportExport::suffix(Format format)
{
    static const char *const suffixes[] = {"pdf", "html", "csv", "rtf", "txt", "tif", "jpg", "bmp", "gif"};
    return QLatin1String(suffixes[int(format)]);
}

// report.jpg at page index 1 gives report-2.jpg, and a path without suffix just gets -2; page 0
// keeps the path unchanged, so a one-page report writes exactly the chosen name.
QString ReportExport::pageFileName(const QString &path, int page)
{
    if (page == 0)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QStringLiteral("-%1").arg(page + 1) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QImage ReportExport::renderPage(const ReportDocument &doc, int page, double dpi)
{
    // Pixel size from millimetres: a page 297 mm wide at 300 dpi gives qRound(297 / 25.4 * 300) =
    // 3508 px.
    const QSize size(qRound(doc.pageWidth / 25.4 * dpi), qRound(doc.pageHeight / 25.4 * dpi));
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // Filled white first, since a new QImage's pixels are uninitialised and items paint only ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ReportRenderer::paint(painter, doc, page);
    return image;
}

// One CSV line per printed row of each page, cells in left-to-right order joined by ';', each line
// ending in CRLF; pages simply follow each other.
QString ReportExport::csv(const ReportDocument &doc)
{
    QString out;
    for (int page = 0; page < doc.pageCount(); ++page) {
        for (const auto &row : printedRows(doc, page)) {
            QStringList values;
            for (const ReportDocument::Item *item : row)
                values << csvValue(doc.text(*item));
            out += values.join(QLatin1Char(';')) + QLatin1String("\r\n");
        }
    }
    return out;
}

QString ReportExport::simpleText(const ReportDocument &doc)
{
    // About one character of 10 pt Arial per column.
    constexpr double columnMm = 2.0;
    QString out;
    for (int page = 0; page < doc.pageCount(); ++page) {
        int count = 0;
        const ReportDocument::Item *items = doc.pageItems(page, &count);
        struct Piece { int column; QString text; };
        std::map<int, std::vector<Piece>> lines;   // by baseline in tenths of a millimetre
        for (int i = 0; i < count; ++i) {
            const ReportDocument::Item &item = items[i];
            if (item.kind != ReportBox::Kind::Text)
                continue;
            // Each text is wrapped with ReportText::fit as the painted outputs wrap it, and each
            // line lands at its item's column in 2 mm steps, so x 40 mm gives column 20. Keys are
            // absolute baselines, so items side by side on one baseline share an output line.
            for (const ReportText::Line &line : ReportText::fit(doc.text(item), item.style, item.w, item.h).lines)
                if (!line.text.trimmed().isEmpty())
                    lines[qRound((item.y + line.baseline) * 10)].push_back(
                        {qRound(item.x / columnMm), line.text});
        }
        QStringList rows;
        for (auto &entry : lines) {
            std::stable_sort(entry.second.begin(), entry.second.end(),
                             [](const Piece &a, const Piece &b) { return a.column < b.column; });
            QString row;
            for (const Piece &p : entry.second) {
                // A piece starting past the row's end is padded out to its column; one that would
                // overlap follows after a single space, so no text is overwritten: "Total" at
                // column 0 and "12" at column 3 give "Total 12".
                if (row.size() < p.column)
                    row += QString(p.column - row.size(), QLatin1Char(' '));
                else if (!row.isEmpty())
                    row += QLatin1Char(' ');
                row += p.text;
            }
            rows << row;
        }
        // Runs of columns blank on every line of the page shrink to one blank.
        int width = 0;
        for (const QString &r : rows)
            width = qMax(width, int(r.size()));
        QVector<bool> blank(width, true);
        for (const QString &r : rows)
            for (int c = 0; c < r.size(); ++c)
                if (r[c] != QLatin1Char(' '))
                    blank[c] = false;
        if (page > 0)
            out += QLatin1Char('\f');
        for (const QString &r : rows) {
            QString kept;
            bool inked = false;   // the page's left margin goes too
            for (int c = 0; c < r.size(); ++c) {
                // A column is kept when inked anywhere on the page, or when it is the first blank
                // column after an inked one once ink has appeared: columns 0 to 9 blank everywhere
                // vanish, and a page-wide gap over columns 30 to 39 keeps only column 30.
                if (!blank[c] || (inked && !blank[c - 1]))
                    kept += r[c];
                inked = inked || !blank[c];
            }
            // Lines left empty after this are dropped and trailing whitespace is cut; pages after
            // the first begin with a form feed.
            out += kept.trimmed().isEmpty() ? QString() : QString(kept).remove(QRegularExpression(QStringLiteral("\\s+$")))
                + QLatin1Char('\n');
        }
    }
    return out;
}

// Every page becomes a fixed-size div and every item an absolutely placed div in millimetres, so a
// browser shows the layout as built; rules become top borders, and empty texts are skipped.
QString ReportExport::html(const ReportDocument &doc)
{
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n<style>\n")
               .arg(doc.title.toHtmlEscaped());
    out += QStringLiteral(
        "body { margin: 0; }\n"
        ".page { position: relative; width: %1; height: %2; overflow: hidden; border-bottom: 1px dashed #999; }\n"
        ".t { position: absolute; overflow: hidden; margin: 0; font-family: Arial, \"Liberation Sans\", Arimo, Helvetica, sans-serif; "
        "font-size: 10pt; line-height: 1.15; white-space: pre-wrap; overflow-wrap: anywhere; color: #000; }\n"
        ".l { font-weight: bold; }\n.i { font-style: italic; }\n.h { font-weight: bold; font-size: 12pt; }\n"
        ".f { font-size: 8pt; }\n.c { text-align: center; }\n.e { text-align: right; }\n"
        ".r { position: absolute; height: 0; border-top: 0.25mm solid #000; }\n"
        "</style>\n</head>\n<body>\n")
               .arg(mm(doc.pageWidth), mm(doc.pageHeight));
    // Indexed by the integer values of ReportStyle and ReportAlign, seven and three entries, so
    // their order must follow those enums.
    static const char *const classes[] = {"t", "t i", "t l", "t h", "t f", "t f", "t f"};
    static const char *const aligned[] = {"", " c", " e"};
    for (int page = 0; page < doc.pageCount(); ++page) {
        out += QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(page + 1);
        int count = 0;
        const ReportDocument::Item *items = doc.pageItems(page, &count);
        for (int i = 0; i < count; ++i) {
            const ReportDocument::Item &item = items[i];
            if (item.kind == ReportBox::Kind::Rule) {
                out += QStringLiteral("<div class=\"r\" style=\"left:%1;top:%2;width:%3\"></div>\n")
                           .arg(mm(item.x), mm(item.y), mm(item.w));
            } else if (item.kind == ReportBox::Kind::Text && item.textLength > 0) {
                out += QStringLiteral("<div class=\"%1\" style=\"left:%2;top:%3;width:%4;height:%5\">%6</div>\n")
                           .arg(QLatin1String(classes[int(item.style)]) + QLatin1String(aligned[int(item.align)]),
                                mm(item.x), mm(item.y), mm(item.w), mm(item.h), htmlEscaped(doc.text(item)));
            }
        }
        out += QLatin1String("</div>\n");
    }
    out += QLatin1String("</body>\n</html>\n");
    return out;
}

QByteArray ReportExport::rtf(const ReportDocument &doc)
{
    // One RTF document with zero margins; each item becomes a paragraph in a frame placed against
    // the page itself (\pvpg\phpg), in twips.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n";
    out += "\\paperw" + QByteArray::number(twips(doc.pageWidth)) + "\\paperh" + QByteArray::number(twips(doc.pageHeight))
        + "\\margl0\\margr0\\margt0\\margb0" + (doc.landscape ? "\\landscape" : "") + "\n";
    for (int page = 0; page < doc.pageCount(); ++page) {
        if (page > 0)
            out += "\\page\n";
        int count = 0;
        const ReportDocument::Item *items = doc.pageItems(page, &count);
        for (int i = 0; i < count; ++i) {
            const ReportDocument::Item &item = items[i];
            // The frame width is kept at least 1 twip.
            const QByteArray frame = "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(item.x)) + "\\posy"
                + QByteArray::number(twips(item.y)) + "\\absw" + QByteArray::number(qMax(1, twips(item.w)));
            if (item.kind == ReportBox::Kind::Rule) {
                // A negative \absh sets an exact height, here 20 twips, carrying a top border 10
                // twips thick; \fs2 gives the empty paragraph a 1 pt font.
                out += frame + "\\absh-20\\brdrt\\brdrs\\brdrw10\\fs2 \\par\n";
                continue;
            }
            if (item.kind != ReportBox::Kind::Text || item.textLength == 0)
                continue;
            // RTF font sizes are half-points: fs20 is 10 pt, fs24 12 pt and fs16 8 pt.
            QByteArray style = "\\f0\\fs20";
            if (item.style == ReportStyle::Title)
                style = "\\f0\\fs24\\b";
            else if (item.style == ReportStyle::Label)
                style += "\\b";
            else if (item.style == ReportStyle::ValueItalic)
                style += "\\i";
            else if (item.style == ReportStyle::Footer)
                style = "\\f0\\fs16";
            if (item.align == ReportAlign::Center)
                style += "\\qc";
            else if (item.align == ReportAlign::Right)
                style += "\\qr";
            out += frame + "\\absh-" + QByteArray::number(twips(item.h)) + style + ' ' + rtfEscaped(doc.text(item))
                + "\\par\n";
        }
    }
    out += "}\n";
    return out;
}

// Rewrites an existing PDF in place, with no staging; a file that cannot be opened read-write is a
// WriteError.
void ReportExport::addPdfInfo(const QString &path, const QString &author, const QString &subject)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        refuse(path, file.errorString());
    addPdfInfo(file, author, subject);
}

// Reads the whole PDF into memory, lets qpdf set /Author and /Subject in the trailer's /Info
// dictionary, created as an indirect object when absent, and writes the result back over the same
// file.
void ReportExport::addPdfInfo(QFile &file, const QString &author, const QString &subject)
{
    const QString path = file.fileName();
    if (!file.seek(0))
        refuse(path, file.errorString());
    const QByteArray original = file.readAll();
    if (file.error() != QFileDevice::NoError)
        refuse(path, file.errorString());
    // Held outside the try block so the rewritten bytes outlive the QPDF objects that end with it.
    std::shared_ptr<Buffer> rewritten;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(path.toStdString().c_str(), original.constData(), size_t(original.size()));
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(author.toStdString()));
        info.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString(subject.toStdString()));
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The pages' streams go out as the painter wrote them: decoding and
        // compressing them again would cost more than the export itself.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.write();
        rewritten = writer.getBufferSharedPointer();
    } catch (const std::exception &e) {
        // qpdf reports parse and write failures as exceptions; they become WriteErrors carrying
        // its message.
        refuse(path, QString::fromLocal8Bit(e.what()));
    }
    const qint64 size = qint64(rewritten->getSize());
    const char *bytes = reinterpret_cast<const char *>(rewritten->getBuffer());
    // resize cuts off any tail left when the rewritten PDF is shorter than the original.
    if (!file.seek(0) || file.write(bytes, size) != size || !file.resize(size) || !file.flush())
        refuse(path, file.errorString());
}

namespace {

// Writers take and free buffers of tens of kilobytes for every page. With the
// C library's starting limits the heap is given back to the system after each
// page and taken again for the next, which doubled the time of a long PDF
// until some large free happened to raise the limits. Set once, to about
// where the library would raise them itself.
void keepHeapBetweenPages()
{
#ifdef __GLIBC__
    // A function-local static is initialised once, so the limits are set once per process however
    // many exports follow.
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    Q_UNUSED(done);
#endif
}

}

// Image formats return one file name per page; all others return just the path. Text formats are
// built fully in memory before being staged, so progress is asked only once they are in place.
QStringList ReportExport::write(const ReportDocument &doc, Format format, const QString &path, const Progress &progress)
{
    keepHeapBetweenPages();
    switch (format) {
    case Format::Jpeg:
    case Format::Bmp:
    case Format::Gif:
        return writeImages(doc, format, path, progress);
    case Format::Html:
        writeBytes(path, html(doc).toUtf8());
        break;
    case Format::Csv:
        // UTF-8 with a byte-order mark, so spreadsheets read every letter.
        writeBytes(path, "\xEF\xBB\xBF" + csv(doc).toUtf8());
        break;
    case Format::Rtf:
        writeBytes(path, rtf(doc));
        break;
    case Format::Text:
        writeBytes(path, simpleText(doc).toUtf8());
        break;
    case Format::Pdf:
    // PDF and TIFF stream page by page into one staged file, asking progress after each page.
    case Format::Tiff: {
        StagedFile staged(path);
        if (format == Format::Pdf)
            writePdf(doc, staged, progress);
        else
            writeTiff(doc, staged, progress);
        staged.finish();
        staged.place();
        return {path};
    }
    }
    // Written and in place: too late to stop.
    if (progress)
        progress(doc.pageCount(), doc.pageCount());
    return {path};
}
