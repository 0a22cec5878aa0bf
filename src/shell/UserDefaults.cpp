#include "shell/UserDefaults.h"

#include "foundation/Log.h"
#include "platform/files/PrivateFile.h"
#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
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

// A key with its value as QSettings writes it: a character of the value takes at most six
// bytes there (an escape).
constexpr qsizetype longestKeptLine = 8 * UserDefaults::longestValue;

// Reads on past the end of the line being read.
void skipRestOfLine(QFile &file, QByteArray &buffer)
{
    for (qint64 length; (length = file.readLine(buffer.data(), buffer.size())) > 0;) {
        if (buffer[length - 1] == '\n')
            return;
    }
}

} // namespace

UserDefaults::UserDefaults()
    : UserDefaults(standardFilePath())
{ }

UserDefaults::UserDefaults(const QString &filePath)
    : m_filePath(filePath)
{ }

QString UserDefaults::standardFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Lumivane/Lumivane.conf"));
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

void UserDefaults::setKnownKeys(const QStringList &keys)
{
    m_knownKeys.clear();
    for (const QString &key : keys)
        m_knownKeys.insert(key.toUtf8());
}

QSettings &UserDefaults::settings() const
{
    if (!m_settings) {
        keepOnlyKnownKeys();
        m_settings.emplace(m_filePath, QSettings::IniFormat);
    }
    return *m_settings;
}

void UserDefaults::keepOnlyKnownKeys() const
{
    QFile file(m_filePath);
    const qint64 size = file.size();
    if (m_knownKeys.isEmpty() || size <= largestReadWhole || !file.open(QIODevice::ReadOnly))
        return;
    // The application's keys are plain names in the general section, one line each, as
    // QSettings writes them; their lines are kept as they stand, so they read back the same.
    // Lines are read a bounded piece at a time: one far longer than any key with its value
    // is passed over unread, whatever its key.
    QMap<QByteArray, QByteArray> lines;
    QByteArray line(longestKeptLine + 2, Qt::Uninitialized);
    bool general = true;
    for (qint64 length; (length = file.readLine(line.data(), line.size())) > 0;) {
        if (line[length - 1] != '\n' && !file.atEnd()) {
            skipRestOfLine(file, line);
            continue;
        }
        const QByteArray trimmed = QByteArrayView(line.constData(), length).trimmed().toByteArray();
        if (trimmed.startsWith('[')) {
            general = trimmed == "[General]";
            continue;
        }
        const qsizetype equals = trimmed.indexOf('=');
        if (!general || equals <= 0)
            continue;
        const QByteArray key = trimmed.first(equals).trimmed();
        // Of a key written twice QSettings reads the last.
        if (m_knownKeys.contains(key))
            lines.insert(key, trimmed);
    }
    file.close();
    QByteArray kept = "[General]\n";
    for (const QByteArray &keyLine : std::as_const(lines))
        kept += keyLine + '\n';
    QSaveFile replacement(m_filePath);
    if (replacement.open(QIODevice::WriteOnly) && replacement.write(kept) == kept.size()
        && replacement.commit())
        Log::preferencesFileCutDown(size, kept.size());
    else
        Log::preferencesFileNotCutDown(replacement.errorString());
}

template <typename T>
std::optional<T> UserDefaults::lookup(const QString &key, std::optional<T> (*convert)(const QVariant &)) const
{
    if (settings().contains(key)) {
        const QVariant value = settings().value(key);
        // Longer than any value the application keeps: not one of its own.
        const bool tooLong = value.typeId() == QMetaType::QString && value.toString().size() > longestValue;
        if (std::optional<T> stored = tooLong ? std::nullopt : convert(value))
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
    return settings().contains(key);
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    write(key, value, &toString);
}

void UserDefaults::setBool(const QString &key, bool value)
{
    write(key, value, &toBool);
}

void UserDefaults::setDouble(const QString &key, double value)
{
    write(key, value, &toDouble);
}

void UserDefaults::setInteger(const QString &key, qint64 value)
{
    write(key, value, &toInteger);
}

void UserDefaults::remove(const QString &key)
{
    if (!settings().contains(key))
        return;
    settings().remove(key);
    sync();
}

template <typename T>
void UserDefaults::write(const QString &key, const T &value, std::optional<T> (*convert)(const QVariant &))
{
    // QSettings rewrites the whole file for any assignment, even of the value it holds.
    if (settings().contains(key) && convert(settings().value(key)) == value)
        return;
    settings().setValue(key, value);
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
    settings().sync();
}
