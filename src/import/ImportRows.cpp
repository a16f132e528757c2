#include "import/ImportRows.h"

namespace {

// The end of a cell a spreadsheet quoted, from the opening quote at start:
// the index after its closing quote when that quote ends the line (or the
// text), else -1: the line is taken as it stands.
qsizetype quotedEnd(const QString &text, qsizetype start)
{
    const qsizetype n = text.size();
    for (qsizetype i = start + 1; i < n; ++i) {
        if (text.at(i) != QLatin1Char('"'))
            continue;
        if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
            ++i;
            continue;
        }
        const qsizetype after = i + 1;
        if (after == n || text.at(after) == QLatin1Char('\n') || text.at(after) == QLatin1Char('\r'))
            return after;
        return -1;
    }
    return -1;
}

} // namespace

QStringList ImportRows::lines(const QString &text)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QString cell;
        const qsizetype end = text.at(i) == QLatin1Char('"') ? quotedEnd(text, i) : -1;
        if (end > 0) {
            // A cell with line breaks or quotes, as a spreadsheet writes it.
            cell = text.mid(i + 1, end - i - 2);
            cell.replace(QLatin1String("\"\""), QLatin1String("\""));
            i = end;
        } else {
            qsizetype stop = text.indexOf(QLatin1Char('\n'), i);
            if (stop < 0)
                stop = n;
            cell = text.mid(i, stop - i);
            if (cell.endsWith(QLatin1Char('\r')))
                cell.chop(1);
            i = stop;
        }
        out << cell;
        if (i < n && text.at(i) == QLatin1Char('\r'))
            ++i;
        if (i < n && text.at(i) == QLatin1Char('\n'))
            ++i;
        else if (i >= n)
            break;
    }
    // A lone line end is one blank line; the line end after the last line
    // of a spreadsheet paste is no record.
    if (out.isEmpty() && !text.isEmpty())
        out << QString();
    return out;
}

QString ImportRows::filledNumbers(const QString &numberText, const QString &nameText)
{
    if (!lines(numberText).isEmpty())
        return numberText;
    const int count = int(lines(nameText).size());
    QStringList numbers;
    numbers.reserve(count);
    for (int i = 1; i <= count; ++i)
        numbers << QString::number(i);
    return numbers.join(QLatin1Char('\n'));
}
