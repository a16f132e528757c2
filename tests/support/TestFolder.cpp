/*
 * Builds a fresh program folder for one test inside a temporary directory. It copies the shipped
 * .ini files, appends switches to each settings file that turn off the startup update check and
 * the welcome window, and gives every copied file owner read and write rights. Unless
 * WithoutDatabase is asked for, it copies in a database. That database comes from a single
 * template created from the schema once per process, so each folder costs a file copy instead of a
 * schema run. The static helpers read a whole folder back as name-to-bytes and read the activity
 * log's entries.
 */
#include "TestFolder.h"

#include "base/IniFile.h"
#include "data/FbConnection.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
// One database made from the schema per test process, copied for each folder.
QString templateDatabase()
{
    // Both statics live until the process ends, and path stays empty until the first call creates
    // the template, so later calls only return its path.
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.path() + QStringLiteral("/template.fdb");
        FbConnection::createDatabase(path, TestFolder::schema());
    }
    return path;
}
}

TestFolder::TestFolder(Contents contents)
{
    const QDir shipped(QStringLiteral(CRYO_SHIPPED_DIR));
    for (const QString &name : shipped.entryList({QStringLiteral("*.ini")}, QDir::Files))
        QFile::copy(shipped.filePath(name), path() + name);
    // A test program neither asks the network for updates nor opens the
    // welcome window at start unless its test switches them on.
    for (const QString &name : QDir(path()).entryList({QStringLiteral("Cryoledger_*.ini")}, QDir::Files)) {
        QFile settings(path() + name);
        // Opened for append, so the shipped contents stay as they are and the switches follow them
        // at the end of the file; a file that fails to open keeps its shipped values.
        if (settings.open(QIODevice::Append))
            settings.write("\n[Updates]\nstartup=0\n\n[Welcome]\ntutorial=0\n");
    }
    // Every file in the folder, the copies included, is made owner read and write, so tests and
    // the program under test can write them whatever rights the shipped sources carry.
    for (const QString &name : QDir(path()).entryList(QDir::Files))
        QFile(path() + name).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (contents == WithDatabase)
        makeDatabase(databasePath());
}

QString TestFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestFolder::schema()
{
    QFile f(QStringLiteral(CRYO_SCHEMA_FILE));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void TestFolder::makeDatabase(const QString &target)
{
    // QFile::copy does not overwrite an existing file, so any old database at the target is
    // removed first.
    QFile::remove(target);
    QFile::copy(templateDatabase(), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

QMap<QString, QByteArray> TestFolder::contents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(dir.filePath(name));
        // A file that cannot be read maps to a marker value instead of being skipped, so it still
        // appears in a before-and-after comparison.
        contents.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return contents;
}

QStringList TestFolder::logLines() const
{
    IniFile log(file(QStringLiteral("cluster.dll")));
    QStringList out;
    for (const QString &key : log.keys(QStringLiteral("Log")))
        out << log.readString(QStringLiteral("Log"), key);
    return out;
}
