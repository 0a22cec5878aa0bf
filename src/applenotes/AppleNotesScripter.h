#pragma once

#include <QObject>
#include <chrono>

// Runs the Notes app's scripts on a worker thread with an event timeout and a watchdog.
// This system has no Notes app to script, so nothing runs yet; the limits are kept for
// when a runner exists.
class AppleNotesScripter : public QObject {
    Q_OBJECT
public:
    static constexpr const char *queueName = "com.lumivane.applenotes";

    AppleNotesScripter(int eventTimeoutSeconds, double watchdogSeconds, QObject *parent = nullptr);

    int eventTimeoutSeconds() const { return m_eventTimeoutSeconds; }
    double watchdogSeconds() const { return m_watchdogSeconds; }
    // Whether the Notes app can be reached at all.
    bool isAvailable() const { return false; }

private:
    int m_eventTimeoutSeconds;
    double m_watchdogSeconds;
};
