#pragma once

#include "platform/cloud/SecretStore.h"

#include <QObject>
#include <memory>

// The keyring, reached through the online module once a password is first read or written:
// an account that is never used never loads the keyring's libraries. Without the module every
// request fails as with no keyring.
class LazySecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LazySecretStore() override;

    void read(const QString &key, std::function<void(Result)> done) override;
    void write(const QString &key, const QString &secret, std::function<void(Result)> done) override;

private:
    // The keyring; none without the module, answering through `done` then.
    SecretStore *keyring(std::function<void(Result)> &done);

    std::unique_ptr<SecretStore> m_keyring;
};
