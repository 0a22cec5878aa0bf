#pragma once

#include "support/ServerProcess.h"

#include <QTemporaryDir>
#include <QUrl>

// A CalDAV server of our own on 127.0.0.1 for one test: xandikos serving a temporary folder,
// with its default calendar for the user principal /user/ and no login. Header only.
class CalDavServer {
public:
    CalDavServer()
    {
        m_server.start(QStringLiteral("xandikos"),
            {QStringLiteral("--defaults"), QStringLiteral("-d"), m_root.filePath(QStringLiteral("data")),
                QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(m_server.port())});
    }

    bool isRunning() const { return m_server.isRunning(); }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.port())); }
    QString log() { return m_server.output(); }

private:
    QTemporaryDir m_root;
    ServerProcess m_server;
};
