/*
 * Resolves texts by key from per-language ini files in the program folder. Every call first reads
 * the language number from the language selection file, so a change there applies from the next
 * lookup on. textFile opens that language's file on first use and keeps it in m_files for later
 * calls. fileState and fileProblem check the same file and turn its state into an English message.
 */
#include "base/ProgramFolder.h"
#include "i18n/LanguageTexts.h"

#include "base/AppSettings.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace {

const QString kSection = QLatin1String(SettingKeys::LanguageTextSection);
// Default that readString returns for an absent key; fileState compares against it to find a file
// without the "username" text.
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
    // Only the exact strings "1" up to the number of language codes count; any other stored text,
    // such as "7" or " 2", yields 1.
    for (int n = 1; n <= int(SettingKeys::LanguageCodes.size()); ++n) {
        if (type == QString::number(n))
            return n;
    }
    return 1;
}

IniFile &LanguageTexts::textFile(int language) const
{
    // language is 1-based and comes from currentLanguage, which keeps it within the count of
    // LanguageCodes; the static_assert in locale ties that count to the five entries of m_files
    // and of the locale list.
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

QLocale LanguageTexts::locale() const
{
    // Indexed by language number minus one, so this order must follow SettingKeys::LanguageCodes.
    static const char *const locales[] = {"en_GB", "sv_SE", "es_ES", "fr_FR", "de_DE"};
    static_assert(std::size(locales) == SettingKeys::LanguageCodes.size());
    return QLocale(QLatin1String(locales[currentLanguage() - 1]));
}

LanguageTexts::FileState LanguageTexts::fileState() const
{
    const IniFile &file = textFile(currentLanguage());
    // The checks run in order (exists, readable through AppSettings::FileExist, holds a known
    // key), and the first one that fails decides the state.
    if (!QFileInfo::exists(file.path()))
        return FileState::Missing;
    if (!AppSettings::FileExist(file.path()))
        return FileState::Unreadable;
    if (file.readString(kSection, QStringLiteral("username"), kMissing) == kMissing)
        return FileState::Incomplete;
    return FileState::Present;
}

QString LanguageTexts::fileProblem() const
{
    const QString path = QDir::toNativeSeparators(textFile(currentLanguage()).path());
    const QString remedy = QStringLiteral(" Without it the program cannot show its texts.");
    // Missing leaves the switch and takes the shared message after it.
    switch (fileState()) {
    case FileState::Present:
        return QString();
    case FileState::Unreadable:
        return QStringLiteral("The language file %1 of Cryoledger cannot be read.").arg(path) + remedy
            + QStringLiteral(" Please make it readable (or copy it back from the installation), then start "
                             "Cryoledger again.");
    case FileState::Incomplete:
        return QStringLiteral("The language file %1 of Cryoledger does not hold the texts of the program.")
                   .arg(path)
            + remedy + QStringLiteral(" Please copy it back from the installation, then start Cryoledger again.");
    case FileState::Missing:
        break;
    }
    return QStringLiteral("The language file %1 of Cryoledger is missing from the program folder.").arg(path)
        + remedy + QStringLiteral(" Please copy it back or reinstall Cryoledger, then start it again.");
}
