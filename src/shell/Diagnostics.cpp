#include "shell/Diagnostics.h"

#include "shell/AppVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

namespace {

bool writeAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

} // namespace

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
    if (!m_zone)
        m_zone = QTimeZone::systemTimeZone();
    const QByteArray line
        = QStringLiteral("%1 [%2] %3\n").arg(timestamp(m_clock(), *m_zone), category, message).toUtf8();

    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)) {
        // Only a missing file is created; one that exists but cannot be opened keeps its
        // earlier lines and this line is dropped.
        const QFileInfo info(m_path);
        if (!info.exists() && !info.isSymLink())
            writeAtomically(m_path, line);
        return;
    }
    if (file.size() > trimThreshold) {
        file.close();
        trimLog();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
            return;
    }
    file.write(line);
}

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

QByteArray Diagnostics::trimmed(const QByteArray &content)
{
    const QByteArray tail = content.right(keptTailSize);
    const qsizetype lineFeed = tail.indexOf('\n');
    return lineFeed < 0 ? tail : tail.mid(lineFeed + 1);
}

void Diagnostics::trimLog() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    file.close();
    writeAtomically(m_path, trimmed(content));
}
