#pragma once

#include "base/AppSettings.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// How long a request may wait: for its connection (TLS included) and, once
// the request is out, for the next sign of progress. A large file on a slow
// line may take as long as it needs while bytes keep coming; a server that
// says nothing cannot hold the program for longer than these.
struct HttpLimits
{
    int connectMs = 10000;
    int stallMs = 30000;
};

// Plain blocking HTTP GET for the few files the program fetches from its web
// server. Each call spins a local event loop, so it works before the main
// event loop runs and blocks the caller (user input included) until done.
// https addresses go through TLS with the server's certificate checked
// against the system's authorities; a certificate that fails is never let
// through.
class HttpClient
{
public:
    struct Result
    {
        bool ok = false;
        int status = 0;      // HTTP status; 0 when no status arrived (network error, timeout)
        QByteArray body;     // get() only: the whole body of a successful request
        QString error;       // empty when ok
    };

    // The web server's base address in the settings file.
    static constexpr SettingKeys::Key ServerKey = SettingKeys::WebServer;
    static constexpr const char *ServerDefault = SettingKeys::WebServerDefault;

    using Limits = HttpLimits;

    // A non-2xx answer gives ok=false with its status; a network failure or
    // timeout gives ok=false with status 0. Redirects are followed only when
    // they keep the scheme.
    Result get(const QUrl &url, const Limits &limits = {});
    // Both limits the same.
    Result get(const QUrl &url, int timeoutMs) { return get(url, Limits{timeoutMs, timeoutMs}); }
    // The update server has been known to answer 404 for a file it does hold:
    // a 404 gets exactly one more try, any other failure is final.
    Result getAsking404Twice(const QUrl &url)
    {
        Result result = get(url);
        if (!result.ok && result.status == 404)
            result = get(url);
        return result;
    }

    // Like get(), but the body goes to a temporary file next to targetFile,
    // which replaces targetFile in one rename once the body is complete.
    // Any failure removes the temporary file and leaves targetFile as it was.
    Result download(const QUrl &url, const QString &targetFile, const Limits &limits = {});
    Result download(const QUrl &url, const QString &targetFile, int timeoutMs)
    {
        return download(url, targetFile, Limits{timeoutMs, timeoutMs});
    }

    // The configured base address (or the default) and path, joined with
    // exactly one "/".
    static QUrl serverUrl(AppSettings &settings, const QString &path);
};
