/*
 * Counts launches that have not yet finished, in a stored counter that the constructor reads and
 * raises. Either the timer armed by scheduleReset() or a normal quit sets it to 0, so only
 * launches that end before both leave it raised.
 */
#include "shell/LaunchGuard.h"

#include "platform/alerts/AlertPresenter.h"
#include "shell/UserDefaults.h"

#include <QCoreApplication>
#include <limits>

namespace {

QString counterKeyText()
{
    return QString::fromLatin1(LaunchGuard::counterKey);
}

} // namespace

LaunchGuard::LaunchGuard(UserDefaults &defaults, AlertPresenter &alerts, std::chrono::milliseconds resetDelay)
    : m_defaults(defaults)
    , m_alerts(alerts)
    , m_resetDelay(resetDelay)
{
    // A negative count (a hand-edited file) counts as none; a huge one must not overflow.
    const qint64 unfinished = std::max<qint64>(0, m_defaults.integer(counterKeyText()));
    // Starting from 0, two crashed launches leave 2; the third reads 2, starts in safe mode and
    // stores 3.
    m_startsInSafeMode = unfinished >= 2;
    m_defaults.setInteger(
        counterKeyText(), unfinished == std::numeric_limits<qint64>::max() ? unfinished : unfinished + 1);

    // The timer is a member and also the receiver, so the captured guard is alive whenever this
    // runs.
    QObject::connect(
        &m_resetTimer, &ContinuousClockTimer::timeout, &m_resetTimer, [this] { recordNormalQuit(); });
}

void LaunchGuard::scheduleReset()
{
    // A second call while the delay runs does not start it again.
    if (!m_resetTimer.isActive())
        m_resetTimer.start(m_resetDelay);
}

void LaunchGuard::recordNormalQuit()
{
    m_defaults.setInteger(counterKeyText(), 0);
}

bool LaunchGuard::askTurnSyncingOn()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText
        = QCoreApplication::translate("LaunchGuard", "Lumivane closed unexpectedly the last few times");
    alert.informativeText = QCoreApplication::translate("LaunchGuard",
        "Your notes are safe and all here. To keep them available, syncing with the cloud, your task lists "
        "and Gnote is paused for now. You can turn it back on, or leave it paused until you next open "
        "Lumivane.");
    alert.buttons = {QCoreApplication::translate("LaunchGuard", "Keep Syncing Paused"),
        QCoreApplication::translate("LaunchGuard", "Turn Syncing On")};
    // Only a deliberate choice turns syncing on; Escape and closing the window keep it paused.
    alert.cancelButton = 0;
    // The answer is an index into the buttons above, so 1 depends on their order.
    return m_alerts.present(alert) == 1;
}
