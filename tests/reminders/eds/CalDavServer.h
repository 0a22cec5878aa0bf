#pragma once

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

// A CalDAV server of our own on 127.0.0.1 for one test: xandikos serving a temporary folder,
// with its default calendar for the user principal /user/ and no login. Header only.
class CalDavServer {
public:
    CalDavServer()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("xandikos"),
            {QStringLiteral("--defaults"), QStringLiteral("-d"), m_root.filePath(QStringLiteral("data")),
                QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(m_port)});
        if (!m_process.waitForStarted(60000))
            return;
        // Ready once it accepts connections.
        for (int attempt = 0; attempt < 6000 && isRunning(); ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (socket.waitForConnected(1000))
                return;
            QThread::msleep(10);
        }
    }
    ~CalDavServer()
    {
        if (!isRunning())
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
        m_process.waitForFinished(60000);
    }

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }
    QString log() { return QString::fromUtf8(m_process.readAll()); }

private:
    QTemporaryDir m_root;
    quint16 m_port = 0;
    QProcess m_process;
};
