#pragma once

#include "model/NoteStore.h"
#include "platform/cloud/CloudAccount.h"
#include "shell/AppSettings.h"
#include "shell/UserDefaults.h"
#include "sync/CloudAccountSettings.h"
#include "sync/FakeSyncServices.h"

#include <QTemporaryDir>
#include <memory>

// One computer's own side of sync, in a folder of its own: its settings, a store on disk and
// a keyring. Header only.
class SyncBenchComputer {
public:
    // As the Settings window leaves an account: address and user in the settings, the
    // password in the keyring.
    void signIn(const CloudAccount &account)
    {
        defaults.setString(
            QString::fromLatin1(CloudAccountSettings::serverAddressKey), account.serverAddress);
        defaults.setString(QString::fromLatin1(CloudAccountSettings::userNameKey), account.userName);
        secrets->secrets.insert(account.identifier(), account.password);
    }
    QString statePath() const { return directory.filePath(QStringLiteral("SyncState.json")); }

    QTemporaryDir directory;
    UserDefaults defaults {directory.filePath(QStringLiteral("bench.conf"))};
    AppSettings settings {defaults};
    std::unique_ptr<NoteStore> store = NoteStore::open(directory.filePath(QStringLiteral("Notes.store")));
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
};
