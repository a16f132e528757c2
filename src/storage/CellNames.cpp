/*
 * Converts between cell positions and their names in either scheme, and splits a typed place into
 * a box name and a cell name.
 */
#include "storage/CellNames.h"

#include <QRegularExpression>

QString CellNames::name(const BoxSize &box, Cell cell)
{
    // Numbered cells count along the rows from 1: row 2, column 3 of a 9-column box is 2 * 9 + 3 +
    // 1 = 22, and the lettered name of that cell is C4.
    if (box.naming == CellNaming::Numbered)
        return QString::number(cell.row * box.cols + cell.col + 1);
    return QChar(QLatin1Char(char('A' + cell.row))) + QString::number(cell.col + 1);
}

std::optional<Cell> CellNames::parse(const BoxSize &box, const QString &text)
{
    if (!box.isBox())
        return std::nullopt;
    // Blanks anywhere are dropped and letters raised, so " c 4 " becomes C4.
    QString t = text.simplified().remove(QLatin1Char(' ')).toUpper();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    if (box.naming == CellNaming::Numbered) {
        const int n = t.toInt(&ok);
        if (!ok || n < 1 || n > box.cells())
            return std::nullopt;
        // The reverse of name(): 22 in a 9-column box gives row 21 / 9 = 2 and column 21 % 9 = 3.
        return Cell{(n - 1) / box.cols, (n - 1) % box.cols};
    }
    const QChar letter = t.at(0);
    if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
        return std::nullopt;
    const int row = letter.unicode() - 'A';
    const int col = t.mid(1).toInt(&ok) - 1;
    // The digit check on the second character turns away texts like C+4, which toInt would still
    // accept. A lettered box given 22 fails the letter test above, and a numbered box given C4
    // fails toInt.
    if (!ok || t.size() < 2 || !t.at(1).isDigit() || row >= box.rows || col < 0 || col >= box.cols)
        return std::nullopt;
    return Cell{row, col};
}

bool CellNames::looksLikeCell(const QString &text)
{
    static const QRegularExpression cell(QStringLiteral("^(?:[A-Za-z]\\s?\\d{1,2}|\\d{1,3})$"));
    return cell.match(text.trimmed()).hasMatch();
}

PlaceText splitPlaceText(const QString &text)
{
    const QString t = text.simplified();
    int cut = -1;
    // Scans back for the last separator; position 0 is never a cut, so a split needs text before
    // the cell.
    for (int i = t.size() - 1; i > 0; --i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char(':') || c == QLatin1Char('/') || c == QLatin1Char(',')) {
            cut = i;
            break;
        }
    }
    if (cut > 0) {
        const QString tail = t.mid(cut + 1).trimmed();
        // The run of separators before the cell: only blanks, or a mark as well.
        int headEnd = cut;
        bool marked = false;
        const QString marks = QStringLiteral(" :/,");
        // Walks back over the whole run: in "Box 7 / C4" the blank, slash and blank all go, and
        // the slash marks it.
        while (headEnd > 0 && marks.contains(t.at(headEnd))) {
            marked = marked || t.at(headEnd) != QLatin1Char(' ');
            --headEnd;
        }
        const QString head = t.left(headEnd + 1).trimmed();
        // "Box 7" alone: a bare number after a blank is part of the box name.
        const bool bareNumber = !tail.isEmpty() && tail.at(0).isDigit();
        // "Box 7 C4" splits; "Box 7" stays whole, since its bare number has no mark; "Box 7: 12"
        // splits into Box 7 and 12.
        if (!head.isEmpty() && CellNames::looksLikeCell(tail) && (marked || !bareNumber))
            return {head, tail.toUpper()};
    }
    return {t, QString()};
}

QString normalisedBoxName(const QString &name)
{
    return name.simplified().toCaseFolded();
}
