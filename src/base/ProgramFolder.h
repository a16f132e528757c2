#pragma once

#include <QDir>
#include <QString>

namespace ProgramFolder {
// A folder path with forward slashes and one trailing "/", so file names append directly.
inline QString normalized(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.isEmpty() && !f.endsWith(u'/'))
        f += u'/';
    return f;
}
}
