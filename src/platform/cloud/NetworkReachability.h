#pragma once

#include <QObject>

// Whether the computer is online, as the system sees it. Assumed online when the system
// cannot tell.
class NetworkReachability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOnline() const = 0;

Q_SIGNALS:
    // Emitted on every report, also of an unchanged state.
    void reachabilityChanged(bool online);
};
