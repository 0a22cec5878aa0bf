#pragma once

#include <QString>

// Why the task lists refused a request. `reason` is the service's own explanation, set for
// saveFailed and readFailed.
struct RemindersError {
    enum class Kind { saveFailed, listMissing, noAccess, readFailed };

    Kind kind = Kind::noAccess;
    QString reason;

    static RemindersError saveFailed(const QString &reason) { return {Kind::saveFailed, reason}; }
    static RemindersError listMissing() { return {Kind::listMissing, {}}; }
    static RemindersError noAccess() { return {Kind::noAccess, {}}; }
    static RemindersError readFailed(const QString &reason) { return {Kind::readFailed, reason}; }

    // The one-line text for the user.
    QString message() const;
    // The text of the diagnostics log: the case name, with the reason quoted when there is one.
    QString description() const;

    friend bool operator==(const RemindersError &, const RemindersError &) = default;
};
