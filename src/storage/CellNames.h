#pragma once

#include <QString>
#include <optional>

// How the cells of a box are called: "A1".."I9" (a letter per row, a number
// per column) or "1".."81" (counted along the rows).
enum class CellNaming { LetterNumber = 0, Numbered = 1 };

struct BoxSize
{
    int rows = 0;
    int cols = 0;
    CellNaming naming = CellNaming::LetterNumber;
    bool isBox() const { return rows > 0 && cols > 0; }
    int cells() const { return rows * cols; }
};

struct Cell
{
    int row = 0;   // from 0
    int col = 0;
    bool operator==(const Cell &o) const { return row == o.row && col == o.col; }
    bool operator!=(const Cell &o) const { return !(*this == o); }
    bool operator<(const Cell &o) const { return row != o.row ? row < o.row : col < o.col; }
};

namespace CellNames {
// Rows and columns a box may have: a letter per row at most.
constexpr int kMaxSide = 26;

QString name(const BoxSize &box, Cell cell);
// "c4", " C 4 ", "7" as the box calls its cells; nullopt when the text names
// no cell of this box (outside it, or of the other scheme).
std::optional<Cell> parse(const BoxSize &box, const QString &text);
// Whether the text looks like a cell name of either scheme, before the box is known.
bool looksLikeCell(const QString &text);
}

// "Box 7 C4", "Box 7: C4", "Box 7/C4": a box name and a cell, split at the
// last blank (or ":" "/" ","); a text without a cell-like ending is a box name only.
struct PlaceText
{
    QString box;
    QString cell;   // empty: none given
};
PlaceText splitPlaceText(const QString &text);
// Box names compare without regard to case or runs of blanks.
QString normalisedBoxName(const QString &name);
