/*
 * Serves scripted HTTP responses on a loopback port, either plain or over TLS with a certificate
 * that OpenSSL makes at construction. Tests queue responses per path with the add methods.
 * onNewConnection wires up each accepted socket, and onReadyRead buffers data until a full request
 * head arrives, counts the hit, takes the path's next response and writes a head. The body then
 * follows whole, cut short, in timed chunks, or generated piece by piece by sendEndless.
 * Per-socket buffers in m_pending are dropped on disconnect.
 */
#include "LoopbackHttpServer.h"

#include <QTimer>
#include <memory>

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// BIO_get_mem_data points into the BIO's own buffer; QByteArray copies those bytes, so the result
// stays valid after BIO_free.
QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// A fresh EC key and a self-signed certificate for 127.0.0.1, valid for a day.
bool makeSelfSigned(QSslCertificate *certificate, QSslKey *key)
{
    EVP_PKEY *pkey = EVP_EC_gen("P-256");
    X509 *x509 = X509_new();
    bool ok = pkey && x509;
    if (ok) {
        // Version value 2 marks an X.509 v3 certificate, which the subject alt name extension
        // below needs. The certificate becomes valid an hour before now.
        X509_set_version(x509, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
        X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x509), 24 * 3600);
        X509_set_pubkey(x509, pkey);
        X509_NAME *name = X509_get_subject_name(x509);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject and the certificate is signed with its own key, which makes it
        // self-signed. The IP subject alt name is what a client matches against 127.0.0.1.
        X509_set_issuer_name(x509, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x509, x509, nullptr, nullptr, 0);
        X509_EXTENSION *san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        ok = san && X509_add_ext(x509, san, -1) == 1;
        X509_EXTENSION_free(san);
        ok = ok && X509_sign(x509, pkey, EVP_sha256()) > 0;
    }
    if (ok) {
        BIO *certBio = BIO_new(BIO_s_mem());
        BIO *keyBio = BIO_new(BIO_s_mem());
        ok = PEM_write_bio_X509(certBio, x509) == 1
             && PEM_write_bio_PrivateKey(keyBio, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (ok) {
            *certificate = QSslCertificate(bioBytes(certBio), QSsl::Pem);
            *key = QSslKey(bioBytes(keyBio), QSsl::Ec, QSsl::Pem);
        }
        BIO_free(certBio);
        BIO_free(keyBio);
    }
    X509_free(x509);
    EVP_PKEY_free(pkey);
    // This is also false when Qt could not parse the PEM text it was given.
    return ok && !certificate->isNull() && !key->isNull();
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(Mode mode)
    : m_mode(mode)
{
    // The QSslServer is owned by m_server through its QTcpServer base. If no certificate can be
    // made, the constructor returns before connect and listen, so no request is ever served.
    if (mode == Mode::Tls) {
        auto *server = new QSslServer;
        m_server.reset(server);
        QSslKey key;
        if (makeSelfSigned(&m_certificate, &key)) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(m_certificate);
            config.setPrivateKey(key);
            config.setPeerVerifyMode(QSslSocket::VerifyNone);   // no client certificates
            server->setSslConfiguration(config);
        } else {
            qWarning("LoopbackHttpServer: no self-signed certificate could be made");
            return;   // not listening: port() is 0
        }
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // Unlike newConnection, this waits for a TLS connection's handshake.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port; port() reads back the chosen one.
    m_server->listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The server and its sockets first: a closing socket still finds m_pending.
    m_server.reset();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    const QString p = path.startsWith(u'/') ? path : u'/' + path;
    const char *scheme = m_mode == Mode::Tls ? "https" : "http";
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(port()).arg(p));
}

void LoopbackHttpServer::addResponse(const QString &path, int status, const QByteArray &body)
{
    Response r;
    r.status = status;
    r.body = body;
    m_responses[path].append(r);
}

void LoopbackHttpServer::addRedirect(const QString &path, int status, const QByteArray &location)
{
    Response r;
    r.status = status;
    r.location = location;
    m_responses[path].append(r);
}

void LoopbackHttpServer::addTruncatedResponse(const QString &path, int status, const QByteArray &body,
                                              int sentBytes)
{
    Response r;
    r.status = status;
    r.body = body;
    r.sentBytes = sentBytes;
    m_responses[path].append(r);
}

void LoopbackHttpServer::addTrickledResponse(const QString &path, int status, const QByteArray &body, int chunks,
                                             int intervalMs)
{
    Response r;
    r.status = status;
    r.body = body;
    // At least one chunk; with exactly one, onReadyRead sends the body at once instead of using a
    // timer.
    r.chunks = qMax(1, chunks);
    r.intervalMs = intervalMs;
    m_responses[path].append(r);
}

void LoopbackHttpServer::addStalledResponse(const QString &path, int status, const QByteArray &body, int sentBytes)
{
    Response r;
    r.status = status;
    r.body = body;
    r.sentBytes = sentBytes;
    r.hold = true;
    m_responses[path].append(r);
}

void LoopbackHttpServer::addEndlessResponse(const QString &path, int status, int pieceBytes, int intervalMs,
                                            qint64 stopAfterBytes, qint64 announcedLength)
{
    Response r;
    r.status = status;
    r.endless = true;
    // At least one byte per piece, so every call of the sender makes progress and the letter index
    // never divides by zero.
    r.pieceBytes = qMax(1, pieceBytes);
    r.intervalMs = intervalMs;
    r.stopAfter = stopAfterBytes;
    r.announced = announcedLength;
    m_responses[path].append(r);
}

void LoopbackHttpServer::sendEndless(QTcpSocket *socket, const QString &path, const Response &r)
{
    // The counter is shared by the copies of the lambda and belongs to this one socket, while
    // m_sent adds up over every request for the path.
    auto sent = std::make_shared<qint64>(0);
    // The next piece only once the last has mostly gone, so nothing piles up here.
    auto next = [this, socket, path, r, sent] {
        // Skips a tick while the socket is closed or more than four pieces are still unsent.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 4 * r.pieceBytes)
            return;
        if (*sent >= r.stopAfter) {
            socket->disconnectFromHost();
            return;
        }
        // The last piece is trimmed to the limit. With pieceBytes 1000 and stopAfter 2500, pieces
        // of 1000, 1000 and 500 are sent, and the next call closes the connection. Each piece is
        // filled with one letter by piece index: piece 0 'a', piece 1 'b', piece 26 'a' again.
        const qsizetype size = qsizetype(qMin<qint64>(r.pieceBytes, r.stopAfter - *sent));
        socket->write(QByteArray(size, char('a' + (*sent / r.pieceBytes) % 26)));
        *sent += size;
        m_sent[path] += size;
    };
    // The timer is a child of the socket, so it dies with it. Without an interval, each
    // bytesWritten asks for the next piece, and the direct call sends the first.
    if (r.intervalMs > 0) {
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, next);
        timer->start(r.intervalMs);
    } else {
        connect(socket, &QTcpSocket::bytesWritten, socket, next);
        next();
    }
}

int LoopbackHttpServer::hits(const QString &path) const
{
    return m_hits.value(path);
}

void LoopbackHttpServer::setDropConnections(bool drop)
{
    m_drop = drop;
}

void LoopbackHttpServer::onNewConnection()
{
    // Drains every connection waiting at the time of the signal.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // deleteLater, because the socket is still emitting its own signal here.
            m_pending.remove(socket);
            socket->deleteLater();
        });
        // A TLS connection is handed over after its handshake, when the
        // request may have arrived already.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    // GET requests have no body: the head is the whole request.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // For example, "GET /file?x=1 HTTP/1.1" gives the path "/file". A request line without a
    // target gives an empty path. Clearing the buffer discards anything received after the head.
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    buffer.clear();

    const QList<QByteArray> parts = requestLine.split(' ');
    QString path = parts.size() >= 2 ? QString::fromUtf8(parts.at(1)) : QString();
    const qsizetype query = path.indexOf(u'?');
    if (query >= 0)
        path.truncate(query);
    // Counted before the drop check, so dropped requests are counted as hits too.
    ++m_hits[path];

    if (m_drop) {
        socket->abort();
        return;
    }

    // A path with nothing queued gets a default Response: 404 with an empty body and
    // Content-Length 0.
    const Response r = nextResponse(path);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    // An endless body without an announced length has no Content-Length, so only the close marks
    // its end.
    if (!r.endless)
        head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    else if (r.announced >= 0)
        head += "Content-Length: " + QByteArray::number(r.announced) + "\r\n";
    if (!r.location.isEmpty())
        head += "Location: " + r.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (r.endless) {
        sendEndless(socket, path, r);
        return;
    }
    if (r.chunks > 1) {
        // The timer belongs to the socket, so a closed connection stops it.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<int>(0);
        // The piece size is rounded up: a 10-byte body in 3 chunks is sent as 4, 4 and 2 bytes.
        // The first piece goes out only at the first tick, after intervalMs.
        const qsizetype piece = (r.body.size() + r.chunks - 1) / r.chunks;
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, piece, body = r.body] {
            socket->write(body.mid(*sent, piece));
            *sent += int(piece);
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(r.intervalMs);
        return;
    }
    // With sentBytes at -1 the whole body is sent; with hold set the connection stays open after
    // the partial body.
    socket->write(r.sentBytes < 0 ? r.body : r.body.left(r.sentBytes));
    if (r.hold)
        return;
    // Closes once everything written has gone out.
    socket->disconnectFromHost();
}

LoopbackHttpServer::Response LoopbackHttpServer::nextResponse(const QString &path)
{
    QList<Response> &queue = m_responses[path];
    if (queue.isEmpty())
        return Response();
    // The last response stays queued and repeats: a queue of A then B serves A, B, B, B and so on.
    return queue.size() > 1 ? queue.takeFirst() : queue.first();
}

QByteArray LoopbackHttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Any other code gets this placeholder reason; the numeric code in the status line stays
    // exact.
    default: return "Status";
    }
}
