#pragma once

#include "base/AppSettings.h"
#include "update/DownloadCheck.h"
#include "update/HttpClient.h"

#include <QByteArray>
#include <QString>

// Fetches the default English settings file from the web server and takes
// its titles, column layout and module names into the program folder's copy.
// The installation's own sections (SettingKeys::InstallationSections: the
// database to open, the web server, ...) always stay as they are, whatever
// the answer holds. Only the file work: asking, the rights check, feedback
// and ending the program are the caller's.
class FieldTitleReset
{
public:
    static constexpr const char *DownloadPath = "/public/download/text/Cryoledger_en.ini";
    static constexpr const char *TargetFile = "Cryoledger_en.ini";

    explicit FieldTitleReset(AppSettings &settings, HttpClient &http);

    enum class Outcome { Replaced, Failed };

    // Writes the file only after a complete answer that reads as a settings
    // file with every title and layout section; the write is atomic. On
    // failure every file of the program folder is as it was.
    Outcome run();
    QString lastError() const;

    // What a downloaded settings file must hold: the module names and, per
    // module, the field titles and the column order, titles and visibility.
    static DownloadCheck::Expected expectedFile();
    // The downloaded file without any installation section, with the current
    // file's installation sections (their lines as they are) in front. The
    // result is UTF-8 with the download's line ends.
    static QByteArray merge(const QByteArray &current, const QByteArray &downloaded);

private:
    Outcome fail(const QString &error);

    AppSettings &m_settings;
    HttpClient &m_http;
    QString m_lastError;
};
