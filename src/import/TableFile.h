#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// A table read from a spreadsheet file: its first row as the column titles,
// every further row that holds anything as a record.
struct FileTable
{
    QStringList headers;
    QVector<QStringList> rows;   // each as wide as headers
};

// CSV, TSV and XLSX files as tables. Failures throw CryoError with the reason.
namespace TableFile {

// UTF-8 with or without a byte-order mark; anything that is not valid
// UTF-8 is read as Windows-1252.
QString decode(const QByteArray &bytes);
// Tab, semicolon, comma or bar: whichever splits the first lines into the
// same number of fields most often.
QChar detectDelimiter(const QString &text);
// Quoted fields may hold the delimiter, doubled quotes and line breaks.
QVector<QStringList> parseDelimited(const QString &text, QChar delimiter);
FileTable readDelimited(const QByteArray &bytes);

// The workbook's sheet names in their order.
QStringList sheetNames(const QString &path);
// Cells as the spreadsheet shows them: shared and inline texts, numbers by
// their number formats, dates by their date formats.
FileTable readXlsx(const QString &path, int sheet = 0);

bool isXlsx(const QString &path);
// By content: a zip archive is a workbook, anything else delimited text.
FileTable read(const QString &path, int sheet = 0);

// Excel's display of a number under a number format code; builtin format
// ids are resolved to their codes first (formatCode).
QString formatNumber(double value, const QString &formatCode, bool date1904 = false);
QString builtinFormat(int id);

} // namespace TableFile
