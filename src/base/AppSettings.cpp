/*
 * Picks the settings file of the selected language in the program folder and routes every typed
 * read and write to it. CreateInifile reads the language number from the selection file, then
 * opens that language's settings file once and keeps it. If its contents look binary, an in-memory
 * copy of the shipped settings stands in for it. The string and integer readers reselect on every
 * call. The bool reader and the writers use the last selection, and before any selection they give
 * defaults or do nothing.
 */
#include "base/ProgramFolder.h"
#include "base/AppSettings.h"

#include "base/CryoError.h"

#include <QDir>
#include <QFile>

namespace {

// The shipped settings files are built into the program as well.
QByteArray shippedSettings(const char *code)
{
    QFile file(QStringLiteral(":/shipped/") + QLatin1String(SettingKeys::SettingsFilePattern).arg(QLatin1String(code)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString checked(const QString &value, const SettingKeys::Key &key, const QString &file, qsizetype limit)
{
    // Length is counted in UTF-16 code units, and a value exactly at the limit passes.
    if (value.size() > limit)
        throw SettingTooLongError(key, QDir::toNativeSeparators(file), value.size(), limit);
    return value;
}

} // namespace

AppSettings::AppSettings(const QString &programFolder)
    : m_folder(ProgramFolder::normalized(programFolder))
    , m_languageFile(m_folder + QLatin1String(SettingKeys::LanguageSelectionFile))
{
}

QString AppSettings::GetAppData() const
{
    return m_folder;
}

void AppSettings::CreateInifile()
{
    const QString type = m_languageFile.readString(SettingKeys::LanguageType.section,
                                                   SettingKeys::LanguageType.key,
                                                   QLatin1String(SettingKeys::LanguageTypeDefault));
    // The stored type is compared as text: "3" selects n = 3, the file Cryoledger_es.ini, while
    // "03" or "x" match no n and leave the selection as it was.
    for (int n = 1; n <= int(SettingKeys::LanguageCodes.size()); ++n) {
        if (type == QString::number(n)) {
            if (!m_files[n - 1]) {
                m_files[n - 1] = std::make_unique<IniFile>(
                    m_folder + QLatin1String(SettingKeys::SettingsFilePattern)
                                   .arg(QLatin1String(SettingKeys::LanguageCodes[n - 1])));
                // Decided once per start: a file replaced meanwhile is read next time.
                if (m_files[n - 1]->unreadable())
                    m_standIns[n - 1] = std::make_unique<IniFile>(
                        m_files[n - 1]->path(), shippedSettings(SettingKeys::LanguageCodes[n - 1]));
            }
            m_selected = n;
            return;
        }
    }
}

int AppSettings::selectedLanguage() const
{
    return m_selected;
}

QString AppSettings::selectedFilePath() const
{
    return m_selected ? m_files[m_selected - 1]->path() : QString();
}

IniFile *AppSettings::selectedFile()
{
    if (!m_selected)
        return nullptr;
    if (m_standIns[m_selected - 1])
        return m_standIns[m_selected - 1].get();
    return m_files[m_selected - 1].get();
}

QString AppSettings::unreadableFile() const
{
    return m_selected && m_standIns[m_selected - 1] ? m_files[m_selected - 1]->path() : QString();
}

QString AppSettings::ReadStrFromIni(const QString &section, const QString &key)
{
    return ReadCustomTitleFromIni(section, key, QString());
}

QString AppSettings::ReadCustomTitleFromIni(const QString &section, const QString &key, const QString &def)
{
    CreateInifile();
    const IniFile *file = selectedFile();
    return file ? file->readString(section, key, def) : def;
}

int AppSettings::ReadIntIni(const QString &section, const QString &key, int def)
{
    CreateInifile();
    const IniFile *file = selectedFile();
    return file ? file->readInt(section, key, def) : def;
}

bool AppSettings::ReadBoolFromIni(const QString &section, const QString &key, bool def)
{
    // Unlike the string and integer readers, this does not call CreateInifile.
    const IniFile *file = selectedFile();
    return file ? file->readBool(section, key, def) : def;
}

void AppSettings::WriteStrToIni(const QString &section, const QString &key, const QString &value)
{
    if (IniFile *file = selectedFile())
        file->writeString(section, key, value);
}

void AppSettings::WriteIntToIni(const QString &section, const QString &key, int value)
{
    if (IniFile *file = selectedFile())
        file->writeInt(section, key, value);
}

void AppSettings::WriteBoolToIni(const QString &section, const QString &key, bool value)
{
    if (IniFile *file = selectedFile())
        file->writeBool(section, key, value);
}

void AppSettings::EraseSection(const QString &section)
{
    if (IniFile *file = selectedFile())
        file->eraseSection(section);
}

QString AppSettings::GetDBPath()
{
    const QString stored = checked(ReadStrFromIni(SettingKeys::DatabasePath), SettingKeys::DatabasePath,
                                   selectedFilePath(), MaxPathLength);
    // A value of one or two characters counts as unset. The default path in the program folder is
    // then stored, so later starts find it.
    if (stored.size() > 2)
        return stored;
    const QString path = m_folder + QLatin1String(SettingKeys::DatabaseFileName);
    try {
        WriteStrToIni(SettingKeys::DatabasePath, path);
    } catch (const IniWriteError &) {
        // A folder that cannot be written still opens its database; the sign-in says what cannot be kept.
    }
    return path;
}

QString AppSettings::databaseUser()
{
    return checked(ReadCustomTitleFromIni(SettingKeys::DatabaseUser, QLatin1String(SettingKeys::DatabaseUserDefault)),
                   SettingKeys::DatabaseUser, selectedFilePath(), MaxUserLength);
}

// True only when the file can be opened for reading now; an existing file that cannot be opened
// gives false.
bool AppSettings::FileExist(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}
