/*
 * Listens from construction on, collects the bytes of each socket until a request is complete with
 * its body, records it and writes back a reply. Tests fill `responses`, point a client at
 * `baseUrl` and then inspect `requests`.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A loopback HTTP server that answers every request with the next canned response (the
// last one repeats), for answers a real WebDAV server will not give on demand.
class FixedResponseServer : public QTcpServer {
public:
    QList<QByteArray> responses;
    QList<QByteArray> requests;

    FixedResponseServer()
    {
        // Port 0 lets the system choose a free port, which `baseUrl` reads back.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/dav/").arg(serverPort())); }

    // `headers` must end each of its lines with CRLF, as the blank line that closes the head
    // follows directly.
    static QByteArray response(int status, const QByteArray &headers = {}, const QByteArray &body = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status)
            + " X\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body;
    }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // The head can arrive in several pieces; what came so far stays in the buffer.
        if (end < 0)
            return;
        // Searched in lower case because header names ignore case. A match past `end` lies in the
        // body and does not count; without the header the length is 0. The 15 skips
        // "content-length:" itself.
        const qsizetype lengthAt = buffer.toLower().indexOf("content-length:");
        const qsizetype length = lengthAt >= 0 && lengthAt < end
            ? buffer.mid(lengthAt + 15, buffer.indexOf("\r\n", lengthAt) - lengthAt - 15)
                  .trimmed()
                  .toLongLong()
            : 0;
        // The 4 is the blank line's two CRLFs: with `end` at 100 and a length of 20, the request
        // is complete at 124 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        requests.append(buffer.left(end + 4 + length));
        buffer.remove(0, end + 4 + length);
        const QByteArray reply = responses.isEmpty() ? response(500)
            : responses.size() == 1                  ? responses.first()
                                                     : responses.takeFirst();
        socket->write(reply);
    }

    QHash<QTcpSocket *, QByteArray> m_buffers;
};
