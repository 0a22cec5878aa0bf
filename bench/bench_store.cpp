// The note store against bare SQLite on the same file.
//
// Goals: opening a store of 1,000 notes takes at most 2x a bare open + SELECT * of the same
// table, and one edit of a 10 KB note (updateDocument, which saves) at most 1.5x a bare
// single-row UPDATE transaction with the same pragmas (WAL, synchronous=FULL).

#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "model/SqliteDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int noteCount = 1000;

NoteDocument documentOfSize(int bytes, int variant)
{
    QString text;
    int line = 0;
    while (text.size() < bytes)
        text += QStringLiteral("- [ ] item %1 of version %2, with some words to make a line\n")
                    .arg(line++)
                    .arg(variant);
    return NoteDocument::fromPlainText(text);
}

// One store file for the whole run: 1,000 notes of about 1 KB and one of 10 KB.
class Fixture {
public:
    static Fixture &shared()
    {
        static Fixture fixture;
        return fixture;
    }

    QString path() const { return m_dir.filePath(QStringLiteral("Notes.store")); }
    QUuid largeNoteID() const { return m_largeNoteID; }

private:
    Fixture()
    {
        auto store = NoteStore::open(path());
        for (int i = 0; i < noteCount - 1; ++i) {
            store->insert(std::make_shared<Note>(QUuid::createUuid(), documentOfSize(1000, i),
                NoteColor::yellow, 1.0, Timestamp(1700000000.0 + i)));
        }
        auto large = std::make_shared<Note>(
            QUuid::createUuid(), documentOfSize(10000, 0), NoteColor::blue, 1.0, Timestamp(1700000000.0));
        m_largeNoteID = large->id();
        store->insert(large);
        store->save();
    }

    QTemporaryDir m_dir;
    QUuid m_largeNoteID;
};

void BM_OpenStore(benchmark::State &state)
{
    const QString path = Fixture::shared().path();
    for (auto _ : state) {
        auto store = NoteStore::open(path);
        benchmark::DoNotOptimize(store->notes().size());
        // Closing checkpoints the WAL; that belongs to quitting, not to opening.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a connection and stepping through every column of every row.
void BM_BareOpenSelectAll(benchmark::State &state)
{
    const QString path = Fixture::shared().path();
    for (auto _ : state) {
        SqliteDatabase database = SqliteDatabase::open(path, SqliteDatabase::Mode::readWrite);
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(database.handle(), "SELECT * FROM Note", -1, &select, nullptr);
        qint64 bytes = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int column = 0, n = sqlite3_column_count(select); column < n; ++column) {
                benchmark::DoNotOptimize(sqlite3_column_blob(select, column));
                bytes += sqlite3_column_bytes(select, column);
            }
        }
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BareOpenSelectAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditLargeNote(benchmark::State &state)
{
    auto store = NoteStore::open(Fixture::shared().path());
    const auto note = store->note(Fixture::shared().largeNoteID());
    const NoteDocument versions[] = {documentOfSize(10000, 1), documentOfSize(10000, 2)};
    int i = 0;
    for (auto _ : state) {
        ++i;
        store->updateDocument(versions[i % 2], *note, ChangeOrigin::editor, Timestamp(1800000000.0 + i));
    }
}
BENCHMARK(BM_EditLargeNote)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The store's own share of an edit: the same change with the document already encoded.
void BM_SaveLargeNoteEdit(benchmark::State &state)
{
    auto store = NoteStore::open(Fixture::shared().path());
    const auto note = store->note(Fixture::shared().largeNoteID());
    const QByteArray data[]
        = {documentOfSize(10000, 1).encodedData(), documentOfSize(10000, 2).encodedData()};
    const QString text[] = {documentOfSize(10000, 1).plainText(), documentOfSize(10000, 2).plainText()};
    int i = 0;
    for (auto _ : state) {
        ++i;
        note->setDocumentData(data[i % 2], text[i % 2]);
        note->setModifiedAt(Timestamp(1800000000.0 + i));
        store->save();
        store->reload();
        store->publish(note->id(), StoreEvent::Kind::content, ChangeOrigin::editor);
    }
}
BENCHMARK(BM_SaveLargeNoteEdit)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What encoding the 10 KB document costs within an edit.
void BM_EncodeLargeDocument(benchmark::State &state)
{
    const NoteDocument document = documentOfSize(10000, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(document.encodedData());
}
BENCHMARK(BM_EncodeLargeDocument)->Unit(benchmark::kMicrosecond);

// The same row change as one bare transaction, with the store's pragmas.
void BM_BareUpdateLargeNote(benchmark::State &state)
{
    SqliteDatabase database = SqliteDatabase::open(Fixture::shared().path(), SqliteDatabase::Mode::readWrite);
    database.execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    SqliteStatement update = database.prepare(
        "UPDATE Note SET documentData = ?1, plainText = ?2, modifiedAt = ?3 WHERE rowid = ?4");
    const QByteArray data[]
        = {documentOfSize(10000, 1).encodedData(), documentOfSize(10000, 2).encodedData()};
    const QString text[] = {documentOfSize(10000, 1).plainText(), documentOfSize(10000, 2).plainText()};
    // By row, as the store addresses its records.
    SqliteStatement find = database.prepare("SELECT rowid FROM Note WHERE id = ?1");
    find.bind(1, Fixture::shared().largeNoteID().toString(QUuid::WithoutBraces).toUpper());
    find.step();
    const qint64 rowID = find.integer(0);
    find = {};
    int i = 0;
    for (auto _ : state) {
        ++i;
        database.execute("BEGIN IMMEDIATE");
        update.bind(1, data[i % 2]);
        update.bind(2, text[i % 2]);
        update.bind(3, 1800000000.0 + i);
        update.bind(4, rowID);
        update.run();
        update.reset();
        database.execute("COMMIT");
    }
}
BENCHMARK(BM_BareUpdateLargeNote)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture::shared();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
