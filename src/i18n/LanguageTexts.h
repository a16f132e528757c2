#pragma once

#include "base/IniFile.h"

#include <QString>

#include <array>
#include <memory>

// Message and caption texts by key, from the language text file of the
// language stored in "Language.ini" at the moment of each lookup.
class LanguageTexts
{
public:
    explicit LanguageTexts(const QString &programFolder);

    // Path of the current language's text file; unknown numbers mean English.
    QString CreateLanguageFile();
    QString ReadLanguageFromIni(const QString &key);

    // The current language's text file exists and holds the "username" text.
    bool filesPresent() const;

private:
    int currentLanguage() const;
    IniFile &textFile(int language) const;
    QString lookup(const QString &key) const;

    QString m_folder;
    IniFile m_languageFile;
    // One per language, so each keeps its parsed copy between lookups.
    mutable std::array<std::unique_ptr<IniFile>, 5> m_files;
};
