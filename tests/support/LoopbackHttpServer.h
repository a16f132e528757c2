#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <memory>

class QTcpSocket;

// A tiny HTTP/1.1 server on 127.0.0.1 for tests of code that downloads. It
// runs in the test's thread and serves whenever that thread's events are
// processed, e.g. inside HttpClient's local event loop. Every answer carries
// Content-Length and Connection: close. A path with no response gets 404.
// In TLS mode it speaks https with a self-signed certificate for 127.0.0.1
// made when the server is, which no client trusts unless told to.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Plain, Tls };
    explicit LoopbackHttpServer(Mode mode = Mode::Plain);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    // http://127.0.0.1:<port><path>, https in TLS mode
    QUrl url(const QString &path) const;
    // The server's certificate in TLS mode, null otherwise.
    QSslCertificate certificate() const { return m_certificate; }

    // Responses for one path are served in the order added; the last repeats.
    void addResponse(const QString &path, int status, const QByteArray &body);
    // A redirect answer with a Location header.
    void addRedirect(const QString &path, int status, const QByteArray &location);
    // Announces the whole body's length but sends only its first sentBytes,
    // then closes: a transfer broken off half-way.
    void addTruncatedResponse(const QString &path, int status, const QByteArray &body, int sentBytes);

    // Sends the body in `chunks` pieces, one every intervalMs: a slow line
    // that keeps delivering.
    void addTrickledResponse(const QString &path, int status, const QByteArray &body, int chunks, int intervalMs);
    // Announces the whole body, sends its first sentBytes, then says nothing
    // more and keeps the connection open: a server stalled mid-transfer.
    void addStalledResponse(const QString &path, int status, const QByteArray &body, int sentBytes);

    // A body with no end: pieces of pieceBytes, one every intervalMs (0: as
    // fast as the connection takes them), with no Content-Length unless
    // announcedLength is given. Bytes are made as they go, so the server
    // holds no body; after stopAfterBytes it closes, so a client that never
    // stops still returns.
    void addEndlessResponse(const QString &path, int status, int pieceBytes, int intervalMs, qint64 stopAfterBytes,
                            qint64 announcedLength = -1);
    // Body bytes written for a path so far, over all its requests.
    qint64 bytesSent(const QString &path) const { return m_sent.value(path); }

    // Requests received for a path (query string ignored).
    int hits(const QString &path) const;

    // Read each request, then close the connection without answering.
    void setDropConnections(bool drop);

private:
    struct Response
    {
        int status = 404;
        QByteArray body;
        QByteArray location;
        int sentBytes = -1;   // -1: the whole body
        int chunks = 1;
        int intervalMs = 0;
        bool hold = false;    // keep the connection open after sentBytes
        // Endless: pieces made as they go, until stopAfter bytes.
        bool endless = false;
        int pieceBytes = 0;
        qint64 stopAfter = 0;
        qint64 announced = -1;
    };
    void sendEndless(QTcpSocket *socket, const QString &path, const Response &r);

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    Response nextResponse(const QString &path);
    static QByteArray reasonPhrase(int status);

    QHash<QString, QList<Response>> m_responses;
    QHash<QString, int> m_hits;
    QHash<QString, qint64> m_sent;
    QHash<QTcpSocket *, QByteArray> m_pending;
    bool m_drop = false;
    Mode m_mode;
    QSslCertificate m_certificate;
    // Last, so it and its sockets go first: a closing socket still finds m_pending.
    std::unique_ptr<QTcpServer> m_server;
};
