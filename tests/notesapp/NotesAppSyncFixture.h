/*
 * Builds a NotesAppSync whose surroundings a test can steer and inspect. The sync owns the fake
 * bridge; the fixture keeps only a plain pointer to it, to script its errors and read its calls.
 * Notes that the sync makes itself go through a callback into the same store, which canCreate can
 * make fail.
 */
#pragma once

#include "FakeNotesAppBridge.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "notesapp/NotesAppSync.h"
#include "shell/AppSettings.h"
#include "support/FakeAlertPresenter.h"
#include "support/TemporaryEnvironment.h"

#include <QTest>
#include <gtest/gtest.h>

// The sync over an in-memory store, a fake bridge and recorded alerts.
class NotesAppSyncTest : public ::testing::Test {
protected:
    NotesAppSyncTest()
    {
        auto fake = std::make_unique<FakeNotesAppBridge>();
        bridge = fake.get();
        sync = std::make_unique<NotesAppSync>(*store, settings, std::move(fake), &alerts);
        // The flag is read at each call, so a test may clear it after construction; a null note
        // stands for a failed creation.
        sync->setCreateNote([this](const NoteDocument &document) {
            if (!canCreate)
                return std::shared_ptr<Note>();
            auto note = std::make_shared<Note>(
                QUuid::createUuid(), document, NoteColor::blue, 1.0, Timestamp::now());
            return store->create(note);
        });
    }

    std::shared_ptr<Note> addNote(const QString &text)
    {
        return store->create(std::make_shared<Note>(QUuid::createUuid(), NoteDocument::fromPlainText(text),
            NoteColor::yellow, 1.0, Timestamp::now()));
    }

    // Sends and waits for the outcome.
    NotesAppSync::SendOutcome send(const Note &note)
    {
        std::optional<NotesAppSync::SendOutcome> outcome;
        sync->send(note, [&](const NotesAppSync::SendOutcome &o) { outcome = o; });
        // A wait that runs out fails the test but does not end it: the caller gets a default
        // outcome.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
        return outcome.value_or(NotesAppSync::SendOutcome {});
    }

    qsizetype callsOf(const char *operation) const
    {
        return std::count_if(
            bridge->calls.cbegin(), bridge->calls.cend(), [operation](const FakeNotesAppBridge::Call &call) {
                return call.operation == QLatin1String(operation);
            });
    }

    void edit(Note &note, const QString &text)
    {
        store->updateDocument(
            NoteDocument::fromPlainText(text), note, ChangeOrigin::editor, Timestamp::now());
    }

    // Members are destroyed in reverse order, so the sync goes before the alerts, store and
    // settings it was built with.
    TemporaryEnvironment environment;
    AppSettings settings {environment.defaults()};
    std::unique_ptr<NoteStore> store = NoteStore::open(std::nullopt);
    FakeAlertPresenter alerts;
    // Valid only as long as sync holds the bridge.
    FakeNotesAppBridge *bridge = nullptr;
    std::unique_ptr<NotesAppSync> sync;
    bool canCreate = true;
};
