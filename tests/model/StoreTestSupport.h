#pragma once

#include "model/NoteDocument.h"
#include "model/NoteStore.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

inline constexpr Timestamp storeTestTime {1700000000.0};

inline NoteDocument documentWithText(const QString &text)
{
    return NoteDocument::fromPlainText(text);
}

inline std::shared_ptr<Note> makeNote(
    const QString &text, Timestamp createdAt = storeTestTime, NoteColor color = NoteColor::yellow)
{
    return std::make_shared<Note>(QUuid::createUuid(), documentWithText(text), color, 1.0, createdAt);
}

inline std::unique_ptr<NoteStore> openInMemoryStore()
{
    auto store = NoteStore::open(std::nullopt);
    EXPECT_NE(store, nullptr);
    return store;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every event the store publishes, with what the observer could see of the note right then.
struct EventRecorder {
    struct Seen {
        StoreEvent event;
        bool foundByID = false;
        bool inNotes = false;
        bool inDeletedNotes = false;
    };

    explicit EventRecorder(NoteStore &store)
    {
        store.observe(&context, [this, &store](const StoreEvent &event) {
            const auto note = store.note(event.noteID);
            seen.append({event, note != nullptr, note && store.notes().contains(note),
                note && store.deletedNotes().contains(note)});
        });
    }

    QList<StoreEvent> events() const
    {
        QList<StoreEvent> result;
        for (const Seen &s : seen)
            result.append(s.event);
        return result;
    }

    QObject context;
    QList<Seen> seen;
};
