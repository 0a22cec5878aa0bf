/*
 * Checks that the update settings pane shows what its controller and updater hold and passes the
 * user's choices back. Each test builds a Pane, where a real controller sits between the view and
 * a fake updater, then clicks widgets or changes the fake and compares both sides. The wording of
 * the caption and of relative dates is tested through static functions that need no widget.
 */
#include "settings/UpdateSettingsView.h"
#include "shell/AppVersion.h"
#include "shell/UpdateController.h"
#include "support/FakeSoftwareUpdater.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The pane over an update controller whose component is a fake.
struct Pane {
    // Without withKey the signing key is empty; without appImage the factory returns null. These
    // are the two ways the tests get a build that cannot update.
    explicit Pane(bool withKey = true, bool appImage = true)
    {
        UpdateController::Options options;
        options.signingKey = withKey ? QStringLiteral("key") : QString();
        options.makeUpdater = [this, appImage](UpdaterDelegate &) -> std::unique_ptr<SoftwareUpdater> {
            if (!appImage)
                return nullptr;
            auto made = std::make_unique<FakeSoftwareUpdater>();
            // Ownership goes to the caller of the factory, and the raw pointer stays here so that
            // tests can set and read the fake. It is null when no fake was made, as in a Pane with
            // appImage false.
            updater = made.get();
            return made;
        };
        updates = std::make_unique<UpdateController>(options);
        // The factory has to have run by the end of this call, since tests write to updater as
        // soon as the Pane exists.
        updates->configure();
        view = std::make_unique<UpdateSettingsView>(*updates, QStringLiteral("updates.example.org"));
    }

    template <typename T> T *find(const char *name) const
    {
        return view->findChild<T *>(QString::fromLatin1(name));
    }
    bool shows(const char *name) const { return find<QWidget>(name)->isVisibleTo(view.get()); }

    FakeSoftwareUpdater *updater = nullptr;
    std::unique_ptr<UpdateController> updates;
    // Last member, so it is destroyed before the controller it was given.
    std::unique_ptr<UpdateSettingsView> view;
};

TEST(UpdateSettingsView, WithoutUpdatesShowsOnlyTheVersionAndWhy)
{
    Pane pane(false);
    pane.view->show();
    EXPECT_EQ(pane.find<QLabel>("version")->text(), appVersionString());
    EXPECT_TRUE(pane.shows("notConfigured"));
    EXPECT_EQ(
        pane.find<QLabel>("notConfigured")->text(), QStringLiteral("Updates are not set up in this build."));
    EXPECT_FALSE(pane.shows("automatic"));
    EXPECT_FALSE(pane.shows("checkForUpdates"));
    EXPECT_FALSE(pane.shows("waitingNotice"));
    EXPECT_FALSE(pane.shows("privacyCaption")) << "no word of checks that never happen";

    // Has a key but no updater, so the explanation differs and points to the package manager. The
    // pane is never shown; isVisibleTo() answers without that.
    Pane packaged(true, false);
    EXPECT_TRUE(packaged.find<QLabel>("notConfigured")->text().contains(QLatin1String("package manager")));
    EXPECT_FALSE(packaged.shows("privacyCaption"));
}

TEST(UpdateSettingsView, CaptionNamesTheFeedsServerOrNone)
{
    Pane pane;
    pane.view->show();
    EXPECT_TRUE(pane.shows("privacyCaption"));
    EXPECT_TRUE(pane.find<QLabel>("privacyCaption")
                    ->text()
                    .startsWith(QLatin1String(
                        "Update checks fetch a small file from updates.example.org that lists")));
    // An empty host must drop the whole "from ..." part. The check for two spaces catches a text
    // that only leaves the name out.
    const QString withoutHost = UpdateSettingsView::privacyCaptionText(QString());
    EXPECT_TRUE(withoutHost.startsWith(QLatin1String("Update checks fetch a small file that lists")))
        << withoutHost.toStdString();
    EXPECT_FALSE(withoutHost.contains(QLatin1String("  "))) << withoutHost.toStdString();
}

TEST(UpdateSettingsView, ChoicesAlwaysShowWhatTheComponentHolds)
{
    Pane pane;
    // Changed between building and showing the view, so the checks after show() prove that the
    // values are read at that point.
    pane.updater->downloads = true;
    auto *automatic = pane.find<QCheckBox>("automatic");
    auto *installs = pane.find<QCheckBox>("installs");
    EXPECT_FALSE(automatic->isChecked()) << "loaded when shown";
    pane.view->show();
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_TRUE(installs->isChecked());
    EXPECT_TRUE(installs->isEnabled());

    // Switching off the checks clears the second box only on screen. The fake keeps its download
    // choice, which is why the next click on the first box brings the tick back.
    automatic->click();
    EXPECT_FALSE(pane.updater->checks);
    EXPECT_FALSE(installs->isChecked()) << "no automatic download without automatic checks";
    EXPECT_FALSE(installs->isEnabled());
    automatic->click();
    EXPECT_TRUE(installs->isChecked()) << "the kept download choice shows again";
    EXPECT_TRUE(installs->isEnabled());

    installs->click();
    EXPECT_FALSE(pane.updater->downloads);
    EXPECT_FALSE(installs->isChecked());
}

TEST(UpdateSettingsView, CheckButtonLastCheckAndWaitingNotice)
{
    Pane pane;
    pane.view->show();
    EXPECT_FALSE(pane.shows("lastChecked")) << "never checked";
    pane.find<QPushButton>("checkForUpdates")->click();
    EXPECT_EQ(pane.updater->userChecks, 1);

    pane.updater->lastCheck = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    // Writing to the fake's field tells no one, so the signal is sent by hand to make the view
    // read the date again.
    Q_EMIT pane.updater->settingsChanged();
    EXPECT_TRUE(pane.shows("lastChecked"));
    EXPECT_EQ(pane.find<QLabel>("lastChecked")->text(), QStringLiteral("Last checked 3 hours ago"));

    EXPECT_FALSE(pane.shows("waitingNotice"));
    // The notice follows the controller: it appears with this call and goes once the update has
    // received attention.
    pane.updates->driverWillShowUpdate(false);
    EXPECT_TRUE(pane.shows("waitingNotice"));
    pane.updates->updateReceivedAttention();
    EXPECT_FALSE(pane.shows("waitingNotice"));
}

TEST(UpdateSettingsView, RelativeDates)
{
    // Both moments are handed to relativeDate(), so the results do not depend on the clock.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    // Ages in seconds with the expected text. Units are counted whole and rounded down: 59 seconds
    // is still "now", and 20 days are 2 weeks because the third is not complete. A count of one
    // gets its own words from a day upwards, such as "yesterday" or "last week". The age of -30
    // lies in the future and also reads as "now".
    const std::pair<qint64, const char *> cases[] = {
        {0, "now"},
        {-30, "now"},
        {59, "now"},
        {60, "1 minute ago"},
        {45 * 60, "45 minutes ago"},
        {3600, "1 hour ago"},
        {86400, "yesterday"},
        {3 * 86400, "3 days ago"},
        {8 * 86400, "last week"},
        {20 * 86400, "2 weeks ago"},
        {40 * 86400, "last month"},
        {100 * 86400, "3 months ago"},
        {400 * 86400, "last year"},
        {800 * 86400, "2 years ago"},
    };
    for (const auto &[secondsAgo, text] : cases)
        EXPECT_EQ(UpdateSettingsView::relativeDate(now.addSecs(-secondsAgo), now), QString::fromLatin1(text))
            << secondsAgo;
}

} // namespace
