#pragma once

#include "foundation/Timestamp.h"
#include "platform/cloud/CloudAccount.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudSyncEngine.h"
#include "platform/cloud/CloudSyncEngineDelegate.h"
#include "platform/cloud/SecretStore.h"
#include "sync/CloudAccountSettings.h"
#include "sync/CloudSyncLocalState.h"
#include "sync/NoteSyncMerger.h"
#include "sync/SyncStatus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class AppSettings;
class NetworkReachability;
class NoteStore;
struct StoreEvent;

// Keeps the notes in step with the user's own cloud folder: owns the sync engine while the
// account is available and sync is on, turns store events into pending record changes,
// merges what the engine fetches, keeps the engine's state in SyncState.json, and publishes
// the status the views show. Main thread only.
class CloudSync final : public QObject, private CloudSyncEngineDelegate {
    Q_OBJECT
public:
    static constexpr const char *stateFileName = "SyncState.json";
    static constexpr const char *fallbackContainerIdentifier = "iCloud.com.lumivane.app";

    // What the controller reaches the outside through; tests put in fakes.
    struct Services {
        std::function<std::unique_ptr<CloudDatabase>(const CloudAccount &)> makeDatabase;
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<NetworkReachability> reachability;
        std::function<Timestamp()> now = &Timestamp::now;
        CloudSyncEngine::Timing timing;
        // Whether this build can sync at all.
        bool hasCloudSync = true;
    };

    // WebDAV, the desktop keyring and the system's network state.
    static Services systemServices();

    // Starts with status off and online; reads the state file and listens to the store (its
    // purges are remembered for the server); starts nothing.
    CloudSync(NoteStore &store, AppSettings &settings, const QString &stateFilePath,
        const QString &containerIdentifier, QObject *parent = nullptr);
    CloudSync(NoteStore &store, AppSettings &settings, const QString &stateFilePath,
        const QString &containerIdentifier, Services services, QObject *parent = nullptr);
    ~CloudSync() override;

    // The container of this build, or the fallback when the build names none.
    static QString defaultContainerIdentifier();
    static QString containerIdentifier(const QString &configured);
    // The short text a failed status carries.
    static QString message(const CloudError &error);
    static QString zoneDeletedMessage();

    const SyncStatus &status() const { return m_status; }
    bool hasCloudKitEntitlement() const { return m_services.hasCloudSync; }
    bool isOnline() const { return m_isOnline; }
    int activity() const { return m_activity; }
    std::optional<Timestamp> lastSyncDate() const { return m_lastSyncDate; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    CloudAccountStatus accountStatus() const { return m_accountStatus; }
    CloudSyncEngine *engine() const { return m_engine.get(); }
    const CloudSyncLocalState &localState() const { return m_localState; }
    QString stateFilePath() const { return m_stateFilePath; }
    QString containerIdentifier() const { return m_containerIdentifier; }
    bool isStarted() const { return m_started; }

    // Registers the network observer, then checks the account.
    // Called at most once.
    void start();
    // Checks the setting and the account, starts or stops the engine and updates the status;
    // `done` runs afterwards. The user asked for it, so a failure shows at once.
    void refreshAccount(std::function<void()> done = {});
    // An account check, then a full fetch and a full send.
    void syncNow(std::function<void()> done = {});

    // The stored server address and user name (no password).
    CloudAccount account() const;
    // Asks the server whether it takes this account; nullopt when it does.
    void testAccount(const CloudAccount &account, std::function<void(std::optional<CloudError>)> done);
    // Keeps the account (password in the keyring) and switches sync over to it.
    void saveAccount(
        const CloudAccount &account, std::function<void(std::optional<SecretStore::Failure>)> done);

Q_SIGNALS:
    void statusChanged();

private:
    void handleEvent(const CloudSyncEvent &event, CloudSyncEngine &engine) override;
    std::optional<RecordZoneChangeBatch> nextRecordZoneChangeBatch(
        const QList<PendingRecordZoneChange> &pendingChanges, CloudSyncEngine &engine) override;

    // What a remembered error stands for, and so what clears it: a fetch (or account check)
    // or a send that failed as a whole is over once the next one goes through; the others
    // stay until a send meets no refusal or the user syncs.
    enum class ErrorScope { lasting, fetch, send };

    void checkAccount(bool userAsked, std::function<void()> done);
    void continueRefresh(quint64 generation, bool userAsked, const CloudAccount &account,
        std::optional<SecretStore::Failure> failure, const std::function<void()> &done);
    void startEngine();
    void stopEngine();
    void enqueueAllChanges(CloudSyncEngine &engine);
    void saveLocalState();
    void handleStoreEvent(const StoreEvent &event);
    void handlePathUpdate(bool online);
    void updateStatus();
    void setStatus(const SyncStatus &status);
    void setLastError(std::optional<QString> error, ErrorScope scope = ErrorScope::lasting);
    // Shows a failure that cannot clear up by itself, or that the user asked about, at once; one
    // that may clear up only when the next try fails too. True when it is shown.
    bool reportFailure(const CloudError &error, ErrorScope scope, bool userAsked = false);
    void finishSyncNow(const std::function<void()> &done);

    void handleFetchedRecordZoneChanges(
        const CloudSyncEvents::FetchedRecordZoneChanges &changes, CloudSyncEngine &engine);
    void handleActivityEnd(const std::optional<CloudError> &error, ErrorScope scope);
    void handleAccountChange(CloudSyncEvents::AccountChange::ChangeType change, CloudSyncEngine &engine);
    void handleZoneDeletion(CloudSyncEvents::ZoneDeletion::Reason reason, CloudSyncEngine &engine);
    void handleSentRecordZoneChanges(
        const CloudSyncEvents::SentRecordZoneChanges &sent, CloudSyncEngine &engine);
    void applyMergeResult(
        const NoteSyncMerger::Result &result, const CloudRecordID &recordID, CloudSyncEngine &engine);
    std::optional<CloudRecord> record(const CloudRecordID &recordID, CloudSyncEngine &engine);
    NoteSyncMerger makeMerger();

    NoteStore &m_store;
    AppSettings &m_settings;
    QString m_stateFilePath;
    QString m_containerIdentifier;
    Services m_services;
    CloudAccountSettings m_accountSettings;

    SyncStatus m_status = SyncStatus::off();
    std::unique_ptr<CloudSyncEngine> m_engine;
    // The database of the account in use, made on the first account check and kept while the
    // account stays the same.
    std::unique_ptr<CloudDatabase> m_container;
    CloudAccount m_containerAccount;
    std::unique_ptr<CloudDatabase> m_testDatabase;
    bool m_started = false;
    bool m_isOnline = true;
    int m_activity = 0;
    std::optional<Timestamp> m_lastSyncDate;
    std::optional<QString> m_lastError;
    ErrorScope m_lastErrorScope = ErrorScope::lasting;
    // Failures in a row that may clear up by themselves.
    int m_transientFailures = 0;
    CloudAccountStatus m_accountStatus = CloudAccountStatus::couldNotDetermine;
    CloudSyncLocalState m_localState;
    quint64 m_refreshGeneration = 0;
    QTimer m_accountRetry;
    std::chrono::milliseconds m_accountRetryDelay {0};
};
