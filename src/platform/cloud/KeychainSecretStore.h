#pragma once

#include "platform/cloud/SecretStore.h"

#include <QObject>

// Passwords in the desktop's Secret Service, through QtKeychain. Without a keyring the
// store fails: it never falls back to a file.
class KeychainSecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    static constexpr const char *serviceName = "com.lumivane.app";

    explicit KeychainSecretStore(QObject *parent = nullptr);

    void read(const QString &key, std::function<void(Result)> done) override;
    void write(const QString &key, const QString &secret, std::function<void(Result)> done) override;
};
