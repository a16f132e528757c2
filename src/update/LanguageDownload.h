#pragma once

#include <QString>

#include <array>

class AppSettings;
class HttpClient;

// The language text files from "/updates/" of the update server (the
// setting [Web] Server). A file in the program folder is replaced only by a
// complete answer that reads as a language text file; anything else leaves
// the old file, if there was one, as it was.
class LanguageDownload
{
public:
    LanguageDownload(AppSettings &settings, HttpClient &http);

    // Language numbers 1 (en) to 5 (de).
    static QString fileName(int language);
    // The order in which the whole set is fetched: de, es, se, en, fr.
    static constexpr std::array<int, 5> PackOrder{5, 3, 2, 1, 4};

    // Fetches one file; a 404 is asked once more. False with the reason in
    // *error on failure.
    bool fetch(int language, QString *error = nullptr);
    // Fetches all five in PackOrder, stopping at the first failure.
    bool fetchPack(QString *error = nullptr);

private:
    AppSettings &m_settings;
    HttpClient &m_http;
};
