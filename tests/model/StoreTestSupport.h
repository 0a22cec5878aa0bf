/*
 * Shared groundwork for the store tests: builders for notes at a fixed time, an in-memory store,
 * and a fixture with a store on a temporary file. The fixture's observer is a separate connection
 * to that file, so what it reads has been committed. EventRecorder and StoreLogCapture collect
 * events and log lines for as long as they live.
 */
#pragma once

#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "model/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QLoggingCategory>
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
    // A file that cannot be opened gives the same result as an empty one.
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

    // The handler holds this and the store by reference, so a recorder must stay where it was
    // built and not outlive its store. The subscription ends with the context member.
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

// A store on a file with a second connection beside it, which sees every commit.
class StoreOnFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = NoteStore::open(storePath());
        ASSERT_NE(store, nullptr);
        observer = SqliteDatabase::open(storePath(), SqliteDatabase::Mode::readWrite);
        ASSERT_TRUE(observer.isOpen());
    }

    QString storePath() const { return m_dir.filePath(QStringLiteral("Notes.store")); }

    // Changes whenever another connection has committed since the last call.
    qint64 commitMark() const { return observer.queryInteger("PRAGMA data_version").value_or(-1); }

    std::unique_ptr<NoteStore> reopened()
    {
        // Closes the old store before the file is opened again. The member stays null until the
        // caller assigns the result to it.
        store.reset();
        return NoteStore::open(storePath());
    }

    // Declared first and so destroyed last: both connections are gone before the directory is
    // removed.
    QTemporaryDir m_dir;
    std::unique_ptr<NoteStore> store;
    SqliteDatabase observer;
};

// Collects what the store logs in the "store" category, info lines included.
struct StoreLogCapture {
    StoreLogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("com.lumivane.app.store.info=true"));
        messages().clear();
        previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
                  // Messages of other categories are dropped while the capture is alive.
                  if (QLatin1String(context.category) == QLatin1String("com.lumivane.app.store"))
                      messages().append(text);
              });
    }
    ~StoreLogCapture()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Static because the message handler is a plain function pointer and cannot capture an
    // instance. Captures therefore share one list, which the constructor clears.
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }
    QtMessageHandler previous = nullptr;
};
