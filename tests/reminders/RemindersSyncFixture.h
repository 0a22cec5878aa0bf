/*
 * Builds a RemindersSync with the store, settings, log and alerts it needs, and gives tests short
 * ways to make notes, read documents back and wait for runs. The sync owns the fake gateway, while
 * the raw pointer beside it lets tests change lists, make steps fail and read the recorded calls.
 * A test usually prepares tasks and notes, lets a run finish, then compares both sides.
 */
#pragma once

#include "FakeRemindersGateway.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "reminders/ReminderBaseline.h"
#include "reminders/RemindersSync.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "support/FakeAlertPresenter.h"
#include "support/TemporaryEnvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// A sync over an in-memory store and the fake task lists, with short delays.
class RemindersSyncTest : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds shortDelay {20};

    RemindersSyncTest()
    {
        diagnostics.start(environment.dataDirectory());
        // Present from the start, and the list that tasks() reads when called without an argument.
        gateway->lists.append(
            {{QStringLiteral("groceries"), QStringLiteral("Groceries"), QStringLiteral("#ff0000")}, {},
                true});
        sync.setCreateNote([this](const NoteDocument &document) {
            return store->create(std::make_shared<Note>(
                QUuid::createUuid(), document, NoteColor::yellow, 1.0, Timestamp::now()));
        });
    }

    static Block checklist(const QString &text, bool checked = false)
    {
        Block block;
        block.id = QUuid::createUuid();
        block.kind = BlockKind::checklist;
        // An empty item has no runs at all, not one run with empty text.
        if (!text.isEmpty())
            block.runs = {TextRun {text, {}, std::nullopt}};
        block.isChecked = checked;
        return block;
    }

    std::shared_ptr<Note> makeNote(const QList<Block> &blocks, std::optional<QString> listID = std::nullopt)
    {
        NoteDocument document;
        document.blocks = blocks;
        auto note = store->create(
            std::make_shared<Note>(QUuid::createUuid(), document, NoteColor::blue, 1.0, Timestamp::now()));
        // Sets the link directly instead of going through enableSync, so nothing is sent and no
        // baseline exists until the first run.
        if (listID) {
            note->setRemindersSyncEnabled(true);
            note->setRemindersListID(listID);
            store->save();
        }
        return note;
    }

    NoteDocument documentOf(const std::shared_ptr<Note> &note) const
    {
        return NoteDocument::decode(note->documentData());
    }
    // The list must exist in the gateway, since the result of the lookup is used unchecked.
    QList<RemoteReminder> &tasks(const QString &list = QStringLiteral("groceries"))
    {
        return gateway->find(list)->reminders;
    }

    // Runs until the next reconcile run ends.
    void waitForRun()
    {
        // The spy sees only signals sent after its creation. A run that has already ended does not
        // count.
        QSignalSpy finished(&sync, &RemindersSync::reconcileFinished);
        ASSERT_TRUE(finished.wait(60000));
    }
    void reconcileNow()
    {
        // Call it while no run is going on: a request made during a run is answered at once,
        // before that run has finished.
        bool done = false;
        sync.reconcileAll([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    }

    QString diagnosticsLog() const
    {
        QFile file(environment.dataFile(QStringLiteral("Diagnostics.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TemporaryEnvironment environment;
    AppSettings settings {environment.defaults()};
    std::unique_ptr<NoteStore> store = NoteStore::open(std::nullopt);
    Diagnostics diagnostics;
    FakeAlertPresenter alerts;
    // The sync below takes ownership, so this pointer must not be deleted and is valid only as
    // long as the sync is.
    FakeRemindersGateway *gateway = new FakeRemindersGateway;
    // Declared last because it uses the members above: they are built before it and outlive it.
    RemindersSync sync {*store, settings, std::unique_ptr<RemindersGateway>(gateway), diagnostics, alerts,
        RemindersSync::Timing {shortDelay, shortDelay}};
};
