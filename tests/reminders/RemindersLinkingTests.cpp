/*
 * Checks the ways a note becomes linked to a task list: bringing lists in as new notes, the switch
 * and list choice in the note menu, and the settings section. The fixture is its own settings host
 * and privacy host, so a section built on it works with the same sync, settings and store that the
 * tests inspect. Bringing in and linking answer through the event loop, so tests wait for a
 * callback, a note's state or an alert before they compare. Widgets that already exist pick up
 * changed lists or access when the sync refreshes or reconciles.
 */
#include "RemindersSyncFixture.h"
#include "foundation/UuidText.h"
#include "notesapp/GnoteBridge.h"
#include "notesapp/NotesAppSync.h"
#include "privacy/PrivacyCheckModel.h"
#include "privacy/PrivacyHost.h"
#include "settings/BringInRemindersMenu.h"
#include "settings/RemindersSettingsSection.h"
#include "settings/SettingsHost.h"
#include "shell/UpdateController.h"
#include "support/FakeSettingsServices.h"
#include "sync/CloudSync.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>

namespace {

using Result = RemindersSync::BringInResult;

class RemindersLinkingTest : public RemindersSyncTest, public SettingsHost, public PrivacyHost {
protected:
    // The host interface has const accessors that give out mutable references. Casting const away
    // is valid because gtest creates the fixture as a non-const object. The qualified name is
    // needed since this function hides the base's member of the same name.
    AppSettings &settings() const override { return const_cast<AppSettings &>(RemindersSyncTest::settings); }
    RemindersSync &remindersSync() const override { return const_cast<RemindersSync &>(sync); }
    CloudSync &cloudSync() const override { return *m_cloudSync; }
    UpdateController &updates() const override { return *m_updates; }
    LoginItem &loginItem() const override { return m_services.loginItem; }
    HotkeyShortcuts &hotkeys() const override { return m_services.hotkeys; }
    AccessibilityTrust &accessibilityTrust() const override { return m_services.trust; }
    std::optional<QUrl> diagnosticsLogURL() const override { return std::nullopt; }
    // Only records the request, so a test can see what the menu asked for and in which order. The
    // entry "all" shares the list with real list ids, so no test list may have that id.
    void bringInRemindersList(const QString &listID) override { broughtIn.append(listID); }
    void bringInAllRemindersLists() override { broughtIn.append(QStringLiteral("all")); }
    NotesAppSync &notesApp() const override { return *m_notesApp; }
    void openNotesAppImport() override { }
    PrivacyHost &privacyHost() override { return *this; }
    PrivacyCheckModel &privacyCheck() const override { return *m_privacyCheck; }
    void applySharingType() override { }
    std::optional<QString> toggleNotesShortcutText() const override { return std::nullopt; }
    void observeToggleNotesShortcut(QObject *, std::function<void()>) override { }

    // Turns the callback into a return value by running the event loop until the answer arrives.
    // The optional keeps "answered with no results" apart from "not answered yet". EXPECT is used
    // because gtest's ASSERT macros return without a value and do not compile here; after a
    // timeout the caller gets an empty list and the test is marked as failed.
    QList<Result> bringInAll()
    {
        std::optional<QList<Result>> results;
        sync.bringInAllLists([&](const QList<Result> &r) { results = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return results.has_value(); }, 60000));
        return results.value_or(QList<Result>());
    }
    Result bringIn(const QString &listID)
    {
        std::optional<Result> result;
        sync.bringInList(listID, [&](const Result &r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
        return result.value_or(Result());
    }

    QStringList broughtIn;
    // The members from here on are built after the RemindersSyncTest base and destroyed before it,
    // so the settings, store, environment and alerts they refer to exist for their whole life.
    std::unique_ptr<PrivacyCheckModel> m_privacyCheck = std::make_unique<PrivacyCheckModel>(settings(), true);
    std::unique_ptr<UpdateController> m_updates
        = std::make_unique<UpdateController>(UpdateController::Options {});
    // Never started: the section under test does not reach it.
    std::unique_ptr<CloudSync> m_cloudSync = std::make_unique<CloudSync>(*store, RemindersSyncTest::settings,
        environment.dataFile(QStringLiteral("SyncState.json")), QStringLiteral("test"));
    // Mutable because the const accessors above return references to its parts.
    mutable FakeSettingsServices m_services {environment.defaults()};
    // Not used here: a bridge on no bus.
    std::unique_ptr<NotesAppSync> m_notesApp
        = std::make_unique<NotesAppSync>(*store, RemindersSyncTest::settings,
            std::make_unique<GnoteBridge>(QDBusConnection(QString()), 8, 12.0), &alerts);
};

TEST_F(RemindersLinkingTest, BringingInAListMakesALinkedNoteOfItsOpenTasks)
{
    const Timestamp due(1800000000);
    // Bread is already completed and is left out, so the note has three blocks: the list's title
    // and the two open tasks in list order.
    tasks() = {{QStringLiteral("a"), QStringLiteral("a-l"), {QStringLiteral("Apples"), false, due}, {}},
        {QStringLiteral("b"), QStringLiteral("b-l"), {QStringLiteral("Bread"), true, {}}, {}},
        {QStringLiteral("c"), QStringLiteral("c-l"), {QStringLiteral("Cheese"), false, {}}, {}}};
    sync.refreshAccessAndLists();
    const Result result = bringIn(QStringLiteral("groceries"));
    ASSERT_EQ(result.kind, Result::Kind::created);
    const auto note = store->note(result.noteID);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->remindersSyncEnabled());
    const NoteDocument document = documentOf(note);
    ASSERT_EQ(document.blocks.size(), 3);
    EXPECT_EQ(document.blocks[0].runs,
        (QList<TextRun> {{QStringLiteral("Groceries"), InlineStyle::bold(), std::nullopt}}));
    EXPECT_EQ(document.blocks[1].plainText(), QStringLiteral("Apples"));
    EXPECT_EQ(document.blocks[1].dueDate, due);
    EXPECT_FALSE(document.blocks[1].isChecked);
    EXPECT_EQ(document.blocks[2].plainText(), QStringLiteral("Cheese"));

    // Asking again gives back the existing note instead of making a second one linked to the same
    // list. An unknown list id is an ordinary failure with a message.
    EXPECT_EQ(bringIn(QStringLiteral("groceries")), Result::alreadyLinked(note->id()));
    EXPECT_EQ(bringIn(QStringLiteral("gone")), Result::failed(RemindersError::listMissing().message()));
    EXPECT_TRUE(bringInAll().isEmpty()) << "every list with open tasks has a note";
}

TEST_F(RemindersLinkingTest, BringingInAllListsSkipsListsWithoutOpenTasks)
{
    // A task whose title is only white space does not count as open work, so this list gets no
    // note.
    gateway->lists.append({{QStringLiteral("blank"), QStringLiteral("Blank"), {}},
        {{QStringLiteral("x"), QStringLiteral("x"), {QStringLiteral(" \n"), false, {}}, {}}}, true});
    gateway->lists.append({{QStringLiteral("work"), QStringLiteral("Work"), {}},
        {{QStringLiteral("w"), QStringLiteral("w"), {QStringLiteral("Report"), false, {}}, {}}}, true});
    // Groceries has nothing but a completed task. Of the three lists only "work" is left, hence
    // one result.
    tasks() = {{QStringLiteral("d"), QStringLiteral("d"), {QStringLiteral("Done"), true, {}}, {}}};
    sync.refreshAccessAndLists();
    const QList<Result> results = bringInAll();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(documentOf(store->note(results[0].noteID)).blocks[0].plainText(), QStringLiteral("Work"));

    gateway->accessState = RemindersAccess::denied;
    // Missing access comes back as one result and not as an empty list, which would mean that
    // there was nothing to bring in. It also goes before the check for an existing link, as "work"
    // already has a note by now.
    EXPECT_EQ(bringInAll(), QList<Result> {Result::accessDenied()});
    EXPECT_EQ(bringIn(QStringLiteral("work")), Result::accessDenied());
}

TEST_F(RemindersLinkingTest, NoteMenuShowsTheSwitchAndTheListsOfALinkedNote)
{
    // Both parts of this title mean something to Qt: "&" marks a keyboard mnemonic and "%1" is a
    // place marker for QString::arg. The menu has to show them as plain text.
    gateway->lists.append({{QStringLiteral("work"), QStringLiteral("Work & Home %1"), {}}, {}, true});
    sync.refreshAccessAndLists();
    QObject owner;
    const auto note = makeNote({checklist(QStringLiteral("Milk"))});
    QList<QAction *> items = sync.menuItemsForNote(*note, &owner);
    // An unlinked note gets the switch alone. The entry with the lists comes only with a link.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Sync Checklist with Task List"));
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_FALSE(items[0]->toolTip().isEmpty());

    // Turning it on links the note to the list chosen in the settings.
    RemindersSyncTest::settings.setRemindersDefaultListID(QStringLiteral("work"));
    items[0]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->remindersSyncEnabled(); }, 60000));
    EXPECT_EQ(note->remindersListID(), QStringLiteral("work"));
    // The link may be visible on the note before the first run has sent the task, and the move
    // further down needs a task in the list to carry.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !sync.isReconciling() && !tasks(QStringLiteral("work")).isEmpty(); }, 60000));

    // The actions are asked for again after the change, as the earlier answer had no entry for the
    // lists.
    items = sync.menuItemsForNote(*note, &owner);
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isChecked());
    ASSERT_TRUE(items[1]->menu());
    const QList<QAction *> lists = items[1]->menu()->actions();
    ASSERT_EQ(lists.size(), 2);
    // The title as typed, with no keyboard mnemonic made of its "&".
    EXPECT_EQ(lists[1]->text(), QStringLiteral("Work && Home %1"));
    EXPECT_TRUE(lists[1]->isChecked());
    EXPECT_FALSE(lists[0]->isChecked());

    // Another list takes the tasks along in one move.
    lists[0]->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return note->remindersListID() == QStringLiteral("groceries"); }, 60000));
    // Called without an argument, tasks() reads groceries, the list the task has just moved to.
    EXPECT_EQ(tasks().size(), 1);
    EXPECT_TRUE(gateway->calls.filter(QStringLiteral("move ")).size() == 1);

    // Unreachable lists: the switch says so and stays, the list item goes.
    gateway->accessState = RemindersAccess::denied;
    sync.refreshAccessAndLists();
    items = sync.menuItemsForNote(*note, &owner);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->toolTip(), RemindersError::noAccess().message());
    // Turning off works without access. The list id stays on the note, unlike after the list
    // itself has been deleted.
    items[0]->trigger();
    EXPECT_FALSE(note->remindersSyncEnabled());
    EXPECT_EQ(note->remindersListID(), QStringLiteral("groceries"));
}

TEST_F(RemindersLinkingTest, TurningOnWithoutReachableListsExplainsWhy)
{
    gateway->accessState = RemindersAccess::denied;
    QObject owner;
    const auto note = makeNote({checklist(QStringLiteral("Milk"))});
    // The switch can be triggered although the lists are out of reach. The alert gives the reason,
    // and the note stays unlinked.
    sync.menuItemsForNote(*note, &owner)[0]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.presented.isEmpty(); }, 60000));
    EXPECT_EQ(alerts.presented[0].messageText, QStringLiteral("Task lists are not available"));
    EXPECT_EQ(alerts.presented[0].buttons, QStringList {QStringLiteral("OK")});
    EXPECT_FALSE(note->remindersSyncEnabled());

    gateway->accessState = RemindersAccess::granted;
    // No default list is stored in the settings, so linking must first make sure that the app's
    // own list exists. That step fails here although access is granted, which leads to another
    // alert title and leaves the gateway's reason in lastError.
    gateway->failEnsure = RemindersError::saveFailed(QStringLiteral("no account"));
    sync.menuItemsForNote(*note, &owner)[0]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.presented.size() == 2; }, 60000));
    EXPECT_EQ(alerts.presented[1].messageText, QStringLiteral("Task list sync could not be turned on"));
    EXPECT_EQ(sync.lastError(), QStringLiteral("Your task list could not save a change: no account"));
    EXPECT_FALSE(note->remindersSyncEnabled());
}

TEST_F(RemindersLinkingTest, SettingsSectionFollowsAccessListsAndErrors)
{
    gateway->accessState = RemindersAccess::notDetermined;
    RemindersSettingsSection section(*this, RemindersSyncTest::settings);
    section.show();
    // Collects the text a user could read. isVisibleTo asks whether a label would show together
    // with the section, so the result does not depend on the window being on screen, and messages
    // hidden for the current state are left out.
    const auto visibleTexts = [&] {
        QStringList texts;
        for (const QLabel *label : section.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&section) && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts.join(QLatin1Char('\n'));
    };
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Lumivane connects to your task lists")));
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Turn it on per note")));
    // findChild also finds hidden widgets. The pointer is used through all later states, so the
    // section has to show and hide this picker and not build a new one.
    auto *picker = section.findChild<QComboBox *>();
    EXPECT_FALSE(picker->isVisibleTo(&section));

    gateway->lists.append({{QStringLiteral("work"), QStringLiteral("Tom & Jerry"), {}}, {}, true});
    gateway->accessState = RemindersAccess::granted;
    sync.refreshAccessAndLists();
    EXPECT_TRUE(picker->isVisibleTo(&section));
    // Index 0 is the app's own list, followed by groceries at 1 and work at 2.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Lumivane (created when needed)"));
    picker->setCurrentIndex(2);
    // QComboBox emits activated only when the user picks an entry, not for setCurrentIndex, so the
    // test sends it by hand after setting the index.
    Q_EMIT picker->activated(2);
    EXPECT_EQ(RemindersSyncTest::settings.remindersDefaultListID(), QStringLiteral("work"));
    // The first entry stands for no stored choice: picking it clears the id instead of saving one.
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    EXPECT_EQ(RemindersSyncTest::settings.remindersDefaultListID(), std::nullopt);

    auto *menu = section.findChild<BringInRemindersMenu *>();
    ASSERT_TRUE(menu && menu->isVisibleTo(&section));
    // The two controls line up, and the menu's arrow has room beside its title.
    EXPECT_EQ(menu->mapTo(&section, QPoint()).x(), picker->mapTo(&section, QPoint()).x());
    EXPECT_GE(menu->sizeHint().width(),
        menu->fontMetrics().horizontalAdvance(menu->text())
            + menu->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, menu));
    const QList<QAction *> items = menu->menu()->actions();
    // Two lists, a separator and the entry for all lists.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1]->text(), QStringLiteral("Tom && Jerry")) << "a title is never a keyboard mnemonic";
    EXPECT_TRUE(items[2]->isSeparator());
    items[1]->trigger();
    items[3]->trigger();
    EXPECT_EQ(broughtIn, (QStringList {QStringLiteral("work"), QStringLiteral("all")}));

    gateway->accessState = RemindersAccess::denied;
    sync.refreshAccessAndLists();
    EXPECT_FALSE(picker->isVisibleTo(&section));
    EXPECT_FALSE(menu->isVisibleTo(&section));
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Your task lists are not available.")));

    // The failure is set up before access returns, so the run inside reconcileNow is the one that
    // meets it. That run must also update the section, as no separate refresh follows.
    gateway->failFetch = RemindersError::readFailed(QStringLiteral("offline"));
    makeNote({checklist(QStringLiteral("Milk"))}, QStringLiteral("work"));
    gateway->accessState = RemindersAccess::granted;
    reconcileNow();
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Your task list could not be read: offline")));
}

} // namespace
