#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

// Tells when the computer is about to sleep and when it has woken, from logind's PrepareForSleep
// signal on the system bus. While awake it holds a delay lock, so that logind waits for the
// handlers of willSleep() (a few seconds at most) before the system sleeps; the lock is let go
// once they have run and taken again on waking. Without a system bus, or without logind on
// it, nothing is ever reported. Main thread only.
class SleepMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr const char *service = "org.freedesktop.login1";
    static constexpr const char *path = "/org/freedesktop/login1";
    static constexpr const char *interface = "org.freedesktop.login1.Manager";

    // On the system bus.
    explicit SleepMonitor(QObject *parent = nullptr);
    SleepMonitor(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SleepMonitor() override;

    // Whether it follows logind's signal.
    bool isWatching() const { return m_watching; }
    // Whether logind waits for this process before the system sleeps.
    bool holdsDelayLock() const { return m_lock.isValid(); }

Q_SIGNALS:
    // Handlers run before the system sleeps; anything they must write, they write at once.
    void willSleep();
    void didWake();
    // The delay lock was taken or let go.
    void delayLockChanged();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void takeDelayLock();
    void releaseDelayLock();

    QDBusConnection m_bus;
    bool m_watching = false;
    bool m_asking = false;
    bool m_sleeping = false;
    QDBusUnixFileDescriptor m_lock;
};
