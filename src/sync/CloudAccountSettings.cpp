/*
 * Keeps the cloud account in two stores and joins them again on reading. account() gives the part
 * from the user defaults, load() adds the password to it, and save() works the other way round,
 * writing the defaults from inside the keyring's callback.
 */
#include "sync/CloudAccountSettings.h"

#include "shell/UserDefaults.h"

CloudAccountSettings::CloudAccountSettings(UserDefaults &defaults, SecretStore &secrets)
    : m_defaults(defaults)
    , m_secrets(secrets)
{ }

CloudAccount CloudAccountSettings::account() const
{
    return CloudAccount {m_defaults.string(QString::fromLatin1(serverAddressKey)).value_or(QString()),
        m_defaults.string(QString::fromLatin1(userNameKey)).value_or(QString()), QString()};
}

void CloudAccountSettings::load(
    std::function<void(CloudAccount, std::optional<SecretStore::Failure>)> done) const
{
    const CloudAccount stored = account();
    // Asking the keyring wakes it, and a locked one asks the user to unlock it: not for a
    // user who never signed in.
    if (!stored.isComplete())
        return done(stored, SecretStore::Failure::notFound);
    // stored and done are captured by value, so the callback needs nothing from this call's frame.
    // When the read fails, the caller gets the address and user name with an empty password, next
    // to the failure.
    m_secrets.read(stored.identifier(), [stored, done](SecretStore::Result result) {
        CloudAccount account = stored;
        account.password = result.secret.value_or(QString());
        done(account, result.failure);
    });
}

void CloudAccountSettings::save(
    const CloudAccount &account, std::function<void(std::optional<SecretStore::Failure>)> done)
{
    m_secrets.write(
        account.identifier(), account.password, [this, account, done](SecretStore::Result result) {
            if (!result.failure) {
                m_defaults.setString(QString::fromLatin1(serverAddressKey), account.serverAddress.trimmed());
                m_defaults.setString(QString::fromLatin1(userNameKey), account.userName);
            }
            done(result.failure);
        });
}
