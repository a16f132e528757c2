#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

LoopbackHttpServer::LoopbackHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    const QString p = path.startsWith(u'/') ? path : u'/' + path;
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(p));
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
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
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
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    buffer.clear();

    const QList<QByteArray> parts = requestLine.split(' ');
    QString path = parts.size() >= 2 ? QString::fromUtf8(parts.at(1)) : QString();
    const qsizetype query = path.indexOf(u'?');
    if (query >= 0)
        path.truncate(query);
    ++m_hits[path];

    if (m_drop) {
        socket->abort();
        return;
    }

    const Response r = nextResponse(path);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    if (!r.location.isEmpty())
        head += "Location: " + r.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(r.sentBytes < 0 ? r.body : r.body.left(r.sentBytes));
    // Closes once everything written has gone out.
    socket->disconnectFromHost();
}

LoopbackHttpServer::Response LoopbackHttpServer::nextResponse(const QString &path)
{
    QList<Response> &queue = m_responses[path];
    if (queue.isEmpty())
        return Response();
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
    default: return "Status";
    }
}
