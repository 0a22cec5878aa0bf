#include "shell/UserDefaults.h"

#include "platform/files/PrivateFile.h"
#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>

namespace {

// INI files hold text, so a value read back from the file is a string; a value written in
// this process is still the typed value in QSettings' cache. Both forms are accepted.

std::optional<QString> toString(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> toBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return std::nullopt;
}

std::optional<double> toDouble(const QVariant &value)
{
    bool ok = false;
    double number = 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::LongLong) {
        number = value.toDouble(&ok);
    } else if (value.typeId() == QMetaType::QString) {
        number = value.toString().trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<qint64> toInteger(const QVariant &value)
{
    bool ok = false;
    qint64 number = 0;
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        number = value.toLongLong(&ok);
    else if (value.typeId() == QMetaType::QString)
        number = value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

UserDefaults::UserDefaults()
    : UserDefaults(standardFilePath())
{ }

UserDefaults::UserDefaults(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat)
{ }

QString UserDefaults::standardFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Lumivane/Lumivane.conf"));
}

QString UserDefaults::filePath() const
{
    return m_settings.fileName();
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

template <typename T>
std::optional<T> UserDefaults::lookup(const QString &key, std::optional<T> (*convert)(const QVariant &)) const
{
    if (m_settings.contains(key)) {
        if (std::optional<T> stored = convert(m_settings.value(key)))
            return stored;
    }
    if (const auto registered = m_registered.constFind(key); registered != m_registered.constEnd())
        return convert(*registered);
    return std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    return lookup<QString>(key, &toString);
}

bool UserDefaults::boolean(const QString &key) const
{
    return lookup<bool>(key, &toBool).value_or(false);
}

double UserDefaults::number(const QString &key) const
{
    return lookup<double>(key, &toDouble).value_or(0.0);
}

qint64 UserDefaults::integer(const QString &key) const
{
    return lookup<qint64>(key, &toInteger).value_or(0);
}

bool UserDefaults::hasStoredValue(const QString &key) const
{
    return m_settings.contains(key);
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    write(key, value);
}

void UserDefaults::setBool(const QString &key, bool value)
{
    write(key, value);
}

void UserDefaults::setDouble(const QString &key, double value)
{
    write(key, value);
}

void UserDefaults::setInteger(const QString &key, qint64 value)
{
    write(key, value);
}

void UserDefaults::remove(const QString &key)
{
    m_settings.remove(key);
    sync();
}

void UserDefaults::write(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    sync();
}

void UserDefaults::sync()
{
    // QSettings makes a missing folder and file with the umask's permissions, and later
    // saves keep the permissions of the file they replace: so both are made owner-only first.
    if (!m_filePrepared) {
        const QString path = filePath();
        PrivateFolder::make(QFileInfo(path).path());
        // A link in the file's place (a managed dotfile) is left to QSettings to follow.
        PrivateFile().open(path, PrivateFile::Access::read, PrivateFile::Creation::createIfMissing);
        m_filePrepared = true;
    }
    m_settings.sync();
}
