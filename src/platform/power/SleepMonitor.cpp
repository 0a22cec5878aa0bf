#include "platform/power/SleepMonitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

SleepMonitor::SleepMonitor(QObject *parent)
    : SleepMonitor(QDBusConnection::systemBus(), parent)
{ }

SleepMonitor::SleepMonitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_watching = m_bus.connect(QString::fromLatin1(service), QString::fromLatin1(path),
        QString::fromLatin1(interface), QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (m_watching)
        takeDelayLock();
}

SleepMonitor::~SleepMonitor() = default;

void SleepMonitor::prepareForSleep(bool sleeping)
{
    m_sleeping = sleeping;
    if (sleeping) {
        Q_EMIT willSleep();
        releaseDelayLock();
        return;
    }
    takeDelayLock();
    Q_EMIT didWake();
}

void SleepMonitor::takeDelayLock()
{
    // A lock only travels as a file descriptor; a bus that cannot pass one cannot hold a lock.
    if (m_asking || m_lock.isValid()
        || !(m_bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        return;
    QDBusMessage inhibit = QDBusMessage::createMethodCall(QString::fromLatin1(service),
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("sleep") << QStringLiteral("Lumivane") << QStringLiteral("Saving notes")
            << QStringLiteral("delay");
    // Asked without waiting: start-up does not stall on a slow or absent logind.
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(inhibit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
        // A lock granted after the system began to go to sleep would only hold it up.
        if (reply.isError() || !reply.value().isValid() || m_sleeping)
            return;
        m_lock = reply.value();
        Q_EMIT delayLockChanged();
    });
}

void SleepMonitor::releaseDelayLock()
{
    if (!m_lock.isValid())
        return;
    // Closing the descriptor is what lets logind go on.
    m_lock = QDBusUnixFileDescriptor();
    Q_EMIT delayLockChanged();
}
