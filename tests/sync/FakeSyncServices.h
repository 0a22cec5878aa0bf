/*
 * Secret store and network state for tests, steered through public fields. The store settles its
 * result during the call but delivers it from the event loop, whereas `report` emits its signal
 * directly.
 */
#pragma once

#include "platform/cloud/NetworkReachability.h"
#include "platform/cloud/SecretStore.h"

#include <QHash>
#include <QObject>

// Passwords in memory; `available` false plays a desktop without a keyring.
class FakeSecretStore final : public SecretStore {
public:
    QHash<QString, QString> secrets;
    bool available = true;
    int reads = 0;

    void read(const QString &key, std::function<void(Result)> done) override
    {
        // Counted before the outcome is known, so failed reads count too.
        ++reads;
        Result result;
        // Checked first: an unavailable store hides even the secrets it holds.
        if (!available)
            result.failure = Failure::unavailable;
        else if (secrets.contains(key))
            result.secret = secrets.value(key);
        else
            result.failure = Failure::notFound;
        later([done, result] { done(result); });
    }
    void write(const QString &key, const QString &secret, std::function<void(Result)> done) override
    {
        Result result;
        if (available)
            secrets.insert(key, secret);
        else
            result.failure = Failure::unavailable;
        later([done, result] { done(result); });
    }

private:
    // With `m_context` as receiver, answers still queued are dropped when the store is destroyed.
    template <typename F> void later(F f) { QMetaObject::invokeMethod(&m_context, f, Qt::QueuedConnection); }
    QObject m_context;
};

class FakeReachability final : public NetworkReachability {
public:
    bool online = true;
    bool isOnline() const override { return online; }
    // Sets the state before emitting, so a slot that asks `isOnline` sees the new value. It emits
    // even if nothing changed; setting `online` directly emits nothing.
    void report(bool value)
    {
        online = value;
        Q_EMIT reachabilityChanged(value);
    }
};
