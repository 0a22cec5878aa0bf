#pragma once

#include <QByteArray>
#include <QProcess>
#include <QUrl>

// A server in a process of its own on 127.0.0.1 that answers every request with a status line
// and then the same bytes for ever (no length, no chunks: until the connection closes), and
// says how many bytes the client took before it hung up. Header only.
class EndlessHttpServer {
public:
    EndlessHttpServer(const QByteArray &status, const QByteArray &repeated)
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(script),
            QString::fromLatin1(status.toBase64()), QString::fromLatin1(repeated.toBase64())});
        m_process.start();
        if (!m_process.waitForStarted(timeout))
            return;
        const QByteArray line = readLine();
        if (line.startsWith("port "))
            port = line.mid(5).toInt();
    }
    ~EndlessHttpServer()
    {
        m_process.kill();
        m_process.waitForFinished(timeout);
    }

    QUrl url(const QString &path = QStringLiteral("/endless")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    // The bytes the client had taken when it closed its next connection; -1 when none closed.
    qint64 takenBeforeHangUp()
    {
        const QByteArray line = readLine();
        return line.startsWith("closed ") ? line.mid(7).toLongLong() : -1;
    }

    int port = 0;

private:
    static constexpr int timeout = 60000;

    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(timeout))
                return {};
        }
        return m_process.readLine().trimmed();
    }

    // Gives up by itself after 4 GiB, so a client that never stops cannot keep it busy.
    static constexpr const char *script = R"(
import base64, socket, sys, threading
status = base64.b64decode(sys.argv[1])
repeated = base64.b64decode(sys.argv[2])
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
print("port", server.getsockname()[1])
def serve(connection):
    connection.recv(65536)
    taken = 0
    try:
        connection.sendall(b"HTTP/1.1 " + status + b"\r\nConnection: close\r\n\r\n")
        while taken < 4 * 1024 * 1024 * 1024:
            taken += connection.send(repeated)
    except OSError:
        pass
    print("closed", taken)
    connection.close()
while True:
    connection, _ = server.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
)";
    QProcess m_process;
};
