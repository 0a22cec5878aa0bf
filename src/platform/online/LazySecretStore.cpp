/*
 * Forwards reads and writes to a keyring store that it creates through the online module on first
 * use and then keeps.
 */
#include "platform/online/LazySecretStore.h"

#include "platform/online/OnlineModule.h"

LazySecretStore::~LazySecretStore() = default;

SecretStore *LazySecretStore::keyring(std::function<void(Result)> &done)
{
    if (!m_keyring) {
        if (OnlineServices *online = OnlineModule::services())
            m_keyring = online->makeSecretStore();
    }
    // `done` is moved away only on this path, so the callers can still move it into a store they
    // get back. The failure is queued so that it never arrives inside the caller's own read or
    // write.
    if (!m_keyring) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(Result {std::nullopt, Failure::unavailable}); },
            Qt::QueuedConnection);
    }
    return m_keyring.get();
}

void LazySecretStore::read(const QString &key, std::function<void(Result)> done)
{
    if (SecretStore *store = keyring(done))
        store->read(key, std::move(done));
}

void LazySecretStore::write(const QString &key, const QString &secret, std::function<void(Result)> done)
{
    if (SecretStore *store = keyring(done))
        store->write(key, secret, std::move(done));
}
