/*
 * Constructs the bridge, keeping its two time limits and taking queueName as object name.
 */
#include "notesapp/NotesAppBridge.h"

NotesAppBridge::NotesAppBridge(int eventTimeoutSeconds, double watchdogSeconds, QObject *parent)
    : QObject(parent)
    , m_eventTimeoutSeconds(eventTimeoutSeconds)
    , m_watchdogSeconds(watchdogSeconds)
{
    setObjectName(QString::fromLatin1(queueName));
}
