// The entry point of the online module (see OnlineModule): the services over the network, the
// keyring, the signature library and the screen saver's idle time.
#include "platform/cloud/KeychainSecretStore.h"
#include "platform/cloud/SystemNetworkReachability.h"
#include "platform/cloud/WebDavCloudDatabase.h"
#include "platform/idle/IdleTime.h"
#include "platform/online/OnlineServices.h"
#include "platform/update/AppImageUpdater.h"
#include "platform/update/UpdateSignature.h"
#include "platform/update/UpdateUserDriver.h"

#include <QtGlobal>

namespace {

// Builds the concrete services behind the OnlineServices interface. It holds no state of its own:
// each make call hands the caller a new object to own, so one shared instance is enough.
class ModuleServices final : public OnlineServices {
public:
    std::unique_ptr<CloudDatabase> makeCloudDatabase(const CloudAccount &account) override
    {
        return std::make_unique<WebDavCloudDatabase>(account);
    }

    std::unique_ptr<SecretStore> makeSecretStore() override { return std::make_unique<KeychainSecretStore>(); }

    std::unique_ptr<NetworkReachability> makeNetworkReachability() override
    {
        return std::make_unique<SystemNetworkReachability>();
    }

    std::unique_ptr<SoftwareUpdater> makeAppImageUpdater(const AppImageUpdaterConfiguration &configuration,
        UpdatePreferences &preferences, UpdaterDelegate &delegate, std::unique_ptr<UpdateUserDriver> driver) override
    {
        auto updater = std::make_unique<AppImageUpdater>(configuration, preferences, delegate, std::move(driver));
        // The interface promises a started updater, so this runs before the object is handed over
        // as a plain SoftwareUpdater.
        updater->start();
        return updater;
    }

    std::optional<QByteArray> updatePublicKey(const QString &base64) override
    {
        return UpdateSignature::publicKey(base64);
    }

    // The leading `::` picks the free function; without it the method would call itself.
    std::optional<double> secondsSinceLastInput() override { return ::secondsSinceLastInput(); }
};

} // namespace

// Looked up by its plain name, so that name must stay equal to OnlineModule::entryPoint, unmangled
// and exported. The signature must match the cast in OnlineModule::load(), which nothing checks.
extern "C" Q_DECL_EXPORT OnlineServices *lumivane_online_services()
{
    // Built on the first call and shared by later ones; callers must not delete it.
    static ModuleServices services;
    return &services;
}
