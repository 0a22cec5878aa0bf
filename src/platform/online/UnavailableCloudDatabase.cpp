/*
 * Answers each request with an internal error by way of one helper, fail(), which posts the
 * callback to the event loop. The request's own arguments are ignored, so nothing is stored or
 * sent.
 */
#include "platform/online/UnavailableCloudDatabase.h"

UnavailableCloudDatabase::UnavailableCloudDatabase(QString accountIdentifier, QObject *parent)
    : QObject(parent)
    , m_accountIdentifier(std::move(accountIdentifier))
{ }

// `Answer` is deduced from the callback's type, so one body serves every kind of result that can
// be built from a CloudError.
template <typename Answer> void UnavailableCloudDatabase::fail(std::function<void(Answer)> done)
{
    // Queued with this object as context: the caller gets control back before its callback runs,
    // and a callback still waiting when this object is destroyed is dropped.
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done)] {
            done(Answer(CloudError {CloudErrorCode::internalError, nullptr}));
        },
        Qt::QueuedConnection);
}

void UnavailableCloudDatabase::accountStatus(std::function<void(CloudResult<CloudAccountStatus>)> done)
{
    fail(std::move(done));
}

void UnavailableCloudDatabase::saveZone(const QString &, Done done)
{
    fail(std::move(done));
}

void UnavailableCloudDatabase::markZone(const QString &, std::function<void(CloudResult<QString>)> done)
{
    fail(std::move(done));
}

void UnavailableCloudDatabase::listZone(
    const QString &, std::function<void(CloudResult<CloudZoneListing>)> done)
{
    fail(std::move(done));
}

void UnavailableCloudDatabase::fetchZoneTag(
    const QString &, std::function<void(CloudResult<std::optional<QString>>)> done)
{
    fail(std::move(done));
}

void UnavailableCloudDatabase::fetchRecord(
    const CloudRecordID &, std::function<void(CloudResult<CloudRecord>)> done)
{
    fail(std::move(done));
}

void UnavailableCloudDatabase::saveRecord(
    const CloudRecord &, std::function<void(CloudResult<CloudRecord>)> done)
{
    fail(std::move(done));
}

void UnavailableCloudDatabase::deleteRecord(const CloudRecordID &, const std::optional<QString> &, Done done)
{
    fail(std::move(done));
}
