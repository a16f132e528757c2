/*
 * Writes time-stamped user actions to an ini-format log in the program folder and reads them back.
 * Each entry is one key of the log section, so the IniFile underneath does the parsing, the
 * rewriting and the raising of write errors.
 */
#include "base/ActivityLog.h"

#include "base/AppSettings.h"
#include "base/ProgramFolder.h"
#include "base/TimeStamp.h"

#include <QDir>

namespace {

const QString kSection = QLatin1String(SettingKeys::LogSection);
const QString kSeparator = QStringLiteral("  ");

QString logPath(const QString &folder)
{
    return ProgramFolder::normalized(folder) + QLatin1String(SettingKeys::LogFile);
}

} // namespace

ActivityLog::ActivityLog(const QString &programFolder, const Clock &clock)
    : m_path(logPath(programFolder))
    , m_clock(clock)
    , m_file(m_path)
{
}

void ActivityLog::CreateLogfile()
{
    // Start from the file as it is now on disk.
    m_file = IniFile(m_path);
}

QString ActivityLog::path() const
{
    return m_path;
}

void ActivityLog::LogUser(const QString &user, const QString &action, const QString &data)
{
    // The key is the formatted current time, so two entries in the same second share a key and the
    // later one overwrites the earlier.
    m_file.writeString(kSection, TimeStamp::format(m_clock.now()),
                       user + kSeparator + action + kSeparator + data);
}

bool ActivityLog::ClearLog(bool confirmed)
{
    if (!confirmed)
        return false;
    // Reloads first, so the erase works on the file as it is on disk now.
    CreateLogfile();
    m_file.eraseSection(kSection);
    return true;
}

QList<QPair<QString, QString>> ActivityLog::entries() const
{
    QList<QPair<QString, QString>> result;
    const QStringList keys = m_file.keys(kSection);
    result.reserve(keys.size());
    for (const QString &key : keys)
        result.append({key, m_file.readString(kSection, key)});
    return result;
}
