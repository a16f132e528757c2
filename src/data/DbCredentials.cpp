/*
 * Gets the database password: a non-empty ISC_PASSWORD environment variable wins; otherwise the
 * first line of the credentials file in the program folder, trimmed, is used only when no group or
 * other permission bit is set and the file opens.
 */
#include "data/DbCredentials.h"

#include "base/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

QString DbCredentials::credentialsFile(const QString &programFolder)
{
    return ProgramFolder::normalized(programFolder) + QStringLiteral("db.credentials");
}

DbCredentials::Password DbCredentials::read(const QString &programFolder)
{
    const QByteArray env = qgetenv("ISC_PASSWORD");
    if (!env.isEmpty())
        return {QString::fromUtf8(env), QString()};
    QFile file(credentialsFile(programFolder));
    // An absent file gives an empty password and an empty reason, so the caller has nothing to
    // warn about.
    if (!file.exists())
        return {};
    const QString name = QDir::toNativeSeparators(file.fileName());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // Any one of these six bits refuses the file, even group execute alone; the reason names the
    // file and the chmod that clears them.
    if (file.permissions() & others)
        return {QString(), QStringLiteral("The password in %1 was not used: other users may read or change that "
                                          "file. Make it readable by its owner only (chmod 600 %1).")
                               .arg(name)};
    if (!file.open(QIODevice::ReadOnly))
        return {QString(), QStringLiteral("The password in %1 was not used: the file cannot be read (%2).")
                               .arg(name, file.errorString())};
    return {QString::fromUtf8(file.readLine()).trimmed(), QString()};
}
