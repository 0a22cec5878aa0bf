/*
 * Keeps a local store and the cloud database in step, running one queued operation at a time: a
 * fetch, a send or a cheap check of zone tags. A fetch lists each zone, compares the listing with
 * the tags in m_state and reads what differs; a send saves zones first, then record changes in
 * batches the delegate builds. Results reach the delegate through deliver, which commits them to
 * m_state after the handler returns and then hands out the new state. After cancelOperations no
 * further event is delivered, so code that follows a deliver must stop when it returns false.
 */
#include "platform/cloud/CloudSyncEngine.h"

#include "foundation/Log.h"
#include "platform/cloud/CloudSyncEngineDelegate.h"
#include "platform/cloud/NetworkReachability.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

using namespace CloudSyncEvents;

namespace {

// Failures that may clear up by themselves: the send stops there, to try again later.
bool isRetryable(const CloudError &error)
{
    return error.isTransient() || error.code == CloudErrorCode::quotaExceeded;
}

// A refused save that the delegate settles (by a merge, a new upload or the zone's deletion)
// leaves the pending changes; any other stays pending and is tried again later.
bool settlesSave(const CloudError &error)
{
    switch (error.code) {
    case CloudErrorCode::unknownItem:
    case CloudErrorCode::zoneNotFound:
    case CloudErrorCode::userDeletedZone:
        return true;
    case CloudErrorCode::serverRecordChanged:
        // Without the server's record there is nothing to merge with and no tag to remember, so
        // the save stays pending.
        return error.serverRecord != nullptr;
    default:
        return false;
    }
}

// A deletion refused because the record is gone, or because it changed elsewhere (the next
// fetch brings the other version back), is over; any other is tried again later.
bool settlesDeletion(const CloudError &error)
{
    return error.code == CloudErrorCode::unknownItem || error.code == CloudErrorCode::serverRecordChanged;
}

CloudError cancelled()
{
    return CloudError {CloudErrorCode::operationCancelled, nullptr};
}

} // namespace

// Progress through one zone's listing, shared by the callbacks of its record batches. nextToFetch
// moves through toFetch one batch at a time, deletions wait for the last batch, and error keeps
// the first failure that is neither an unreadable nor a vanished record.
struct CloudSyncEngine::FetchRun {
    QStringList zones;
    qsizetype zoneIndex = 0;
    QString zoneName;
    QList<CloudRecordTag> toFetch;
    qsizetype nextToFetch = 0;
    QList<RecordDeletion> deletions;
    std::optional<QString> zoneTag;
    std::optional<CloudError> error;
};

// What one send has tried already. A change or zone in these sets is not offered again in the same
// send, so a refused one cannot make it loop; it waits for the next send.
struct CloudSyncEngine::SendRun {
    QSet<PendingRecordZoneChange> attempted;
    QSet<QString> attemptedZones;
    // The first refusal of a change that stays pending.
    std::optional<CloudError> unsent;
};

// Wraps a callback so that it does nothing once the engine is destroyed or cancelled. The QPointer
// is tested first because an answer may come after the destructor has run. Callbacks that use
// `this` after a database answer depend on it.
template <typename Callback> auto CloudSyncEngine::guarded(Callback callback)
{
    return [self = QPointer<CloudSyncEngine>(this), callback](auto &&...arguments) {
        if (self && !self->m_cancelled)
            callback(std::forward<decltype(arguments)>(arguments)...);
    };
}

CloudSyncEngine::CloudSyncEngine(const Configuration &configuration, QObject *parent)
    : QObject(parent)
    , m_database(configuration.database)
    , m_delegate(configuration.delegate)
    , m_configuration(configuration)
    , m_retryDelay(configuration.timing.firstRetryDelay)
{
    const QString account = m_database->accountIdentifier();
    const auto resumed = configuration.stateSerialization
        ? CloudSyncEngineState::fromSerialization(*configuration.stateSerialization)
        : std::nullopt;
    // Saved state is used only when it belongs to the database's present account; otherwise
    // m_state starts with just the account name. No usable saved state, or one without an account,
    // counts as a sign-in, and one from another account as a switch. begin delivers the change.
    if (resumed && resumed->account == account) {
        m_state = *resumed;
    } else {
        // Nothing of another account's changes or tags may reach this one.
        m_state.account = account;
        m_accountChange = resumed && !resumed->account.isEmpty() ? AccountChange::ChangeType::switchAccounts
                                                                 : AccountChange::ChangeType::signIn;
    }
    // Restored changes need a version as well, since m_versions doubles as the set of pending
    // changes that hasPendingRecordZoneChange looks in.
    for (const auto &change : std::as_const(m_state.pendingRecordZoneChanges))
        m_versions.insert(change, ++m_nextVersion);

    m_checkTimer.setSingleShot(true);
    m_sendTimer.setSingleShot(true);
    m_retryTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &CloudSyncEngine::checkTimerFired);
    connect(&m_sendTimer, &QTimer::timeout, this, [this] {
        // While waiting to try again after a failure, the retry sends too.
        if (!m_retryTimer.isActive())
            enqueue(Operation::send, {});
    });
    connect(&m_retryTimer, &QTimer::timeout, this, &CloudSyncEngine::syncSoon);
    if (configuration.automaticallySync) {
        if (auto *reachability = configuration.reachability) {
            m_wasOnline = reachability->isOnline();
            connect(reachability, &NetworkReachability::reachabilityChanged, this, [this](bool online) {
                const bool cameBack = online && !m_wasOnline;
                m_wasOnline = online;
                if (cameBack)
                    syncSoon();
            });
        }
        if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    const auto age = m_configuration.timing.activationFetchAge;
                    if (state == Qt::ApplicationActive
                        && (!m_lastFetchStart || std::chrono::steady_clock::now() - *m_lastFetchStart > age))
                        syncSoon();
                });
        }
    }
    // Started from the event loop, so the delegate gets no event before the constructor has
    // returned.
    QMetaObject::invokeMethod(this, &CloudSyncEngine::begin, Qt::QueuedConnection);
}

CloudSyncEngine::~CloudSyncEngine()
{
    cancelOperations();
}

void CloudSyncEngine::begin()
{
    if (m_cancelled)
        return;
    if (m_accountChange) {
        const auto change = *m_accountChange;
        m_accountChange.reset();
        // The state naming the new account is handed out only after the delegate has handled the
        // change. If the program stops before that, the state stored earlier still names the old
        // account and the change is reported again at the next start.
        if (!deliver(AccountChange {change}, [this] { stateChanged(); }))
            return;
    }
    if (m_configuration.automaticallySync)
        syncSoon();
}

bool CloudSyncEngine::hasPendingRecordZoneChange(const PendingRecordZoneChange &change) const
{
    return m_versions.contains(change);
}

bool CloudSyncEngine::hasPendingChanges() const
{
    return !m_state.pendingRecordZoneChanges.isEmpty() || !m_state.pendingDatabaseChanges.isEmpty();
}

void CloudSyncEngine::addPendingRecordZoneChanges(const QList<PendingRecordZoneChange> &changes)
{
    bool added = false;
    for (const auto &change : changes) {
        // m_versions has a key for each pending change, so this is the duplicate test. A change
        // already pending is not listed twice but still gets a new version: if it went out as
        // version 5 and is added again as 6, the answer to 5 does not clear it.
        if (!m_versions.contains(change)) {
            m_state.pendingRecordZoneChanges.append(change);
            added = true;
        }
        m_versions.insert(change, ++m_nextVersion);
    }
    if (added)
        stateChanged();
    if (!changes.isEmpty())
        scheduleSend();
}

void CloudSyncEngine::removePendingRecordZoneChanges(const QList<PendingRecordZoneChange> &changes)
{
    QSet<PendingRecordZoneChange> removed;
    for (const auto &change : changes) {
        if (m_versions.remove(change))
            removed.insert(change);
    }
    if (removed.isEmpty())
        return;
    // One pass, however many: a whole batch is settled at once.
    m_state.pendingRecordZoneChanges.removeIf(
        [&removed](const PendingRecordZoneChange &change) { return removed.contains(change); });
    stateChanged();
}

void CloudSyncEngine::addPendingDatabaseChanges(const QList<PendingDatabaseChange> &changes)
{
    bool added = false;
    for (const auto &change : changes) {
        if (!m_state.pendingDatabaseChanges.contains(change)) {
            m_state.pendingDatabaseChanges.append(change);
            added = true;
        }
    }
    if (added) {
        stateChanged();
        scheduleSend();
    }
}

// Hands the serialized state to the delegate, or only marks it dirty while an event is being
// handled, so that many changes made in one handler and its commit cause a single update. The flag
// is cleared before delivering, so a change the delegate makes during the update sets it again and
// deliver sends another.
void CloudSyncEngine::stateChanged()
{
    if (m_delivering > 0) {
        m_stateDirty = true;
        return;
    }
    m_stateDirty = false;
    deliver(StateUpdate {m_state.serialization()});
}

// Runs the delegate's handler, then commit, and sends the collected state update once the
// outermost delivery ends. The order matters: the delegate has handled the data before m_state
// records it as known, so a stop in between leads to a second fetch and not to a gap. Returns
// false when the engine was cancelled, possibly by the handler itself.
bool CloudSyncEngine::deliver(const CloudSyncEvent &event, const std::function<void()> &commit)
{
    if (m_cancelled)
        return false;
    ++m_delivering;
    m_delegate->handleEvent(event, *this);
    if (!m_cancelled && commit)
        commit();
    --m_delivering;
    if (m_cancelled)
        return false;
    if (m_delivering == 0 && m_stateDirty)
        stateChanged();
    return !m_cancelled;
}

void CloudSyncEngine::fetchChanges(Done done)
{
    enqueue(Operation::fetch, std::move(done));
}

void CloudSyncEngine::sendChanges(Done done)
{
    enqueue(Operation::send, std::move(done));
}

// Repeated calls do nothing. Callers waiting on the running operation and on queued ones each get
// operationCancelled. Their calls are posted to the application object and not to this one,
// because calls still queued for an object are dropped when it is destroyed, and the destructor
// comes through here.
void CloudSyncEngine::cancelOperations()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_checkTimer.stop();
    m_sendTimer.stop();
    m_retryTimer.stop();
    QList<Done> waiting = m_runningCallbacks;
    for (const auto &queued : std::as_const(m_queue))
        waiting += queued.callbacks;
    m_queue.clear();
    m_runningCallbacks.clear();
    // Later, from the event loop: the caller may be in the middle of tearing things down.
    for (const auto &done : std::as_const(waiting)) {
        if (done)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done] { done(cancelled()); }, Qt::QueuedConnection);
    }
}

// The fetch is queued first, so the send that follows works with newer tags, and a failed fetch
// can still take the waiting send out of the queue.
void CloudSyncEngine::syncSoon()
{
    enqueue(Operation::fetch, {});
    enqueue(Operation::send, {});
}

void CloudSyncEngine::scheduleSend()
{
    // A timer already running is left alone, so a steady stream of edits is sent sendDelay after
    // the first of them and not put off by each one.
    if (m_configuration.automaticallySync && !m_cancelled && !m_sendTimer.isActive())
        m_sendTimer.start(m_configuration.timing.sendDelay);
}

void CloudSyncEngine::scheduleCheck()
{
    if (m_configuration.automaticallySync && !m_cancelled)
        m_checkTimer.start(m_configuration.timing.changeCheckInterval);
}

void CloudSyncEngine::checkTimerFired()
{
    // Nothing is asked while offline, while something runs, or while waiting to try again.
    if (!m_wasOnline || m_running || !m_queue.isEmpty() || m_retryTimer.isActive())
        return scheduleCheck();
    if (zoneTagsKnown())
        enqueue(Operation::check, {});
    else
        syncSoon();
}

void CloudSyncEngine::backOff()
{
    // One wait for a round, however many of its operations failed.
    if (m_retryTimer.isActive())
        return;
    // The delay for the next failure doubles up to the limit: with a first delay of 10 s and a
    // longest of 60 s the waits are 10, 20, 40, 60 and 60 s. finishOperation puts it back to the
    // first delay after a success.
    m_retryTimer.start(m_retryDelay);
    m_retryDelay = std::min(m_retryDelay * 2, m_configuration.timing.longestRetryDelay);
}

void CloudSyncEngine::enqueue(Operation operation, Done done)
{
    if (m_cancelled) {
        if (done)
            QMetaObject::invokeMethod(
                this, [done] { done(cancelled()); }, Qt::QueuedConnection);
        return;
    }
    // An operation of the same kind still in the queue serves this caller too. A running one does
    // not, because it may have listed the zones or picked its changes before this request; a new
    // one is queued behind it.
    for (auto &queued : m_queue) {
        if (queued.operation == operation) {
            if (done)
                queued.callbacks.append(std::move(done));
            return;
        }
    }
    Queued queued {operation, {}};
    if (done)
        queued.callbacks.append(std::move(done));
    m_queue.append(std::move(queued));
    if (!m_running)
        QMetaObject::invokeMethod(this, &CloudSyncEngine::runNext, Qt::QueuedConnection);
}

// m_running stays set until finishOperation, so operations do not overlap. Each run must therefore
// reach finishOperation or end in a cancellation, or the queue would stand still. Several posted
// calls may arrive for one entry; the extra ones return here.
void CloudSyncEngine::runNext()
{
    if (m_cancelled || m_running || m_queue.isEmpty())
        return;
    const Queued next = m_queue.takeFirst();
    m_running = next.operation;
    m_runningCallbacks = next.callbacks;
    switch (next.operation) {
    case Operation::fetch:
        return runFetch();
    case Operation::send:
        return runSend();
    case Operation::check:
        return runCheck();
    }
}

void CloudSyncEngine::finishOperation(std::optional<CloudError> error)
{
    // Copied and cleared before the callbacks run, because a callback may request another
    // operation or cancel the engine.
    const Operation finished = *m_running;
    const QList<Done> callbacks = m_runningCallbacks;
    m_running.reset();
    m_runningCallbacks.clear();
    if (m_configuration.automaticallySync && finished != Operation::check) {
        if (error && error->code != CloudErrorCode::operationCancelled) {
            backOff();
            // The send of the same round would meet the same fault; the retry sends as well.
            if (finished == Operation::fetch && isRetryable(*error))
                m_queue.removeIf([](const Queued &queued) {
                    return queued.operation == Operation::send && queued.callbacks.isEmpty();
                });
        } else if (!error && (finished == Operation::send || !hasPendingChanges())) {
            // Nothing is left that failed: no retry is owed.
            m_retryTimer.stop();
            // A successful fetch gets here only when no change is pending: after a failed send
            // that left changes behind, a fetch that works must not stop the retry they wait for.
            m_retryDelay = m_configuration.timing.firstRetryDelay;
        }
        // Changes can outlast a send without an error, for example those added again while their
        // first version was on its way; they go out in another send.
        if (!error && finished == Operation::send && !m_state.pendingRecordZoneChanges.isEmpty())
            scheduleSend();
    }
    if (finished != Operation::send)
        scheduleCheck();
    for (const auto &done : callbacks) {
        if (done)
            done(error);
    }
    if (!m_cancelled && !m_queue.isEmpty())
        QMetaObject::invokeMethod(this, &CloudSyncEngine::runNext, Qt::QueuedConnection);
}

// Calls start for each index below count, with at most maximumRequestsInFlight unanswered, then
// calls finished once. start must see to it that the function it is given is called exactly once,
// or finished does not come. With 5 items and a limit of 2, items 0 and 1 start together and each
// answer starts the next. With a count of 0, finished is called before this returns.
void CloudSyncEngine::runInParallel(qsizetype count,
    std::function<void(qsizetype, std::function<void()>)> start, std::function<void()> finished)
{
    struct Progress {
        qsizetype next = 0;
        qsizetype outstanding = 0;
    };
    auto progress = std::make_shared<Progress>();
    auto launch = std::make_shared<std::function<void()>>();
    // The launcher refers to itself weakly: the answers keep it alive while they are due.
    *launch = [this, progress, count, start, finished, weak = std::weak_ptr(launch)] {
        const auto self = weak.lock();
        while (!m_cancelled && progress->next < count && progress->outstanding < maximumRequestsInFlight) {
            // Counted before start, since an answer that comes at once enters this same function
            // again from inside the loop.
            ++progress->outstanding;
            start(progress->next++, guarded([progress, self] {
                --progress->outstanding;
                (*self)();
            }));
        }
        if (!m_cancelled && progress->next == count && progress->outstanding == 0) {
            progress->next = count + 1; // finish once
            finished();
        }
    };
    (*launch)();
}

// Fetching -----------------------------------------------------------------------------

void CloudSyncEngine::runFetch()
{
    m_lastFetchStart = std::chrono::steady_clock::now();
    if (!deliver(WillFetchChanges {}))
        return;
    // Zones seen before, and zones about to be made, which may exist already.
    QStringList zones = m_state.zones.keys();
    for (const auto &change : std::as_const(m_state.pendingDatabaseChanges)) {
        if (!zones.contains(change.zoneName))
            zones.append(change.zoneName);
    }
    fetchZones(zones, 0);
}

// Handles the zones one after another, each starting the next when it is done. An error other than
// a missing zone ends the whole fetch and leaves the later zones for the next one; an index equal
// to the number of zones ends it successfully.
void CloudSyncEngine::fetchZones(const QStringList &zones, qsizetype index)
{
    if (index == zones.size())
        return endFetch(std::nullopt);
    const QString zone = zones.at(index);
    if (!deliver(WillFetchRecordZoneChanges {zone}))
        return;
    m_database->listZone(zone, guarded([this, zones, index, zone](CloudResult<CloudZoneListing> result) {
        if (const auto *error = std::get_if<CloudError>(&result)) {
            if (error->code != CloudErrorCode::zoneNotFound) {
                if (deliver(DidFetchRecordZoneChanges {zone, *error}))
                    endFetch(*error);
                return;
            }
            // Missing: deleted when it was here before, else simply not made yet.
            m_zoneTags.remove(zone);
            if (m_state.zones.contains(zone)) {
                const ZoneDeletion deletion {zone, ZoneDeletion::Reason::deleted};
                if (!deliver(FetchedDatabaseChanges {{deletion}}, [this, zone] {
                        m_state.zones.remove(zone);
                        m_state.zoneIdentities.remove(zone);
                        stateChanged();
                    }))
                    return;
            }
            if (deliver(DidFetchRecordZoneChanges {zone, std::nullopt}))
                fetchZones(zones, index + 1);
            return;
        }
        auto run = std::make_shared<FetchRun>();
        run->zones = zones;
        run->zoneIndex = index;
        run->zoneName = zone;
        const auto &listing = std::get<CloudZoneListing>(result);
        run->zoneTag = listing.zoneTag;
        if (!m_state.zones.contains(zone)) {
            m_state.zones.insert(zone, {});
            stateChanged();
        }
        if (wasReplaced(zone, listing)) {
            // Nothing that is missing from the new zone was deleted: all of it is fetched as
            // at a first sync, and the delegate sends everything it has.
            const ZoneDeletion replaced {zone, ZoneDeletion::Reason::replaced};
            if (!deliver(FetchedDatabaseChanges {{replaced}}, [this, zone] {
                    m_state.zones[zone].clear();
                    m_state.zoneIdentities.remove(zone);
                    stateChanged();
                }))
                return;
        }
        identifyZone(run, listing);
    }));
}

bool CloudSyncEngine::wasReplaced(const QString &zone, const CloudZoneListing &listing) const
{
    // A recorded identity decides alone: a listing without it is another zone, even if it holds
    // the same record names.
    if (const auto identity = m_state.zoneIdentities.constFind(zone);
        identity != m_state.zoneIdentities.cend())
        return !listing.identities.contains(*identity);
    // Seen before zones had identities: one that holds none of the records seen in it cannot
    // be shown to be the same, and taking it for another deletes nothing.
    const auto known = m_state.zones.value(zone);
    // Known a and b with only c listed counts as replaced. With b and c listed it is the same
    // zone, and compareListing then reports a as deleted. A zone without known records is not
    // replaced, as it has none to lose.
    return !known.isEmpty()
        && std::none_of(listing.records.cbegin(), listing.records.cend(),
            [&known](const CloudRecordTag &tag) { return known.contains(tag.recordName); });
}

void CloudSyncEngine::identifyZone(const std::shared_ptr<FetchRun> &run, const CloudZoneListing &listing)
{
    const QString &zone = run->zoneName;
    if (!listing.identities.isEmpty()) {
        if (!m_state.zoneIdentities.contains(zone)) {
            m_state.zoneIdentities.insert(zone, listing.identities.first());
            stateChanged();
        }
        return compareListing(run, listing);
    }
    // A zone made by an earlier version, or just made: it gets an identity now. Without one
    // the next fetch tries again.
    m_database->markZone(zone, guarded([this, run, listing](CloudResult<QString> result) {
        if (const auto *identity = std::get_if<QString>(&result)) {
            m_state.zoneIdentities.insert(run->zoneName, *identity);
            stateChanged();
        } else {
            qCWarning(Log::sync, "Could not mark the folder on the server: error %d",
                std::get<CloudError>(result).numericCode());
        }
        compareListing(run, listing);
    }));
}

// Sorts the listing into records to read and records that are gone. With a, b and d known at tag
// 1, a listing of a at 1, b at 2 and c at 1 puts b and c in toFetch and d in deletions, and skips
// a. Absence from the listing is the only sign of a deletion here, so the listing has to be
// complete.
void CloudSyncEngine::compareListing(const std::shared_ptr<FetchRun> &run, const CloudZoneListing &listing)
{
    const QString &zone = run->zoneName;
    const auto &known = m_state.zones[zone];
    QSet<QString> listed;
    for (const auto &tag : listing.records) {
        listed.insert(tag.recordName);
        const auto found = known.constFind(tag.recordName);
        if (found == known.constEnd() || found->changeTag != tag.changeTag)
            run->toFetch.append(tag);
    }
    for (auto record = known.constBegin(); record != known.constEnd(); ++record) {
        if (!listed.contains(record.key()))
            run->deletions.append(RecordDeletion {CloudRecordID {record.key(), zone}, record->recordType});
    }
    fetchRecords(run);
}

// Reads the next batch of toFetch in parallel, delivers it, and calls itself for the one after. If
// a batch held 100 and 250 records differed, the rounds would read 100, 100 and 50. With nothing
// to read, the single round only delivers deletions. Each batch is committed on its own, so a
// later failure does not cause the earlier ones to be read again.
void CloudSyncEngine::fetchRecords(const std::shared_ptr<FetchRun> &run)
{
    const qsizetype first = run->nextToFetch;
    const qsizetype count = std::min(RecordZoneChangeBatch::maximumSize, run->toFetch.size() - first);
    run->nextToFetch += count;
    const bool isLast = run->nextToFetch == run->toFetch.size();
    auto fetched = std::make_shared<QList<std::optional<CloudRecord>>>(count);
    // Files that are no records keep their tag, so they are not read again until they change.
    auto unreadable = std::make_shared<QList<CloudRecordTag>>();
    auto vanished = std::make_shared<QList<CloudRecordTag>>();

    runInParallel(
        count,
        [this, run, first, fetched, unreadable, vanished](qsizetype i, std::function<void()> answered) {
            const CloudRecordTag tag = run->toFetch.at(first + i);
            m_database->fetchRecord(CloudRecordID {tag.recordName, run->zoneName},
                guarded(
                    [run, i, tag, fetched, unreadable, vanished, answered](CloudResult<CloudRecord> result) {
                        if (auto *record = std::get_if<CloudRecord>(&result)) {
                            (*fetched)[i] = std::move(*record);
                        } else {
                            // Only other errors count as a failure of the fetch, and the first of
                            // them is kept. A file that cannot be read, or that vanished after the
                            // listing, must not hold up the rest of the zone.
                            const auto &error = std::get<CloudError>(result);
                            if (error.code == CloudErrorCode::unreadableRecord)
                                unreadable->append(tag);
                            else if (error.code == CloudErrorCode::unknownItem)
                                vanished->append(tag);
                            else if (!run->error)
                                run->error = error;
                        }
                        answered();
                    }));
        },
        guarded([this, run, fetched, unreadable, vanished, isLast] {
            FetchedRecordZoneChanges changes;
            for (auto &record : *fetched) {
                if (record)
                    changes.modifications.append(std::move(*record));
            }
            auto &known = m_state.zones[run->zoneName];
            for (const auto &tag : std::as_const(*vanished)) {
                if (known.contains(tag.recordName))
                    changes.deletions.append(RecordDeletion {CloudRecordID {tag.recordName, run->zoneName},
                        known.value(tag.recordName).recordType});
            }
            const bool done = isLast || run->error;
            // Held back to the last batch. When an error ends the fetch earlier, the records are
            // still known and the next listing finds them missing again.
            if (isLast)
                changes.deletions += run->deletions;
            for (const auto &tag : std::as_const(*unreadable))
                qCWarning(Log::sync, "Skipped a file on the server that is not a readable note: %s",
                    qUtf8Printable(tag.recordName));
            const auto commit = [this, run, changes, unreadable] {
                auto &records = m_state.zones[run->zoneName];
                // The tag stored is the one that came with the bytes just read, which may be newer
                // than the listed one. The next listing then matches unless the record has changed
                // once more.
                for (const auto &record : changes.modifications)
                    records.insert(record.recordID().recordName,
                        CloudSyncEngineState::KnownRecord {
                            record.recordType(), record.changeTag().value_or(QString())});
                for (const auto &tag : std::as_const(*unreadable))
                    records.insert(
                        tag.recordName, CloudSyncEngineState::KnownRecord {QString(), tag.changeTag});
                for (const auto &deletion : changes.deletions)
                    records.remove(deletion.recordID.recordName);
                stateChanged();
            };
            if (changes.modifications.isEmpty() && changes.deletions.isEmpty()) {
                // Nothing here is news for the delegate, but the tags of unreadable files must
                // still be recorded, or each fetch would read them again.
                if (!unreadable->isEmpty())
                    commit();
            } else if (!deliver(changes, commit)) {
                return;
            }
            if (!done)
                return fetchRecords(run);
            if (run->error) {
                if (deliver(DidFetchRecordZoneChanges {run->zoneName, run->error}))
                    endFetch(run->error);
                return;
            }
            if (!deliver(DidFetchRecordZoneChanges {run->zoneName, std::nullopt}))
                return;
            // Everything up to the listing is here now: the tag stands for it.
            m_writtenZones.remove(run->zoneName);
            if (run->zoneTag)
                m_zoneTags.insert(run->zoneName, *run->zoneTag);
            else
                m_zoneTags.remove(run->zoneName);
            fetchZones(run->zones, run->zoneIndex + 1);
        }));
}

void CloudSyncEngine::endFetch(std::optional<CloudError> error)
{
    // If the delegate cancels during this last event, finishOperation is skipped; cancelOperations
    // has then already taken over the waiting callbacks.
    if (deliver(DidFetchChanges {error}))
        finishOperation(error);
}

// Checking -----------------------------------------------------------------------------

bool CloudSyncEngine::zoneTagsKnown() const
{
    if (m_state.zones.isEmpty() || !m_state.pendingDatabaseChanges.isEmpty())
        return false;
    for (auto zone = m_state.zones.constBegin(); zone != m_state.zones.constEnd(); ++zone) {
        if (!m_zoneTags.contains(zone.key()) || m_untrustedZoneTags.contains(zone.key()))
            return false;
    }
    return true;
}

// Asks for the tag of each known zone and queues a fetch if one differs, is absent or cannot be
// read. The check itself ends without an error in all these cases, so it does not start the retry
// wait; the fetch does if the fault is still there.
void CloudSyncEngine::runCheck()
{
    const QStringList zones = m_state.zones.keys();
    auto changed = std::make_shared<bool>(false);
    runInParallel(
        zones.size(),
        [this, zones, changed](qsizetype i, std::function<void()> answered) {
            const QString zone = zones.at(i);
            m_database->fetchZoneTag(
                zone, guarded([this, zone, changed, answered](CloudResult<std::optional<QString>> result) {
                    // A failed check is followed by a fetch, which reports the failure.
                    const auto *tag = std::get_if<std::optional<QString>>(&result);
                    // m_writtenZones holds the zones this engine has written to since their last
                    // complete fetch. A tag that did not move after such a write cannot be relied
                    // on, so the zone goes into m_untrustedZoneTags and checkTimerFired starts
                    // full rounds from then on.
                    if (!tag || *tag != m_zoneTags.value(zone)) {
                        *changed = true;
                    } else if (m_writtenZones.contains(zone)) {
                        // Our own writes left it as it was: it does not follow every change.
                        m_untrustedZoneTags.insert(zone);
                        *changed = true;
                    }
                    answered();
                }));
        },
        guarded([this, changed] {
            finishOperation(std::nullopt);
            if (*changed)
                enqueue(Operation::fetch, {});
        }));
}

// Sending ------------------------------------------------------------------------------

void CloudSyncEngine::runSend()
{
    if (!deliver(WillSendChanges {}))
        return;
    sendDatabaseChanges(std::make_shared<SendRun>());
}

void CloudSyncEngine::sendDatabaseChanges(const std::shared_ptr<SendRun> &run)
{
    QStringList zones;
    for (const auto &change : std::as_const(m_state.pendingDatabaseChanges)) {
        if (!run->attemptedZones.contains(change.zoneName))
            zones.append(change.zoneName);
    }
    if (zones.isEmpty())
        return sendNextBatch(run);
    for (const auto &zone : std::as_const(zones))
        run->attemptedZones.insert(zone);

    auto sent = std::make_shared<SentDatabaseChanges>();
    runInParallel(
        zones.size(),
        [this, zones, sent](qsizetype i, std::function<void()> answered) {
            const QString zone = zones.at(i);
            m_database->saveZone(zone, guarded([zone, sent, answered](std::optional<CloudError> error) {
                if (error)
                    sent->failedZoneSaves.append({zone, *error});
                else
                    sent->savedZones.append(zone);
                answered();
            }));
        },
        guarded([this, run, sent] {
            std::optional<CloudError> retry;
            // Runs inside deliver, while retry is still in scope, so the reference is valid. A
            // refused zone stays pending only if the failure may clear up; otherwise it is dropped
            // and just the event tells of it.
            const auto commit = [this, sent, &retry] {
                for (const auto &zone : std::as_const(sent->savedZones)) {
                    m_state.pendingDatabaseChanges.removeOne(PendingDatabaseChange::saveZone(zone));
                    if (!m_state.zones.contains(zone))
                        m_state.zones.insert(zone, {});
                }
                for (const auto &[zone, error] : std::as_const(sent->failedZoneSaves)) {
                    if (isRetryable(error))
                        retry = retry ? retry : error;
                    else
                        m_state.pendingDatabaseChanges.removeOne(PendingDatabaseChange::saveZone(zone));
                }
                stateChanged();
            };
            if (!deliver(*sent, commit))
                return;
            if (retry)
                return endSend(retry);
            sendNextBatch(run);
        }));
}

void CloudSyncEngine::sendNextBatch(const std::shared_ptr<SendRun> &run)
{
    // Asked here because the delegate may have added a zone while it handled the results of the
    // last batch, and that zone has to be there before its records go out.
    if (zonesWaiting(*run))
        return sendDatabaseChanges(run);
    const Batch batch = takeBatch(run);
    if (m_cancelled)
        return;
    if (!batch)
        return endSend(run->unsent);
    launchBatch(run, batch);
}

bool CloudSyncEngine::zonesWaiting(const SendRun &run) const
{
    for (const auto &change : std::as_const(m_state.pendingDatabaseChanges)) {
        if (!run.attemptedZones.contains(change.zoneName))
            return true;
    }
    return false;
}

struct CloudSyncEngine::BatchItem {
    PendingRecordZoneChange change;
    quint64 version = 0;
    std::optional<CloudRecord> record;
};

// Offers the delegate the pending changes this send has not tried and turns its answer into a
// batch, or returns null when there is nothing more to do. The batch is marked as attempted before
// it is sent, so one taken while earlier answers are still being recorded is not offered the same
// changes.
CloudSyncEngine::Batch CloudSyncEngine::takeBatch(const std::shared_ptr<SendRun> &run)
{
    QList<PendingRecordZoneChange> offer;
    for (const auto &change : std::as_const(m_state.pendingRecordZoneChanges)) {
        if (!run->attempted.contains(change))
            offer.append(change);
    }
    if (offer.isEmpty())
        return nullptr;
    const qsizetype pendingBefore = m_state.pendingRecordZoneChanges.size();
    // Counted like a delivery, though deliver cannot be used because an answer is needed: changes
    // the delegate drops meanwhile only mark the state dirty and are handed out together below.
    ++m_delivering;
    const auto batch = m_delegate->nextRecordZoneChangeBatch(offer, *this);
    --m_delivering;
    if (m_cancelled)
        return nullptr;
    if (m_stateDirty)
        stateChanged();
    if (!batch || batch->isEmpty()) {
        // The delegate dropped changes it has no record for; others may remain.
        if (m_state.pendingRecordZoneChanges.size() < pendingBefore)
            return takeBatch(run);
        return nullptr;
    }

    auto items = std::make_shared<QList<BatchItem>>();
    for (const auto &record : batch->recordsToSave) {
        const auto change = PendingRecordZoneChange::save(record.recordID());
        items->append(BatchItem {change, m_versions.value(change), record});
    }
    for (const auto &id : batch->recordIDsToDelete) {
        const auto change = PendingRecordZoneChange::remove(id);
        items->append(BatchItem {change, m_versions.value(change), std::nullopt});
    }
    bool anythingNew = false;
    for (const auto &item : std::as_const(*items)) {
        anythingNew = anythingNew || !run->attempted.contains(item.change);
        run->attempted.insert(item.change);
    }
    // A delegate that keeps returning changes already tried would make the send go on without end,
    // so such a batch ends it.
    return anythingNew ? items : nullptr;
}

// Sends a batch in parallel, gathers the answers into one event, and settles the changes in commit
// once the delegate has handled it. Only one path continues the send: a batch launched early goes
// on when its own answers are in, otherwise sendNextBatch is called at the end.
void CloudSyncEngine::launchBatch(const std::shared_ptr<SendRun> &run, const Batch &batch)
{
    auto sent = std::make_shared<SentRecordZoneChanges>();
    runInParallel(
        batch->size(),
        [this, batch, sent](qsizetype i, std::function<void()> answered) {
            const BatchItem &item = batch->at(i);
            if (item.record) {
                const CloudRecord record = *item.record;
                m_database->saveRecord(
                    record, guarded([record, sent, answered](CloudResult<CloudRecord> result) {
                        if (auto *saved = std::get_if<CloudRecord>(&result))
                            sent->savedRecords.append(std::move(*saved));
                        else
                            sent->failedRecordSaves.append({record, std::get<CloudError>(result)});
                        answered();
                    }));
                return;
            }
            const CloudRecordID id = item.change.recordID;
            const auto known = m_state.zones.value(id.zoneName).constFind(id.recordName);
            const auto tag = known != m_state.zones.value(id.zoneName).constEnd()
                ? std::optional(known->changeTag)
                : std::nullopt;
            m_database->deleteRecord(id, tag, guarded([id, sent, answered](std::optional<CloudError> error) {
                if (error)
                    sent->failedRecordDeletes.append({id, *error});
                else
                    sent->deletedRecordIDs.append(id);
                answered();
            }));
        },
        guarded([this, run, sent, batch] {
            const auto versionOf = [batch](const PendingRecordZoneChange &change) {
                for (const auto &item : std::as_const(*batch)) {
                    if (item.change == change)
                        return item.version;
                }
                return quint64(0);
            };
            // Clears a change unless it was added again while it was on its way.
            auto settled = std::make_shared<QList<PendingRecordZoneChange>>();
            // The delegate may also add the change again while handling this very event, for
            // example after merging a conflict. commit runs after that, finds a newer version and
            // leaves the change pending; as it is marked attempted, it waits for another send.
            const auto settle = [this, versionOf, settled](const PendingRecordZoneChange &change) {
                if (m_versions.value(change) == versionOf(change))
                    settled->append(change);
            };
            // A zone that was there before and is gone now was deleted on purpose.
            for (auto &[record, error] : sent->failedRecordSaves) {
                // Done before the event is delivered, so the delegate sees userDeletedZone, and
                // before commit removes the zone, so all refusals of the batch are judged alike.
                // For a zone not recorded in m_state the code stays zoneNotFound.
                if (error.code == CloudErrorCode::zoneNotFound
                    && m_state.zones.contains(record.recordID().zoneName))
                    error.code = CloudErrorCode::userDeletedZone;
            }
            // A failure that may clear up ends this send; every refused change that is not
            // settled stays pending.
            std::optional<CloudError> retry;
            // retry takes the first failure that may clear up and ends this send. run->unsent
            // takes the first refusal that leaves a change pending and outlives the batch as the
            // send's final error. A refusal that is neither retryable nor settled sets only the
            // second, so other batches still go out.
            const auto note = [&retry, &run](const CloudError &error, bool settled) {
                if (!retry && isRetryable(error))
                    retry = error;
                if (!run->unsent && !settled)
                    run->unsent = error;
            };
            for (const auto &failure : std::as_const(sent->failedRecordSaves))
                note(failure.second, settlesSave(failure.second));
            for (const auto &failure : std::as_const(sent->failedRecordDeletes))
                note(failure.second, settlesDeletion(failure.second));
            const auto commit = [this, sent, settle, settled] {
                for (const auto &record : std::as_const(sent->savedRecords)) {
                    settle(PendingRecordZoneChange::save(record.recordID()));
                    m_writtenZones.insert(record.recordID().zoneName);
                    // With the new tag recorded, the next listing matches and our own save is not
                    // fetched back.
                    m_state.zones[record.recordID().zoneName].insert(record.recordID().recordName,
                        CloudSyncEngineState::KnownRecord {
                            record.recordType(), record.changeTag().value_or(QString())});
                }
                for (const auto &[record, error] : std::as_const(sent->failedRecordSaves)) {
                    const CloudRecordID &id = record.recordID();
                    if (!settlesSave(error))
                        continue;
                    settle(PendingRecordZoneChange::save(id));
                    if (error.code == CloudErrorCode::userDeletedZone) {
                        m_state.zones.remove(id.zoneName);
                        m_state.zoneIdentities.remove(id.zoneName);
                    } else if (error.code == CloudErrorCode::unknownItem
                        && m_state.zones.contains(id.zoneName)) {
                        m_state.zones[id.zoneName].remove(id.recordName);
                    } else if (error.code == CloudErrorCode::serverRecordChanged && error.serverRecord) {
                        // The server's version is recorded as known, since the delegate has just
                        // been given it with the refusal and need not fetch it again.
                        m_state.zones[id.zoneName].insert(id.recordName,
                            CloudSyncEngineState::KnownRecord {error.serverRecord->recordType(),
                                error.serverRecord->changeTag().value_or(QString())});
                    }
                }
                for (const auto &id : std::as_const(sent->deletedRecordIDs)) {
                    settle(PendingRecordZoneChange::remove(id));
                    m_writtenZones.insert(id.zoneName);
                    if (m_state.zones.contains(id.zoneName))
                        m_state.zones[id.zoneName].remove(id.recordName);
                }
                for (const auto &[id, error] : std::as_const(sent->failedRecordDeletes)) {
                    if (!settlesDeletion(error))
                        continue;
                    settle(PendingRecordZoneChange::remove(id));
                    // Gone already, or changed by someone else: either way the next fetch
                    // tells the truth, so the tag is forgotten.
                    if (m_state.zones.contains(id.zoneName))
                        m_state.zones[id.zoneName].remove(id.recordName);
                }
                removePendingRecordZoneChanges(*settled);
                stateChanged();
            };
            // Recording the answers waits for the disk (the delegate stores what the server
            // confirmed), so the next batch goes out first. It holds other changes, and the
            // state as saved still lists every one of them as pending.
            Batch next;
            if (!retry && !zonesWaiting(*run)) {
                next = takeBatch(run);
                if (m_cancelled)
                    return;
                if (next)
                    launchBatch(run, next);
            }
            if (!deliver(*sent, commit))
                return;
            if (retry)
                return endSend(retry);
            // When no early batch was found the delegate is asked again, since handling this event
            // may have added changes or zones.
            if (!next)
                sendNextBatch(run);
        }));
}

void CloudSyncEngine::endSend(std::optional<CloudError> error)
{
    if (deliver(DidSendChanges {error}))
        finishOperation(error);
}
