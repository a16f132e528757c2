#pragma once

#include "base/CryoError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A table read from a spreadsheet file: its first row as the column titles,
// every further row that holds anything as a record.
struct FileTable
{
    QStringList headers;
    QVector<QStringList> rows;   // each as wide as headers
};

// CSV, TSV, XLSX, XLS and ODS files as tables. Failures throw CryoError with
// the reason.
namespace TableFile {

// Limits no real lab file reaches: a sheet's own size, and what the program
// holds in memory for one file (a few times the file's unpacked text).
inline constexpr int MaxColumns = 16384;
inline constexpr int MaxRows = 1048576;
inline constexpr qint64 MaxCells = 5000000;
inline constexpr qint64 MaxUnpackedBytes = 256LL * 1024 * 1024;

// A file refused for what it holds; key names the language text (its "%1",
// "%2" filled from args), message() the same in English.
class Error : public CryoError
{
public:
    Error(const char *key, const QString &english, const QStringList &args = {});
    const QString &key() const { return m_key; }
    const QStringList &args() const { return m_args; }

private:
    QString m_key;
    QStringList m_args;
};

// The reading was stopped by its caller.
class Cancelled : public CryoError
{
public:
    Cancelled() : CryoError(QStringLiteral("The reading was cancelled.")) {}
};

// Told now and then how far a reading has come (done of total, any unit);
// false stops it with Cancelled. May be called on the reading's thread.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// UTF-8 with or without a byte-order mark, UTF-16 with its byte-order mark;
// anything else that is not valid UTF-8 is read as Windows-1252.
QString decode(const QByteArray &bytes);
// Whether bytes that are neither a workbook nor UTF-16 look like binary data
// rather than text (judged by their start).
bool looksBinary(const QByteArray &bytes);
// Tab, semicolon, comma or bar: whichever splits the first lines into the
// same number of fields most often.
QChar detectDelimiter(const QString &text);
// Quoted fields may hold the delimiter, doubled quotes and line breaks.
QVector<QStringList> parseDelimited(const QString &text, QChar delimiter);
FileTable readDelimited(const QByteArray &bytes, const Progress &progress = {});

// What a file is, by its content rather than its name.
enum class Kind { Text, Xlsx, Ods, Xls };
Kind kindOf(const QString &path);

// The workbook's sheet names in their order; empty for a text file.
QStringList sheetNames(const QString &path);
// Cells as the spreadsheet shows them: shared and inline texts, numbers by
// their number formats, dates by their date formats.
FileTable readXlsx(const QString &path, int sheet = 0, const Progress &progress = {});

bool isXlsx(const QString &path);
// By content: a workbook of any of the three kinds, text otherwise; binary
// data of any other kind is refused.
FileTable read(const QString &path, int sheet = 0, const Progress &progress = {});

// Excel's display of a number under a number format code; builtin format
// ids are resolved to their codes first (formatCode). Null when the value is
// no date the date format can show (the caller shows the value as written).
QString formatNumber(double value, const QString &formatCode, bool date1904 = false);
QString builtinFormat(int id);

} // namespace TableFile
