#pragma once

#include "base/CryoError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A table read from a spreadsheet file: its title row as the column titles,
// every further row that holds anything as a record.
struct FileTable
{
    QStringList headers;         // empty texts when the file has no title row
    QVector<QStringList> rows;   // each as wide as headers
    // Per record, where the file's own program shows it: the sheet's row
    // number, or the text line the record starts on.
    QVector<int> rowNumbers;
    bool textLines = false;      // numbered by text lines rather than sheet rows
    QChar delimiter;             // of a text file: the one it was split at
};

// Every row of a file that holds anything, before a title row is chosen.
struct FileRows
{
    QVector<QStringList> rows;   // each as wide as the widest
    QVector<int> numbers;        // as FileTable::rowNumbers
    bool textLines = false;
    QChar delimiter;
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
// Tab, semicolon, comma or bar: whichever splits the most of the first
// lines (up to 500) into the same number (two or more) of fields.
QChar detectDelimiter(const QString &text);
// Quoted fields may hold the delimiter, doubled quotes and line breaks.
// lineStarts: per row, the text line (from 1) it starts on.
QVector<QStringList> parseDelimited(const QString &text, QChar delimiter, QVector<int> *lineStarts = nullptr);
// A null delimiter is detected (from the first megabyte).
FileTable readDelimited(const QByteArray &bytes, QChar delimiter = QChar(), const Progress &progress = {});
FileTable readDelimited(const QByteArray &bytes, const Progress &progress);
FileRows delimitedRows(const QByteArray &bytes, QChar delimiter = QChar(), const Progress &progress = {});

// The rows as a table whose titles stand in row titleRow (counted over
// rows.rows from 0); the rows above it are dropped. titleRow < 0: no title
// row, every row a record. A title row beginning with '#' is a commented
// title line: the '#' goes, and a line of titles split by blanks alone is
// split into the columns there.
FileTable tabulate(const FileRows &rows, int titleRow = 0);

// What a file is, by its content rather than its name.
enum class Kind { Text, Xlsx, Ods, Xls };
Kind kindOf(const QString &path);

// The workbook's sheet names in their order; empty for a text file.
QStringList sheetNames(const QString &path);
// Cells as the spreadsheet shows them: shared and inline texts, numbers by
// their number formats, dates by their date formats.
FileTable readXlsx(const QString &path, int sheet = 0, const Progress &progress = {});

bool isXlsx(const QString &path);
// By content: a workbook of any of the three kinds, text otherwise (split
// at delimiter, or a detected one when it is null); binary data of any other
// kind is refused.
FileTable read(const QString &path, int sheet = 0, const Progress &progress = {});
FileRows readRows(const QString &path, int sheet = 0, QChar delimiter = QChar(), const Progress &progress = {});

// Excel's display of a number under a number format code; builtin format
// ids are resolved to their codes first (formatCode). Null when the value is
// no date the date format can show (the caller shows the value as written).
QString formatNumber(double value, const QString &formatCode, bool date1904 = false);
QString builtinFormat(int id);

} // namespace TableFile
