#pragma once

#include <QByteArray>
#include <QList>

constexpr int KiB = 1024;
constexpr int MiB = 1024 * 1024;

// Text values of the given sizes, each with its own content, so a value that
// lands on another's bytes shows.
inline QList<QByteArray> textsOfSizes(const QList<int> &sizes)
{
    QList<QByteArray> values;
    for (int i = 0; i < sizes.size(); ++i) {
        QByteArray v(sizes[i], char('a' + i % 26));
        for (int at = 0; at < v.size(); at += 997)
            v[at] = char('A' + (i + at) % 26);
        values << v;
    }
    return values;
}
