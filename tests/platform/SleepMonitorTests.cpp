#include "platform/power/SleepMonitor.h"
#include "support/Waits.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The part of logind that sleep follows, on a bus of the test's own: it hands out delay locks
// (one end of a pipe, whose other end tells when every copy of the lock is closed) and
// announces sleep and wake.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override
    {
        for (const int fd : released)
            ::close(fd);
    }

    // Whether the latest lock handed out is still held by someone.
    bool lockHeld() const
    {
        if (released.isEmpty())
            return false;
        pollfd watched {released.last(), POLLIN, 0};
        return ::poll(&watched, 1, 0) == 0;
    }

    QStringList requests;
    QList<int> released;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(
        const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        requests.append(QStringList {what, who, why, mode}.join(u'|'));
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        released.append(ends[0]);
        QDBusUnixFileDescriptor lock(ends[1]);
        ::close(ends[1]);
        return lock;
    }
};

// A private message bus with a fake logind on it, and the monitor's own connection to it.
class SleepMonitorTest : public ::testing::Test {
protected:
    SleepMonitorTest()
    {
        daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        EXPECT_TRUE(daemon.waitForReadyRead(generousWaitMs));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }

    ~SleepMonitorTest() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("monitor"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
        daemon.terminate();
        daemon.waitForFinished();
    }

    QDBusConnection connect(const QString &name) { return QDBusConnection::connectToBus(address, name); }

    void startLogind()
    {
        QDBusConnection bus = connect(QStringLiteral("logind"));
        ASSERT_TRUE(bus.registerObject(
            QString::fromLatin1(SleepMonitor::path), &logind, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QString::fromLatin1(SleepMonitor::service)));
    }

    static void announce(QDBusConnection bus, bool sleeping)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(SleepMonitor::path),
            QString::fromLatin1(SleepMonitor::interface), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        bus.send(signal);
    }

    QProcess daemon;
    QString address;
    FakeLogind logind;
};

TEST_F(SleepMonitorTest, HoldsADelayLockWhileAwakeAndLetsGoOnceSleepIsHandled)
{
    startLogind();
    SleepMonitor monitor(connect(QStringLiteral("monitor")));
    EXPECT_TRUE(monitor.isWatching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.holdsDelayLock(); }, generousWaitMs));
    EXPECT_EQ(logind.requests, QStringList {QStringLiteral("sleep|Lumivane|Saving notes|delay")});
    EXPECT_TRUE(logind.lockHeld());

    bool heldWhileHandled = false;
    QObject::connect(&monitor, &SleepMonitor::willSleep, [&] { heldWhileHandled = logind.lockHeld(); });
    QSignalSpy sleeping(&monitor, &SleepMonitor::willSleep);
    QSignalSpy woken(&monitor, &SleepMonitor::didWake);
    announce(QDBusConnection(QStringLiteral("logind")), true);
    ASSERT_TRUE(sleeping.wait(generousWaitMs));
    EXPECT_TRUE(heldWhileHandled);
    EXPECT_FALSE(monitor.holdsDelayLock());
    EXPECT_FALSE(logind.lockHeld());

    announce(QDBusConnection(QStringLiteral("logind")), false);
    ASSERT_TRUE(woken.wait(generousWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.holdsDelayLock(); }, generousWaitMs));
    EXPECT_EQ(logind.requests.size(), 2);
    EXPECT_EQ(sleeping.size(), 1);
}

TEST_F(SleepMonitorTest, ListensOnlyToLogindItself)
{
    startLogind();
    SleepMonitor monitor(connect(QStringLiteral("monitor")));
    QSignalSpy sleeping(&monitor, &SleepMonitor::willSleep);
    // Another client of the bus cannot put the notes to sleep. Its call after the signal comes
    // back once the bus has passed the signal on, so the signal reaches the monitor before
    // logind's own.
    QDBusConnection stranger = connect(QStringLiteral("stranger"));
    announce(stranger, true);
    stranger.interface()->registeredServiceNames();
    QSignalSpy woken(&monitor, &SleepMonitor::didWake);
    announce(QDBusConnection(QStringLiteral("logind")), false);
    ASSERT_TRUE(woken.wait(generousWaitMs));
    EXPECT_TRUE(sleeping.isEmpty());
}

TEST_F(SleepMonitorTest, WithoutLogindOrWithoutABusNothingHappens)
{
    SleepMonitor withoutLogind(connect(QStringLiteral("monitor")));
    EXPECT_TRUE(withoutLogind.isWatching());
    QSignalSpy locks(&withoutLogind, &SleepMonitor::delayLockChanged);
    // The refused request has come back once a later call on the same connection has.
    QDBusConnection(QStringLiteral("monitor")).interface()->registeredServiceNames();
    QCoreApplication::processEvents();
    EXPECT_FALSE(withoutLogind.holdsDelayLock());
    EXPECT_TRUE(locks.isEmpty());

    SleepMonitor withoutBus(QDBusConnection(QStringLiteral("no such bus")));
    EXPECT_FALSE(withoutBus.isWatching());
    EXPECT_FALSE(withoutBus.holdsDelayLock());
}

} // namespace

#include "SleepMonitorTests.moc"
