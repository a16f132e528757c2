/*
 * Builds log time stamps from the locale's short date and long time formats, after withoutTimeZone
 * strips the zone field from each pattern. format falls back to a fixed ISO-like pattern when the
 * locale's text runs past MaxLength, and now formats the given clock's current time the same way.
 */
#include "base/TimeStamp.h"

#include <QList>
#include <QPair>

namespace TimeStamp {

QString withoutTimeZone(const QString &format)
{
    // Spans [begin, end) to cut, found in the original text.
    QList<QPair<int, int>> cuts;
    const int n = format.size();
    int i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // Quoted literal text: a 't' in it is not a field.
            const int close = format.indexOf(u'\'', i + 1);
            // An unclosed quote ends the scan, so any 't' after it stays in the format.
            if (close < 0)
                break;
            i = close + 1;
            continue;
        }
        if (c != u't') {
            ++i;
            continue;
        }
        int begin = i;
        int end = i;
        while (end < n && format.at(end) == u't')
            ++end;
        i = end;
        // Some locales put the zone in brackets, e.g. "H:mm:ss (t)".
        if (begin > 0 && end < n
            && ((format.at(begin - 1) == u'(' && format.at(end) == u')')
                || (format.at(begin - 1) == u'[' && format.at(end) == u']'))) {
            --begin;
            ++end;
        }
        // Only one adjoining blank goes, the one before if present: "H:mm:ss t" loses " t" and
        // becomes "H:mm:ss".
        if (begin > 0 && format.at(begin - 1) == u' ')
            --begin;
        else if (end < n && format.at(end) == u' ')
            ++end;
        cuts.append({begin, end});
    }

    QString result = format;
    // Cuts are removed from last to first so that the indexes of earlier spans stay valid as the
    // string shrinks.
    for (auto it = cuts.crbegin(); it != cuts.crend(); ++it)
        result.remove(it->first, it->second - it->first);
    return result.trimmed();
}

QString format(const QDateTime &t, const QLocale &locale)
{
    const QString pattern = withoutTimeZone(locale.dateFormat(QLocale::ShortFormat)) + u' '
                          + withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    const QString text = locale.toString(t, pattern);
    // The length is counted on the finished text; a longer result is replaced by the fixed
    // 19-character pattern.
    if (text.size() <= MaxLength)
        return text;
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString now(const Clock &clock)
{
    return format(clock.now());
}

QString shortDate(const QDate &d, const QLocale &locale)
{
    return locale.toString(d, locale.dateFormat(QLocale::ShortFormat));
}

} // namespace TimeStamp
