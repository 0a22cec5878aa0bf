/*
 * Puts a sync settings view on top of one simulated computer and gives tests short ways to find
 * widgets by object name, fill in the account and wait for answers. A test calls open() first,
 * because the helpers reach through view and computer, which are null until then. The fixture
 * shares ownership of the in-memory server, so a second open() brings a new computer to the same
 * server.
 */
#pragma once

#include "platform/cloud/WebDavCloudDatabase.h"
#include "settings/SyncSettingsView.h"
#include "sync/SyncTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The pane over one computer's sync, against an in-memory server unless a test gives other
// services.
class SyncPane : public ::testing::Test {
protected:
    void open(bool signedIn = true, const std::function<void(CloudSync::Services &)> &adjust = {},
        std::optional<QUrl> logURL = std::nullopt)
    {
        // The old view was built on the old computer's sync and settings, so it goes before they
        // do.
        view.reset();
        computer = std::make_unique<Computer>(server, signedIn);
        CloudSync::Services services = computer->services();
        // Runs before startSync() takes the services, which is the last moment a test can replace
        // one of them.
        if (adjust)
            adjust(services);
        computer->startSync(std::move(services));
        view = std::make_unique<SyncSettingsView>(*computer->sync, computer->settings, logURL);
        view->setRevealFile([this](const QUrl &file) { revealed.append(file); });
        view->show();
    }

    template <typename T> T *find(const char *name) const
    {
        T *widget = view->findChild<T *>(QString::fromLatin1(name));
        // EXPECT does not end the test, so a wrong name is reported here before the caller uses
        // the null pointer.
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QString text(const char *label) const { return find<QLabel>(label)->text(); }
    QString symbol() const { return find<QLabel>("statusIcon")->property("symbol").toString(); }
    bool shows(const char *name) const { return find<QWidget>(name)->isVisibleTo(view.get()); }
    bool canSyncNow() const { return find<QPushButton>("syncNow")->isEnabled(); }
    bool syncedWithDate() const
    {
        return computer->sync->status().kind == SyncStatus::Kind::synced && computer->sync->lastSyncDate();
    }

    void fillAccount(const QString &address, const QString &user, const QString &password)
    {
        find<QLineEdit>("serverAddress")->setText(address);
        find<QLineEdit>("userName")->setText(user);
        find<QLineEdit>("password")->setText(password);
    }
    // Presses "Test Connection" and waits for its answer.
    QString testConnection()
    {
        auto *button = find<QPushButton>("testConnection");
        EXPECT_TRUE(button->isEnabled());
        button->click();
        EXPECT_EQ(text("accountMessage"), QStringLiteral("Testing\u2026"));
        EXPECT_FALSE(button->isEnabled()) << "one test at a time";
        // The click has to put up the waiting text at once, so any other text counts as the
        // answer.
        EXPECT_TRUE(waitUntil([&] { return text("accountMessage") != QStringLiteral("Testing\u2026"); }));
        return text("accountMessage");
    }
    bool accountSaved() const
    {
        // Either half counts as saved: a stored address or a secret left behind.
        return !computer->sync->account().serverAddress.isEmpty() || !computer->secrets->secrets.isEmpty();
    }

    std::shared_ptr<InMemoryCloudDatabase::Server> server = std::make_shared<InMemoryCloudDatabase::Server>();
    std::unique_ptr<Computer> computer;
    // Declared after computer and so destroyed before it, the same order open() keeps.
    std::unique_ptr<SyncSettingsView> view;
    QList<QUrl> revealed;
};

// Services that reach a real WebDAV server.
inline void overWebDav(CloudSync::Services &services)
{
    services.makeDatabase
        = [](const CloudAccount &account) { return std::make_unique<WebDavCloudDatabase>(account); };
}
