#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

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

// CSV, TSV and XLSX files as tables. Failures throw CryoError with the reason.
namespace TableFile {

// UTF-8 with or without a byte-order mark; anything that is not valid
// UTF-8 is read as Windows-1252.
QString decode(const QByteArray &bytes);
// Tab, semicolon, comma or bar: whichever splits the most of the first
// lines into the same number (two or more) of fields.
QChar detectDelimiter(const QString &text);
// Quoted fields may hold the delimiter, doubled quotes and line breaks.
// lineStarts: per row, the text line (from 1) it starts on.
QVector<QStringList> parseDelimited(const QString &text, QChar delimiter, QVector<int> *lineStarts = nullptr);
// A null delimiter is detected.
FileTable readDelimited(const QByteArray &bytes, QChar delimiter = QChar());
FileRows delimitedRows(const QByteArray &bytes, QChar delimiter = QChar());

// The rows as a table whose titles stand in row titleRow (counted over
// rows.rows from 0); the rows above it are dropped. titleRow < 0: no title
// row, every row a record. A title row beginning with '#' is a commented
// title line: the '#' goes, and a line of titles split by blanks alone is
// split into the columns there.
FileTable tabulate(const FileRows &rows, int titleRow = 0);

// The workbook's sheet names in their order.
QStringList sheetNames(const QString &path);
// Cells as the spreadsheet shows them: shared and inline texts, numbers by
// their number formats, dates by their date formats.
FileTable readXlsx(const QString &path, int sheet = 0);

bool isXlsx(const QString &path);
// By content: a zip archive is a workbook, anything else delimited text
// (split at delimiter, or a detected one when it is null).
FileTable read(const QString &path, int sheet = 0);
FileRows readRows(const QString &path, int sheet = 0, QChar delimiter = QChar());

// Excel's display of a number under a number format code; builtin format
// ids are resolved to their codes first (formatCode).
QString formatNumber(double value, const QString &formatCode, bool date1904 = false);
QString builtinFormat(int id);

} // namespace TableFile
