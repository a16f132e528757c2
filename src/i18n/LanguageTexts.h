#pragma once

#include "base/IniFile.h"

#include <QLocale>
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
    // The locale of the interface language, for dates and numbers on printed
    // pages: de_DE, fr_FR, es_ES, sv_SE, en_GB.
    QLocale locale() const;

    enum class FileState { Present, Missing, Unreadable, Incomplete };
    // Whether the current language's text file can serve the texts: present
    // when it exists, can be read and holds the "username" text.
    FileState fileState() const;
    bool filesPresent() const { return fileState() == FileState::Present; }
    // What is wrong with that file and what to do, naming it; empty when it is
    // present. In English, as there are no texts to say it with.
    QString fileProblem() const;

private:
    int currentLanguage() const;
    IniFile &textFile(int language) const;
    QString lookup(const QString &key) const;

    QString m_folder;
    IniFile m_languageFile;
    // One per language, so each keeps its parsed copy between lookups.
    mutable std::array<std::unique_ptr<IniFile>, 5> m_files;
};
