#pragma once

#include "sync/SyncStatus.h"

#include <QObject>
#include <QString>
#include <functional>

class AppSettings;
class NoteStore;

// Keeps the notes in step with the user's cloud copy. No cloud backend is connected in this
// build yet, so the status reports sync as unavailable once the account is asked; the
// controller already has its place in the start-up and its store observer.
class CloudSync : public QObject {
    Q_OBJECT
public:
    static constexpr const char *stateFileName = "SyncState.json";
    static constexpr const char *fallbackContainerIdentifier = "iCloud.com.lumivane.app";

    // Starts with status off and online; starts nothing.
    CloudSync(NoteStore &store, AppSettings &settings, const QString &stateFilePath,
        const QString &containerIdentifier, QObject *parent = nullptr);
    ~CloudSync() override;

    // The container of this build, or the fallback when the build names none.
    static QString defaultContainerIdentifier();
    static QString containerIdentifier(const QString &configured);

    const SyncStatus &status() const { return m_status; }
    bool isOnline() const { return m_isOnline; }
    QString stateFilePath() const { return m_stateFilePath; }
    QString containerIdentifier() const { return m_containerIdentifier; }
    bool isStarted() const { return m_started; }

    // Registers the store observer and asks for the account. Called at most once.
    void start();
    // Asks the account status and updates the status; `done` runs afterwards on the main
    // thread.
    void refreshAccount(std::function<void()> done = {});

Q_SIGNALS:
    void statusChanged();

private:
    void setStatus(const SyncStatus &status);

    NoteStore &m_store;
    AppSettings &m_settings;
    QString m_stateFilePath;
    QString m_containerIdentifier;
    SyncStatus m_status = SyncStatus::off();
    bool m_isOnline = true;
    bool m_started = false;
};
