#pragma once

#include <QLoggingCategory>
#include <QString>

// The application's loggers, one per area, each the category "com.lumivane.app.<area>".
// Every layer logs through them; the functions below are the fixed messages, so each text
// and its level live in one place. Levels: info -> qCInfo, error -> qCWarning,
// fault -> qCCritical (a fault never ends the process).
namespace Log {

Q_DECLARE_LOGGING_CATEGORY(store)
Q_DECLARE_LOGGING_CATEGORY(windows)
Q_DECLARE_LOGGING_CATEGORY(sync)
Q_DECLARE_LOGGING_CATEGORY(reminders)
Q_DECLARE_LOGGING_CATEGORY(applenotes)
Q_DECLARE_LOGGING_CATEGORY(app)

// "app"
void launchFinished(double seconds);
void startingWithSyncingPaused();
void couldNotMoveToApplications(const QString &error);
void installingUpdateWhileIdle();
void updateFailed(const QString &error);
void onlineModuleNotLoaded(const QString &error);
void hotkeyNotRegistered(const QString &name, const QString &combination, const QString &reason);
void servicesNotOffered(const QString &reason);
void selectionCaptureFoundNothing();
void selectionCaptureCouldNotCopy();
void preferencesFileCutDown(qint64 bytesBefore, qint64 bytesAfter);
void preferencesFileNotCutDown(const QString &error);

// "store"
void couldNotOpenStore(const QString &error);
void savingNotesFailed(const QString &error);
void movedAsideStaleStoreFiles(const QString &files);
void removedStoreLeftovers(const QString &files);

// "windows"
void displayArrangementChanged(qint64 displayCount);

// "sync"
void cloudSyncStarted();
void cloudSyncStopped();
void keptConflictCopy();
void couldNotSaveSyncState(const QString &error);
void savingNoteToCloudFailed(qint64 code);

// "reminders"
void askingRemindersAccessFailed(const QString &error);
void remindersSyncFailed(const QString &error);
void taskServiceModuleNotLoaded(const QString &error);

// "applenotes"
void sendingToAppleNotesFailed();

} // namespace Log
