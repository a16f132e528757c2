#include "browse/FieldTitleReset.h"

FieldTitleReset::FieldTitleReset(AppSettings &settings, HttpClient &http)
    : m_settings(settings)
    , m_http(http)
{
}

FieldTitleReset::Outcome FieldTitleReset::run()
{
    m_lastError.clear();
    const QUrl url = HttpClient::serverUrl(m_settings, QLatin1String(DownloadPath));
    const QString target = m_settings.GetAppData() + QLatin1String(TargetFile);

    HttpClient::Result result = m_http.download(url, target);
    // A 404 gets exactly one more try; any other failure is final.
    if (!result.ok && result.status == 404)
        result = m_http.download(url, target);

    if (result.ok)
        return Outcome::Replaced;
    m_lastError = result.error;
    return Outcome::Failed;
}

QString FieldTitleReset::lastError() const
{
    return m_lastError;
}
