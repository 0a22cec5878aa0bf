/*
 * Defines the logging categories and one function for each fixed message. A caller passes only the
 * values that vary; the function picks category and level, formats the text and hands it to Qt's
 * category macros. The functions keep no state and need no order of calls. With the threshold at
 * warning, the qCInfo messages stay silent until a logging rule turns them on, while the qCWarning
 * and qCCritical ones pass by default.
 */
#include "foundation/Log.h"

namespace Log {

// Errors and faults reach the terminal; info lines only when asked for, as in
// QT_LOGGING_RULES="com.lumivane.app.*.info=true".
Q_LOGGING_CATEGORY(store, "com.lumivane.app.store", QtWarningMsg)
Q_LOGGING_CATEGORY(windows, "com.lumivane.app.windows", QtWarningMsg)
Q_LOGGING_CATEGORY(sync, "com.lumivane.app.sync", QtWarningMsg)
Q_LOGGING_CATEGORY(reminders, "com.lumivane.app.reminders", QtWarningMsg)
Q_LOGGING_CATEGORY(applenotes, "com.lumivane.app.applenotes", QtWarningMsg)
Q_LOGGING_CATEGORY(app, "com.lumivane.app.app", QtWarningMsg)

void launchFinished(double seconds)
{
    // Rounded to milliseconds: 1.23456 is written as "1.235 s".
    qCInfo(app, "Launch finished in %.3f s", seconds);
}

void startingWithSyncingPaused()
{
    qCWarning(app, "Starting with syncing paused after repeated unexpected quits");
}

void couldNotMoveToApplications(const QString &error)
{
    // qUtf8Printable points into a temporary byte array that lives only until the end of this
    // statement, so it has to stay inside the call and not be kept in a variable first.
    qCWarning(app, "Could not move to Applications: %s", qUtf8Printable(error));
}

void installingUpdateWhileIdle()
{
    qCInfo(app, "Installing a downloaded update while this computer is idle");
}

void updateFailed(const QString &error)
{
    qCWarning(app, "Update failed: %s", qUtf8Printable(error));
}

void onlineModuleNotLoaded(const QString &error)
{
    // Logged under "app" although it concerns sync, so a rule for the sync category does not
    // affect it.
    qCWarning(app, "Sync and updates are unavailable: the online module could not be loaded: %s",
        qUtf8Printable(error));
}

void hotkeyNotRegistered(const QString &name, const QString &combination, const QString &reason)
{
    qCWarning(app, "Could not register the hotkey %s (%s): %s", qUtf8Printable(name),
        qUtf8Printable(combination), qUtf8Printable(reason));
}

void servicesNotOffered(const QString &reason)
{
    qCWarning(app, "Could not offer the new-note-from-selection service: %s", qUtf8Printable(reason));
}

void selectionCaptureFoundNothing()
{
    qCInfo(app, "Selection capture: nothing was copied");
}

void selectionCaptureCouldNotCopy()
{
    qCWarning(app, "Selection capture: Copy could not be pressed");
}

void preferencesFileCutDown(qint64 bytesBefore, qint64 bytesAfter)
{
    // Variadic arguments are not converted to suit the format, so the casts make each one exactly
    // the type that %lld reads.
    qCWarning(app, "The preferences file held %lld bytes; kept only Lumivane's keys (%lld bytes)",
        qlonglong(bytesBefore), qlonglong(bytesAfter));
}

void preferencesFileNotCutDown(const QString &error)
{
    qCWarning(app, "The preferences file is too large and could not be cut down: %s", qUtf8Printable(error));
}

void couldNotOpenStore(const QString &error)
{
    // The one message here at critical level. It only reports, so the caller still has to deal
    // with the store that did not open.
    qCCritical(store, "Could not open the note store: %s", qUtf8Printable(error));
}

void savingNotesFailed(const QString &error)
{
    qCWarning(store, "Saving notes failed: %s", qUtf8Printable(error));
}

void movedAsideStaleStoreFiles(const QString &files)
{
    // `files` arrives as one finished text, so a caller with several names joins them first.
    qCWarning(
        store, "Moved aside files left beside a missing or empty note store: %s", qUtf8Printable(files));
}

void removedStoreLeftovers(const QString &files)
{
    qCInfo(store, "Removed what an interrupted start left beside the note store: %s", qUtf8Printable(files));
}

void displayArrangementChanged(qint64 displayCount)
{
    qCInfo(windows, "Display arrangement changed: %lld display(s)", static_cast<long long>(displayCount));
}

void cloudSyncStarted()
{
    qCInfo(sync, "Cloud sync started");
}

void cloudSyncStopped()
{
    qCInfo(sync, "Cloud sync stopped");
}

void keptConflictCopy()
{
    qCInfo(sync, "Kept a conflict copy in Recently Deleted");
}

void couldNotSaveSyncState(const QString &error)
{
    qCWarning(sync, "Could not save sync state: %s", qUtf8Printable(error));
}

void savingNoteToCloudFailed(qint64 code)
{
    qCWarning(sync, "Saving a note to the cloud failed: %lld", static_cast<long long>(code));
}

void askingRemindersAccessFailed(const QString &error)
{
    qCWarning(reminders, "Asking for Reminders access failed: %s", qUtf8Printable(error));
}

void remindersSyncFailed(const QString &error)
{
    qCWarning(reminders, "Reminders sync failed: %s", qUtf8Printable(error));
}

void taskServiceModuleNotLoaded(const QString &error)
{
    // Shares the reminders category, so one logging rule covers both Reminders sync and the task
    // lists.
    qCWarning(reminders, "Task lists are unavailable: the task-service module could not be loaded: %s",
        qUtf8Printable(error));
}

void sendingToAppleNotesFailed()
{
    qCWarning(applenotes, "Sending to Gnote failed");
}

} // namespace Log
