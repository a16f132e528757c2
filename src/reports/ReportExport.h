#pragma once

#include "reports/ReportDocument.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

// The export formats of the print menus. Every export writes all pages of a
// built report and replaces an existing file without asking.
namespace ReportExport {

enum class Format { Pdf, Html, Csv, Rtf, Text, Tiff, Jpeg, Bmp, Gif };
constexpr int formatCount = 9;

// Menu caption, file filter for the save dialog and default suffix.
QString caption(Format format);
QString fileFilter(Format format);
QString suffix(Format format);

constexpr double imageDpi = 150;

// Called after each page; pages done of the total.
using Progress = std::function<void(int done, int total)>;

// Writes the report; throws CryoError "Unable to write to <path>" when the
// file cannot be written. Returns the files written (several for JPEG, BMP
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

// Adds author, subject and creator to a PDF's document information by an
// incremental update appended to the file; the title stays as written.
void addPdfInfo(const QString &path, const QString &author, const QString &subject);
}
