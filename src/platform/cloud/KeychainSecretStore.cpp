/*
 * Reads and writes secrets in the system keyring through one short-lived QtKeychain job per call.
 * Both calls build their job with makeJob, connect to its finished signal before starting it, and
 * turn the outcome into a Result for the callback.
 */
#include "platform/cloud/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

namespace {

// Only a missing entry counts as notFound. A refused or locked keyring ends as unavailable, so a
// caller can tell a secret never stored from one it cannot reach now.
SecretStore::Failure failureOf(QKeychain::Error error)
{
    return error == QKeychain::EntryNotFound ? SecretStore::Failure::notFound
                                             : SecretStore::Failure::unavailable;
}

template <typename Job> Job *makeJob(const QString &key, QObject *parent)
{
    auto *job = new Job(QString::fromLatin1(KeychainSecretStore::serviceName), parent);
    // The job deletes itself once it has finished, so the callers keep no pointer to it beyond
    // their finished handler.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QObject *parent)
    : QObject(parent)
{ }

void KeychainSecretStore::read(const QString &key, std::function<void(Result)> done)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(key, this);
    connect(job, &QKeychain::Job::finished, this, [job, done] {
        if (job->error() != QKeychain::NoError)
            return done(Result {std::nullopt, failureOf(job->error())});
        done(Result {job->textData(), std::nullopt});
    });
    job->start();
}

void KeychainSecretStore::write(const QString &key, const QString &secret, std::function<void(Result)> done)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(key, this);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [job, done] {
        if (job->error() != QKeychain::NoError)
            return done(Result {std::nullopt, failureOf(job->error())});
        done(Result {});
    });
    job->start();
}
