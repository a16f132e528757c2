/*
 * Tests HttpClient against a LoopbackHttpServer on the local host that each row scripts with
 * answers. Covered are plain gets and redirects, failures that never produce a status, downloads
 * into a file that must stay untouched on any failure, the limits for silence and total time, a
 * byte cap, the server address built from settings, and TLS certificate checks. init() makes a
 * fresh server and temporary directory for every row, while one HttpClient member serves all of
 * them. Every failure is expected as ok false, status 0, an empty body and a non-empty error text.
 */
#include "TestFolder.h"
#include "LoopbackHttpServer.h"

#include "base/AppSettings.h"
#include "base/IniFile.h"
#include "update/HttpClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/resource.h>

namespace {

// Bytes that differ from position to position, so a lost or repeated chunk shows.
QByteArray patterned(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Xorshift steps from a fixed seed: the same size always gives the same bytes, so the body
    // served and the body expected match without keeping a copy.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A loopback port with nothing listening on it.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port; closing the server frees it again, so a connection
    // there is refused unless another process takes the port in between.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}


// Four ways for a request to fail before any status arrives.
enum class Failure { DroppedConnection, ClosedPort, CutShort, NoAnswer };

} // namespace

// Registers Failure with the meta-type system so that it can be used as a QTest data column.
Q_DECLARE_METATYPE(Failure)

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void get_data();
    void get();
    void failureWithoutStatus_data();
    void failureWithoutStatus();
    void download_data();
    void download();
    void timeLimits_data();
    void timeLimits();
    void sizeCapAndDeadline_data();
    void sizeCapAndDeadline();
    void serverUrl_data();
    void serverUrl();
    void tls_data();
    void tls();

private:
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    HttpClient m_http;
};

void TestHttpClient::initTestCase()
{
    // The loopback server must be reached directly whatever the environment says.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestHttpClient::init()
{
    // A new server and a new directory for every row, so responses, hit counts and files from one
    // row never carry into the next.
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->port() != 0);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHttpClient::get_data()
{
    // "/file" answers status, body and (for a redirect) location; "/target" always 200 "moved".
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");   // "{port}" becomes the server's port
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<int>("targetHits");

    // The 1 MiB body checks that a large answer arrives whole and in order.
    const QByteArray big = patterned(1024 * 1024);
    QTest::newRow("200 small") << 200 << QByteArray("42\n") << QByteArray() << true << 200 << QByteArray("42\n") << 0;
    QTest::newRow("200 1 MiB whole") << 200 << big << QByteArray() << true << 200 << big << 0;
    QTest::newRow("200 empty") << 200 << QByteArray() << QByteArray() << true << 200 << QByteArray() << 0;
    // The error rows expect an empty body even though the server sends one: get is expected to
    // drop the text of error pages.
    QTest::newRow("404") << 404 << QByteArray("no such file") << QByteArray() << false << 404 << QByteArray() << 0;
    QTest::newRow("500") << 500 << QByteArray("broken") << QByteArray() << false << 500 << QByteArray() << 0;
    QTest::newRow("redirect, same scheme, followed")
        << 302 << QByteArray() << QByteArray("/target") << true << 200 << QByteArray("moved") << 1;
    // A redirect that switches from http to https is refused: the 302 stays as the status and the
    // target is never asked.
    QTest::newRow("redirect to https refused")
        << 302 << QByteArray() << QByteArray("https://127.0.0.1:{port}/target") << false << 302 << QByteArray() << 0;
}

void TestHttpClient::get()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    QFETCH(bool, ok);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, expectedBody);
    QFETCH(int, targetHits);

    if (location.isEmpty())
        m_server->addResponse("/file", status, body);
    else
        m_server->addRedirect("/file", status, location.replace("{port}", QByteArray::number(m_server->port())));
    m_server->addResponse("/target", 200, "moved");

    const HttpClient::Result r = m_http.get(m_server->url("/file"), 10000);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.status, expectedStatus);
    QCOMPARE(r.body.size(), expectedBody.size());
    QVERIFY(r.body == expectedBody);
    QCOMPARE(r.error.isEmpty(), ok);
    // /file is asked exactly once in every row, so a failed get is not retried.
    QCOMPARE(m_server->hits("/file"), 1);
    QCOMPARE(m_server->hits("/target"), targetHits);
}

void TestHttpClient::failureWithoutStatus_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::newRow("connection dropped") << Failure::DroppedConnection;
    QTest::newRow("closed port") << Failure::ClosedPort;
    QTest::newRow("200 cut short") << Failure::CutShort;
    QTest::newRow("no answer, timeout") << Failure::NoAnswer;
}

void TestHttpClient::failureWithoutStatus()
{
    QFETCH(Failure, failure);

    QUrl url = m_server->url("/file");
    // Listens only in the NoAnswer case; the system then accepts connections for it while nothing
    // ever reads or answers them.
    QTcpServer silent;   // accepts connections, never answers
    switch (failure) {
    case Failure::DroppedConnection:
        m_server->setDropConnections(true);
        break;
    case Failure::ClosedPort:
        url.setPort(closedPort());
        break;
    case Failure::CutShort:
        m_server->addTruncatedResponse("/file", 200, patterned(100000), 1000);
        break;
    case Failure::NoAnswer:
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        url.setPort(silent.serverPort());
        break;
    }

    // Only the no-answer row uses a short timeout; the 5 s bound shows that the timeout ended the
    // request and not something slower.
    const int timeoutMs = failure == Failure::NoAnswer ? 300 : 10000;
    QElapsedTimer clock;
    clock.start();
    const HttpClient::Result r = m_http.get(url, timeoutMs);
    QVERIFY(!r.ok);
    QCOMPARE(r.status, 0);
    QVERIFY(r.body.isEmpty());
    QVERIFY(!r.error.isEmpty());
    if (failure == Failure::NoAnswer)
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestHttpClient::download_data()
{
    QTest::addColumn<QString>("mode");   // "ok", "truncated", "dropped"
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("replaced");

    const QByteArray big = patterned(1024 * 1024);
    QTest::newRow("200 replaces") << "ok" << 200 << QByteArray("[StrainText]\n0=Name:\n") << true << true;
    QTest::newRow("200 1 MiB replaces") << "ok" << 200 << big << true << true;
    QTest::newRow("200 creates a missing target") << "ok" << 200 << QByteArray("new\n") << false << true;
    QTest::newRow("404 keeps") << "ok" << 404 << QByteArray("not found page") << true << false;
    QTest::newRow("500 keeps") << "ok" << 500 << QByteArray("error page") << true << false;
    QTest::newRow("cut short keeps") << "truncated" << 200 << big << true << false;
    QTest::newRow("dropped keeps") << "dropped" << 200 << big << true << false;
    QTest::newRow("404, no target, creates nothing") << "ok" << 404 << QByteArray() << false << false;
}

void TestHttpClient::download()
{
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, targetExists);
    QFETCH(bool, replaced);

    const QString target = m_dir->filePath("Cryoledger_en.ini");
    {
        // A neighbouring file is written so that the folder comparison also proves the download
        // touched no other file.
        QFile other(m_dir->filePath("Babel_en.ini"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("[LanguageText]\nCancel=Cancel\n");
    }
    if (targetExists) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content uses CRLF and matches no served body, so a replacement always shows in
        // the comparison.
        old.write("[StrainText]\r\n0=Old name:\r\n");
    }
    const QMap<QString, QByteArray> before = TestFolder::contents(m_dir->path());

    if (mode == "truncated")
        m_server->addTruncatedResponse("/file", status, body, body.size() / 2);
    else
        m_server->addResponse("/file", status, body);
    // Set in every row, so the drop is off wherever mode is not "dropped".
    m_server->setDropConnections(mode == "dropped");

    const HttpClient::Result r = m_http.download(m_server->url("/file"), target, 10000);
    QCOMPARE(r.ok, replaced);
    QVERIFY(r.body.isEmpty());   // the body went to the file

    QMap<QString, QByteArray> expected = before;
    if (replaced)
        expected.insert("Cryoledger_en.ini", body);
    const QMap<QString, QByteArray> after = TestFolder::contents(m_dir->path());
    QCOMPARE(after.keys(), expected.keys());   // no temporary file left behind
    QVERIFY(after == expected);
}

void TestHttpClient::timeLimits_data()
{
    QTest::addColumn<QString>("server");   // "trickle", "stall", "silent"
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");    // part of the error text

    // Twenty pieces 100 ms apart: twice as long as the stall limit in all,
    // never near it between two pieces.
    QTest::newRow("slow but steady, get") << "trickle" << false << true << "";
    QTest::newRow("slow but steady, download") << "trickle" << true << true << "";
    QTest::newRow("stalled mid-transfer, get") << "stall" << false << false << "sent nothing";
    QTest::newRow("stalled mid-transfer, download") << "stall" << true << false << "sent nothing";
    QTest::newRow("connected, never answers") << "silent" << false << false << "sent nothing";
}

// The limits count silence, not the length of the whole transfer.
void TestHttpClient::timeLimits()
{
    QFETCH(QString, server);
    QFETCH(bool, download);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    const QByteArray body = patterned(200000);
    QUrl url = m_server->url("/file");
    QTcpServer silent;
    if (server == "trickle") {
        m_server->addTrickledResponse("/file", 200, body, 20, 100);
    } else if (server == "stall") {
        m_server->addStalledResponse("/file", 200, body, 1000);
    } else {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        url.setPort(silent.serverPort());
    }
    // As the comment above notes, the trickle's 100 ms gaps sit well inside the 1000 ms stall
    // limit of the passing rows, while the failing rows use 300 ms so that a stall or silence ends
    // them.
    const HttpClient::Limits limits{10000, ok ? 1000 : 300};
    const QString target = m_dir->filePath("Cryoledger");
    const HttpClient::Result r = download ? m_http.download(url, target, limits) : m_http.get(url, limits);
    QVERIFY2(r.ok == ok, qPrintable(r.error));
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    if (ok) {
        QCOMPARE(r.status, 200);
        // A download is compared through the written file, a get through the returned body.
        QVERIFY((download ? readFile(target) : r.body) == body);
    } else {
        QCOMPARE(r.status, 0);
        // On failure no file may exist at the target, neither partial nor temporary.
        QVERIFY(!QFile::exists(target));
    }
}

namespace {

// The most memory the process has held so far, in bytes.
qint64 peakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss counts kilobytes, hence the factor of 1024; the value is a high-water
    // mark and never falls.
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace

void TestHttpClient::sizeCapAndDeadline_data()
{
    QTest::addColumn<QString>("server");   // see below
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");    // part of the error text

    // A server that would send 128 MiB against a limit of 1 MiB: stopped at
    // the limit, memory never near the answer's size. First, while the
    // process's peak memory is still low.
    QTest::newRow("endless, no length, get") << "endless" << false << false << "larger than the limit";
    QTest::newRow("endless, no length, download") << "endless" << true << false << "larger than the limit";
    QTest::newRow("endless error page") << "endless 404" << false << false << "larger than the limit";
    // The announced length of 1 GiB exceeds the cap before any body arrives, so the row expects
    // refusal by the size limit.
    QTest::newRow("announces 1 GiB") << "announced" << false << false << "larger than the limit";
    // Exactly 1 MiB is accepted and one byte more is refused: the cap includes its own value.
    QTest::newRow("exactly the limit") << "at limit" << false << true << "";
    QTest::newRow("one byte over the limit, download") << "over limit" << true << false << "larger than the limit";
    // Bytes that keep coming, each well inside the stall limit: the
    // deadline ends the request all the same.
    QTest::newRow("trickle past the deadline, get") << "trickle" << false << false << "time limit";
    QTest::newRow("trickle past the deadline, download") << "trickle" << true << false << "time limit";
    QTest::newRow("endless trickle") << "endless trickle" << false << false << "time limit";
}

void TestHttpClient::sizeCapAndDeadline()
{
    QFETCH(QString, server);
    QFETCH(bool, download);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    constexpr qint64 cap = 1024 * 1024;
    constexpr qint64 endless = 128 * 1024 * 1024;
    if (server == "endless")
        m_server->addEndlessResponse("/file", 200, 64 * 1024, 0, endless);
    else if (server == "endless 404")
        m_server->addEndlessResponse("/file", 404, 64 * 1024, 0, endless);
    else if (server == "announced")
        m_server->addEndlessResponse("/file", 200, 64 * 1024, 0, endless, qint64(1024) * 1024 * 1024);
    else if (server == "at limit")
        m_server->addResponse("/file", 200, patterned(int(cap)));
    else if (server == "over limit")
        m_server->addResponse("/file", 200, patterned(int(cap) + 1));
    else if (server == "trickle")   // 4 s in all, a piece every 100 ms
        m_server->addTrickledResponse("/file", 200, patterned(4000), 40, 100);
    else if (server == "endless trickle")   // 5 s in all, a byte every 20 ms
        m_server->addEndlessResponse("/file", 200, 1, 20, 250);

    // Connect and stall are set to 10 s, so only the deadline or the size cap can end these
    // requests.
    HttpClient::Limits limits;
    limits.connectMs = limits.stallMs = 10000;
    limits.deadlineMs = 1000;
    limits.maxBytes = cap;
    // The size rows get a 60 s deadline, so that only the byte cap can stop them.
    if (!server.contains("trickle"))
        limits.deadlineMs = 60000;   // the size, not the time, is what these try

    const QString target = m_dir->filePath("Cryoledger");
    // Because the peak never falls, the difference measured after the call is the growth this one
    // request caused; this is why the data rows put the size rows first, while the peak is still
    // low.
    const qint64 peakBefore = peakMemory();
    QElapsedTimer clock;
    clock.start();
    const HttpClient::Result r = download ? m_http.download(m_server->url("/file"), target, limits)
                                          : m_http.get(m_server->url("/file"), limits);
    const qint64 elapsed = clock.elapsed();

    QVERIFY2(r.ok == ok, qPrintable(r.error));
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    if (ok) {
        QCOMPARE(r.body.size(), cap);
        return;
    }
    QCOMPARE(r.status, 0);
    QVERIFY(r.body.isEmpty());
    QVERIFY(!QFile::exists(target));
    if (error.contains("time")) {
        // 3 s against a 1 s deadline: the trickles would take 4 s and 5 s, so finishing in time
        // shows that the deadline cut them off.
        QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    } else {
        // Broken off near the limit: the server got nowhere near its end.
        QVERIFY2(m_server->bytesSent("/file") < endless / 4, qPrintable(QString::number(m_server->bytesSent("/file"))));
        QVERIFY2(peakMemory() - peakBefore < 48 * 1024 * 1024,
                 qPrintable(QString::number(peakMemory() - peakBefore)));
    }
}

void TestHttpClient::serverUrl_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // With no value or an empty one the built-in address is used; base and path are joined with
    // exactly one slash, and doubled slashes are collapsed.
    QTest::newRow("absent, leading slash") << false << "" << "/updates/version.txt"
                                           << "https://www.cryoledger.org/updates/version.txt";
    QTest::newRow("absent, no leading slash") << false << "" << "updates/version.txt"
                                              << "https://www.cryoledger.org/updates/version.txt";
    QTest::newRow("empty value") << true << "" << "/a.ini" << "https://www.cryoledger.org/a.ini";
    QTest::newRow("stored http address kept") << true << "http://www.cryoledger.org" << "/a.ini"
                                              << "http://www.cryoledger.org/a.ini";
    QTest::newRow("no slashes") << true << "http://127.0.0.1:8080" << "a.ini" << "http://127.0.0.1:8080/a.ini";
    QTest::newRow("base slash") << true << "http://127.0.0.1:8080/" << "a.ini" << "http://127.0.0.1:8080/a.ini";
    QTest::newRow("path slash") << true << "http://127.0.0.1:8080" << "/a.ini" << "http://127.0.0.1:8080/a.ini";
    QTest::newRow("both slashes") << true << "http://127.0.0.1:8080/" << "/a.ini" << "http://127.0.0.1:8080/a.ini";
    QTest::newRow("base with folder, doubled slashes")
        << true << "https://127.0.0.1/cryo//" << "//public/download/text/x.ini"
        << "https://127.0.0.1/cryo/public/download/text/x.ini";
}

void TestHttpClient::serverUrl()
{
    QFETCH(bool, present);
    QFETCH(QString, stored);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    IniFile settingsFile(m_dir->filePath("Cryoledger_en.ini"));
    // A Database entry is written in every row, so the settings file has content even where the
    // server key is left out.
    settingsFile.writeString("Database", "User", "SYSDBA");
    if (present)
        settingsFile.writeString(HttpClient::ServerKey.section, HttpClient::ServerKey.key, stored);

    AppSettings settings(m_dir->path());
    QCOMPARE(HttpClient::serverUrl(settings, path).toString(), expected);
}

void TestHttpClient::tls_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("download");
    QTest::newRow("self-signed, get refused") << false << false;
    QTest::newRow("self-signed, download refused") << false << true;
    // The same server once its certificate is a trusted authority: the
    // refusal above is the certificate check, not a missing TLS backend.
    QTest::newRow("trusted, get") << true << false;
    QTest::newRow("trusted, download") << true << true;
}

void TestHttpClient::tls()
{
    QFETCH(bool, trusted);
    QFETCH(bool, download);
    // Fails the row outright when there is no TLS backend, instead of letting the refused rows
    // pass for the wrong reason.
    QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend");

    LoopbackHttpServer server(LoopbackHttpServer::Mode::Tls);
    QVERIFY(server.port() != 0);
    QCOMPARE(server.url("/file").scheme(), QStringLiteral("https"));
    server.addResponse("/file", 200, "[StrainText]\n0=Name:\n");

    // The default configuration applies to the whole process; it is restored right after the
    // request, so trust in this server does not leak into later rows.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    if (trusted) {
        QSslConfiguration config = original;
        config.addCaCertificate(server.certificate());
        QSslConfiguration::setDefaultConfiguration(config);
    }
    const QString target = m_dir->filePath("Cryoledger_en.ini");
    const HttpClient::Result r =
        download ? m_http.download(server.url("/file"), target, 10000) : m_http.get(server.url("/file"), 10000);
    QSslConfiguration::setDefaultConfiguration(original);

    QVERIFY2(r.ok == trusted, qPrintable(r.error));
    // The refused rows expect no hit at all: the certificate check fails before any request is
    // sent.
    QCOMPARE(server.hits("/file"), trusted ? 1 : 0);   // nothing was asked over a refused connection
    QCOMPARE(QFile::exists(target), trusted && download);
    if (trusted) {
        QCOMPARE(r.status, 200);
        // A download puts the body into the file, so its result body is empty.
        QCOMPARE(r.body, download ? QByteArray() : QByteArray("[StrainText]\n0=Name:\n"));
    } else {
        QCOMPARE(r.status, 0);
        QVERIFY(r.body.isEmpty());
        QVERIFY(!r.error.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
