#pragma once

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// A server program run for one test on a free port of 127.0.0.1 (the same port on every
// start), stopped by its own process id. Header only.
class ServerProcess {
public:
    ServerProcess()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    ~ServerProcess() { stop(); }

    quint16 port() const { return m_port; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString output() { return QString::fromUtf8(m_process.readAll()); }

    // Returns once the server accepts connections, or has ended.
    void start(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(60000))
            return;
        for (int attempt = 0; attempt < 6000 && isRunning(); ++attempt) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (probe.waitForConnected(1000))
                return;
            QThread::msleep(10);
        }
    }

    void stop()
    {
        if (!isRunning())
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
        m_process.waitForFinished(60000);
    }

private:
    quint16 m_port = 0;
    QProcess m_process;
};
