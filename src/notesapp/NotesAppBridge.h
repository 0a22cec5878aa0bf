#pragma once

#include <QObject>
#include <chrono>

// Talks to the desktop notes app with an event timeout and a watchdog. Nothing talks to it
// yet; the limits are kept for when a bridge exists.
class NotesAppBridge : public QObject {
    Q_OBJECT
public:
    static constexpr const char *queueName = "com.lumivane.applenotes";

    NotesAppBridge(int eventTimeoutSeconds, double watchdogSeconds, QObject *parent = nullptr);

    int eventTimeoutSeconds() const { return m_eventTimeoutSeconds; }
    double watchdogSeconds() const { return m_watchdogSeconds; }
    // Whether the notes app can be reached at all.
    bool isAvailable() const { return false; }

private:
    int m_eventTimeoutSeconds;
    double m_watchdogSeconds;
};
