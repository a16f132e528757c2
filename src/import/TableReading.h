#pragma once

#include "import/TableFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QuaZip;

// What the readers of the table file kinds share: the limits, the progress,
// and the unpacking of zip parts.
namespace TableReading {

using Rows = QVector<QStringList>;

// Counts the cells a reading holds against the limit and passes its progress
// on (at most a few hundred times per reading, so a check is cheap).
class Budget
{
public:
    explicit Budget(const TableFile::Progress &progress) : m_progress(progress) {}

    void addCells(qint64 n);
    qint64 cells() const { return m_cells; }
    void progress(qint64 done, qint64 total);

private:
    const TableFile::Progress &m_progress;
    qint64 m_cells = 0;
    qint64 m_lastReported = -1;
};

// "AB12" for the zero-based column and row.
QString cellName(qint64 column, qint64 row);
[[noreturn]] void beyondSheet(const QString &cell);
[[noreturn]] void tooManyRows();
[[noreturn]] void tooManyCells();
[[noreturn]] void tooManyColumns();
[[noreturn]] void tooLarge();
[[noreturn]] void notATable();

// A row of the sheet, its cells placed at their columns; refused beyond
// the sheet's last column. Cells in between are empty and count.
void place(QStringList &row, qint64 column, const QString &text, Budget &budget, qint64 rowIndex);

// One part of an archive unpacked whole; refused beyond MaxUnpackedBytes,
// whatever size the archive claims. Empty when absent and not required.
QByteArray unpack(QuaZip &zip, const QString &name, bool required);

QStringList odsSheetNames(const QString &path);
// numbers: per row returned, its number on the sheet (empty rows are left out).
Rows readOds(const QString &path, int sheet, Budget &budget, QVector<int> *numbers = nullptr);

QStringList xlsSheetNames(const QString &path);
Rows readXls(const QString &path, int sheet, Budget &budget);

} // namespace TableReading
