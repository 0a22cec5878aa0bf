#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A file of our own, reached by descriptor and never through a symbolic link: a link, or
// anything but a regular file, in its place is refused, so a link planted beside our files
// cannot redirect what we write. Files it creates are owner-only (0600) whatever the umask.
class PrivateFile final {
public:
    enum class Error { symbolicLink, notARegularFile, cannotOpen, cannotRead, cannotWrite, cannotReplace };
    static QString message(Error error);

    enum class Access { read, append, readWrite };
    enum class Creation { existingOnly, createIfMissing };

    PrivateFile() = default;
    ~PrivateFile();
    PrivateFile(const PrivateFile &) = delete;
    PrivateFile &operator=(const PrivateFile &) = delete;

    std::optional<Error> open(const QString &path, Access access, Creation creation);
    void close();
    bool isOpen() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    // The errno of the last failure, for the details of a message.
    int systemError() const { return m_systemError; }
    QString systemErrorText() const;

    std::optional<qint64> size() const;
    std::optional<Error> write(const QByteArray &bytes);
    std::optional<QByteArray> readAll();

    // Puts `content` in place of the file at `path` through a new owner-only file in the same
    // folder, renamed over it: the old file, or whatever a link there points to, is never
    // written.
    static std::optional<Error> replace(const QString &path, const QByteArray &content);

private:
    std::optional<Error> fail(Error error);

    int m_descriptor = -1;
    int m_systemError = 0;
};
