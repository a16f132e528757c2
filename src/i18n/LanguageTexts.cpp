#include "base/ProgramFolder.h"
#include "i18n/LanguageTexts.h"

#include "base/AppSettings.h"

#include <QDir>

namespace {

const QString kSection = QLatin1String(SettingKeys::LanguageTextSection);
const QString kMissing = QStringLiteral("Text missing");


} // namespace

LanguageTexts::LanguageTexts(const QString &programFolder)
    : m_folder(ProgramFolder::normalized(programFolder))
    , m_languageFile(m_folder + QLatin1String(SettingKeys::LanguageSelectionFile))
{
}

int LanguageTexts::currentLanguage() const
{
    const QString type = m_languageFile.readString(SettingKeys::LanguageType.section,
                                                   SettingKeys::LanguageType.key,
                                                   QLatin1String(SettingKeys::LanguageTypeDefault));
    for (int n = 1; n <= int(SettingKeys::LanguageCodes.size()); ++n) {
        if (type == QString::number(n))
            return n;
    }
    return 1;
}

IniFile &LanguageTexts::textFile(int language) const
{
    std::unique_ptr<IniFile> &file = m_files[language - 1];
    if (!file) {
        file = std::make_unique<IniFile>(
            m_folder + QLatin1String(SettingKeys::LanguageTextFilePattern)
                           .arg(QLatin1String(SettingKeys::LanguageCodes[language - 1])));
    }
    return *file;
}

QString LanguageTexts::CreateLanguageFile()
{
    return textFile(currentLanguage()).path();
}

QString LanguageTexts::lookup(const QString &key) const
{
    // The file object checks size and time on every read, so a file that was
    // just downloaded or replaced is read by this very lookup.
    return textFile(currentLanguage()).readString(kSection, key, kMissing);
}

QString LanguageTexts::ReadLanguageFromIni(const QString &key)
{
    return lookup(key);
}

bool LanguageTexts::filesPresent() const
{
    const IniFile &file = textFile(currentLanguage());
    return AppSettings::FileExist(file.path())
        && file.readString(kSection, QStringLiteral("username"), kMissing) != kMissing;
}
