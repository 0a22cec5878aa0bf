/*
 * Loads the online services from a module found in a list of folders and checks that it delivers
 * working factories.
 */
#include "platform/online/OnlineModule.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(OnlineModule, TheProgramTakesItsOnlineServicesFromTheModule)
{
    // A folder without the module gives null, and the search goes on to the next one.
    EXPECT_EQ(OnlineModule::load({QDir::tempPath()}), nullptr);
    OnlineServices *online
        = OnlineModule::load({QDir::tempPath(), QStringLiteral(LUMIVANE_ONLINE_MODULE_DIR)});
    ASSERT_NE(online, nullptr);

    const CloudAccount account {
        QStringLiteral("https://dav.example.org/notes/"), QStringLiteral("alice"), QStringLiteral("secret")};
    const std::unique_ptr<CloudDatabase> database = online->makeCloudDatabase(account);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->accountIdentifier(), account.identifier());
    EXPECT_NE(online->makeSecretStore(), nullptr);
    EXPECT_NE(online->makeNetworkReachability(), nullptr);
    // 44 base64 characters with one padding sign decode to 44 / 4 * 3 - 1 = 32 bytes, the length
    // expected of a key.
    EXPECT_EQ(online->updatePublicKey(QString(43, u'A') + u'='), QByteArray(32, '\0'));
    EXPECT_FALSE(online->updatePublicKey(QStringLiteral("not a key")));
}

} // namespace
