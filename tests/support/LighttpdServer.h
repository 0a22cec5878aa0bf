#pragma once

#include "support/ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

// A WebDAV server of our own on 127.0.0.1 for one test: lighttpd with mod_webdav serving a
// temporary folder, basic auth from a users file, stopped by its process id. Header only.
class LighttpdServer {
public:
    static constexpr const char *user = "alice";
    static constexpr const char *password = "correct horse";

    LighttpdServer() { start(); }

    bool isRunning() const { return m_server.isRunning(); }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/dav/").arg(m_server.port())); }
    // The folder the server serves as /dav/.
    QString folder() const { return m_root.filePath(QStringLiteral("www/dav")); }
    QString log() const
    {
        QFile file(m_root.filePath(QStringLiteral("error.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The server reads its users file at every request, so this takes effect at once.
    void setPassword(const QString &newPassword)
    {
        write(QStringLiteral("users"), QStringLiteral("%1:%2\n").arg(QLatin1String(user), newPassword));
    }

    void start()
    {
        QDir().mkpath(folder());
        setPassword(QLatin1String(password));
        const QString root = m_root.path();
        write(QStringLiteral("lighttpd.conf"),
            QStringLiteral("server.document-root = \"%1/www\"\n"
                           "server.bind = \"127.0.0.1\"\n"
                           "server.port = %2\n"
                           "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_webdav\")\n"
                           "server.stat-cache-engine = \"disable\"\n"
                           "server.upload-dirs = (\"%1\")\n"
                           "server.errorlog = \"%1/error.log\"\n"
                           "server.max-request-size = 65536\n"
                           "mimetype.assign = (\".json\" => \"application/json\", \"\" => "
                           "\"application/octet-stream\")\n"
                           "webdav.activate = \"enable\"\n"
                           "webdav.is-readonly = \"disable\"\n"
                           "webdav.sqlite-db-name = \"%1/webdav.db\"\n"
                           "auth.backend = \"plain\"\n"
                           "auth.backend.plain.userfile = \"%1/users\"\n"
                           "auth.require = (\"/\" => (\"method\" => \"basic\", \"realm\" => \"Lumivane\", "
                           "\"require\" => \"valid-user\"))\n")
                .arg(root)
                .arg(m_server.port()));
        m_server.start(QStringLiteral("/usr/sbin/lighttpd"),
            {QStringLiteral("-D"), QStringLiteral("-f"), m_root.filePath(QStringLiteral("lighttpd.conf"))});
    }

    void stop() { m_server.stop(); }

private:
    void write(const QString &name, const QString &text)
    {
        QFile file(m_root.filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }

    QTemporaryDir m_root;
    ServerProcess m_server;
};
