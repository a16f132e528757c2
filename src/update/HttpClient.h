#pragma once

#include "base/AppSettings.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// What one request may cost. Time: for its connection (TLS included); once
// the request is out, for the next sign of progress; and for the whole
// request from start to last byte, however steadily bytes come. Size: the
// most the answer's body may hold, checked against the announced length
// and again while the bytes arrive, so a longer answer is broken off at the
// limit and never held or written whole.
struct HttpLimits
{
    int connectMs = 10000;
    int stallMs = 30000;
    int deadlineMs = 60000;
    qint64 maxBytes = 4 * 1024 * 1024;

    // The kinds of file the program fetches.
    static HttpLimits versionText();              // the published version number
    static HttpLimits signature();                // a signature or the signed update manifest
    static HttpLimits textFile();                 // a language or settings file
    static HttpLimits programFile(qint64 bytes);  // a program file of that announced size
};

// Plain blocking HTTP GET for the few files the program fetches from its web
// server. Each call spins a local event loop, so it works before the main
// event loop runs and, on the window's thread, blocks the caller (user input
// included) until done; a worker thread may call it too, and asking that
// thread to stop (QThread::requestInterruption) ends the request.
// https addresses go through TLS with the server's certificate checked
// against the system's authorities; a certificate that fails is never let
// through.
class HttpClient
{
public:
    struct Result
    {
        bool ok = false;
        int status = 0;      // HTTP status; 0 when no status arrived (network error, timeout, too large)
        QByteArray body;     // get() only: the whole body of a successful request
        QString error;       // empty when ok
    };

    // The web server's base address in the settings file.
    static constexpr SettingKeys::Key ServerKey = SettingKeys::WebServer;
    static constexpr const char *ServerDefault = SettingKeys::WebServerDefault;

    using Limits = HttpLimits;

    // A non-2xx answer gives ok=false with its status; a network failure,
    // timeout or an answer over the size limit gives ok=false with status 0.
    // Redirects are followed only when they keep the scheme.
    Result get(const QUrl &url, const Limits &limits = {});
    // Both waiting limits the same, the rest as by default.
    Result get(const QUrl &url, int timeoutMs) { return get(url, waiting(timeoutMs)); }
    // The update server has been known to answer 404 for a file it does hold:
    // a 404 gets exactly one more try, any other failure is final.
    Result getAsking404Twice(const QUrl &url, const Limits &limits = {})
    {
        Result result = get(url, limits);
        if (!result.ok && result.status == 404)
            result = get(url, limits);
        return result;
    }

    // Like get(), but the body goes to a temporary file next to targetFile,
    // which replaces targetFile in one rename once the body is complete.
    // Any failure removes the temporary file and leaves targetFile as it was.
    Result download(const QUrl &url, const QString &targetFile, const Limits &limits = {});
    Result download(const QUrl &url, const QString &targetFile, int timeoutMs)
    {
        return download(url, targetFile, waiting(timeoutMs));
    }

    // The configured base address (or the default) and path, joined with
    // exactly one "/".
    static QUrl serverUrl(AppSettings &settings, const QString &path);

private:
    static Limits waiting(int timeoutMs)
    {
        Limits limits;
        limits.connectMs = limits.stallMs = timeoutMs;
        return limits;
    }
};
