#pragma once

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <signal.h>
#include <sys/prctl.h>

// A session bus of the test's own, run by dbus-daemon, so that nothing reaches the user's
// bus and each test decides which services exist. `serviceDirs` are where it looks for
// activatable services; `extraPolicy` is added to its rules; `environment` is what the
// services it starts see.
class PrivateBus {
public:
    explicit PrivateBus(const QStringList &serviceDirs = {}, const QString &extraPolicy = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QString dirs;
        for (const QString &dir : serviceDirs)
            dirs += QStringLiteral("<servicedir>%1</servicedir>").arg(dir);
        const QString config = QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
            "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>%2"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/>%3</policy></busconfig>")
                                   .arg(m_dir.path(), dirs, extraPolicy);
        QFile file(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(config.toUtf8());
        file.close();
        m_daemon.setProcessEnvironment(environment);
        // The bus ends with the test, also when the test crashes.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + file.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(60000)) { }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    // What the bus and the services it started have written so far.
    QString log()
    {
        m_log += QString::fromUtf8(m_daemon.readAllStandardError());
        return m_log;
    }

    ~PrivateBus()
    {
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(60000);
    }

    bool isValid() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

    // A new connection of this process to the bus.
    QDBusConnection connect()
    {
        const QString name = QUuid::createUuid().toString();
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

    // A folder for .service files, to be handed to the next bus.
    static QString serviceFile(const QTemporaryDir &dir, const QString &name, const QString &exec)
    {
        QFile file(QDir(dir.path()).filePath(name + QStringLiteral(".service")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(name, exec).toUtf8());
        return dir.path();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
    QString m_log;
};
