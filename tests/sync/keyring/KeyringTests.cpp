// The account's password in the desktop's real Secret Service (gnome-keyring on a bus of the
// test's own, see with-keyring), and on a desktop without one.
#include "platform/cloud/KeychainSecretStore.h"
#include "settings/SyncPane.h"
#include "support/LighttpdServer.h"

#include <QDirIterator>

namespace {

const QString password = QString::fromLatin1(LighttpdServer::password);

// Every file below the home folder and the test's own folders that holds the password as
// it was typed.
QStringList filesWithPassword(const QStringList &folders)
{
    QStringList found;
    for (const QString &folder : folders) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(password.toUtf8()))
                found.append(file.fileName());
        }
    }
    return found;
}

SecretStore::Result read(SecretStore &secrets, const QString &key)
{
    std::optional<SecretStore::Result> result;
    secrets.read(key, [&](SecretStore::Result r) { result = r; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result.value_or(SecretStore::Result {});
}

// The pane and the sync over the real keyring and a real WebDAV server.
class KeyringPane : public SyncPane {
protected:
    void SetUp() override { ASSERT_TRUE(webdav.isRunning()) << qPrintable(webdav.log()); }

    void openWithKeyring(bool signedIn = false)
    {
        open(signedIn, [](CloudSync::Services &services) {
            overWebDav(services);
            services.secrets = std::make_shared<KeychainSecretStore>();
        });
    }
    QString signIn()
    {
        fillAccount(webdav.baseUrl().toString(), QString::fromLatin1(LighttpdServer::user), password);
        return testConnection();
    }
    QStringList filesWithPassword() const
    {
        return ::filesWithPassword({QDir::homePath(), computer->environment.root()});
    }

    LighttpdServer webdav;
};

using Keyring = KeyringPane;
using WithoutKeyring = KeyringPane;

TEST_F(Keyring, KeepsThePasswordWhereOnlyTheKeyringSeesIt)
{
    if (qEnvironmentVariableIsSet("LUMIVANE_WITHOUT_KEYRING"))
        GTEST_SKIP() << "runs with a keyring on the bus";
    KeychainSecretStore keyring;
    EXPECT_EQ(read(keyring, QStringLiteral("nobody@nowhere")).failure, SecretStore::Failure::notFound);

    openWithKeyring();
    EXPECT_EQ(signIn(), QStringLiteral("Connected. The account is saved."));
    ASSERT_TRUE(waitUntil([&] { return syncedWithDate(); })) << qPrintable(text("statusLine"));
    const SecretStore::Result stored = read(keyring, computer->sync->account().identifier());
    EXPECT_EQ(stored.secret, password);
    EXPECT_TRUE(filesWithPassword().isEmpty()) << qPrintable(filesWithPassword().join(QLatin1Char('\n')));

    // The next launch reads it back from the keyring.
    view.reset();
    computer->sync.reset();
    CloudSync::Services services = computer->services();
    overWebDav(services);
    services.secrets = std::make_shared<KeychainSecretStore>();
    computer->startSync(services);
    EXPECT_TRUE(computer->sync->engine()) << qPrintable(computer->sync->status().label());
}

TEST_F(WithoutKeyring, ThePaneSaysSoAndNothingIsStored)
{
    if (!qEnvironmentVariableIsSet("LUMIVANE_WITHOUT_KEYRING"))
        GTEST_SKIP() << "runs on a bus without a keyring";
    openWithKeyring();
    EXPECT_EQ(signIn(),
        QStringLiteral("No keyring is available to keep the password safely, so the account was not saved."));
    EXPECT_TRUE(computer->sync->account().serverAddress.isEmpty());
    EXPECT_EQ(computer->sync->status().kind, SyncStatus::Kind::signedOut);
    EXPECT_TRUE(filesWithPassword().isEmpty()) << qPrintable(filesWithPassword().join(QLatin1Char('\n')));

    // An account kept from a desktop that had a keyring: the status says why nothing syncs.
    open(true,
        [](CloudSync::Services &services) { services.secrets = std::make_shared<KeychainSecretStore>(); });
    EXPECT_EQ(
        text("statusLine"), QStringLiteral("Sync problem: The password could not be read from the keyring."));
    EXPECT_FALSE(computer->sync->engine());
}

} // namespace
