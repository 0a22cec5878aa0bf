/*
 * Appends timestamped lines to a log file and cuts it back once it passes a threshold. start()
 * sets the path; until then record() does nothing. The file is opened anew for each line, and each
 * opening goes through openLog(), which reports refusals.
 */
#include "shell/Diagnostics.h"

#include "foundation/Log.h"
#include "shell/AppVersion.h"

#include <QDir>
#include <QSysInfo>

Diagnostics::Diagnostics(Clock clock)
    : m_clock(std::move(clock))
{ }

QString Diagnostics::operatingSystemVersion()
{
    return QStringLiteral("%1 (kernel %2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

Diagnostics &Diagnostics::shared()
{
    static Diagnostics instance;
    return instance;
}

void Diagnostics::start(const QString &directory)
{
    // Set before record(), which would otherwise drop the launch line.
    m_path = QDir(directory).filePath(QStringLiteral("Diagnostics.log"));
    record(QStringLiteral("app"),
        QStringLiteral("launch version=%1 Linux=%2").arg(appVersionString(), operatingSystemVersion()));
}

QUrl Diagnostics::logURL() const
{
    return m_path.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_path);
}

void Diagnostics::record(const QString &category, const QString &message)
{
    if (m_path.isEmpty())
        return;
    // Read once and kept, so a later change of the system's zone does not affect this object's
    // lines.
    if (!m_zone)
        m_zone = QTimeZone::systemTimeZone();
    const QByteArray line
        = QStringLiteral("%1 [%2] %3\n").arg(timestamp(m_clock(), *m_zone), category, message).toUtf8();

    // A log that exists but cannot be opened keeps its earlier lines; this line is dropped.
    PrivateFile file;
    if (!openLog(file, PrivateFile::Access::append, PrivateFile::Creation::createIfMissing))
        return;
    // An unknown size counts as 0 and skips trimming. The file is closed and reopened around
    // trimLog(), which replaces it, so that the line goes into the new one.
    if (file.size().value_or(0) > trimThreshold) {
        file.close();
        trimLog();
        if (!openLog(file, PrivateFile::Access::append, PrivateFile::Creation::existingOnly))
            return;
    }
    file.write(line);
}

bool Diagnostics::openLog(PrivateFile &file, PrivateFile::Access access, PrivateFile::Creation creation)
{
    const std::optional<PrivateFile::Error> error = file.open(m_path, access, creation);
    const bool planted
        = error == PrivateFile::Error::symbolicLink || error == PrivateFile::Error::notARegularFile;
    // Warns once per object, not again for every line.
    if (planted && !m_refusalLogged) {
        m_refusalLogged = true;
        qCWarning(Log::app, "Not writing the diagnostics log %s: %s", qUtf8Printable(m_path),
            qUtf8Printable(PrivateFile::message(*error)));
    }
    return !error;
}

// The offset is in seconds: 19800 gives 330 minutes, written "+05:30"; 0 gives "Z".
QString Diagnostics::timestamp(const QDateTime &instant, const QTimeZone &zone)
{
    const QDateTime local = instant.toTimeZone(zone);
    const int offset = local.offsetFromUtc();
    QString zoneText = QStringLiteral("Z");
    if (offset != 0) {
        const int minutes = std::abs(offset) / 60;
        zoneText = QStringLiteral("%1%2:%3")
                       .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                       .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + zoneText;
}

// The cut can fall inside a line, so everything through the first line feed goes: "def\nghi\n"
// becomes "ghi\n".
QByteArray Diagnostics::trimmed(const QByteArray &content)
{
    const QByteArray tail = content.right(keptTailSize);
    const qsizetype lineFeed = tail.indexOf('\n');
    return lineFeed < 0 ? tail : tail.mid(lineFeed + 1);
}

// If opening or reading fails, the log stays as it is.
void Diagnostics::trimLog()
{
    PrivateFile file;
    if (!openLog(file, PrivateFile::Access::read, PrivateFile::Creation::existingOnly))
        return;
    const std::optional<QByteArray> content = file.readAll();
    file.close();
    if (content)
        PrivateFile::replace(m_path, trimmed(*content));
}
