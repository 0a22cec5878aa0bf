// The note store against bare SQLite on the same file, and the store's cost as the number of
// notes grows where the work does not.
//
// Goals: opening a store of 1,000 notes, and one of 10,000 everyday notes, takes at most 2x a bare
// open + SELECT * of the same table, and one edit of a 10 KB or a 10 MB note (updateDocument, which saves) at
// most 1.5x a bare single-row UPDATE transaction with the same pragmas (WAL, synchronous=FULL). Purging 1,000
// expired notes among 10,000 costs at most 1.5x per note what purging 100 among 1,000 does; one search over
// 10,000 notes takes under 5 ms; one edit's save at 10,000 notes takes at most 1.3x the same at 10 notes. The
// goals are checked at the end of the run.

#include "RatioReporter.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "model/SqliteDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int noteCount = 1000;
constexpr int largeNoteBytes = 10000;
constexpr int hugeNoteBytes = 10000000;
constexpr double thirtyDays = 2592000.0;
constexpr Timestamp baseTime {1700000000.0};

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

// A note as people write them: a few lines of words.
NoteDocument everydayNote(int variant)
{
    static const char *const words[] = {"milk", "call", "garden", "letter", "tickets", "Straße", "café",
        "meeting", "report", "birthday", "dentist", "keys"};
    QString text = QStringLiteral("Note %1\n").arg(variant);
    for (int i = 0; i < 30; ++i)
        text += QString::fromUtf8(words[(variant * 7 + i * 3) % 12]) + (i % 6 == 5 ? u'\n' : u' ');
    return NoteDocument::fromPlainText(text);
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// `total` everyday notes, the last `trashed` of them trashed 31 days before `baseTime`.
void addEverydayNotes(NoteStore &store, int total, int trashed)
{
    for (int i = 0; i < total; ++i) {
        auto note = std::make_shared<Note>(
            QUuid::createUuid(), everydayNote(i), NoteColor::yellow, 1.0, baseTime.addingSeconds(-i));
        if (i >= total - trashed)
            note->setDeletedAt(baseTime.addingSeconds(-thirtyDays - 86400 - i));
        store.insert(note);
    }
    store.save();
    store.reload();
}

// A store file of such notes, made once per shape and copied for every run that changes it.
QString templateStore(int total, int trashed)
{
    const QString path = scratch().filePath(QStringLiteral("template-%1-%2.store").arg(total).arg(trashed));
    if (!QFile::exists(path))
        addEverydayNotes(*NoteStore::open(path), total, trashed);
    return path;
}

QString workingCopy(const QString &templatePath)
{
    const QString path = scratch().filePath(QStringLiteral("work.store"));
    QFile::remove(path);
    QFile::copy(templatePath, path);
    return path;
}

// One store file for the comparisons with bare SQLite: 1,000 notes of about 1 KB and one of 10 KB.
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

// The note an edit changes (store path and id): the 10 KB one among the fixture's 1,000 notes,
// or a 10 MB note alone in a store of its own.
std::pair<QString, QUuid> editedNote(int bytes)
{
    if (bytes == largeNoteBytes)
        return {Fixture::shared().path(), Fixture::shared().largeNoteID()};
    static const std::pair<QString, QUuid> huge = [] {
        const QString path = scratch().filePath(QStringLiteral("huge.store"));
        auto note = std::make_shared<Note>(
            QUuid::createUuid(), documentOfSize(hugeNoteBytes, 0), NoteColor::blue, 1.0, baseTime);
        auto store = NoteStore::open(path);
        store->insert(note);
        store->save();
        return std::pair {path, note->id()};
    }();
    return huge;
}

void openStore(benchmark::State &state, const QString &path);

void BM_OpenStore(benchmark::State &state)
{
    openStore(state, Fixture::shared().path());
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a connection and stepping through every column of every row.
void bareOpenSelectAll(benchmark::State &state, const QString &path)
{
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

void openStore(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        auto store = NoteStore::open(path);
        benchmark::DoNotOptimize(store->notes().size());
        // Closing checkpoints the WAL; that belongs to quitting, not to opening.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_BareOpenSelectAll(benchmark::State &state)
{
    bareOpenSelectAll(state, Fixture::shared().path());
}
BENCHMARK(BM_BareOpenSelectAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a start with notes hidden reads: every note of a large store.
void BM_OpenEverydayStore(benchmark::State &state)
{
    openStore(state, templateStore(int(state.range(0)), 0));
}
BENCHMARK(BM_OpenEverydayStore)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareOpenSelectAllEveryday(benchmark::State &state)
{
    bareOpenSelectAll(state, templateStore(int(state.range(0)), 0));
}
BENCHMARK(BM_BareOpenSelectAllEveryday)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditLargeNote(benchmark::State &state)
{
    const int bytes = int(state.range(0));
    const auto [path, id] = editedNote(bytes);
    auto store = NoteStore::open(path);
    const auto note = store->note(id);
    const NoteDocument versions[] = {documentOfSize(bytes, 1), documentOfSize(bytes, 2)};
    int i = 0;
    for (auto _ : state) {
        ++i;
        store->updateDocument(versions[i % 2], *note, ChangeOrigin::editor, Timestamp(1800000000.0 + i));
    }
}
BENCHMARK(BM_EditLargeNote)
    ->Arg(largeNoteBytes)
    ->Arg(hugeNoteBytes)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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

// What encoding the document and taking its plain text cost within an edit.
void BM_EncodeLargeDocument(benchmark::State &state)
{
    const NoteDocument document = documentOfSize(int(state.range(0)), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(document.encodedData());
}
BENCHMARK(BM_EncodeLargeDocument)->Arg(largeNoteBytes)->Arg(hugeNoteBytes)->Unit(benchmark::kMicrosecond);

void BM_PlainTextOfLargeDocument(benchmark::State &state)
{
    const NoteDocument document = documentOfSize(int(state.range(0)), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(document.plainText());
}
BENCHMARK(BM_PlainTextOfLargeDocument)
    ->Arg(largeNoteBytes)
    ->Arg(hugeNoteBytes)
    ->Unit(benchmark::kMicrosecond);

// The same row change as one bare transaction, with the store's pragmas.
void BM_BareUpdateLargeNote(benchmark::State &state)
{
    const int bytes = int(state.range(0));
    const auto [path, id] = editedNote(bytes);
    SqliteDatabase database = SqliteDatabase::open(path, SqliteDatabase::Mode::readWrite);
    database.execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    SqliteStatement update = database.prepare(
        "UPDATE Note SET documentData = ?1, plainText = ?2, modifiedAt = ?3 WHERE rowid = ?4");
    const QByteArray data[]
        = {documentOfSize(bytes, 1).encodedData(), documentOfSize(bytes, 2).encodedData()};
    const QString text[] = {documentOfSize(bytes, 1).plainText(), documentOfSize(bytes, 2).plainText()};
    // By row, as the store addresses its records.
    SqliteStatement find = database.prepare("SELECT rowid FROM Note WHERE id = ?1");
    find.bind(1, id.toString(QUuid::WithoutBraces).toUpper());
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
BENCHMARK(BM_BareUpdateLargeNote)
    ->Arg(largeNoteBytes)
    ->Arg(hugeNoteBytes)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Purging the expired trash at launch: arguments are the notes in the store and how many of
// them expired. "per_note" is the time of one purged note, with its own save and event.
void BM_PurgeExpiredTrash(benchmark::State &state)
{
    const int total = int(state.range(0));
    const int expired = int(state.range(1));
    const QString source = templateStore(total, expired);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = NoteStore::open(workingCopy(source));
        state.ResumeTiming();
        const QList<QUuid> purged = store->purgeTrash(baseTime, thirtyDays);
        state.PauseTiming();
        if (purged.size() != expired)
            state.SkipWithError("the wrong notes were purged");
        store.reset();
        state.ResumeTiming();
    }
    state.counters["per_note"] = benchmark::Counter(
        double(expired), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PurgeExpiredTrash)
    ->Args({1000, 100})
    ->Args({10000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One keystroke in the popover's search field, once every note has been searched before.
void BM_Search(benchmark::State &state)
{
    auto store = NoteStore::open(workingCopy(templateStore(int(state.range(0)), 0)));
    const QString queries[]
        = {QStringLiteral("strasse"), QStringLiteral("Cafe meet"), QStringLiteral("TICKETS")};
    benchmark::DoNotOptimize(store->search(queries[0]));
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store->search(queries[i++ % 3]));
}
BENCHMARK(BM_Search)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first search after launch, which folds every note's text once.
void BM_FirstSearch(benchmark::State &state)
{
    const QString source = templateStore(int(state.range(0)), 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = NoteStore::open(workingCopy(source));
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->search(QStringLiteral("strasse")));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSearch)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Edits the oldest note again and again: each edit is saved and moves it to the top of the list.
void editTheOldestNote(benchmark::State &state, NoteStore &store)
{
    const auto note = store.notes().last();
    const NoteDocument versions[] = {everydayNote(-1), everydayNote(-2)};
    int i = 0;
    for (auto _ : state) {
        ++i;
        store.updateDocument(versions[i % 2], *note, ChangeOrigin::editor, Timestamp(1800000000.0 + i));
    }
}

// One edit of an everyday note, saved, in stores of different sizes.
void BM_EditNote(benchmark::State &state)
{
    editTheOldestNote(state, *NoteStore::open(workingCopy(templateStore(int(state.range(0)), 0))));
}
BENCHMARK(BM_EditNote)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same in a store kept in memory: the store's own share, without the disk's.
void BM_EditNoteInMemory(benchmark::State &state)
{
    auto store = NoteStore::open(std::nullopt);
    addEverydayNotes(*store, int(state.range(0)), 0);
    editTheOldestNote(state, *store);
}
BENCHMARK(BM_EditNoteInMemory)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Fixture::shared();
    return runBenchmarksWithGoals(argc, argv,
        {
            {"open 1,000 notes / bare open and SELECT *", "BM_OpenStore/real_time",
                "BM_BareOpenSelectAll/real_time", 2.0, {}},
            {"open 10,000 everyday notes / bare open and SELECT *", "BM_OpenEverydayStore/10000/real_time",
                "BM_BareOpenSelectAllEveryday/10000/real_time", 2.0, {}},
            {"edit a 10 KB note / bare UPDATE", "BM_EditLargeNote/10000/real_time",
                "BM_BareUpdateLargeNote/10000/real_time", 1.5, {}},
            {"edit a 10 MB note / bare UPDATE", "BM_EditLargeNote/10000000/real_time",
                "BM_BareUpdateLargeNote/10000000/real_time", 1.5, {}},
            {"purge per note: 1,000 of 10,000 / 100 of 1,000", "BM_PurgeExpiredTrash/10000/1000/real_time",
                "BM_PurgeExpiredTrash/1000/100/real_time", 1.5, "per_note"},
            {"one search over 10,000 notes", "BM_Search/10000/real_time", {}, 5.0, {}},
            {"one edit saved: 10,000 notes / 10 notes", "BM_EditNote/10000/real_time",
                "BM_EditNote/10/real_time", 1.3, {}},
            {"the same in memory: 10,000 notes / 10 notes", "BM_EditNoteInMemory/10000/real_time",
                "BM_EditNoteInMemory/10/real_time", 1.3, {}},
        });
}
