#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudSyncEngineState.h"
#include "platform/cloud/CloudSyncEvent.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class CloudSyncEngineDelegate;
class NetworkReachability;

// Keeps a cloud database and a delegate in step: holds the changes still to send, finds
// what changed on the server, and reports everything to the delegate as events. Its state
// is handed to the delegate (StateUpdate) whenever it changes, before anything it describes
// is sent, so a restart resumes where the engine stopped.
//
// Fetches run at start, when the network comes back, when the application becomes active, and
// whenever the zone's tag, asked for every half minute while nothing else runs, shows that
// something changed on the server (a server that gives no such tag is listed instead). A zone
// listed without the identity it had is a new zone: nothing missing from it counts as deleted,
// and its delegate is told to send everything again (ZoneDeletion, replaced). Sends
// run shortly after changes are added, in batches. A change the server did not take stays
// pending; after any failure everything is tried again later, waiting longer each time. One
// operation runs at a time. Main thread only.
class CloudSyncEngine final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<CloudError>)>;

    // More than the six connections Qt keeps to one server, so that no connection waits for
    // this thread to hand it the next request; few enough that none waits out its timeout.
    static constexpr qsizetype maximumRequestsInFlight = 16;

    struct Timing {
        // A change made elsewhere arrives within about this long; while idle, each check is
        // one small request.
        std::chrono::milliseconds changeCheckInterval = std::chrono::seconds(30);
        std::chrono::milliseconds sendDelay = std::chrono::seconds(2);
        // After a failure; doubled with every failure in a row, up to the longest.
        std::chrono::milliseconds firstRetryDelay = std::chrono::seconds(30);
        std::chrono::milliseconds longestRetryDelay = std::chrono::minutes(5);
        // Becoming active fetches only when the last fetch is older than this.
        std::chrono::milliseconds activationFetchAge = std::chrono::minutes(1);
    };

    struct Configuration {
        CloudDatabase *database = nullptr;
        // What an earlier engine handed over; nothing starts afresh.
        std::optional<QByteArray> stateSerialization;
        CloudSyncEngineDelegate *delegate = nullptr;
        bool automaticallySync = true;
        Timing timing;
        NetworkReachability *reachability = nullptr;
    };

    explicit CloudSyncEngine(const Configuration &configuration, QObject *parent = nullptr);
    ~CloudSyncEngine() override;

    CloudDatabase &database() const { return *m_database; }
    const CloudSyncEngineState &state() const { return m_state; }
    bool hasPendingRecordZoneChange(const PendingRecordZoneChange &change) const;
    // Whether anything is still to be sent.
    bool hasPendingChanges() const;
    // Adding a change that is pending already marks it to be sent again, also while an
    // earlier version of it is on its way.
    void addPendingRecordZoneChanges(const QList<PendingRecordZoneChange> &changes);
    void removePendingRecordZoneChanges(const QList<PendingRecordZoneChange> &changes);
    void addPendingDatabaseChanges(const QList<PendingDatabaseChange> &changes);

    // Fetches every change of the server; `done` gets the error that stopped it, if any.
    void fetchChanges(Done done = {});
    // Sends every pending change; `done` gets the error that left changes unsent, if any.
    void sendChanges(Done done = {});
    // Stops at once: nothing more is sent or reported; waiting callers get operationCancelled.
    void cancelOperations();

private:
    enum class Operation { fetch, send, check };
    struct Queued {
        Operation operation;
        QList<Done> callbacks;
    };
    struct FetchRun;
    struct SendRun;
    struct BatchItem;
    using Batch = std::shared_ptr<QList<BatchItem>>;

    void begin();
    void enqueue(Operation operation, Done done);
    void runNext();
    void finishOperation(std::optional<CloudError> error);
    void syncSoon();
    void scheduleSend();
    void scheduleCheck();
    void checkTimerFired();
    void backOff();
    void stateChanged();
    // Hands the event to the delegate, then runs `commit` and reports the state when it
    // changed. False when the engine was stopped meanwhile.
    bool deliver(const CloudSyncEvent &event, const std::function<void()> &commit = {});
    template <typename Callback> auto guarded(Callback callback);
    void runInParallel(qsizetype count, std::function<void(qsizetype, std::function<void()>)> start,
        std::function<void()> finished);

    void runFetch();
    void fetchZones(const QStringList &zones, qsizetype index);
    // Whether the listed zone is another than the one of that name seen before.
    bool wasReplaced(const QString &zone, const CloudZoneListing &listing) const;
    // Learns the zone's identity, marking a zone that has none, then compares the listing.
    void identifyZone(const std::shared_ptr<FetchRun> &run, const CloudZoneListing &listing);
    void compareListing(const std::shared_ptr<FetchRun> &run, const CloudZoneListing &listing);
    void fetchRecords(const std::shared_ptr<FetchRun> &run);
    void endFetch(std::optional<CloudError> error);

    // Asks the zones' tags and fetches when one differs from what the last listing saw.
    void runCheck();
    bool zoneTagsKnown() const;

    void runSend();
    void sendDatabaseChanges(const std::shared_ptr<SendRun> &run);
    void sendNextBatch(const std::shared_ptr<SendRun> &run);
    bool zonesWaiting(const SendRun &run) const;
    // The delegate's next batch of what this send has not tried yet; null when none is left.
    Batch takeBatch(const std::shared_ptr<SendRun> &run);
    void launchBatch(const std::shared_ptr<SendRun> &run, const Batch &batch);
    void endSend(std::optional<CloudError> error);

    CloudDatabase *m_database;
    CloudSyncEngineDelegate *m_delegate;
    Configuration m_configuration;
    CloudSyncEngineState m_state;
    std::optional<CloudSyncEvents::AccountChange::ChangeType> m_accountChange;
    // Bumped by every add, so a send only clears a change that was not added again meanwhile.
    QHash<PendingRecordZoneChange, quint64> m_versions;
    quint64 m_nextVersion = 0;

    QList<Queued> m_queue;
    std::optional<Operation> m_running;
    QList<Done> m_runningCallbacks;
    int m_delivering = 0;
    bool m_stateDirty = false;
    bool m_cancelled = false;
    bool m_wasOnline = true;
    std::optional<std::chrono::steady_clock::time_point> m_lastFetchStart;
    std::chrono::milliseconds m_retryDelay;
    // Each zone's tag as its last complete fetch listed it.
    QHash<QString, QString> m_zoneTags;
    // Zones this engine wrote to since their last listing: if the tag stays the same anyway,
    // the server's tag does not follow every change, and only listings can be trusted.
    QSet<QString> m_writtenZones;
    QSet<QString> m_untrustedZoneTags;

    QTimer m_checkTimer;
    QTimer m_sendTimer;
    QTimer m_retryTimer;
};
