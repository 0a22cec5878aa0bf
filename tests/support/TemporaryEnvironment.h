#pragma once

#include "shell/LaunchEnvironment.h"
#include "shell/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// A data directory and a settings file of their own for one test, removed afterwards.
// Header only: it is used by test programs that link the application shell.
class TemporaryEnvironment {
public:
    TemporaryEnvironment()
    {
        QDir().mkpath(dataDirectory());
        reopenDefaults();
    }

    bool isValid() const { return m_root.isValid(); }
    QString root() const { return m_root.path(); }
    QString dataDirectory() const { return m_root.filePath(QStringLiteral("data")); }
    QString dataFile(const QString &name) const { return QDir(dataDirectory()).filePath(name); }
    QString settingsPath() const { return m_root.filePath(QStringLiteral("Lumivane.conf")); }

    UserDefaults &defaults() { return *m_defaults; }
    std::shared_ptr<UserDefaults> sharedDefaults() { return m_defaults; }
    LaunchEnvironment environment() { return LaunchEnvironment(dataDirectory(), m_defaults); }

    // A fresh reader of the settings file, as the next launch would have.
    UserDefaults &reopenDefaults()
    {
        m_defaults = std::make_shared<UserDefaults>(settingsPath());
        return *m_defaults;
    }

    // Replaces the settings file (as a user editing it by hand) and reopens it.
    UserDefaults &writeSettingsFile(const QByteArray &content)
    {
        m_defaults.reset();
        QFile file(settingsPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
        file.close();
        return reopenDefaults();
    }

    QByteArray settingsFileContent() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_root;
    std::shared_ptr<UserDefaults> m_defaults;
};
