/*
 * Drives the sync pane through its widgets and checks what it shows against the state of the sync
 * beneath it. Each test opens a pane, waits until the sync has settled where the result depends on
 * it, then clicks and compares texts, symbols and enabled states. Most of the work runs against
 * the in-memory server, with failures injected there; the account test swaps in a real WebDAV
 * server. Waiting matters because a click returns before the sync it starts has ended.
 */
#include "SyncPane.h"
#include "model/TextContrast.h"
#include "support/LighttpdServer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTcpServer>

namespace {

const QString everyOtherParagraph = QStringLiteral(
    "Notes, their colors, text and checklists sync through your own cloud account. Where a note sits "
    "on screen stays on each computer. If the same note is edited on two computers at once, the latest "
    "edit wins and the other version is kept in Recently Deleted for 30 days.");

TEST_F(SyncPane, SwitchStartsAndStopsSyncAndTheRowFollows)
{
    const QUrl log = QUrl::fromLocalFile(QStringLiteral("/tmp/Diagnostics.log"));
    // The log address only has to come back unchanged through the reveal callback at the end, so
    // the file itself is never opened here.
    open(true, {}, log);
    // The first sync ends some time after open() returns. Asking for a date as well as the synced
    // state makes sure the status line has a time to show.
    ASSERT_TRUE(waitUntil([&] { return syncedWithDate(); }));
    auto *toggle = find<QCheckBox>("syncSwitch");
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(text("statusLine").startsWith(QLatin1String("Synced ")));
    EXPECT_EQ(
        find<QLabel>("statusLine")->accessibleName(), QStringLiteral("Sync status: ") + text("statusLine"));
    EXPECT_EQ(symbol(), QStringLiteral("checkmark.icloud"));
    EXPECT_TRUE(canSyncNow());
    EXPECT_FALSE(shows("progress"));
    EXPECT_EQ(text("explanation"), everyOtherParagraph);

    toggle->click();
    // The setting is checked right after the click, while the status line is given time to follow.
    EXPECT_FALSE(computer->settings.iCloudSyncEnabled());
    ASSERT_TRUE(waitUntil([&] { return text("statusLine") == QStringLiteral("Cloud sync is off"); }));
    EXPECT_FALSE(computer->sync->engine());
    EXPECT_EQ(symbol(), QStringLiteral("icloud.slash"));
    EXPECT_FALSE(canSyncNow());

    toggle->click();
    // Waits for an engine too, because switching off has just been shown to remove it.
    ASSERT_TRUE(waitUntil([&] { return computer->sync->engine() && syncedWithDate(); }));
    EXPECT_TRUE(canSyncNow());

    find<QPushButton>("showDiagnosticsLog")->click();
    EXPECT_EQ(revealed, QList<QUrl> {log});
}

TEST_F(SyncPane, WithoutALogTheFileManagerButtonDoesNothing)
{
    // No log address is passed, so the click must end without reaching the reveal callback.
    open();
    find<QPushButton>("showDiagnosticsLog")->click();
    EXPECT_TRUE(revealed.isEmpty());
}

// One row of the table below: signedIn and hasCloudSync go in, the line, symbol and paragraph must
// come out, and name only labels a failure.
struct RowCase {
    const char *name;
    bool signedIn;
    bool hasCloudSync;
    const char *line;
    const char *symbol;
    const char *paragraph; // nullptr: the paragraph every other status shows
};

// The states in which syncing cannot be asked for, each with its own line and explanation.
TEST_F(SyncPane, RowAndParagraphSayWhySyncCannotRun)
{
    const RowCase cases[] = {
        {"unavailable", true, false, "The cloud is not available in this build", "exclamationmark.icloud",
            "This copy of Lumivane was built without the cloud, so notes stay on this computer."},
        {"signed out", false, true, "Not signed in to the cloud", "person.icloud",
            "Enter your server address, user name and password under Account, then choose Test Connection "
            "to sync. Until then your notes stay on this computer and keep working."},
    };
    for (const RowCase &row : cases) {
        // Each row gets its own computer and view. The first row is signed in yet has no cloud, so
        // its text must be about the build and not about the account.
        open(row.signedIn, [&](CloudSync::Services &services) { services.hasCloudSync = row.hasCloudSync; });
        EXPECT_EQ(text("statusLine"), QString::fromUtf8(row.line)) << row.name;
        EXPECT_EQ(symbol(), QString::fromUtf8(row.symbol)) << row.name;
        EXPECT_EQ(text("explanation"), QString::fromUtf8(row.paragraph)) << row.name;
        EXPECT_FALSE(canSyncNow()) << row.name;
        // Only a missing cloud locks the switch. When signed out it can still be set, although
        // Sync Now is disabled in both rows.
        EXPECT_EQ(find<QCheckBox>("syncSwitch")->isEnabled(), row.hasCloudSync) << row.name;
    }
}

// Without an account, what sync needs comes first; the signed-out symbol is a person in the
// secondary colour, whatever the icon theme has.
TEST_F(SyncPane, SignedOutShowsTheAccountFirstAndAPersonInTheSecondaryColour)
{
    // mapTo() turns both positions into the view's coordinates. The widgets may have different
    // parents, and then their own y() values could not be compared.
    const auto accountFirst = [this] {
        return find<QLineEdit>("serverAddress")->mapTo(view.get(), QPoint()).y()
            < find<QCheckBox>("syncSwitch")->mapTo(view.get(), QPoint()).y();
    };
    open(true);
    EXPECT_FALSE(accountFirst()) << "an account is set up: the switch comes first";
    open(false);
    ASSERT_EQ(computer->sync->status().kind, SyncStatus::Kind::signedOut);
    EXPECT_TRUE(accountFirst());

    const QImage icon = find<QLabel>("statusIcon")->pixmap().toImage();
    // Taken from the view's own palette, so the check does not depend on the theme the tests run
    // under.
    const QColor secondary = TextContrast::secondary(view->palette());
    int drawn = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            // Edges blend; the body of the symbol shows its colour.
            if (pixel.alpha() < secondary.alpha() * 3 / 4)
                continue;
            ++drawn;
            // Each channel may be off by 4 to allow for rounding when a translucent colour is
            // drawn: a wanted 100 accepts 96 to 104.
            for (const auto &[drawnChannel, wanted] :
                {std::pair {pixel.red(), secondary.red()}, std::pair {pixel.green(), secondary.green()},
                    std::pair {pixel.blue(), secondary.blue()}})
                ASSERT_NEAR(drawnChannel, wanted, 4) << x << "," << y << " " << pixel.name().toStdString();
        }
    }
    // Without this an empty picture would pass, since the loop would have found no pixel to
    // compare.
    EXPECT_GT(drawn, icon.width()) << "a symbol is drawn";
}

// "Sync Now" runs once however often it is pressed, shows its progress, and a failure lands
// in the status line; an automatic sync shows the progress too.
TEST_F(SyncPane, SyncNowRunsOnceAndShowsProgress)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return syncedWithDate(); }));
    bool progressWhileSyncing = true;
    int automatic = 0;
    // view->isSyncing() is true for a run started by the pane's own button. A syncing status
    // without it therefore marks a sync that began elsewhere.
    QObject::connect(computer->sync.get(), &CloudSync::statusChanged, view.get(), [&] {
        if (computer->sync->status().kind == SyncStatus::Kind::syncing && !view->isSyncing()) {
            ++automatic;
            // A single status change without the progress display turns this false for the rest of
            // the test.
            progressWhileSyncing = progressWhileSyncing && shows("progress");
        }
    });
    // Goes straight to the engine and past the button, so the pane learns of this sync only
    // through the status.
    computer->run(&CloudSyncEngine::fetchChanges);
    // If the handler had seen no sync, the flag below would still have its starting value and
    // prove nothing.
    EXPECT_GT(automatic, 0);
    EXPECT_TRUE(progressWhileSyncing);

    // Set only after the first syncs have gone through, so that the failure belongs to the
    // button's run.
    server->failEverything = CloudError {CloudErrorCode::networkFailure, nullptr};
    // The earlier syncs have already raised the counter, so only the difference is compared below.
    const int requestsBefore = server->requests;
    auto *button = find<QPushButton>("syncNow");
    button->click();
    EXPECT_TRUE(view->isSyncing());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(shows("progress"));
    // A disabled button ignores click(), so this second press must add no requests.
    button->click();
    ASSERT_TRUE(waitUntil([&] { return !view->isSyncing(); }));
    // One account check and one listing that fails; a second run would ask again.
    EXPECT_EQ(server->requests - requestsBefore, 2);
    EXPECT_EQ(text("statusLine"), QStringLiteral("Sync problem: The network connection was lost."));
    EXPECT_EQ(symbol(), QStringLiteral("exclamationmark.icloud"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(shows("progress"));
}

// Against a real server: an account is kept only after the server has taken it, and an
// address that would send the password in the clear is never asked.
TEST_F(SyncPane, TestConnectionKeepsTheAccountOnlyOnceTheServerTakesIt)
{
    // Declared in the test body, so it runs for the whole test; if it did not start, its log
    // becomes the failure message.
    LighttpdServer webdav;
    ASSERT_TRUE(webdav.isRunning()) << qPrintable(webdav.log());
    open(false, overWebDav);
    ASSERT_EQ(computer->sync->status().kind, SyncStatus::Kind::signedOut);
    const QString address = webdav.baseUrl().toString(), user = QString::fromLatin1(LighttpdServer::user);
    EXPECT_FALSE(find<QPushButton>("testConnection")->isEnabled()) << "nothing to test yet";

    // Plain http to another host has to be stopped by the address rule. The loopback address with
    // the closed port further down also uses http, but gets as far as a connection attempt.
    fillAccount(QStringLiteral("http://example.com/dav/"), user, QStringLiteral("x"));
    EXPECT_EQ(testConnection(),
        QStringLiteral(
            "The server address must start with https:// unless the server runs on this computer."));
    // Each says what happened to the test itself.
    fillAccount(address, user, QStringLiteral("wrong"));
    EXPECT_EQ(testConnection(), QStringLiteral("The user name or password was refused."));
    EXPECT_FALSE(accountSaved());
    {
        // Listening without a port number lets the system choose a free one. Once the socket is
        // closed nothing listens there, so the connection is refused and does not run into a
        // timeout.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        fillAccount(QStringLiteral("http://127.0.0.1:%1/dav/").arg(port), user, QStringLiteral("x"));
        EXPECT_EQ(testConnection(), QStringLiteral("Nothing answers at that address and port."));
    }
    // Checked after the failures, so none of the three attempts may have left an address or a
    // password behind.
    EXPECT_FALSE(accountSaved());
    EXPECT_EQ(computer->sync->status().kind, SyncStatus::Kind::signedOut);

    fillAccount(address, user, QString::fromLatin1(LighttpdServer::password));
    EXPECT_EQ(testConnection(), QStringLiteral("Connected. The account is saved."));
    // A saved account is split in two: the address goes into the account, and the password into
    // the secrets under the account's identifier. The password field is then emptied.
    EXPECT_EQ(computer->sync->account().serverAddress, address);
    EXPECT_EQ(computer->secrets->secrets.value(computer->sync->account().identifier()),
        QString::fromLatin1(LighttpdServer::password));
    EXPECT_TRUE(find<QLineEdit>("password")->text().isEmpty());
    // Nothing is clicked after the test of the connection, so saving the account must itself start
    // the sync.
    ASSERT_TRUE(waitUntil([&] { return syncedWithDate(); }));
    EXPECT_TRUE(text("statusLine").startsWith(QLatin1String("Synced ")));
}

TEST_F(SyncPane, WithoutAKeyringTheAccountIsNotSaved)
{
    open(false);
    // Comes after open(), which creates the computer that owns these secrets, and before the test
    // that would save into them.
    computer->secrets->available = false;
    // This test starts no server for the address. The expected answer is about the keyring all the
    // same, so that problem has to be reported ahead of an unreachable server.
    fillAccount(QStringLiteral("http://127.0.0.1:1/dav/"), QStringLiteral("alice"), QStringLiteral("secret"));
    EXPECT_EQ(testConnection(),
        QStringLiteral("No keyring is available to keep the password safely, so the account was not saved."));
    EXPECT_FALSE(accountSaved());
    // The password must not end up in the settings file as a fallback either.
    EXPECT_FALSE(computer->environment.settingsFileContent().contains("secret"));
    EXPECT_EQ(computer->sync->status().kind, SyncStatus::Kind::signedOut);
}

} // namespace
