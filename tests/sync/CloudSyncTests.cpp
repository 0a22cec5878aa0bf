#include "model/NoteStore.h"
#include "shell/AppSettings.h"
#include "support/TemporaryEnvironment.h"
#include "sync/CloudSync.h"
#include "sync/SyncStatus.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct LabelCase {
    SyncStatus status;
    const char *label;
};

class SyncStatusLabel : public ::testing::TestWithParam<LabelCase> { };

TEST_P(SyncStatusLabel, ReadsAsOneLine)
{
    const Timestamp now(1700000000);
    EXPECT_EQ(GetParam().status.label(now), QString::fromUtf8(GetParam().label));
}

using Kind = SyncStatus::Kind;
INSTANTIATE_TEST_SUITE_P(Cases, SyncStatusLabel,
    ::testing::Values(LabelCase {SyncStatus::synced(), "Synced"},
        LabelCase {SyncStatus::synced(Timestamp(1700000000 - 300)), "Synced 5 minutes ago"},
        LabelCase {SyncStatus::synced(Timestamp(1700000000 - 60)), "Synced 1 minute ago"},
        LabelCase {SyncStatus::synced(Timestamp(1700000000 - 100000)), "Synced yesterday"},
        LabelCase {SyncStatus::failed(QStringLiteral("The network connection was lost.")),
            "Sync problem: The network connection was lost."},
        LabelCase {SyncStatus::off(), "Cloud sync is off"},
        LabelCase {{Kind::unavailable, std::nullopt, {}}, "Cloud sync is not available in this build"},
        LabelCase {{Kind::signedOut, std::nullopt, {}}, "Not signed in to the cloud"},
        LabelCase {{Kind::offline, std::nullopt, {}}, "Offline"},
        LabelCase {{Kind::syncing, std::nullopt, {}}, "Syncing\u2026"}));

TEST(CloudSync, StartsOffAndReportsNoBackendOnceTheAccountIsAsked)
{
    TemporaryEnvironment environment;
    AppSettings settings(environment.defaults());
    auto store = NoteStore::open(std::nullopt);
    CloudSync sync(*store, settings, environment.dataFile(QStringLiteral("SyncState.json")),
        CloudSync::containerIdentifier(QString()));
    EXPECT_EQ(sync.containerIdentifier(), QStringLiteral("iCloud.com.lumivane.app"));
    EXPECT_EQ(
        CloudSync::containerIdentifier(QStringLiteral("iCloud.example")), QStringLiteral("iCloud.example"));
    EXPECT_EQ(sync.status(), SyncStatus::off());
    EXPECT_TRUE(sync.isOnline());

    QSignalSpy changed(&sync, &CloudSync::statusChanged);
    sync.start();
    EXPECT_TRUE(sync.isStarted());
    EXPECT_EQ(sync.status().kind, SyncStatus::Kind::unavailable);
    bool done = false;
    sync.refreshAccount([&] { done = true; });
    EXPECT_TRUE(done);
    // An unchanged status is not announced again.
    EXPECT_EQ(changed.size(), 1);
}

} // namespace
