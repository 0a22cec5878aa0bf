#pragma once

#include "foundation/Timestamp.h"

#include <QString>
#include <optional>

// The state of cloud sync as the views show it: one case, with the date of the last sync
// when synced and a user text when failed.
struct SyncStatus {
    enum class Kind { synced, failed, off, unavailable, signedOut, accountUnavailable, offline, syncing };

    Kind kind = Kind::off;
    std::optional<Timestamp> lastSync;
    QString message;

    static SyncStatus synced(std::optional<Timestamp> date = std::nullopt)
    {
        return {Kind::synced, date, {}};
    }
    static SyncStatus failed(const QString &text) { return {Kind::failed, std::nullopt, text}; }
    static SyncStatus off() { return {Kind::off, std::nullopt, {}}; }

    // The translated status line. `now` anchors the relative date of a synced status.
    QString label(Timestamp now = Timestamp::now()) const;

    friend bool operator==(const SyncStatus &, const SyncStatus &) = default;
};
