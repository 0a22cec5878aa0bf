#pragma once

#include "platform/cloud/CloudAccount.h"
#include "platform/cloud/SecretStore.h"

#include <functional>
#include <optional>

class UserDefaults;

// Where the account lives: the server address and user name in the user defaults, the
// password in the keyring under the account's identifier. Nothing secret reaches a file.
class CloudAccountSettings {
public:
    static constexpr const char *serverAddressKey = "cloudServerAddress";
    static constexpr const char *userNameKey = "cloudUserName";

    CloudAccountSettings(UserDefaults &defaults, SecretStore &secrets);

    // The stored address and user name, without the password.
    CloudAccount account() const;
    // The stored account with its password from the keyring.
    void load(std::function<void(CloudAccount, std::optional<SecretStore::Failure>)> done) const;
    // The password goes to the keyring first; the address and user name are written only
    // when it is safely there.
    void save(const CloudAccount &account, std::function<void(std::optional<SecretStore::Failure>)> done);

private:
    UserDefaults &m_defaults;
    SecretStore &m_secrets;
};
