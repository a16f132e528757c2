/*
 * Fetches language text files from the update server's "/updates/" folder into the application
 * data folder. fetch() fetches one file with text-file limits and one retry on 404, refuses it
 * unless DownloadCheck reads it as a language text file, and only then writes it through
 * QSaveFile; fetchPack() repeats this for each PackOrder entry.
 */
#include "update/LanguageDownload.h"

#include "base/AppSettings.h"
#include "update/DownloadCheck.h"
#include "update/HttpClient.h"

#include <QSaveFile>

LanguageDownload::LanguageDownload(AppSettings &settings, HttpClient &http)
    : m_settings(settings), m_http(http)
{
}

QString LanguageDownload::fileName(int language)
{
    // Numbers are 1-based: language 1 takes the first LanguageCodes entry; the range is checked
    // only by a debug-build assertion.
    Q_ASSERT(language >= 1 && language <= int(SettingKeys::LanguageCodes.size()));
    return QLatin1String(SettingKeys::LanguageTextFilePattern)
        .arg(QLatin1String(SettingKeys::LanguageCodes[language - 1]));
}

bool LanguageDownload::fetch(int language, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString name = fileName(language);
    const QUrl url = HttpClient::serverUrl(m_settings, QStringLiteral("/updates/") + name);
    const HttpClient::Result result = m_http.getAsking404Twice(url, HttpLimits::textFile());
    if (!result.ok)
        return fail(result.error);

    QString why;
    if (!DownloadCheck::acceptable(result.body, DownloadCheck::languageTextFile(), &why))
        return fail(QStringLiteral("%1 from %2: %3").arg(name, url.toString(), why));

    // Written beside the target and renamed over it in one step.
    QSaveFile file(m_settings.GetAppData() + name);
    // An uncommitted QSaveFile drops its temporary file when destroyed, so a failed open, short
    // write or failed commit leaves the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(result.body) != result.body.size() || !file.commit())
        return fail(QStringLiteral("Unable to write to %1: %2").arg(file.fileName(), file.errorString()));
    return true;
}

bool LanguageDownload::fetchPack(QString *error)
{
    // Files fetched before a failure stay replaced; *error then holds the failing language's
    // reason.
    for (int language : PackOrder) {
        if (!fetch(language, error))
            return false;
    }
    return true;
}
