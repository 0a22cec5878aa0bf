#include "platform/update/AppImageUpdater.h"
#include "platform/update/UpdateDownload.h"
#include "platform/update/UpdateFeed.h"
#include "platform/update/UpdatePreferences.h"
#include "platform/update/UpdateSignature.h"
#include "platform/update/UpdateUserDriver.h"
#include "platform/update/UpdaterDelegate.h"
#include "support/EndlessHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace std::chrono_literals;

namespace {

// In milliseconds, and only an upper bound: the waits end as soon as the awaited thing happens.
constexpr int wait = 60000;

// A fresh signing key pair for each object, so two objects never accept each other's signatures.
// The buffers get their full size first because libsodium writes straight into them.
struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;

    KeyPair()
        : publicKey(crypto_sign_PUBLICKEYBYTES, '\0')
        , secretKey(crypto_sign_SECRETKEYBYTES, '\0')
    {
        // A negative result means failure; 1 only says that an earlier key pair already
        // initialised the library.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
            reinterpret_cast<unsigned char *>(secretKey.data()));
    }

    // Returns the signature alone, without the message. The null argument is the optional place
    // for its length, which is fixed.
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
            reinterpret_cast<const unsigned char *>(message.constData()),
            static_cast<unsigned long long>(message.size()),
            reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
};

// Builds the feed as served: the signature in base64, a newline, then the JSON it covers. The
// signature is made over the very bytes that follow, so the JSON must not be formatted again
// afterwards. Compact JSON has no line breaks of its own, so the first newline is the separator.
QByteArray signedFeed(const KeyPair &keys, const QJsonObject &object)
{
    const QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return keys.sign(payload).toBase64() + '\n' + payload;
}

// Describes the given file truthfully: size, digest and signature are computed from its bytes.
// This signature covers the update file and is separate from the one over the feed, so a test can
// spoil either by itself. Build 7 becomes version 2.0.7.
QJsonObject feedFor(const KeyPair &keys, const QByteArray &file, qint64 build, const QString &url)
{
    return QJsonObject {{"version", QStringLiteral("2.0.%1").arg(build)}, {"build", build}, {"url", url},
        {"size", file.size()},
        {"sha256", QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex())},
        {"signature", QString::fromLatin1(keys.sign(file).toBase64())}, {"minimumSystemVersion", "2.17"},
        {"releaseNotes", "Faster notes."}};
}

TEST(UpdateFeed, AcceptsOnlySignedWellFormedFeeds)
{
    const KeyPair keys;
    const KeyPair stranger;
    const QUrl base(QStringLiteral("https://updates.example.org/lumivane/feed"));
    const QJsonObject good = feedFor(keys, "file", 7, QStringLiteral("Lumivane-7.AppImage"));

    const auto read = UpdateFeed::read(signedFeed(keys, good), keys.publicKey, base);
    ASSERT_TRUE(std::holds_alternative<UpdateFeed>(read));
    const UpdateFeed feed = std::get<UpdateFeed>(read);
    EXPECT_EQ(feed.build, 7);
    // The feed named its file by a relative address; resolving it replaces the last part of the
    // base, \"feed\", with the file's name.
    EXPECT_EQ(feed.url, QUrl(QStringLiteral("https://updates.example.org/lumivane/Lumivane-7.AppImage")));
    EXPECT_EQ(feed.size, 4);
    EXPECT_EQ(feed.releaseNotes, QStringLiteral("Faster notes."));

    // This helper and the next sign the altered object again, so that the content is what gets
    // refused and not the signature.
    const auto without = [&](const char *key) {
        QJsonObject object = good;
        object.remove(QLatin1String(key));
        return signedFeed(keys, object);
    };
    const auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject object = good;
        object[QLatin1String(key)] = value;
        return signedFeed(keys, object);
    };
    const QByteArray payload = QJsonDocument(good).toJson(QJsonDocument::Compact);
    struct Case {
        const char *what;
        QByteArray body;
        UpdateError error;
    };
    // The signature is checked before the content is parsed: text that is not JSON counts as
    // malformed only when its signature is right. The changed word has the same length as the one
    // it replaces, so nothing but the signature can tell.
    const Case cases[] = {
        {"signed by another key", signedFeed(stranger, good), UpdateError::feedSignatureInvalid},
        {"no signature line", payload, UpdateError::feedSignatureInvalid},
        {"payload changed after signing", signedFeed(keys, good).replace("Faster", "Slower"),
            UpdateError::feedSignatureInvalid},
        {"signed garbage", keys.sign("not json").toBase64() + "\nnot json", UpdateError::feedMalformed},
        {"no build", without("build"), UpdateError::feedMalformed},
        {"build as text", with("build", "8"), UpdateError::feedMalformed},
        {"no size", without("size"), UpdateError::feedMalformed},
        {"short digest", with("sha256", "abcd"), UpdateError::feedMalformed},
        {"file signature not base64", with("signature", "***"), UpdateError::feedMalformed},
    };
    for (const Case &c : cases) {
        const auto result = UpdateFeed::read(c.body, keys.publicKey, base);
        ASSERT_TRUE(std::holds_alternative<UpdateError>(result)) << c.what;
        EXPECT_EQ(std::get<UpdateError>(result), c.error) << c.what;
    }
    // A key of the wrong length is reported as an error of its own, so a badly configured
    // application is not mistaken for a forged feed.
    EXPECT_EQ(std::get<UpdateError>(UpdateFeed::read(signedFeed(keys, good), "short", base)),
        UpdateError::signingKeyInvalid);
}

TEST(UpdateFeed, AddressesAndSystemVersions)
{
    const std::pair<const char *, bool> addresses[] = {
        {"https://updates.example.org/feed", true},
        {"http://127.0.0.1:8000/feed", true},
        {"http://127.5.0.1/feed", true},
        {"http://[::1]:8000/feed", true},
        {"http://localhost/feed", true},
        {"http://updates.example.org/feed", false},
        {"http://127.0.0.1.example.org/feed", false},
        {"ftp://updates.example.org/feed", false},
        {"file:///tmp/feed", false},
        {"", false},
    };
    for (const auto &[address, allowed] : addresses)
        EXPECT_EQ(UpdateFeed::isAllowedAddress(QUrl(QString::fromLatin1(address))), allowed) << address;

    // A feed without a minimum runs anywhere, and a system equal to the minimum is enough. A
    // minimum that cannot be read as a version refuses the update instead of letting it through.
    UpdateFeed feed;
    EXPECT_TRUE(feed.runsOn(QStringLiteral("2.36")));
    feed.minimumSystemVersion = QStringLiteral("2.31");
    EXPECT_TRUE(feed.runsOn(QStringLiteral("2.36")));
    EXPECT_TRUE(feed.runsOn(QStringLiteral("2.31")));
    EXPECT_FALSE(feed.runsOn(QStringLiteral("2.28")));
    feed.minimumSystemVersion = QStringLiteral("new");
    EXPECT_FALSE(feed.runsOn(QStringLiteral("2.36")));
}

TEST(AppImageUpdater, ChecksADayAfterTheLastCheck)
{
    // An hour after the last check 23 of the 24 hours remain. After two days the difference would
    // be negative and becomes 0. A last check in the future, as after the clock was set back, also
    // gives 0; plain subtraction would wait 25 hours.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    EXPECT_EQ(AppImageUpdater::delayUntilNextCheck(std::nullopt, now), 0ms);
    EXPECT_EQ(AppImageUpdater::delayUntilNextCheck(now.addSecs(-3600), now), 23h);
    EXPECT_EQ(AppImageUpdater::delayUntilNextCheck(now.addDays(-2), now), 0ms);
    EXPECT_EQ(AppImageUpdater::delayUntilNextCheck(now.addSecs(3600), now), 0ms);
}

// Keeps the preferences in memory so that no test touches the user's settings. A key never set
// gives nothing, which is different from a stored false or 0.
class MemoryPreferences : public UpdatePreferences {
public:
    std::optional<bool> flag(const QString &key) const override
    {
        return flags.contains(key) ? std::optional(flags[key]) : std::nullopt;
    }
    void setFlag(const QString &key, bool value) override { flags[key] = value; }
    std::optional<double> number(const QString &key) const override
    {
        return numbers.contains(key) ? std::optional(numbers[key]) : std::nullopt;
    }
    void setNumber(const QString &key, double value) override { numbers[key] = value; }

    QMap<QString, bool> flags;
    QMap<QString, double> numbers;
};

// Logs the updater's calls in order and decides as little as possible: a scheduled update is left
// to the application unless it asks for immediate focus. The install function is kept, so that a
// test can call it as an install button would.
class RecordingDelegate : public UpdaterDelegate {
public:
    bool allowsGentleReminders() const override { return true; }
    bool shouldDriverShowScheduledUpdate(bool immediateFocus) override { return immediateFocus; }
    void driverWillShowUpdate(bool handled) override { calls.append(handled ? "shows" : "leaves"); }
    void updateReceivedAttention() override { calls.append("attention"); }
    void updateSessionWillFinish() override { calls.append("finish"); }
    bool willInstallOnQuit(std::function<void()> block) override
    {
        calls.append("installOnQuit");
        installNow = std::move(block);
        return true;
    }

    QStringList calls;
    std::function<void()> installNow;
};

// Plays a user who accepts every update at once, so a check started by hand runs through to the
// installation without a pause. The function passed when a download starts is dropped, as nothing
// here cancels.
class RecordingDriver : public UpdateUserDriver {
public:
    Choice showUpdateFound(const FoundUpdate &update) override
    {
        shown.append(update.downloaded ? "downloaded " + update.version : "found " + update.version);
        return Choice::install;
    }
    void showUpToDate(const QString &) override { shown.append("upToDate"); }
    void showError(UpdateError error) override { shown.append("error: " + message(error)); }
    void downloadStarted(std::function<void()>) override { shown.append("progress"); }
    void downloadProgress(qint64 received, qint64) override
    {
        // Unset in most tests; the fault tests use it to act in the middle of a download.
        if (onProgress)
            onProgress(received);
    }
    void downloadFinished() override { }

    QStringList shown;
    std::function<void(qint64)> onProgress;
};

// Global because a Qt message handler is a plain function and cannot carry the fixture with it.
// Each fixture empties it in its set-up.
QStringList logged;

void captureLog(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (QByteArray(context.category) == "com.lumivane.app.app")
        logged.append(text);
}

// A real HTTP server on 127.0.0.1 serving `www`, and a fake AppImage in a folder whose path
// holds blanks and single quotes.
class UpdaterServerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("www")));
        ASSERT_TRUE(QDir(root.path()).mkpath(appFolder()));
        writeFile(appImage(), runningBuild);
        QFile::setPermissions(appImage(), QFile::permissions(appImage()) | QFileDevice::ExeOwner);

        server.setProgram(QStringLiteral("python3"));
        // Port 0 lets the system pick a free one, so test runs side by side do not collide. The
        // server prints the port it got, and unbuffered output makes that line arrive at once.
        server.setArguments(
            {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), www()});
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start();
        ASSERT_TRUE(server.waitForStarted(wait));
        const QRegularExpression portPattern(QStringLiteral(" port (\\d+) "));
        QByteArray output;
        // The line may arrive in pieces, so the output is collected until the pattern matches. If
        // the server exits early, the wait fails and prints what it said.
        while (!portPattern.match(QString::fromUtf8(output)).hasMatch()) {
            ASSERT_TRUE(server.waitForReadyRead(wait)) << output.toStdString();
            output += server.readAll();
        }
        port = portPattern.match(QString::fromUtf8(output)).captured(1).toInt();
        previousHandler = qInstallMessageHandler(captureLog);
        logged.clear();
    }

    void TearDown() override
    {
        // The handler applies to the whole process. If the set-up stopped before saving the
        // previous one, the pointer is still null, and Qt then restores its default handler.
        qInstallMessageHandler(previousHandler);
        server.kill();
        server.waitForFinished(wait);
    }

    QString www() const { return root.filePath(QStringLiteral("www")); }
    QString appFolder() const { return root.filePath(QStringLiteral("Bob's apps/it's here")); }
    QString appImage() const { return appFolder() + QStringLiteral("/Lumivane x86_64.AppImage"); }
    QString url(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name);
    }

    // Public, like the rest of the fixture, because the functions of the fault cases reach it from
    // outside. The fatal checks require a function without a result, and a failure leaves only
    // this function, not the test.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    // A file that cannot be opened reads as empty; comparing with non-empty content therefore also
    // proves that the file exists.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void serveFeed(const QByteArray &body) { writeFile(www() + QStringLiteral("/feed"), body); }

    // A signed feed announcing `build` as www/new.AppImage, at `url` (relative by default).
    void serveUpdate(
        const QByteArray &file, qint64 build, const QString &address = QStringLiteral("new.AppImage"))
    {
        writeFile(www() + QStringLiteral("/new.AppImage"), file);
        serveFeed(signedFeed(keys, feedFor(keys, file, build, address)));
    }

    std::unique_ptr<AppImageUpdater> makeUpdater() { return makeUpdater(QUrl(url(QStringLiteral("feed")))); }
    std::unique_ptr<AppImageUpdater> makeUpdater(const QUrl &feedURL)
    {
        AppImageUpdater::Configuration configuration;
        configuration.feedURL = feedURL;
        configuration.publicKey = keys.publicKey;
        configuration.appImagePath = appImage();
        configuration.currentVersion = QStringLiteral("2.0.5");
        // The dividing line for the tests: builds 4 and 5 are no news, 6 and above are updates.
        configuration.currentBuild = 5;
        configuration.systemVersion = QStringLiteral("2.36");
        // Only records the path. Starting the program or ending the process would take the test
        // run along.
        configuration.relaunch = [this](const QString &program) {
            relaunched.append(program);
            return true;
        };
        configuration.quit = [this] { ++quitRequests; };
        auto ownedDriver = std::make_unique<RecordingDriver>();
        // The updater owns the driver, so this pointer is valid only as long as the updater lives.
        // A test must read what was shown before it lets the updater go.
        driver = ownedDriver.get();
        return std::make_unique<AppImageUpdater>(
            configuration, preferences, delegate, std::move(ownedDriver));
    }

    // Runs the event loop until the check has ended or an update is ready. Call it after starting
    // a check, as an updater that is still idle ends it at once. The waiting state is not an end
    // here: a test that expects it needs a loop of its own. On a timeout the failure is recorded
    // and the test goes on.
    static void waitForIdle(AppImageUpdater &updater)
    {
        QSignalSpy changes(&updater, &AppImageUpdater::stateChanged);
        while (updater.state() != AppImageUpdater::State::idle
            && updater.state() != AppImageUpdater::State::readyToInstall)
            ASSERT_TRUE(changes.wait(wait));
    }

    // Nothing but the running file in its folder: no download was left behind.
    QStringList appFolderEntries() const
    {
        // Hidden files are listed too, so a temporary download with a leading dot would be
        // noticed.
        return QDir(appFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    const QByteArray runningBuild = "running build 5";
    KeyPair keys;
    QTemporaryDir root;
    QProcess server;
    int port = 0;
    QtMessageHandler previousHandler = nullptr;
    MemoryPreferences preferences;
    RecordingDelegate delegate;
    RecordingDriver *driver = nullptr;
    QStringList relaunched;
    int quitRequests = 0;
    // Set by a fault case while it prepares the server and read once the updater is made, because
    // the driver does not exist before that.
    bool stopServerOnFirstProgress = false;
};

TEST_F(UpdaterServerTest, GoodUpdateDownloadsInTheBackgroundAndReplacesTheFileAtQuit)
{
    const QByteArray newBuild = QByteArray("new build 6 ").repeated(5000);
    serveUpdate(newBuild, 6);
    // This preference separates the two background paths: with it the update is downloaded without
    // asking, without it the updater stops and waits for the user.
    preferences.setFlag(QString::fromLatin1(UpdatePreferences::automaticDownloadsKey), true);

    auto updater = makeUpdater();
    updater->checkInBackground();
    waitForIdle(*updater);

    ASSERT_EQ(updater->state(), AppImageUpdater::State::readyToInstall) << logged.join('\n').toStdString();
    // The update was left to the delegate, not shown by the driver, and the delegate then received
    // the function that installs it.
    EXPECT_EQ(delegate.calls, (QStringList {"leaves", "installOnQuit"}));
    EXPECT_TRUE(driver->shown.isEmpty());
    EXPECT_TRUE(updater->lastUpdateCheckDate());
    EXPECT_EQ(readFile(appImage()), runningBuild) << "nothing changes before the quit";

    // The first call swaps the file and reports it; the second finds nothing pending and returns
    // false, so quitting twice is harmless to the new file.
    EXPECT_TRUE(updater->installPendingUpdate());
    EXPECT_EQ(readFile(appImage()), newBuild);
    EXPECT_TRUE(QFileInfo(appImage()).isExecutable());
    EXPECT_EQ(appFolderEntries(), QStringList {QFileInfo(appImage()).fileName()});
    EXPECT_TRUE(relaunched.isEmpty()) << "a quit does not relaunch";
    EXPECT_FALSE(updater->installPendingUpdate()) << "installed once";
}

TEST_F(UpdaterServerTest, InstallNowReplacesRelaunchesAndQuits)
{
    const QByteArray newBuild = "new build 9";
    // An absolute address this time, where the other updates use one relative to the feed.
    serveUpdate(newBuild, 9, url(QStringLiteral("new.AppImage")));
    preferences.setFlag(QString::fromLatin1(UpdatePreferences::automaticDownloadsKey), true);

    auto updater = makeUpdater();
    updater->checkInBackground();
    waitForIdle(*updater);
    ASSERT_TRUE(delegate.installNow);
    // Everything happens within this call: the file is replaced, the relaunch asked for and the
    // quit requested, with no event loop needed in between.
    delegate.installNow();
    EXPECT_EQ(readFile(appImage()), newBuild);
    EXPECT_EQ(relaunched, QStringList {appImage()});
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(UpdaterServerTest, UserCheckPresentsTheUpdateAndInstallsAtOnce)
{
    const QByteArray newBuild = "new build 7";
    serveUpdate(newBuild, 7);

    auto updater = makeUpdater();
    updater->checkForUpdates();
    waitForIdle(*updater);
    // The driver's consent to the found update starts the download, and no second question follows
    // before the installation.
    EXPECT_EQ(driver->shown, (QStringList {"found 2.0.7", "progress"}));
    EXPECT_EQ(readFile(appImage()), newBuild);
    EXPECT_EQ(relaunched, QStringList {appImage()});
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(UpdaterServerTest, ScheduledUpdateWithoutAutomaticDownloadWaitsForTheUser)
{
    const QByteArray newBuild = "new build 8";
    serveUpdate(newBuild, 8);

    auto updater = makeUpdater();
    QSignalSpy changes(updater.get(), &AppImageUpdater::stateChanged);
    updater->checkInBackground();
    // Waiting is a resting state that the shared helper does not accept, so this loop watches for
    // it directly.
    while (updater->state() != AppImageUpdater::State::waiting)
        ASSERT_TRUE(changes.wait(wait));
    EXPECT_EQ(delegate.calls, QStringList {"leaves"});
    EXPECT_TRUE(driver->shown.isEmpty());

    // The popover's Install… button: the waiting update is presented, downloaded, installed.
    updater->checkForUpdates();
    waitForIdle(*updater);
    EXPECT_EQ(delegate.calls, (QStringList {"leaves", "attention", "finish"}));
    EXPECT_EQ(readFile(appImage()), newBuild);
}

// One way an update can go wrong: how to serve it, the last thing the user must see, and whether
// it goes to the log. Not being newer is no failure, so those cases expect the up-to-date message
// and an empty log.
struct FaultCase {
    const char *name;
    // Prepares www/ and the feed; `server` may be stopped by the progress hook.
    std::function<void(UpdaterServerTest &)> serve;
    const char *shown;
    bool logs;
};

// GoogleTest finds this by its name and argument type and prints the case's name in failure
// messages instead of its raw bytes.
void PrintTo(const FaultCase &c, std::ostream *out)
{
    *out << c.name;
}

class UpdaterFaults : public UpdaterServerTest, public ::testing::WithParamInterface<FaultCase> {
public:
    // Serves one file while the feed describes another, so that size, digest and file signature
    // can each be made wrong alone. The feed itself is always signed with the right key; otherwise
    // it would be refused before the file is ever requested.
    void serveFile(
        const QByteArray &served, const QByteArray &announced, const KeyPair &signer, qint64 build = 6)
    {
        writeFile(www() + QStringLiteral("/new.AppImage"), served);
        QJsonObject feed = feedFor(keys, announced, build, QStringLiteral("new.AppImage"));
        feed[QStringLiteral("signature")] = QString::fromLatin1(signer.sign(announced).toBase64());
        serveFeed(signedFeed(keys, feed));
    }
};

TEST_P(UpdaterFaults, LeaveTheRunningFileUntouched)
{
    const FaultCase &c = GetParam();
    c.serve(*this);
    auto updater = makeUpdater();
    if (stopServerOnFirstProgress) {
        driver->onProgress = [this](qint64) {
            // Progress is reported many times, but the server must be stopped only once.
            if (server.state() != QProcess::NotRunning) {
                server.kill();
                server.waitForFinished(wait);
            }
        };
    }
    updater->checkForUpdates();
    waitForIdle(*updater);

    EXPECT_EQ(updater->state(), AppImageUpdater::State::idle);
    EXPECT_EQ(readFile(appImage()), runningBuild);
    EXPECT_EQ(appFolderEntries(), QStringList {QFileInfo(appImage()).fileName()});
    ASSERT_FALSE(driver->shown.isEmpty());
    EXPECT_EQ(driver->shown.last(), QString::fromUtf8(c.shown));
    // The log repeats the message shown, without the 7 characters of \"error: \" that the
    // recording driver puts in front.
    if (c.logs)
        EXPECT_EQ(logged, QStringList {"Update failed: " + QString::fromUtf8(c.shown).mid(7)});
    else
        EXPECT_TRUE(logged.isEmpty());
    EXPECT_TRUE(relaunched.isEmpty());
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("finish"));
}

QByteArray oneByteChanged(QByteArray bytes)
{
    // Flips the lowest bit of the middle byte. The length stays the same, so the size check passes
    // and the content check has to catch it. In the 1900 bytes used here, byte 950 turns from s to
    // r.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    return bytes;
}

const QByteArray file = QByteArray("signed update file ").repeated(100);

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterFaults,
    ::testing::Values(FaultCase {"feed signed by another key",
                          [](UpdaterServerTest &t) {
                              // The file and its own signature are genuine; only the feed is
                              // signed by a key made on the spot.
                              t.writeFile(t.www() + QStringLiteral("/new.AppImage"), file);
                              t.serveFeed(signedFeed(
                                  KeyPair(), feedFor(t.keys, file, 6, QStringLiteral("new.AppImage"))));
                          },
                          "error: The update information is not signed with Lumivane's key.", true},
        FaultCase {"file one byte changed",
            [](UpdaterServerTest &t) {
                // The case type is declared before the derived fixture and so takes the base. The
                // cast holds because these functions run only from tests of the derived fixture.
                static_cast<UpdaterFaults &>(t).serveFile(oneByteChanged(file), file, t.keys);
            },
            "error: The downloaded update is damaged.", true},
        FaultCase {"file signed by another key",
            [](UpdaterServerTest &t) { static_cast<UpdaterFaults &>(t).serveFile(file, file, KeyPair()); },
            "error: The downloaded update is not signed with Lumivane's key.", true},
        FaultCase {"truncated file",
            [](UpdaterServerTest &t) {
                // 1890 of the 1900 announced bytes. The server states the shorter length, so the
                // transfer itself ends normally and only the comparison with the feed shows the
                // gap.
                static_cast<UpdaterFaults &>(t).serveFile(file.left(file.size() - 10), file, t.keys);
            },
            "error: The update download ended before it was complete.", true},
        FaultCase {"file larger than announced",
            [](UpdaterServerTest &t) { static_cast<UpdaterFaults &>(t).serveFile(file + "x", file, t.keys); },
            "error: The update download is larger than announced.", true},
        FaultCase {"feed not found", [](UpdaterServerTest &) {},
            "error: The update information could not be downloaded.", true},
        FaultCase {"file not found",
            [](UpdaterServerTest &t) {
                // The feed is valid but names a file that is not served, which sets a failed file
                // request apart from a failed feed request.
                t.serveFeed(signedFeed(t.keys, feedFor(t.keys, file, 6, QStringLiteral("missing.AppImage"))));
            },
            "error: The update could not be downloaded.", true},
        FaultCase {"ten megabytes of garbage as the feed",
            [](UpdaterServerTest &t) {
                // The garbage has no valid signature either, yet the error is about its size: the
                // limit is applied before the content is looked at.
                QByteArray garbage(10 * 1024 * 1024, '\0');
                for (qsizetype i = 0; i < garbage.size(); ++i)
                    garbage[i] = static_cast<char>((i * 7919) % 251);
                t.serveFeed(garbage);
            },
            "error: The update information is larger than any update feed.", true},
        FaultCase {"older build",
            [](UpdaterServerTest &t) { static_cast<UpdaterFaults &>(t).serveFile(file, file, t.keys, 4); },
            "upToDate", false},
        FaultCase {"same build",
            [](UpdaterServerTest &t) { static_cast<UpdaterFaults &>(t).serveFile(file, file, t.keys, 5); },
            "upToDate", false},
        FaultCase {"server stops mid-download",
            [](UpdaterServerTest &t) {
                // Far more than the socket buffers hold, so the stop lands mid-file.
                const QByteArray large = QByteArray(64 * 1024 * 1024, 'L');
                static_cast<UpdaterFaults &>(t).serveFile(large, large, t.keys);
                t.stopServerOnFirstProgress = true;
            },
            "error: The update download ended before it was complete.", true}),
    [](const ::testing::TestParamInfo<FaultCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ: \"same build\" becomes same_build.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

// An endless feed or update file is refused at its limit: the connection is closed soon after,
// and nothing beyond the limit (plus what the sockets hold) is taken from the server.
TEST_F(UpdaterServerTest, EndlessAnswersAreCutOffAtTheirLimit)
{
    // Loopback socket buffers hold a few MiB between the server and the application.
    constexpr qint64 slack = 16 * 1024 * 1024;
    const QByteArray announced = QByteArray("x").repeated(1000);
    // Answers each request with a success status and a body that never ends, so only the receiver
    // can stop the transfer.
    EndlessHttpServer endless("200 OK", QByteArray(64 * 1024, '\0'));
    ASSERT_NE(endless.port, 0);
    {
        auto updater = makeUpdater(endless.url());
        updater->checkForUpdates();
        waitForIdle(*updater);
        EXPECT_EQ(
            driver->shown, QStringList {"error: The update information is larger than any update feed."});
        // More than 0 proves that the updater did connect and read. The upper bound is the limit
        // plus the slack, because bytes already in the socket buffers count as taken though the
        // application never asked for them.
        const qint64 taken = endless.takenBeforeHangUp();
        EXPECT_GT(taken, 0);
        EXPECT_LT(taken, UpdateFeed::maximumSize + slack);
    }
    {
        // The feed now comes from the ordinary server and is in order; only the file it points to
        // is endless. The bound is therefore the 1000 announced bytes plus the slack, far below
        // what an unchecked download would take.
        serveFeed(signedFeed(keys, feedFor(keys, announced, 6, endless.url().toString())));
        auto updater = makeUpdater();
        updater->checkForUpdates();
        waitForIdle(*updater);
        EXPECT_EQ(
            driver->shown.last(), QStringLiteral("error: The update download is larger than announced."));
        const qint64 taken = endless.takenBeforeHangUp();
        EXPECT_GT(taken, 0);
        EXPECT_LT(taken, announced.size() + slack);
        // The partial download is removed as well, not just abandoned.
        EXPECT_EQ(appFolderEntries(), QStringList {QFileInfo(appImage()).fileName()});
    }
}

} // namespace
