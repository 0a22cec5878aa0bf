/*
 * Decides when the sync engine may run and turns local edits into its work. The start, a returning
 * network, the retry timer and the user's requests all lead to checkAccount(), which loads the
 * password, asks the server and ends by starting or stopping the engine. Each check takes a new
 * generation number, so the answer to an older one is dropped. Store events go to the engine while
 * there is one; without it, purges are kept in the local state and handed over when the next
 * engine starts. updateStatus() works out the shown status from what these paths leave behind.
 */
#include "sync/CloudSync.h"

#include "BuildInfo.h"
#include "foundation/Log.h"
#include "model/NoteStore.h"
#include "platform/online/LazyNetworkReachability.h"
#include "platform/online/LazySecretStore.h"
#include "platform/online/OnlineModule.h"
#include "platform/online/UnavailableCloudDatabase.h"
#include "shell/AppSettings.h"
#include "shell/UserDefaults.h"
#include "sync/NoteRecord.h"

#include <QCoreApplication>

CloudSync::Services CloudSync::systemServices()
{
    Services services;
    // HTTP, the keyring and the network's state load once an account is used.
    services.makeDatabase = [](const CloudAccount &account) -> std::unique_ptr<CloudDatabase> {
        // Without online services the caller still gets a database object rather than null, so
        // accountStatus() can be called on it as usual.
        if (OnlineServices *online = OnlineModule::services())
            return online->makeCloudDatabase(account);
        return std::make_unique<UnavailableCloudDatabase>(account.identifier());
    };
    services.secrets = std::make_shared<LazySecretStore>();
    services.reachability = std::make_shared<LazyNetworkReachability>();
    return services;
}

CloudSync::CloudSync(NoteStore &store, AppSettings &settings, const QString &stateFilePath,
    const QString &containerIdentifier, QObject *parent)
    : CloudSync(store, settings, stateFilePath, containerIdentifier, systemServices(), parent)
{ }

// m_accountSettings keeps a reference to the secret store that m_services holds, so m_services has
// to stay declared before it in the class: members are initialised in the order of declaration.
// services.secrets must not be null, as it is dereferenced here.
CloudSync::CloudSync(NoteStore &store, AppSettings &settings, const QString &stateFilePath,
    const QString &containerIdentifier, Services services, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_stateFilePath(stateFilePath)
    , m_containerIdentifier(containerIdentifier)
    , m_services(std::move(services))
    , m_accountSettings(settings.defaults(), *m_services.secrets)
    , m_localState(CloudSyncLocalState::read(stateFilePath))
{
    m_lastSyncDate = m_localState.lastSyncDate;
    m_accountRetryDelay = m_services.timing.firstRetryDelay;
    m_accountRetry.setSingleShot(true);
    connect(&m_accountRetry, &QTimer::timeout, this, [this] { checkAccount(false, {}); });
    // From the first moment: a note purged before sync starts (the start-up purge of old
    // notes in Recently Deleted) must still be deleted on the server.
    m_store.observe(this, [this](const StoreEvent &event) { handleStoreEvent(event); });
}

CloudSync::~CloudSync()
{
    // The engine was given bare pointers to this object and to m_container. m_container is
    // declared after m_engine and would be destroyed first, so the engine has to go here, while
    // both still exist.
    if (m_engine)
        m_engine->cancelOperations();
    m_engine.reset();
}

QString CloudSync::defaultContainerIdentifier()
{
    return containerIdentifier(QString::fromUtf8(BuildInfo::cloudContainer));
}

QString CloudSync::containerIdentifier(const QString &configured)
{
    return configured.isEmpty() ? QString::fromLatin1(fallbackContainerIdentifier) : configured;
}

QString CloudSync::message(const CloudError &error)
{
    switch (error.code) {
    case CloudErrorCode::networkUnavailable:
    case CloudErrorCode::networkFailure:
    case CloudErrorCode::connectionRefused:
        return tr("The network connection was lost.");
    case CloudErrorCode::notAuthenticated:
        return tr("Sign in to the cloud in Settings.");
    case CloudErrorCode::quotaExceeded:
        return tr("Your cloud storage is full.");
    default:
        return error.message();
    }
}

QString CloudSync::zoneDeletedMessage()
{
    return tr("Lumivane's cloud data was deleted. Notes on this computer were kept and sync was turned off.");
}

void CloudSync::start()
{
    // A second pass would connect the observer twice.
    if (m_started)
        return;
    m_started = true;
    if (auto *reachability = m_services.reachability.get()) {
        // Queued, so the account check runs from the event loop and not inside the observer's own
        // signal.
        connect(reachability, &NetworkReachability::reachabilityChanged, this, &CloudSync::handlePathUpdate,
            Qt::QueuedConnection);
    }
    checkAccount(false, {});
}

// The account ------------------------------------------------------------------------------

void CloudSync::refreshAccount(std::function<void()> done)
{
    checkAccount(true, std::move(done));
}

void CloudSync::checkAccount(bool userAsked, std::function<void()> done)
{
    // Counted up even when sync turns out to be off: an answer still on its way for an earlier
    // check then no longer matches and cannot start the engine again.
    const quint64 generation = ++m_refreshGeneration;
    if (!hasCloudKitEntitlement() || !m_settings.iCloudSyncEnabled()) {
        stopEngine();
        updateStatus();
        if (done)
            done();
        return;
    }
    const QPointer<CloudSync> self(this);
    m_accountSettings.load([self, generation, userAsked, done](
                               CloudAccount account, std::optional<SecretStore::Failure> failure) {
        if (self)
            self->continueRefresh(generation, userAsked, account, failure, done);
    });
}

void CloudSync::continueRefresh(quint64 generation, bool userAsked, const CloudAccount &account,
    std::optional<SecretStore::Failure> failure, const std::function<void()> &done)
{
    // A newer check has started meanwhile; it decides.
    if (generation != m_refreshGeneration) {
        // The check was overtaken, but its caller still gets its callback, or it would wait
        // forever.
        if (done)
            done();
        return;
    }
    // The common end of a check that was not overtaken. An answer of any kind, even that there is
    // no account, resets the retry delay and the failure count; an error counts as an undetermined
    // account.
    const auto finish = [this, userAsked, done](CloudResult<CloudAccountStatus> answer) {
        if (const auto *status = std::get_if<CloudAccountStatus>(&answer)) {
            m_accountStatus = *status;
            m_accountRetryDelay = m_services.timing.firstRetryDelay;
            m_transientFailures = 0;
        } else {
            const CloudError &error = std::get<CloudError>(answer);
            m_accountStatus = CloudAccountStatus::couldNotDetermine;
            const bool shown = reportFailure(error, ErrorScope::fetch, userAsked);
            // The account is asked of the server itself, so a server that is down or does not
            // take the password for a moment is asked again later, waiting longer each time; a
            // password refused again waits for the user.
            if (error.isTransient() && !(shown && error.code == CloudErrorCode::notAuthenticated)) {
                // The delay used now is doubled for the next time, up to the longest one. If the
                // timing gave 10 s first and 60 s at most, the waits would be 10, 20, 40, 60 and
                // 60 s. Starting the timer again replaces a wait already running.
                m_accountRetry.start(m_accountRetryDelay);
                m_accountRetryDelay = std::min(m_accountRetryDelay * 2, m_services.timing.longestRetryDelay);
            }
        }
        // The setting is read again because it may have changed while the server was being asked.
        // Anything but an available account stops a running engine, a failed check included.
        if (m_accountStatus == CloudAccountStatus::available && m_settings.iCloudSyncEnabled())
            startEngine();
        else
            stopEngine();
        updateStatus();
        if (done)
            done();
    };
    // Being signed out is an ordinary answer, not an error: it sets no message and starts no
    // retry. Other keyring failures take the error path below.
    if (!account.isComplete() || failure == SecretStore::Failure::notFound)
        return finish(CloudAccountStatus::noAccount);
    if (failure)
        return finish(CloudError {CloudErrorCode::passwordUnavailable, nullptr});

    if (!m_container || m_containerAccount != account) {
        // Another account: nothing of the old one's engine may go on.
        stopEngine();
        m_container = m_services.makeDatabase(account);
        m_containerAccount = account;
    }
    const QPointer<CloudSync> self(this);
    m_container->accountStatus([self, generation, finish, done](CloudResult<CloudAccountStatus> answer) {
        // finish holds a bare pointer to this object, so it may run only after this test.
        if (!self)
            return;
        if (generation != self->m_refreshGeneration) {
            if (done)
                done();
            return;
        }
        finish(answer);
    });
}

CloudAccount CloudSync::account() const
{
    return m_accountSettings.account();
}

void CloudSync::testAccount(const CloudAccount &account, std::function<void(std::optional<CloudError>)> done)
{
    // Refused without asking anyone, but answered later like every other test.
    const auto refuse = [this, done](CloudErrorCode code) {
        QMetaObject::invokeMethod(
            this,
            [done, code] {
                done(CloudError {code, nullptr});
            },
            Qt::QueuedConnection);
    };
    // Both tests come before the database is made, so a refused account's password is not handed
    // to one.
    if (!account.baseUrl().isValid())
        return refuse(CloudErrorCode::notWebDavFolder);
    if (!CloudAccount::isSecureAddress(account.baseUrl()))
        return refuse(CloudErrorCode::insecureConnection);
    // One test at a time; a newer one replaces an older that has not answered yet.
    m_testDatabase = m_services.makeDatabase(account);
    const QPointer<CloudSync> self(this);
    // Inside the callbacks this pointer is only compared, not followed: if a newer test has put
    // its own database in m_testDatabase, that one must stay.
    CloudDatabase *database = m_testDatabase.get();
    database->accountStatus([self, database, done](CloudResult<CloudAccountStatus> answer) {
        if (!self)
            return;
        // Not from inside its own answer: the database goes once the answer has returned.
        QMetaObject::invokeMethod(
            self,
            [self, database] {
                if (self && self->m_testDatabase.get() == database)
                    self->m_testDatabase.reset();
            },
            Qt::QueuedConnection);
        if (const auto *error = std::get_if<CloudError>(&answer))
            return done(*error);
        // An answer without an error is not enough. A status other than available is reported as a
        // refused sign-in.
        done(std::get<CloudAccountStatus>(answer) == CloudAccountStatus::available
                ? std::nullopt
                : std::optional(CloudError {CloudErrorCode::notAuthenticated, nullptr}));
    });
}

void CloudSync::saveAccount(
    const CloudAccount &account, std::function<void(std::optional<SecretStore::Failure>)> done)
{
    const QPointer<CloudSync> self(this);
    m_accountSettings.save(account, [self, done](std::optional<SecretStore::Failure> failure) {
        if (self && !failure) {
            // The account changed: errors of the old one no longer apply.
            self->setLastError(std::nullopt);
            // This only begins the check. A done without a failure says that the account was
            // stored, not that the server took it.
            self->refreshAccount();
        }
        done(failure);
    });
}

// The engine -------------------------------------------------------------------------------

void CloudSync::startEngine()
{
    // Successful checks come here again and again, so a running engine is left as it is.
    if (m_engine || !m_container)
        return;
    CloudSyncEngine::Configuration configuration;
    configuration.database = m_container.get();
    // The engine goes on from the state that the last one reported and handleEvent() saved.
    configuration.stateSerialization = m_localState.engineState;
    configuration.delegate = this;
    configuration.timing = m_services.timing;
    configuration.reachability = m_services.reachability.get();
    m_engine = std::make_unique<CloudSyncEngine>(configuration);
    // The zone is asked for at each start, before the records that belong in it are queued.
    m_engine->addPendingDatabaseChanges({PendingDatabaseChange::saveZone(NoteRecord::zoneName)});
    enqueueAllChanges(*m_engine);
    Log::cloudSyncStarted();
}

void CloudSync::stopEngine()
{
    if (!m_engine)
        return;
    m_engine->cancelOperations();
    // The engine may be calling us right now; it goes once its call has returned.
    m_engine.release()->deleteLater();
    // Events from the stopped engine are ignored by handleEvent(), so its end events will not
    // count this down any more.
    m_activity = 0;
    Log::cloudSyncStopped();
}

void CloudSync::enqueueAllChanges(CloudSyncEngine &engine)
{
    // Rebuilds the queue from what is stored locally: two notes to upload and one remembered purge
    // give three changes. This is how edits made without an engine reach the next one.
    QList<PendingRecordZoneChange> changes;
    for (const auto &note : m_store.notesNeedingUpload())
        changes.append(PendingRecordZoneChange::save(NoteRecord::recordID(note->id())));
    for (const QUuid &id : std::as_const(m_localState.pendingDeletions))
        changes.append(PendingRecordZoneChange::remove(NoteRecord::recordID(id)));
    if (!changes.isEmpty())
        engine.addPendingRecordZoneChanges(changes);
    if (!m_localState.pendingDeletions.isEmpty()) {
        // The deletions leave this list only in the same write that puts them in the
        // engine's state, so a crash in between cannot lose them.
        m_localState.engineState = engine.state().serialization();
        m_localState.pendingDeletions.clear();
        saveLocalState();
    }
}

void CloudSync::saveLocalState()
{
    QString error;
    // A failed write is only logged. The state stays in memory and goes out with the next save.
    if (!m_localState.write(m_stateFilePath, error))
        Log::couldNotSaveSyncState(error);
}

void CloudSync::handleStoreEvent(const StoreEvent &event)
{
    // What a merge brought in from the cloud must not be queued, or a fetch would send its own
    // changes back.
    if (event.origin == ChangeOrigin::cloud)
        return;
    const auto save = PendingRecordZoneChange::save(NoteRecord::recordID(event.noteID));
    switch (event.kind) {
    case StoreEvent::Kind::created:
    case StoreEvent::Kind::content:
    case StoreEvent::Kind::trashed:
    case StoreEvent::Kind::restored:
        // Without an engine nothing has to be remembered here: the note is still in the store, and
        // enqueueAllChanges() asks for those needing upload.
        if (m_engine)
            m_engine->addPendingRecordZoneChanges({save});
        return;
    case StoreEvent::Kind::localState:
        return;
    case StoreEvent::Kind::purged:
        if (m_engine) {
            // The note no longer exists, so a save still waiting is withdrawn before the deletion
            // is queued.
            m_engine->removePendingRecordZoneChanges({save});
            m_engine->addPendingRecordZoneChanges({PendingRecordZoneChange::remove(save.recordID)});
        } else {
            // A purged note leaves nothing in the store to find later, so its id is written to
            // disk at once, until an engine can take it.
            m_localState.pendingDeletions.append(event.noteID);
            saveLocalState();
        }
        return;
    }
}

void CloudSync::handlePathUpdate(bool online)
{
    // Only a change counts. m_isOnline begins as true, so a first report of being online does
    // nothing. Going offline changes the status but leaves the engine in place.
    if (online == m_isOnline)
        return;
    m_isOnline = online;
    updateStatus();
    if (online)
        checkAccount(false, {});
}

void CloudSync::syncNow(std::function<void()> done)
{
    const QPointer<CloudSync> self(this);
    refreshAccount([self, done] {
        if (!self)
            return;
        if (!self->m_engine) {
            if (done)
                done();
            return;
        }
        // This holds one count for the whole run, on top of those the engine's events add. It
        // keeps handleActivityEnd() from stamping the date after the fetch alone; the date is set
        // below, once the send has gone through too.
        ++self->m_activity;
        self->updateStatus();
        const QPointer<CloudSyncEngine> engine(self->m_engine.get());
        engine->fetchChanges([self, engine, done](std::optional<CloudError> error) {
            if (!self)
                return;
            // The engine may have been stopped during the fetch, for instance because the zone was
            // deleted. Then nothing is sent and no date is stamped, but done still runs.
            if (error || !engine) {
                if (error)
                    self->reportFailure(*error, ErrorScope::fetch, true);
                return self->finishSyncNow(done);
            }
            engine->sendChanges([self, done](std::optional<CloudError> error) {
                if (!self)
                    return;
                if (!error) {
                    self->setLastError(std::nullopt);
                    self->m_lastSyncDate = self->m_services.now();
                    self->m_localState.lastSyncDate = self->m_lastSyncDate;
                    self->saveLocalState();
                } else {
                    self->reportFailure(*error, ErrorScope::send, true);
                }
                self->finishSyncNow(done);
            });
        });
    });
}

void CloudSync::finishSyncNow(const std::function<void()> &done)
{
    // stopEngine() may have set the count to zero during the run, so it must not drop below that.
    m_activity = std::max(0, m_activity - 1);
    updateStatus();
    if (done)
        done();
}

// The status ---------------------------------------------------------------------------------

void CloudSync::setLastError(std::optional<QString> error, ErrorScope scope)
{
    m_lastError = std::move(error);
    m_lastErrorScope = scope;
}

bool CloudSync::reportFailure(const CloudError &error, ErrorScope scope, bool userAsked)
{
    // A cancelled operation is neither shown nor counted as a failure.
    if (error.code == CloudErrorCode::operationCancelled)
        return false;
    // The first failure in a row raises the count to 1 and stays hidden; the second makes it 2 and
    // is shown. Account checks, fetches and sends share this count. When the user asked, the test
    // ends before counting.
    if (error.isTransient() && !userAsked && ++m_transientFailures < 2)
        return false;
    setLastError(message(error), scope);
    return true;
}

void CloudSync::updateStatus()
{
    using Kind = SyncStatus::Kind;
    // The first matching case wins, so the order is the ranking. Offline stands above activity and
    // errors: a lost network shows as offline, not as a failed sync.
    SyncStatus status;
    if (!hasCloudKitEntitlement()) {
        status = SyncStatus {Kind::unavailable, std::nullopt, {}};
    } else if (!m_settings.iCloudSyncEnabled()) {
        // An error is shown even with sync off; this is how the user learns that a deleted zone
        // turned it off.
        status = m_lastError ? SyncStatus::failed(*m_lastError) : SyncStatus::off();
    } else if (m_accountStatus == CloudAccountStatus::restricted
        || m_accountStatus == CloudAccountStatus::temporarilyUnavailable) {
        status = SyncStatus {Kind::accountUnavailable, std::nullopt, {}};
    } else if (m_accountStatus == CloudAccountStatus::noAccount) {
        status = SyncStatus {Kind::signedOut, std::nullopt, {}};
    } else if (!m_isOnline) {
        status = SyncStatus {Kind::offline, std::nullopt, {}};
    } else if (m_activity > 0) {
        status = SyncStatus {Kind::syncing, std::nullopt, {}};
    } else if (m_lastError) {
        status = SyncStatus::failed(*m_lastError);
    } else if (m_engine && !m_engine->hasPendingChanges()) {
        status = SyncStatus::synced(m_lastSyncDate);
    } else {
        // Reached without an engine or with changes still waiting, so work not yet begun also
        // shows as syncing.
        status = SyncStatus {Kind::syncing, std::nullopt, {}};
    }
    setStatus(status);
}

void CloudSync::setStatus(const SyncStatus &status)
{
    // Callers may update as often as they like; views hear only of real changes.
    if (status == m_status)
        return;
    m_status = status;
    // What the user sees, in the log too: counts and statuses only, never a note's text.
    qCInfo(Log::sync, "Sync status: %s", qUtf8Printable(status.label(m_services.now())));
    Q_EMIT statusChanged();
}
