#pragma once

#include "base/AppSettings.h"
#include "update/HttpClient.h"

#include <QString>

// Fetches the default English settings file from the web server and puts it
// in place of the program folder's copy. Only the file work: asking, the
// rights check, feedback and ending the program are the caller's.
class FieldTitleReset
{
public:
    static constexpr const char *DownloadPath = "/public/download/text/Cryoledger_en.ini";
    static constexpr const char *TargetFile = "Cryoledger_en.ini";

    explicit FieldTitleReset(AppSettings &settings, HttpClient &http);

    enum class Outcome { Replaced, Failed };

    // Replaces the file only after a complete download; on failure every
    // file of the program folder is as it was.
    Outcome run();
    QString lastError() const;

private:
    AppSettings &m_settings;
    HttpClient &m_http;
    QString m_lastError;
};
