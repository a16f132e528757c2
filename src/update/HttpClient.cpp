#include "update/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace {

constexpr int MaxRedirects = 10;

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// One GET. With a sink, the body of a 2xx answer is written to it as it
// arrives (program files can be large); without, it is kept in memory.
HttpClient::Result fetch(const QUrl &url, const HttpClient::Limits &limits, QIODevice *sink)
{
    HttpClient::Result result;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.error = QStringLiteral("Not a web address: %1").arg(url.toString());
        return result;
    }

    // A manager per request: nothing (connections, cookies) outlives the call.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Uncompressed, so Content-Length counts exactly the bytes that must arrive.
    request.setRawHeader("Accept-Encoding", "identity");

    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);

    bool timedOut = false;
    bool connected = false;   // the request went out: the connection stands
    bool sinkFailed = false;
    qint64 written = 0;
    QString refusedRedirect;
    int refusedStatus = 0;

    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    // The connect limit runs until the request is out; from then on every
    // sign of progress starts the stall limit anew.
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [&] {
        connected = true;
        deadline.start(limits.stallMs);
    });
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, [&] {
        // A redirect to another host connects again.
        connected = false;
        deadline.start(limits.connectMs);
    });
    auto progress = [&] {
        if (connected)
            deadline.start(limits.stallMs);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, progress);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
    // An http address must not turn into https or back behind the caller's back.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &target) {
        const QUrl next = reply->url().resolved(target);
        if (next.scheme().compare(scheme, Qt::CaseInsensitive) == 0) {
            emit reply->redirectAllowed();
        } else {
            refusedRedirect = QStringLiteral("Redirect from %1 to %2 refused")
                                  .arg(url.toString(), next.toString());
            // Aborting may drop the reply's attributes; keep the status it came with.
            refusedStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->abort();
        }
    });
    if (sink) {
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            const QByteArray chunk = reply->readAll();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (sinkFailed || !isSuccess(status))
                return;
            if (sink->write(chunk) != chunk.size()) {
                sinkFailed = true;
                reply->abort();
            }
            written += chunk.size();
        });
    }

    if (!reply->isFinished()) {
        deadline.start(limits.connectMs);
        // Downloads block the window; keep clicks and keys out meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        result.error = connected ? QStringLiteral("%1 sent nothing for %2 ms").arg(url.host()).arg(limits.stallMs)
                                 : QStringLiteral("No connection to %1 within %2 ms").arg(url.host()).arg(limits.connectMs);
    } else if (!refusedRedirect.isEmpty()) {
        result.status = refusedStatus ? refusedStatus : status;
        result.error = refusedRedirect;
    } else if (sinkFailed) {
        result.error = QStringLiteral("Unable to write the download: %1").arg(sink->errorString());
    } else if (reply->error() == QNetworkReply::NoError && isSuccess(status)) {
        if (!sink)
            result.body = reply->readAll();
        // A connection closed early does not always surface as an error.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 received = sink ? written : result.body.size();
        if (announced.isValid() && announced.toLongLong() != received) {
            result.body.clear();
            result.error = QStringLiteral("Incomplete answer from %1: %2 of %3 bytes")
                               .arg(url.toString())
                               .arg(received)
                               .arg(announced.toLongLong());
        } else {
            result.ok = true;
            result.status = status;
        }
    } else if (status != 0 && !isSuccess(status)) {
        result.status = status;
        result.error = reply->errorString();
    } else {
        // Includes a 2xx answer cut short: that is a failed transfer, not an HTTP status.
        result.error = reply->error() != QNetworkReply::NoError
                           ? reply->errorString()
                           : QStringLiteral("No HTTP answer from %1").arg(url.toString());
    }
    return result;
}

} // namespace

HttpClient::Result HttpClient::get(const QUrl &url, const Limits &limits)
{
    return fetch(url, limits, nullptr);
}

HttpClient::Result HttpClient::download(const QUrl &url, const QString &targetFile, const Limits &limits)
{
    // QSaveFile writes to a temporary file beside the target, renames it over
    // the target on commit and deletes it when destroyed uncommitted.
    QSaveFile file(targetFile);
    if (!file.open(QIODevice::WriteOnly)) {
        Result result;
        result.error = QStringLiteral("Unable to write to %1: %2").arg(targetFile, file.errorString());
        return result;
    }
    Result result = fetch(url, limits, &file);
    if (!result.ok) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.ok = false;
        result.error = QStringLiteral("Unable to write to %1: %2").arg(targetFile, file.errorString());
    }
    return result;
}

QUrl HttpClient::serverUrl(AppSettings &settings, const QString &path)
{
    const QString fallback = QLatin1String(ServerDefault);
    QString base = settings.ReadCustomTitleFromIni(ServerKey, fallback).trimmed();
    if (base.isEmpty())
        base = fallback;
    while (base.endsWith(u'/'))
        base.chop(1);
    QString rest = path.trimmed();
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return QUrl(base + u'/' + rest);
}
