// The tray's popover over 1,000 notes, on the offscreen platform.
//
// Goals: opening the popover over 1,000 notes (the status item's click to the first paint of
// the window) takes at most 1.5x opening the same popover with an empty list, and one search
// keystroke (filter and repaint) stays under 16 ms. A bare window of the same size with an
// empty list is measured beside them, for scale.

#include "RatioReporter.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/alerts/AlertPresenter.h"
#include "platform/login/LoginItem.h"
#include "privacy/PrivacyCheckModel.h"
#include "reminders/DisabledRemindersGateway.h"
#include "reminders/RemindersSync.h"
#include "settings/HotkeyShortcuts.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/UpdateController.h"
#include "shell/UserDefaults.h"
#include "sync/CloudSync.h"
#include "tray/PopoverView.h"
#include "tray/PopoverWindow.h"
#include "tray/StatusItemController.h"
#include "tray/TrayHost.h"
#include "windows/NoteWindowManager.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

constexpr int noteCount = 1000;

class SilentAlerts final : public AlertPresenter {
public:
    int present(const Alert &) override { return 0; }
    using AlertPresenter::present;
};

// The onboarding's services, which the popover never reaches.
class NoLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return false; }
    std::optional<LoginItemError> registerItem() override { return std::nullopt; }
    std::optional<LoginItemError> unregisterItem() override { return std::nullopt; }
};

class NoShortcuts final : public HotkeyShortcuts {
public:
    std::optional<QKeyCombination> shortcut(const QString &) const override { return std::nullopt; }
    void setShortcut(const QString &, std::optional<QKeyCombination>) override { }
    void reset(const QStringList &) override { }
    bool isRefused(const QString &) const override { return false; }
};

// The services the popover reaches, over an in-memory store of everyday notes.
class Services final : public TrayHost {
public:
    static Services &shared(int notes)
    {
        static Services full(noteCount);
        static Services empty(0);
        return notes == 0 ? empty : full;
    }

    AppSettings &settings() const override { return *m_settings; }
    NoteStore &store() const override { return *m_store; }
    NoteWindowManager &windowManager() const override { return *m_windowManager; }
    UpdateController &updates() const override { return *m_updates; }
    PrivacyCheckModel &privacyCheck() const override { return *m_privacyCheck; }
    RemindersSync &remindersSync() const override { return *m_remindersSync; }
    void openSettings() override { }
    void bringInRemindersList(const QString &) override { }
    void bringInAllRemindersLists() override { }
    void connectReminders() override { }
    void openNotesAppImport() override { }
    void emptyRecentlyDeleted() override { }
    void showNote(Note &) override { }
    void deleteNote(Note &) override { }
    void setNotesHidden(bool) override { }
    void setClickThroughAll(bool) override { }
    void applySharingType() override { }
    CloudSync &cloudSync() const override { return *m_cloudSync; }
    void refreshCloudAccount() override { }
    LoginItem &loginItem() const override { return m_loginItem; }
    HotkeyShortcuts &hotkeys() const override { return m_shortcuts; }
    std::shared_ptr<Note> welcomeNote() const override { return nullptr; }

    StatusItemController &statusItem() { return *m_statusItem; }

private:
    explicit Services(int notes)
    {
        for (int i = 0; i < notes; ++i) {
            m_store->insert(std::make_shared<Note>(QUuid::createUuid(),
                NoteDocument::fromPlainText(QStringLiteral("Note %1: groceries, garden plans and a trip\n"
                                                           "- [ ] call about item %1\n- [x] book the train")
                                                .arg(i)),
                NoteColor::yellow, 1.0, Timestamp(1700000000.0 + i)));
        }
        m_store->save();
        m_store->reload();
        m_statusItem = std::make_unique<StatusItemController>(*this);
        m_statusItem->install();
    }

    QTemporaryDir m_dir;
    UserDefaults m_defaults {m_dir.filePath(QStringLiteral("Lumivane.conf"))};
    std::unique_ptr<AppSettings> m_settings = std::make_unique<AppSettings>(m_defaults);
    std::unique_ptr<NoteStore> m_store = NoteStore::open(std::nullopt);
    std::unique_ptr<NoteWindowManager> m_windowManager
        = std::make_unique<NoteWindowManager>(*m_store, *m_settings);
    std::unique_ptr<UpdateController> m_updates
        = std::make_unique<UpdateController>(UpdateController::Options {});
    std::unique_ptr<PrivacyCheckModel> m_privacyCheck = std::make_unique<PrivacyCheckModel>(*m_settings, true,
        PrivacyProbeRun::Environment {nullptr, [] { return true; }, [] { return QStringLiteral("Linux"); }});
    Diagnostics m_diagnostics;
    SilentAlerts m_alerts;
    std::unique_ptr<RemindersSync> m_remindersSync = std::make_unique<RemindersSync>(
        *m_store, *m_settings, std::make_unique<DisabledRemindersGateway>(), m_diagnostics, m_alerts);
    std::unique_ptr<CloudSync> m_cloudSync = std::make_unique<CloudSync>(*m_store, *m_settings,
        m_dir.filePath(QStringLiteral("SyncState.json")), QStringLiteral("iCloud.com.lumivane.app"));
    mutable NoLoginItem m_loginItem;
    mutable NoShortcuts m_shortcuts;
    std::unique_ptr<StatusItemController> m_statusItem;
};

// Lets the window system's events of a showing run, then paints the window at once.
void paintNow(QWidget &window)
{
    QCoreApplication::processEvents();
    window.repaint();
}

void BM_OpenPopover(benchmark::State &state)
{
    StatusItemController &item = Services::shared(int(state.range(0))).statusItem();
    for (auto _ : state) {
        item.togglePopover();
        paintNow(*item.popover());
        state.PauseTiming();
        item.closePopover();
        // The closed content goes with the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPopover)->Arg(0)->Arg(noteCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// For scale: a bare window of the popover's size with an empty list, shown and painted.
void BM_OpenEmptyWindow(benchmark::State &state)
{
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        window->setFixedSize(PopoverView::contentSize);
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new QListView(window.get()));
        window->show();
        paintNow(*window);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEmptyWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in the search field: the list follows and the window is painted again. The
// query grows and shrinks by one letter, so half the strokes narrow the list and half widen it.
void BM_SearchKeystroke(benchmark::State &state)
{
    StatusItemController &item = Services::shared(noteCount).statusItem();
    item.showPopover();
    PopoverView &view = *item.popoverView();
    paintNow(*item.popover());
    const QString word = QStringLiteral("item 99");
    qsizetype length = 0;
    int step = 1;
    for (auto _ : state) {
        if (length + step < 0 || length + step > word.size())
            step = -step;
        length += step;
        view.setQuery(word.left(length));
        item.popover()->repaint();
    }
    item.closePopover();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Services::shared(0);
    Services::shared(noteCount);
    return runBenchmarksWithGoals(argc, argv,
        {
            {"open the popover: 1,000 notes / an empty list", "BM_OpenPopover/1000/real_time",
                "BM_OpenPopover/0/real_time", 1.5, {}},
            {"one search keystroke over 1,000 notes", "BM_SearchKeystroke/real_time", {}, 16.0, {}},
        });
}
