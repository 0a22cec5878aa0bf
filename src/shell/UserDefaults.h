#pragma once

#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The user's preferences file: QSettings in INI format plus registered defaults that are
// kept in memory and never written. A key reads its stored value when that has the asked
// type, else its registered default, else the type's empty value; so a hand-edited file
// with wrong types reads as the defaults. Every write that changes the file reaches it at
// once, so a crash right after it keeps the value; a write of the value the file already
// holds writes nothing. The file and its folder are owner-only. The file is read at the
// first access, not before.
class UserDefaults final {
public:
    // ~/.config/Lumivane/Lumivane.conf (under $XDG_CONFIG_HOME when set).
    UserDefaults();
    explicit UserDefaults(const QString &filePath);
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    static QString standardFilePath();
    QString filePath() const;

    void registerDefaults(const QVariantMap &defaults);
    // The keys the application keeps. A file larger than any the application writes is cut
    // down to them before it is read (the last line of each, none longer than a value can be),
    // so that a huge file costs one quick pass at the first access and no more. Without known
    // keys every file is read whole.
    void setKnownKeys(const QStringList &keys);
    // Above this size the file holds much more than the application's keys.
    static constexpr qint64 largestReadWhole = 1024 * 1024;
    // Far longer than any value the application keeps (names, identifiers, numbers). A longer
    // stored value reads as absent, and a cut drops its line unread.
    static constexpr qsizetype longestValue = 4096;

    // nullopt when neither a stored nor a registered string exists.
    std::optional<QString> string(const QString &key) const;
    bool boolean(const QString &key) const;
    double number(const QString &key) const;
    qint64 integer(const QString &key) const;
    // Whether the file holds a value for the key (registered defaults do not count).
    bool hasStoredValue(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setDouble(const QString &key, double value);
    void setInteger(const QString &key, qint64 value);
    void remove(const QString &key);

private:
    template <typename T>
    std::optional<T> lookup(const QString &key, std::optional<T> (*convert)(const QVariant &)) const;
    template <typename T>
    void write(const QString &key, const T &value, std::optional<T> (*convert)(const QVariant &));
    void sync();
    QSettings &settings() const;
    void keepOnlyKnownKeys() const;

    QString m_filePath;
    mutable std::optional<QSettings> m_settings;
    QVariantMap m_registered;
    QSet<QByteArray> m_knownKeys;
    bool m_filePrepared = false;
};
