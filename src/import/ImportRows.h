#pragma once

#include <QString>
#include <QStringList>

// Pasted text as rows of the import.
namespace ImportRows {

// A pasted box's cells, as a spreadsheet writes a column to the clipboard:
// one line a cell, except that a cell holding line breaks or quotes comes
// quoted ("first\nsecond", doubled quotes inside). Tabs and accents stay as
// they are, "\r\n" ends a line like "\n", and the empty line after the last
// line break of a spreadsheet paste is no record.
QStringList lines(const QString &text);

// "1" to the number of name lines, one a line: what an empty number box is
// filled with. A number box that holds anything stays as it is.
QString filledNumbers(const QString &numberText, const QString &nameText);

} // namespace ImportRows
