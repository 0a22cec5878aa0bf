#pragma once

#include "platform/files/PrivateFile.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <functional>
#include <optional>

// "Diagnostics.log" in the data directory: a few events a user can hand over when
// something went wrong, one line each ("<ISO 8601 local time> [<category>] <message>").
// The file is kept to a little over 256 KiB by cutting it to its newest 128 KiB of lines,
// written to a new file that is renamed into place. A link or anything but a plain file in
// its place is never written through: the line is dropped and that is logged once.
// Main thread only; the application uses the process-wide instance, tests their own.
class Diagnostics final {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 trimThreshold = 262144;
    static constexpr qint64 keptTailSize = 131072;

    explicit Diagnostics(Clock clock = &QDateTime::currentDateTimeUtc);

    static Diagnostics &shared();

    // Points the log at "Diagnostics.log" in `directory` (not created) and records the
    // launch line.
    void start(const QString &directory);
    // The log file, empty until start().
    QUrl logURL() const;
    // Appends one line; does nothing before start(). Failures lose the line and nothing else.
    void record(const QString &category, const QString &message);

    // The distribution and kernel, as the launch line names them.
    static QString operatingSystemVersion();
    // 2024-05-01T14:03:22+02:00, or ...Z for a zero offset.
    static QString timestamp(const QDateTime &instant, const QTimeZone &zone);
    // The file's content after a cut: the whole lines of its last 128 KiB (the whole tail
    // when it holds no line feed).
    static QByteArray trimmed(const QByteArray &content);

private:
    bool openLog(PrivateFile &file, PrivateFile::Access access, PrivateFile::Creation creation);
    void trimLog();

    Clock m_clock;
    QString m_path;
    // The zone in force when the first line was written, kept for the whole process.
    std::optional<QTimeZone> m_zone;
    bool m_refusalLogged = false;
};
