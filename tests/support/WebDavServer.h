/*
 * Runs one throwaway web server process per object and hides the differences between four server
 * programs behind one interface. Construction starts the server straight away: start() makes the
 * folders, stores the login, then writes a configuration file or builds a command line for the
 * chosen kind and hands it to the ServerProcess member. What a server needs on disk lives under
 * one temporary folder, with the served tree in www/dav and the configuration, users and log files
 * beside www, out of reach of requests. That folder outlives stop(), so a later start() serves the
 * same content with the current password.
 */
#pragma once

#include "support/ServerProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

// A WebDAV server of our own on 127.0.0.1 for one test, from the distribution's packages:
// lighttpd with mod_webdav, Apache httpd with mod_dav_fs, nginx with the dav-ext module, or
// rclone serve webdav. Each serves a temporary folder as /dav/ with basic auth and is stopped
// by its process id. A server that is not installed does not start: tests fail, not skip.
// Header only.
class WebDavServer {
public:
    enum class Kind { lighttpd, apache, nginx, rclone };
    static constexpr const char *user = "alice";
    static constexpr const char *password = "correct horse";

    // The constructor reports no failure itself, so callers ask isRunning() afterwards and can
    // print log() to see why.
    explicit WebDavServer(Kind kind)
        : m_kind(kind)
    {
        start();
    }

    static const char *name(Kind kind)
    {
        switch (kind) {
        case Kind::lighttpd:
            return "lighttpd";
        case Kind::apache:
            return "apache";
        case Kind::nginx:
            return "nginx";
        case Kind::rclone:
            return "rclone";
        }
        // Reached only by a value outside the enumerators; leaving out a default case lets the
        // compiler warn when a new kind is not handled above.
        return "";
    }

    Kind kind() const { return m_kind; }
    bool isRunning() const { return m_server.isRunning(); }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/dav/").arg(m_server.port())); }
    // The folder the server serves as /dav/.
    QString folder() const { return m_root.filePath(QStringLiteral("www/dav")); }
    QString log()
    {
        // Joins what the process printed with error.log, the file the three written configurations
        // name. rclone is given no such file, so its log is the process output alone.
        QFile file(m_root.filePath(QStringLiteral("error.log")));
        return m_server.output()
            + (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }

    // lighttpd, Apache and nginx read their users file at every request; rclone takes its
    // login when it starts, so it starts again.
    void setPassword(const QString &newPassword)
    {
        // Stored for every kind, because start() passes this member back in here: a changed
        // password therefore survives a stop and start.
        m_password = newPassword;
        if (m_kind == Kind::rclone) {
            // While rclone is stopped, remembering the password is enough, as startRclone() puts
            // it on the command line. This check also ends the recursion: start() calls
            // setPassword(), which must not call start() again.
            if (isRunning()) {
                stop();
                start();
            }
            return;
        }
        // lighttpd's "plain" backend compares the password as written, so "changed" gives the line
        // "alice:changed". The other two read the {SHA} form, which is the Base64 text of the raw
        // 20-byte digest, not of its hexadecimal spelling.
        const QByteArray secret = m_kind == Kind::lighttpd
            ? newPassword.toUtf8()
            : "{SHA}" + QCryptographicHash::hash(newPassword.toUtf8(), QCryptographicHash::Sha1).toBase64();
        write(QStringLiteral("users"), QByteArray(user) + ':' + secret + '\n');
    }

    void start()
    {
        // Call this on a stopped server. mkpath() also succeeds on a folder that exists, so a
        // restart keeps the files already there.
        QDir().mkpath(folder());
        // The Apache and nginx configurations put their pid, lock and temporary body files in run,
        // which has to exist before they start.
        QDir().mkpath(m_root.filePath(QStringLiteral("run")));
        // Writes the users file before the server that reads it is launched; for rclone it merely
        // stores the same password again.
        setPassword(m_password);
        switch (m_kind) {
        case Kind::lighttpd:
            return startLighttpd();
        case Kind::apache:
            return startApache();
        case Kind::nginx:
            return startNginx();
        case Kind::rclone:
            return startRclone();
        }
    }

    void stop() { m_server.stop(); }

private:
    QString path(const char *name) const { return m_root.filePath(QString::fromLatin1(name)); }

    void startLighttpd()
    {
        // The first arg() fills every %1 with the temporary folder, the second fills %2 with the
        // port. The document root is www, not www/dav, so that the address /dav/ leads to
        // folder(). With the stat cache disabled, files a test changes directly on disk are not
        // hidden by remembered file information.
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
                .arg(m_root.path())
                .arg(m_server.port())
                .toUtf8());
        // -D keeps lighttpd in the foreground, so the process started here is the server itself
        // and stop() ends it.
        m_server.start(QStringLiteral("/usr/sbin/lighttpd"),
            {QStringLiteral("-D"), QStringLiteral("-f"), path("lighttpd.conf")});
    }

    void startApache()
    {
        QString modules;
        // The configuration stands alone, so each module its directives need is loaded by hand:
        // "dav" becomes "LoadModule dav_module /usr/lib/apache2/modules/mod_dav.so". A directive
        // from a module not in this list would keep Apache from starting.
        for (const char *module : {"mpm_event", "authn_core", "authn_file", "authz_core", "authz_user",
                 "auth_basic", "dav", "dav_fs", "mime"})
            modules += QStringLiteral("LoadModule %1_module /usr/lib/apache2/modules/mod_%1.so\n")
                           .arg(QLatin1String(module));
        // Both arg() calls bind to the literal alone, before the module lines are joined in front.
        // TypesConfig points at /dev/null because mod_mime would otherwise look for a types file
        // under ServerRoot.
        write(QStringLiteral("httpd.conf"),
            (modules
                + QStringLiteral("ServerRoot \"%1\"\n"
                                 "ServerName 127.0.0.1\n"
                                 "Listen 127.0.0.1:%2\n"
                                 "PidFile \"%1/run/httpd.pid\"\n"
                                 "Mutex file:%1/run default\n"
                                 "ErrorLog \"%1/error.log\"\n"
                                 "TypesConfig /dev/null\n"
                                 "AddType application/json .json\n"
                                 "DocumentRoot \"%1/www\"\n"
                                 "DavLockDB \"%1/run/locks\"\n"
                                 "<Location /dav/>\n"
                                 "  Dav On\n"
                                 "  AuthType Basic\n"
                                 "  AuthName Lumivane\n"
                                 "  AuthUserFile \"%1/users\"\n"
                                 "  Require valid-user\n"
                                 "</Location>\n")
                      .arg(m_root.path())
                      .arg(m_server.port()))
                .toUtf8());
        m_server.start(QStringLiteral("/usr/sbin/apache2"),
            {QStringLiteral("-f"), path("httpd.conf"), QStringLiteral("-D"), QStringLiteral("FOREGROUND")});
    }

    void startNginx()
    {
        // "daemon off" keeps nginx as the child that was started. The lock zone is declared at the
        // http level and used by name in the location, so both names must match.
        write(QStringLiteral("nginx.conf"),
            QStringLiteral("load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n"
                           "daemon off;\n"
                           // One process: as root its workers would otherwise run as nobody.
                           "master_process off;\n"
                           "pid %1/run/nginx.pid;\n"
                           "error_log %1/error.log;\n"
                           "events { worker_connections 256; }\n"
                           "http {\n"
                           "  access_log off;\n"
                           "  client_body_temp_path %1/run/body;\n"
                           "  dav_ext_lock_zone zone=lumivane:1m;\n"
                           "  types { application/json json; }\n"
                           "  server {\n"
                           "    listen 127.0.0.1:%2;\n"
                           "    root %1/www;\n"
                           "    location /dav/ {\n"
                           "      dav_methods PUT DELETE MKCOL COPY MOVE;\n"
                           "      dav_ext_methods PROPFIND OPTIONS LOCK UNLOCK;\n"
                           "      dav_ext_lock zone=lumivane;\n"
                           "      auth_basic Lumivane;\n"
                           "      auth_basic_user_file %1/users;\n"
                           "    }\n"
                           "  }\n"
                           "}\n")
                .arg(m_root.path())
                .arg(m_server.port())
                .toUtf8());
        // -e names the error log for messages from before the configuration is read; without it
        // nginx would first try its built-in path.
        m_server.start(QStringLiteral("/usr/sbin/nginx"),
            {QStringLiteral("-p"), m_root.path(), QStringLiteral("-e"), path("error.log"),
                QStringLiteral("-c"), path("nginx.conf")});
    }

    void startRclone()
    {
        // rclone gets folder() itself as its root, so --baseurl has to add the /dav prefix that
        // the others get from their directory layout. --config keeps it away from the user's own
        // rclone settings.
        m_server.start(QStringLiteral("/usr/bin/rclone"),
            {QStringLiteral("serve"), QStringLiteral("webdav"), folder(), QStringLiteral("--addr"),
                QStringLiteral("127.0.0.1:%1").arg(m_server.port()), QStringLiteral("--baseurl"),
                QStringLiteral("/dav"), QStringLiteral("--user"), QString::fromLatin1(user),
                QStringLiteral("--pass"), m_password, QStringLiteral("--config"), path("rclone.conf")});
    }

    void write(const QString &name, const QByteArray &bytes)
    {
        // Truncating matters when the users file is rewritten: no tail of a longer old password
        // stays behind.
        QFile file(m_root.filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    Kind m_kind;
    QString m_password = QString::fromLatin1(password);
    // Declared before m_server, and so destroyed after it: the folder still exists while the
    // process object is torn down.
    QTemporaryDir m_root;
    ServerProcess m_server;
};
