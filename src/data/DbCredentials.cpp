#include "data/DbCredentials.h"

#include "base/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

QString DbCredentials::credentialsFile(const QString &programFolder)
{
    return ProgramFolder::normalized(programFolder) + QStringLiteral("db.credentials");
}

QString DbCredentials::password(const QString &programFolder)
{
    const QByteArray env = qgetenv("ISC_PASSWORD");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    QFile file(credentialsFile(programFolder));
    if (!file.exists())
        return QString();
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    if (file.permissions() & others) {
        qWarning("Ignoring %s: it must be readable by its owner only", qPrintable(file.fileName()));
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}
