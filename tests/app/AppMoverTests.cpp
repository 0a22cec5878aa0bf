/*
 * Checks the offer, made at launch, to move a running AppImage into the Applications folder: first
 * the sorting of paths, then the whole move on real files. The fixture lays out a home folder of
 * its own and replaces the alerts, the file manager and the relaunch with recorders.
 * moveToApplicationsIfNeeded gives true once the copy is made and relaunched, and false when the
 * launch should go on as it is. The "don't ask" answer is kept in the defaults, so it links one
 * call to the next.
 */
#include "app/AppMover.h"
#include "shell/UserDefaults.h"
#include "support/FakeAlertPresenter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The test creates none of these paths, so the answer has to come from the text of the path and
// the home folder passed in.
TEST(AppMover, ClassifiesWhereTheAppImageLies)
{
    using Location = AppMover::Location;
    const QString home = QStringLiteral("/home/ann");
    // Folder names are matched whole, so ApplicationsOld and /mediaplayer do not count, and the
    // Applications folder is not inside itself. `..` is resolved first:
    // /home/ann/x/../Applications becomes /home/ann/Applications. A disk image location names the
    // volume's top folder, so /run/media/ann/USB/apps gives /run/media/ann/USB, and /media/USB
    // without a user folder gives itself.
    const std::pair<const char *, Location> cases[] = {
        {"/home/ann/Applications/Lumivane.AppImage", Location::applications()},
        {"/home/ann/Applications/tools/Lumivane.AppImage", Location::applications()},
        {"/home/ann/x/../Applications/Lumivane.AppImage", Location::applications()},
        {"/Applications/Lumivane.AppImage", Location::applications()},
        {"/home/ann/Applications", Location::elsewhere()},
        {"/home/ann/ApplicationsOld/Lumivane.AppImage", Location::elsewhere()},
        {"/home/ann/Downloads/Lumivane.AppImage", Location::elsewhere()},
        {"/media/ann/USB STICK/Lumivane.AppImage",
            Location::diskImage(QStringLiteral("/media/ann/USB STICK"))},
        {"/media/USB/Lumivane.AppImage", Location::diskImage(QStringLiteral("/media/USB"))},
        {"/run/media/ann/USB/apps/Lumivane.AppImage",
            Location::diskImage(QStringLiteral("/run/media/ann/USB"))},
        {"/mediaplayer/Lumivane.AppImage", Location::elsewhere()},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(AppMover::location(QString::fromUtf8(path), home), expected) << path;
}

// A home folder of its own (with its own trash) and a fake AppImage in a folder whose
// path holds blanks and single quotes.
class AppMoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Both variables belong to the whole process, so they are kept here and put back in
        // TearDown.
        savedHome = qgetenv("HOME");
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(home()));
        // The trash lies under XDG_DATA_HOME, so without this the older copy would land in the
        // trash of whoever runs the tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home() + QStringLiteral("/.local/share")));
        ASSERT_TRUE(QDir().mkpath(downloads()));
        write(appImage(), "new copy");

        environment.appImagePath = appImage();
        environment.home = home();
        environment.alerts = &alerts;
        environment.reveal = [this](const QString &path) { revealed.append(path); };
        // Answers that the new process started, though none is; the program path is kept for the
        // checks.
        environment.relaunch = [this](const QString &program) {
            relaunched.append(program);
            return true;
        };
    }

    void TearDown() override
    {
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString downloads() const { return home() + QStringLiteral("/Ann's \"new\" downloads"); }
    QString appImage() const { return downloads() + QStringLiteral("/Lumivane 'x86_64'.AppImage"); }
    QString destination() const
    {
        return home() + QStringLiteral("/Applications/Lumivane 'x86_64'.AppImage");
    }
    // The home trash keeps the files themselves in its `files` folder, here under the name they
    // had.
    QString trashed() const
    {
        return home() + QStringLiteral("/.local/share/Trash/files/Lumivane 'x86_64'.AppImage");
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        // ASSERT leaves only this helper, so a test goes on after a failed write and fails at its
        // own checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // A missing file reads the same as an empty one, so the tests compare against content that is
    // not empty.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool doNotAsk() { return defaults.boolean(QString::fromLatin1(AppMover::doNotAskKey)); }

    // Declared before `defaults`, whose file path is made from it; members are set up in this
    // order.
    QTemporaryDir root;
    QByteArray savedHome;
    QByteArray savedDataHome;
    UserDefaults defaults {root.filePath(QStringLiteral("Lumivane.conf"))};
    FakeAlertPresenter alerts;
    AppMover::Environment environment;
    QStringList revealed;
    QStringList relaunched;
};

TEST_F(AppMoverTest, NoOfferInsideApplicationsOrForAnythingButAnAppImage)
{
    // The path alone decides here: no file was written at the destination.
    environment.appImagePath = destination();
    EXPECT_FALSE(AppMover::moveToApplicationsIfNeeded(defaults, environment));
    // An empty path stands for a program that was not started from an AppImage.
    environment.appImagePath.clear();
    EXPECT_FALSE(AppMover::moveToApplicationsIfNeeded(defaults, environment));
    EXPECT_TRUE(alerts.presented.isEmpty());
}

TEST_F(AppMoverTest, MovesTheOlderCopyToTheTrashCopiesAndRelaunches)
{
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/Applications")));
    // The copy's place is taken, so the older file has to be moved away before the new one can go
    // in.
    write(destination(), "older copy");

    // No answer is queued, and the fake then accepts the offer by its first button.
    EXPECT_TRUE(AppMover::moveToApplicationsIfNeeded(defaults, environment));
    ASSERT_EQ(alerts.presented.size(), 1);
    const Alert &offer = alerts.presented[0];
    EXPECT_EQ(offer.messageText, QStringLiteral("Move Lumivane to your Applications folder?"));
    EXPECT_TRUE(
        offer.informativeText.startsWith(QLatin1String("Lumivane is running from outside Applications.")));
    EXPECT_EQ(offer.buttons, (QStringList {"Move to Applications", "Not Now"}));
    EXPECT_EQ(offer.suppressionTitle, QStringLiteral("Don't ask again"));

    EXPECT_EQ(read(destination()), "new copy");
    EXPECT_EQ(read(trashed()), "older copy");
    EXPECT_EQ(read(appImage()), "new copy") << "the source stays";
    // The copy is started, not the file the user launched.
    EXPECT_EQ(relaunched, QStringList {destination()});
    EXPECT_FALSE(doNotAsk());
}

TEST_F(AppMoverTest, DontAskAgainIsKeptWhicheverButtonWasPressed)
{
    // Answers are button positions: 1 is "Not Now" and 0 is "Move to Applications".
    alerts.answers = {1};
    alerts.suppressionAnswers = {true};
    EXPECT_FALSE(AppMover::moveToApplicationsIfNeeded(defaults, environment));
    EXPECT_TRUE(doNotAsk());
    EXPECT_FALSE(QFile::exists(destination()));
    // Returns before any alert, as the stored key is looked at first, so the count below stays at
    // 1.
    EXPECT_FALSE(AppMover::moveToApplicationsIfNeeded(defaults, environment));
    EXPECT_EQ(alerts.presented.size(), 1) << "never asked again";

    // Without this the stored answer would keep the second offer from being made.
    defaults.remove(QString::fromLatin1(AppMover::doNotAskKey));
    alerts.answers = {0};
    alerts.suppressionAnswers = {true};
    EXPECT_TRUE(AppMover::moveToApplicationsIfNeeded(defaults, environment));
    EXPECT_TRUE(doNotAsk());
    EXPECT_EQ(read(destination()), "new copy");
}

TEST_F(AppMoverTest, ALinkToTheRunningFileIsNeverTrashed)
{
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/Applications")));
    // The destination now leads to the running file itself. Trashing it and copying would gain
    // nothing, so no offer is made at all.
    ASSERT_TRUE(QFile::link(appImage(), destination()));
    EXPECT_FALSE(AppMover::moveToApplicationsIfNeeded(defaults, environment));
    EXPECT_TRUE(alerts.presented.isEmpty());
    // isSymLink looks at the link and not at its target, so this shows that no copy has taken its
    // place.
    EXPECT_TRUE(QFileInfo(destination()).isSymLink());
    EXPECT_EQ(read(appImage()), "new copy");
}

TEST_F(AppMoverTest, FailureIsShownAndTheLaunchGoesOn)
{
    // A file where the Applications folder should be.
    write(home() + QStringLiteral("/Applications"), "not a folder");
    // The folder cannot be made over a file of the same name, so the move fails after the user has
    // accepted it.
    EXPECT_FALSE(AppMover::moveToApplicationsIfNeeded(defaults, environment));
    // The offer comes first, then the message about the failure.
    ASSERT_EQ(alerts.presented.size(), 2);
    EXPECT_EQ(alerts.presented[1].messageText, QStringLiteral("Lumivane couldn't move itself"));
    EXPECT_EQ(alerts.presented[1].informativeText,
        QStringLiteral(
            "Drag Lumivane into the Applications folder in your file manager, then open it from there."));
    // The running file is shown in the file manager so that the user can drag it from there.
    EXPECT_EQ(revealed, QStringList {appImage()});
    EXPECT_TRUE(relaunched.isEmpty());
    EXPECT_EQ(read(appImage()), "new copy");
}

} // namespace
