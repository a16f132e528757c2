#include "update/HttpClient.h"

#include "update/DownloadCheck.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

namespace {

constexpr int MaxRedirects = 10;
// How often a worker thread's request looks whether it is asked to stop.
constexpr int InterruptPollMs = 100;

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// One GET. With a sink, the body of a 2xx answer is written to it as it
// arrives (program files can be large); without, it is kept in memory. Either
// way the bytes are counted as they come and the transfer is broken off as
// soon as they pass the limit.
HttpClient::Result fetch(const QUrl &url, const HttpClient::Limits &limits, QIODevice *sink)
{
    HttpClient::Result result;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.error = QStringLiteral("Not a web address: %1").arg(url.toString());
        return result;
    }

    // First, so a worker thread has its event dispatcher before any timer.
    QEventLoop loop;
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
    QTimer waiting;    // connect, then stall: restarted by progress
    waiting.setSingleShot(true);
    QTimer overall;    // the whole request: never restarted
    overall.setSingleShot(true);
    QTimer interrupt;

    enum class Stop { None, Waiting, Deadline, TooLarge, Interrupted, SinkFailed };
    Stop stop = Stop::None;
    bool connected = false;   // the request went out: the connection stands
    qint64 received = 0;      // body bytes of the current answer
    QString refusedRedirect;
    int refusedStatus = 0;

    auto stopWith = [&](Stop why) {
        if (stop == Stop::None)
            stop = why;
        reply->abort();
    };
    auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };

    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&waiting, &QTimer::timeout, reply, [&] { stopWith(Stop::Waiting); });
    QObject::connect(&overall, &QTimer::timeout, reply, [&] { stopWith(Stop::Deadline); });
    QObject::connect(&interrupt, &QTimer::timeout, reply, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            stopWith(Stop::Interrupted);
    });
    // The connect limit runs until the request is out; from then on every
    // sign of progress starts the stall limit anew.
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [&] {
        connected = true;
        waiting.start(limits.stallMs);
    });
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, [&] {
        // A redirect to another host connects again.
        connected = false;
        waiting.start(limits.connectMs);
    });
    auto progress = [&] {
        if (connected)
            waiting.start(limits.stallMs);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        progress();
        // A new answer (after a redirect) counts from nothing; one that
        // announces more than the limit is not waited for.
        received = 0;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > limits.maxBytes)
            stopWith(Stop::TooLarge);
    });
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
            refusedStatus = status();
            reply->abort();
        }
    });
    // Every byte is taken as it comes, so nothing piles up unseen in the reply.
    auto take = [&] {
        if (stop != Stop::None)
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        received += chunk.size();
        if (received > limits.maxBytes) {
            stopWith(Stop::TooLarge);
            return;
        }
        if (!isSuccess(status()))
            return;   // an error page: counted, not kept
        if (!sink) {
            result.body += chunk;
        } else if (sink->write(chunk) != chunk.size()) {
            stopWith(Stop::SinkFailed);
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    if (!reply->isFinished()) {
        waiting.start(limits.connectMs);
        overall.start(limits.deadlineMs);
        interrupt.start(InterruptPollMs);
        // Downloads block the window; keep clicks and keys out meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    take();
    waiting.stop();
    overall.stop();
    interrupt.stop();

    const int finalStatus = status();
    if (stop != Stop::None || !refusedRedirect.isEmpty())
        result.body.clear();
    switch (stop) {
    case Stop::Waiting:
        result.error = connected ? QStringLiteral("%1 sent nothing for %2 ms").arg(url.host()).arg(limits.stallMs)
                                 : QStringLiteral("No connection to %1 within %2 ms").arg(url.host()).arg(limits.connectMs);
        return result;
    case Stop::Deadline:
        result.error = QStringLiteral("%1 did not finish within the time limit of %2 ms")
                           .arg(url.toString())
                           .arg(limits.deadlineMs);
        return result;
    case Stop::TooLarge:
        result.error = QStringLiteral("The answer from %1 is larger than the limit of %2 bytes")
                           .arg(url.toString())
                           .arg(limits.maxBytes);
        return result;
    case Stop::Interrupted:
        result.error = QStringLiteral("The request to %1 was stopped").arg(url.toString());
        return result;
    case Stop::SinkFailed:
        result.error = QStringLiteral("Unable to write the download: %1").arg(sink->errorString());
        return result;
    case Stop::None:
        break;
    }
    if (!refusedRedirect.isEmpty()) {
        result.status = refusedStatus ? refusedStatus : finalStatus;
        result.error = refusedRedirect;
    } else if (reply->error() == QNetworkReply::NoError && isSuccess(finalStatus)) {
        // A connection closed early does not always surface as an error.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() != received) {
            result.body.clear();
            result.error = QStringLiteral("Incomplete answer from %1: %2 of %3 bytes")
                               .arg(url.toString())
                               .arg(received)
                               .arg(announced.toLongLong());
        } else {
            result.ok = true;
            result.status = finalStatus;
        }
    } else if (finalStatus != 0 && !isSuccess(finalStatus)) {
        result.body.clear();
        result.status = finalStatus;
        result.error = reply->errorString();
    } else {
        // Includes a 2xx answer cut short: that is a failed transfer, not an HTTP status.
        result.body.clear();
        result.error = reply->error() != QNetworkReply::NoError
                           ? reply->errorString()
                           : QStringLiteral("No HTTP answer from %1").arg(url.toString());
    }
    return result;
}

} // namespace

HttpLimits HttpLimits::versionText()
{
    HttpLimits limits;
    limits.deadlineMs = 30000;
    limits.maxBytes = 1024;
    return limits;
}

HttpLimits HttpLimits::signature()
{
    HttpLimits limits;
    limits.deadlineMs = 30000;
    limits.maxBytes = 4096;
    return limits;
}

HttpLimits HttpLimits::textFile()
{
    HttpLimits limits;
    limits.deadlineMs = 120000;
    limits.maxBytes = DownloadCheck::MaxBytes;
    return limits;
}

HttpLimits HttpLimits::programFile(qint64 bytes)
{
    HttpLimits limits;
    // Room for a slow line: a large program over a few hundred kbit/s.
    limits.deadlineMs = 30 * 60 * 1000;
    limits.maxBytes = bytes;
    return limits;
}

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
