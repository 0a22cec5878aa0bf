#pragma once

#include "platform/cloud/CloudAccount.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/NetworkReachability.h"
#include "platform/cloud/SecretStore.h"
#include "platform/update/AppImageUpdaterConfiguration.h"
#include "platform/update/SoftwareUpdater.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class UpdatePreferences;
class UpdateUserDriver;
class UpdaterDelegate;

// What cloud sync and the updater need of libraries that a start without them should not load:
// HTTP and the network's state, the keyring, signature checks, the user's idle time. They live
// in a module of their own (OnlineModule), loaded the first time one of them is needed.
class OnlineServices {
public:
    virtual ~OnlineServices() = default;

    virtual std::unique_ptr<CloudDatabase> makeCloudDatabase(const CloudAccount &account) = 0;
    virtual std::unique_ptr<SecretStore> makeSecretStore() = 0;
    virtual std::unique_ptr<NetworkReachability> makeNetworkReachability() = 0;
    // A started updater of the AppImage.
    virtual std::unique_ptr<SoftwareUpdater> makeAppImageUpdater(const AppImageUpdaterConfiguration &configuration,
        UpdatePreferences &preferences, UpdaterDelegate &delegate, std::unique_ptr<UpdateUserDriver> driver)
        = 0;
    // The raw signing key of its base64 text; none unless it is one.
    virtual std::optional<QByteArray> updatePublicKey(const QString &base64) = 0;
    // Seconds since the user last touched the keyboard or the pointer; none when unknown.
    virtual std::optional<double> secondsSinceLastInput() = 0;
};
