#pragma once

#include "base/CryoError.h"
#include "reports/ReportDocument.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// The export formats of the print menus. Every export writes all pages of a
// built report and replaces an existing file without asking. Files are
// written beside their targets under passing names and put in place only
// when all of them are complete, so a failed or cancelled export leaves what
// was there before as it was.
namespace ReportExport {

// A target the file system refused; reason: the system's words for why.
class WriteError : public CryoError
{
public:
    WriteError(const QString &path, const QString &reason)
        : CryoError(QStringLiteral("Unable to write to %1: %2").arg(path, reason)), m_path(path), m_reason(reason)
    {
    }
    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

// The progress callback asked to stop; nothing of the export is left.
class Cancelled : public std::exception
{
};


enum class Format { Pdf, Html, Csv, Rtf, Text, Tiff, Jpeg, Bmp, Gif };
constexpr int formatCount = 9;

// Menu caption and default suffix.
QString caption(Format format);
QString suffix(Format format);

constexpr double imageDpi = 150;

// Called after each page with the pages done of the total; false stops the export.
using Progress = std::function<bool(int done, int total)>;

// Writes the report; throws WriteError when a file cannot be written and
// Cancelled when progress said stop. Returns the files written (several for JPEG, BMP
// and GIF reports of more than one page: "name-2.ext", "name-3.ext", ...).
QStringList write(const ReportDocument &doc, Format format, const QString &path, const Progress &progress = {});

// The file name of a page of a one-file-per-page export; page 0 is path itself.
QString pageFileName(const QString &path, int page);
// One page drawn on white at the image resolution.
QImage renderPage(const ReportDocument &doc, int page, double dpi = imageDpi);

// The text exports as strings, the same the files hold (without the CSV's
// byte-order mark).
QString csv(const ReportDocument &doc);
QString simpleText(const ReportDocument &doc);
QString html(const ReportDocument &doc);
QByteArray rtf(const ReportDocument &doc);

// Sets author and subject in a PDF's document information; the title and
// every other entry stay as written. The file is written anew in place.
void addPdfInfo(const QString &path, const QString &author, const QString &subject);
// The same on a file open for reading and writing.
void addPdfInfo(QFile &file, const QString &author, const QString &subject);
}
