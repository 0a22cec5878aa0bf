// The engine's side of CloudSync: its events, the batches it sends and the records in them.
#include "foundation/Log.h"
#include "foundation/UuidText.h"
#include "model/NoteStore.h"
#include "shell/AppSettings.h"
#include "sync/CloudSync.h"
#include "sync/NoteRecord.h"

using namespace CloudSyncEvents;

namespace {

// Takes over the call operator of each lambda it is built from, so std::visit picks the handler by
// the event's type. An event type without a matching handler does not compile.
template <typename... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Lets the compiler work out the handler types from the braces; before C++20 an aggregate needs
// this guide.
template <typename... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

NoteSyncMerger CloudSync::makeMerger()
{
    return NoteSyncMerger(m_store, m_services.now, [] { return QUuid::createUuid(); });
}

void CloudSync::handleEvent(const CloudSyncEvent &event, CloudSyncEngine &engine)
{
    // A stopped engine lives on until the event loop deletes it. Its late events must not
    // overwrite the saved state or change the counts of a newer engine.
    if (!m_engine || &engine != m_engine.get())
        return;
    bool updatesStatus = true;
    std::visit(
        Overloaded {
            [this](const StateUpdate &update) {
                // Written at every update, so a restart goes on from the last state the engine
                // reported.
                m_localState.engineState = update.stateSerialization;
                saveLocalState();
            },
            [this, &engine](const AccountChange &change) { handleAccountChange(change.changeType, engine); },
            [this, &engine](const FetchedDatabaseChanges &changes) {
                for (const auto &deletion : changes.deletions) {
                    // m_engine is tested on each pass because handling one deletion may stop the
                    // engine, and the rest of the list must then be left alone.
                    if (deletion.zoneName == NoteRecord::zoneName && m_engine)
                        handleZoneDeletion(deletion.reason, engine);
                }
            },
            [this, &engine](
                const FetchedRecordZoneChanges &changes) { handleFetchedRecordZoneChanges(changes, engine); },
            [this](const SentDatabaseChanges &sent) {
                // Without a scope the error is a lasting one, so the end of a good fetch or send
                // does not clear it in handleActivityEnd().
                for (const auto &failure : sent.failedZoneSaves)
                    setLastError(message(failure.second));
            },
            [this, &engine](const SentRecordZoneChanges &sent) { handleSentRecordZoneChanges(sent, engine); },
            [this, &updatesStatus](const WillFetchChanges &) {
                ++m_activity;
                updateStatus();
                updatesStatus = false;
            },
            [this, &updatesStatus](const WillSendChanges &) {
                ++m_activity;
                updateStatus();
                updatesStatus = false;
            },
            [this](const DidFetchRecordZoneChanges &did) {
                // A passing error is left to the end event of the whole fetch, where
                // reportFailure() counts it.
                if (did.error && !did.error->isTransient())
                    setLastError(message(*did.error), ErrorScope::fetch);
            },
            [this](const DidFetchChanges &did) { handleActivityEnd(did.error, ErrorScope::fetch); },
            [this](const DidSendChanges &did) { handleActivityEnd(did.error, ErrorScope::send); },
            [](const WillFetchRecordZoneChanges &) {},
        },
        event);
    if (updatesStatus)
        updateStatus();
}

void CloudSync::handleActivityEnd(const std::optional<CloudError> &error, ErrorScope scope)
{
    // A fetch or send that stopped short is no sync: it never stamps the date, and shows as a
    // problem once it is clear the problem will not pass by itself.
    if (error) {
        m_activity = std::max(0, m_activity - 1);
        reportFailure(*error, scope);
        return;
    }
    // Success ends the row of failures, but clears only an error of its own scope: a good fetch
    // says nothing about a send that failed.
    m_transientFailures = 0;
    if (m_lastError && m_lastErrorScope == scope)
        setLastError(std::nullopt);
    // Another activity is still open, so the date has to wait. In syncNow() the count is 1, a
    // fetch event makes it 2, and its end brings it back to 1 here without a stamp. A fetch the
    // engine began by itself goes from 1 to 0 below and stamps the date.
    if (m_activity >= 2) {
        --m_activity;
        return;
    }
    m_activity = 0;
    m_lastSyncDate = m_services.now();
    m_localState.lastSyncDate = m_lastSyncDate;
    saveLocalState();
}

void CloudSync::handleFetchedRecordZoneChanges(
    const FetchedRecordZoneChanges &changes, CloudSyncEngine &engine)
{
    NoteSyncMerger merger = makeMerger();
    for (const auto &record : changes.modifications) {
        const auto snapshot = NoteRecord::snapshot(record, m_services.now());
        if (!snapshot)
            continue;
        // Changed elsewhere after it was deleted here: the other version comes back, as when the
        // server refuses the deletion, instead of being deleted unseen.
        engine.removePendingRecordZoneChanges({PendingRecordZoneChange::remove(record.recordID())});
        // This has to run before the queue is asked. If it brings a waiting edit into the store,
        // handleStoreEvent() queues a save for it, and pending must already reflect that.
        m_store.willApplyExternalChange()(snapshot->id);
        const bool pending
            = engine.hasPendingRecordZoneChange(PendingRecordZoneChange::save(record.recordID()));
        const auto result = merger.merge(*snapshot, record.encodedSystemFields(), pending);
        applyMergeResult(result, record.recordID(), engine);
    }
    for (const auto &deletion : changes.deletions) {
        const auto id = uuidFromText(deletion.recordID.recordName);
        // Records of another type, or with a name that is no UUID, cannot be notes and are passed
        // over.
        if (deletion.recordType != NoteRecord::recordType || !id)
            continue;
        m_store.willApplyExternalChange()(*id);
        const bool pending
            = engine.hasPendingRecordZoneChange(PendingRecordZoneChange::save(deletion.recordID));
        applyMergeResult(merger.mergeDeletion(*id, pending), deletion.recordID, engine);
    }
}

void CloudSync::applyMergeResult(
    const NoteSyncMerger::Result &result, const CloudRecordID &recordID, CloudSyncEngine &engine)
{
    const auto save = PendingRecordZoneChange::save(recordID);
    // The queue is made to agree with the merge. If the local version has nothing to add, a save
    // queued earlier is withdrawn, or the note would be uploaded for no reason.
    if (result.localNeedsUpload)
        engine.addPendingRecordZoneChanges({save});
    else
        engine.removePendingRecordZoneChanges({save});
    // The conflict copy is a note with a record of its own, so it needs its own save, whatever was
    // decided for the original.
    if (result.conflictCopyID)
        engine.addPendingRecordZoneChanges(
            {PendingRecordZoneChange::save(NoteRecord::recordID(*result.conflictCopyID))});
}

void CloudSync::handleAccountChange(AccountChange::ChangeType change, CloudSyncEngine &engine)
{
    switch (change) {
    case AccountChange::ChangeType::signIn:
        enqueueAllChanges(engine);
        break;
    case AccountChange::ChangeType::signOut:
    case AccountChange::ChangeType::switchAccounts:
        m_store.resetCloudState();
        // Cleared before the notes are queued again, so that neither the old account's engine
        // state nor its remembered deletions reach the new one.
        m_localState = CloudSyncLocalState();
        saveLocalState();
        if (change == AccountChange::ChangeType::switchAccounts)
            enqueueAllChanges(engine);
        break;
    }
    const QPointer<CloudSync> self(this);
    // The check may stop the engine that is calling us, so it waits until this event has been
    // dealt with.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->refreshAccount();
        },
        Qt::QueuedConnection);
}

void CloudSync::handleZoneDeletion(ZoneDeletion::Reason reason, CloudSyncEngine &engine)
{
    m_store.resetCloudState();
    if (reason == ZoneDeletion::Reason::replaced) {
        // Another folder than the one this computer synced with: everything here goes to it as
        // at a first sync, and nothing is deleted because the new folder lacks it.
        qCInfo(Log::sync, "The folder on the server is a new one; every note is sent to it");
        enqueueAllChanges(engine);
        return;
    }
    if (reason == ZoneDeletion::Reason::encryptedDataReset) {
        // The zone is gone along with its data, so it is asked for again before the notes are
        // queued.
        engine.addPendingDatabaseChanges({PendingDatabaseChange::saveZone(NoteRecord::zoneName)});
        enqueueAllChanges(engine);
        return;
    }
    // The user removed the data on purpose: keep every note here and stop, rather than
    // put the data back.
    m_settings.setICloudSyncEnabled(false);
    // Turning sync on later then starts an engine without the state of the deleted zone.
    m_localState = CloudSyncLocalState();
    saveLocalState();
    setLastError(zoneDeletedMessage());
    stopEngine();
}

void CloudSync::handleSentRecordZoneChanges(const SentRecordZoneChanges &sent, CloudSyncEngine &engine)
{
    bool changed = false;
    for (const auto &record : sent.savedRecords) {
        const auto id = uuidFromText(record.recordID().recordName);
        // Null when the note was purged while its record was being sent; there is nothing left to
        // mark.
        const auto note = id ? m_store.note(*id) : nullptr;
        if (!note)
            continue;
        // The date comes from the record that was sent, not from the note, which may have been
        // edited meanwhile. If the record says 10:00 and the note now says 10:01, 10:00 is kept,
        // so the later edit is not taken for uploaded.
        note->setCloudSystemFields(record.encodedSystemFields());
        note->setCloudUploadedModifiedAt(
            record.date(QStringLiteral("modifiedAt")).value_or(note->modifiedAt()));
        changed = true;
    }
    if (changed)
        m_store.save();

    NoteSyncMerger merger = makeMerger();
    for (const auto &[record, error] : sent.failedRecordSaves) {
        const CloudRecordID &recordID = record.recordID();
        const auto save = PendingRecordZoneChange::save(recordID);
        switch (error.code) {
        case CloudErrorCode::unknownItem: {
            const auto id = uuidFromText(recordID.recordName);
            if (const auto note = id ? m_store.note(*id) : nullptr) {
                // The server does not know the record these fields describe. Without them the next
                // save goes out as a new record.
                note->setCloudSystemFields(std::nullopt);
                m_store.save();
                engine.addPendingRecordZoneChanges({save});
            }
            break;
        }
        case CloudErrorCode::serverRecordChanged: {
            const auto snapshot = error.serverRecord
                ? NoteRecord::snapshot(*error.serverRecord, m_services.now())
                : std::nullopt;
            if (!snapshot)
                break;
            // An edit still waiting in a window is part of the local version.
            m_store.willApplyExternalChange()(snapshot->id);
            // The server refused our save, so the local version still counts as not uploaded, even
            // if the queue no longer holds it.
            const auto result = merger.merge(*snapshot, error.serverRecord->encodedSystemFields(), true);
            applyMergeResult(result, recordID, engine);
            break;
        }
        case CloudErrorCode::zoneNotFound:
            // Both are needed: the record was refused for want of a zone, so the zone is queued
            // and the record is queued again.
            engine.addPendingDatabaseChanges({PendingDatabaseChange::saveZone(NoteRecord::zoneName)});
            engine.addPendingRecordZoneChanges({save});
            break;
        case CloudErrorCode::userDeletedZone:
            // Deleted on purpose elsewhere: making it again would bring the data back.
            if (m_engine)
                handleZoneDeletion(ZoneDeletion::Reason::deleted, engine);
            // Leaves the remaining failures and the clearing of the error at the end: the message
            // about the deleted zone has to stay.
            return;
        default:
            if (error.isTransient())
                break;
            setLastError(message(error));
            Log::savingNoteToCloudFailed(error.numericCode());
            break;
        }
    }
    for (const auto &[recordID, error] : sent.failedRecordDeletes) {
        // Gone already: nothing to tell.
        if (error.code == CloudErrorCode::unknownItem || error.isTransient())
            continue;
        setLastError(message(error));
    }
    // Any failure keeps the old error, even one passed over above without a message. Only a batch
    // with no refusals clears it, whatever its scope.
    if (sent.failedRecordSaves.isEmpty() && sent.failedRecordDeletes.isEmpty())
        setLastError(std::nullopt);
}

std::optional<RecordZoneChangeBatch> CloudSync::nextRecordZoneChangeBatch(
    const QList<PendingRecordZoneChange> &pendingChanges, CloudSyncEngine &engine)
{
    if (pendingChanges.isEmpty())
        return std::nullopt;
    // Records are built when the batch is made, not when the change was queued, so several edits
    // of one note go out as its latest text.
    return RecordZoneChangeBatch::make(
        pendingChanges, [this, &engine](const CloudRecordID &id) { return record(id, engine); });
}

std::optional<CloudRecord> CloudSync::record(const CloudRecordID &recordID, CloudSyncEngine &engine)
{
    const auto save = PendingRecordZoneChange::save(recordID);
    const auto id = uuidFromText(recordID.recordName);
    const auto note = id ? m_store.note(*id) : nullptr;
    // Purged meanwhile, or a blank note the server never had: nothing to send.
    if (!note || (note->isEmpty() && !note->isDeleted() && !note->cloudSystemFields())) {
        // A save that can never be sent would keep the engine's queue from emptying and the status
        // at syncing. A blank note that the server already has, or one in Recently Deleted, does
        // not end here and is sent.
        engine.removePendingRecordZoneChanges({save});
        return std::nullopt;
    }
    return NoteRecord::record(*note, recordID);
}
