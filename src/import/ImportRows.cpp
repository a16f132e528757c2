#include "import/ImportRows.h"

QStringList ImportRows::lines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList out = text.split(QLatin1Char('\n'));
    for (QString &line : out) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (text.endsWith(QLatin1Char('\n')))
        out.removeLast();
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
