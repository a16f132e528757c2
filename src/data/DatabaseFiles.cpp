/*
 * Locates the program's default database file and copies it to a file the user names.
 * copyDefaultDatabase asks copyTargetProblem for a reason to refuse the target and throws that
 * reason as a CryoError. Otherwise it closes the main connection if that connection holds the
 * source, copies the file, and reopens with the same parameters. storeDatabasePath only records a
 * path in the settings.
 */
#include "data/DatabaseFiles.h"

#include "base/AppSettings.h"
#include "base/ProgramFolder.h"
#include "data/TDMod.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);   // never writes into target directly
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // Reads in chunks of 1 MiB. An empty chunk ends the loop both at end of file and on a read
    // error; the error check below tells the two apart.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (in.error() != QFileDevice::NoError)
        out.cancelWriting();
    // After cancelWriting, commit fails and drops the temporary file, so a short write or a read
    // error leaves any existing target unchanged.
    if (!out.commit())
        return false;
    // The copy holds the same data; keep it as private as the original.
    QFile::setPermissions(target, in.permissions());
    return true;
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // Canonical paths resolve links and dot segments, but only for files that exist. Otherwise the
    // cleaned absolute paths are compared, so a target not yet created still matches.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace

QString DatabaseFiles::defaultDatabase(const QString &programFolder)
{
    return ProgramFolder::normalized(programFolder) + QLatin1String(SettingKeys::DatabaseFileName);
}

bool DatabaseFiles::isDefaultDatabase(const QString &programFolder, const QString &path)
{
    return sameFile(path, defaultDatabase(programFolder));
}

QString DatabaseFiles::copyTargetProblem(const QString &target) const
{
    const QString shown = QDir::toNativeSeparators(target);
    const QString name = QDir::fromNativeSeparators(target);
    if (name.endsWith(QLatin1Char('/')) || QFileInfo(target).isDir())
        return QStringLiteral("%1 is a folder. Give the copy a file name, for example copy.fdb.").arg(shown);
    // The database layer reads "name:path" as a server and its database, so
    // such a file could never be opened; a drive letter ("C:") is the exception.
    const int colon = name.indexOf(QLatin1Char(':'));
    // For example, C:/db/copy.fdb passes (a single colon at index 1, after a letter), while
    // host:copy.fdb and C:a:b are refused.
    const bool driveLetter = colon == 1 && name.at(0).isLetter() && name.indexOf(QLatin1Char(':'), 2) < 0;
    if (colon >= 0 && !driveLetter)
        return QStringLiteral("%1 contains \":\", which a database file name cannot hold: the part before it "
                              "would be taken for the name of a server. Choose a name without \":\".")
            .arg(shown);
    const QString source = defaultDatabase(m_settings.GetAppData());
    // The target is checked against the default file and against the database the connection has
    // open, so the copy can overwrite neither.
    const QString inUse = m_dmod.SQLConnection.isOpen() ? m_dmod.SQLConnection.params().database : QString();
    if (sameFile(target, source) || (!inUse.isEmpty() && sameFile(target, inUse)))
        return QStringLiteral("%1 is the database itself. Choose another name for the copy.").arg(shown);
    return QString();
}

bool DatabaseFiles::copyDefaultDatabase(const QString &target)
{
    const QString problem = copyTargetProblem(target);
    if (!problem.isEmpty())
        throw CryoError(problem);
    const FbConnection::Params params = m_dmod.SQLConnection.params();
    const QString source = defaultDatabase(m_settings.GetAppData());
    // The embedded engine writes pages back when the last attachment goes, so
    // a closed file is a consistent database.
    const bool holdsSource = m_dmod.SQLConnection.isOpen() && sameFile(params.database, source);
    // Closed only when the connection holds the source. It is reopened with the same parameters
    // whether or not the copy succeeded.
    if (holdsSource)
        m_dmod.closeConnection();
    const bool copied = copyFile(source, target);
    if (holdsSource)
        m_dmod.openConnection(params);
    return copied;
}

void DatabaseFiles::storeDatabasePath(const QString &path)
{
    m_settings.WriteStrToIni(SettingKeys::DatabasePath, path);
}
