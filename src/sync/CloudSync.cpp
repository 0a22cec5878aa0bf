#include "sync/CloudSync.h"

#include "BuildInfo.h"
#include "model/NoteStore.h"

CloudSync::CloudSync(NoteStore &store, AppSettings &settings, const QString &stateFilePath,
    const QString &containerIdentifier, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_stateFilePath(stateFilePath)
    , m_containerIdentifier(containerIdentifier)
{ }

CloudSync::~CloudSync() = default;

QString CloudSync::defaultContainerIdentifier()
{
    return containerIdentifier(QString::fromUtf8(BuildInfo::cloudContainer));
}

QString CloudSync::containerIdentifier(const QString &configured)
{
    return configured.isEmpty() ? QString::fromLatin1(fallbackContainerIdentifier) : configured;
}

void CloudSync::start()
{
    if (m_started)
        return;
    m_started = true;
    // Nothing is uploaded without a backend; the observer stands where the record saves go.
    m_store.observe(this, [](const StoreEvent &) {});
    refreshAccount();
}

void CloudSync::refreshAccount(std::function<void()> done)
{
    // A build without a cloud backend reports sync as unavailable, whatever the settings.
    setStatus(SyncStatus {SyncStatus::Kind::unavailable, std::nullopt, {}});
    if (done)
        done();
}

void CloudSync::setStatus(const SyncStatus &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}
