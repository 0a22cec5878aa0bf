/*
 * Builds the one-line status text for each sync state. Only a synced status with a date needs the
 * clock: its age is put into words by relativeDate() and placed in the translated sentence.
 */
#include "sync/SyncStatus.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// A free function has no translation context of its own, so it names "SyncStatus" explicitly.
QString tr(const char *text)
{
    return QCoreApplication::translate("SyncStatus", text);
}

// "5 minutes ago", "yesterday", ... in the user's language where a translation exists.
QString relativeDate(Timestamp date, Timestamp now)
{
    // A date ahead of now, as after a clock change, counts as zero seconds and reads "now".
    const double seconds = std::max(0.0, now.secondsSince(date));
    // Rounds down to whole units: 90 seconds is 1.5 minutes and gives "1 minute ago".
    const auto ago = [](double amount, const char *one, const char *many) {
        const int n = static_cast<int>(std::floor(amount));
        return n == 1 ? tr(one) : tr(many).arg(n);
    };
    if (seconds < 1)
        return tr("now");
    if (seconds < 60)
        return ago(seconds, "1 second ago", "%1 seconds ago");
    if (seconds < 3600)
        return ago(seconds / 60, "1 minute ago", "%1 minutes ago");
    if (seconds < 86400)
        return ago(seconds / 3600, "1 hour ago", "%1 hours ago");
    // Goes by elapsed time, from 24 up to 48 hours, not by the calendar day.
    if (seconds < 2 * 86400)
        return tr("yesterday");
    return ago(seconds / 86400, "1 day ago", "%1 days ago");
}

} // namespace

QString SyncStatus::label(Timestamp now) const
{
    switch (kind) {
    case Kind::synced:
        return lastSync ? tr("Synced %1").arg(relativeDate(*lastSync, now)) : tr("Synced");
    case Kind::failed:
        return tr("Sync problem: %1").arg(message);
    case Kind::off:
        return tr("Cloud sync is off");
    case Kind::unavailable:
        return tr("The cloud is not available in this build");
    case Kind::signedOut:
        return tr("Not signed in to the cloud");
    case Kind::accountUnavailable:
        return tr("The cloud is not available for this account right now");
    case Kind::offline:
        return tr("Offline");
    case Kind::syncing:
        return tr("Syncing\u2026");
    }
    // Reached only if kind holds a value outside the enum, since the switch covers each case.
    return {};
}
