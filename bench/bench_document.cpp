// The note document's JSON, plain text, Markdown and HTML on a large note, beside Qt's own
// JSON writer and parser on the same data. Goals: encodedData at least as fast as
// QJsonDocument's compact toJson; decode (strict reading and building the document) at most
// 1.0x QJsonDocument::fromJson alone on the same bytes.
#include "RatioReporter.h"
#include "foundation/UuidText.h"
#include "model/NoteDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

// About 18 KB: 200 blocks of every kind, with styles, links, due dates and reminder ids.
NoteDocument largeDocument()
{
    const QString words[] = {QStringLiteral("milk"), QStringLiteral("call bank"), QStringLiteral("café"),
        QStringLiteral("see a/b"), QStringLiteral("\"x\"")};
    NoteDocument document;
    for (int i = 0; i < 200; ++i) {
        Block block;
        block.id = QUuid::createUuid();
        // The kind follows i % 4, so the list must have at least four entries. Conditions below
        // that also use i % 4 always fall on the same kind.
        block.kind = allBlockKinds[i % 4];
        // Every seventh block goes without this run. Block 6 then ends up with no runs at all,
        // while block 20 holds only its link, so both shapes are in the sample.
        if (i % 7 != 6)
            block.runs.append(TextRun {words[i % 5], {}, std::nullopt});
        if (i % 4 == 1)
            block.runs.append(TextRun {QStringLiteral(" now"), InlineStyle::bold(), std::nullopt});
        if (i % 10 == 0)
            block.runs.append(TextRun {QStringLiteral("doc"), InlineStyle::italic(),
                QStringLiteral("https://example.org/%1").arg(i)});
        if (block.kind == BlockKind::checklist) {
            // i % 8 == 3 implies i % 4 == 3, so a block is ticked only while checklist stands at
            // index 3 of allBlockKinds. Reordering the kinds changes what the sample covers.
            block.isChecked = i % 8 == 3;
            // Odd i gives a fractional number of seconds: block 3 would get 1700000000.25 +
            // 10801.5 = 1700010801.75, so the JSON has to carry decimals as well as whole numbers.
            if (i % 2 == 1)
                block.dueDate = Timestamp(1700000000.25 + i * 3600.5);
            if (i % 6 == 3)
                block.reminderID = QStringLiteral("R%1").arg(i);
        }
        document.blocks.append(std::move(block));
    }
    return document;
}

// The same data as a Qt JSON tree, for the side-by-side figures.
QJsonObject qtTree(const NoteDocument &document)
{
    QJsonArray blocks;
    for (const Block &block : document.blocks) {
        QJsonObject object;
        object.insert(QLatin1StringView("id"), uuidText(block.id));
        // Default values are left out of the tree: a paragraph has no kind, and empty runs, empty
        // styles and unticked boxes add no key.
        if (block.kind != BlockKind::paragraph)
            object.insert(QLatin1StringView("k"), rawValue(block.kind));
        if (!block.runs.isEmpty()) {
            QJsonArray runs;
            for (const TextRun &run : block.runs) {
                QJsonObject runObject;
                runObject.insert(QLatin1StringView("t"), run.text);
                if (!run.style.isEmpty())
                    runObject.insert(QLatin1StringView("s"), run.style.rawValue);
                if (run.link)
                    runObject.insert(QLatin1StringView("l"), *run.link);
                runs.append(runObject);
            }
            object.insert(QLatin1StringView("r"), runs);
        }
        if (block.isChecked)
            object.insert(QLatin1StringView("c"), true);
        if (block.dueDate)
            object.insert(QLatin1StringView("d"), block.dueDate->seconds);
        if (block.reminderID)
            object.insert(QLatin1StringView("rid"), *block.reminderID);
        blocks.append(object);
    }
    // QJsonObject keeps its keys sorted, so the order of the inserts here does not affect the text
    // toJson writes.
    return QJsonObject {{QLatin1StringView("b"), blocks}, {QLatin1StringView("v"), document.version}};
}

const NoteDocument &sample()
{
    // Built once, on the first call. The block ids are random, so sharing one instance is what
    // gives the benchmarks compared with each other identical data.
    static const NoteDocument document = largeDocument();
    return document;
}

void BM_EncodedData(benchmark::State &state)
{
    const NoteDocument &document = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(document.encodedData());
    // Encoded once more after the loop, so the size shown in the table adds nothing to the
    // measured time.
    state.counters["bytes"] = static_cast<double>(document.encodedData().size());
}
BENCHMARK(BM_EncodedData);

void BM_QJsonDocumentToJsonCompact(benchmark::State &state)
{
    // The tree is built before the loop, so only the writing of the text is timed.
    const QJsonDocument tree(qtTree(sample()));
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.toJson(QJsonDocument::Compact));
}
BENCHMARK(BM_QJsonDocumentToJsonCompact);

void BM_Decode(benchmark::State &state)
{
    const QByteArray bytes = sample().encodedData();
    // A decode that gave up early would look fast. After SkipWithError the loop below runs no
    // iterations, and the reporter drops the failed run, so the goal reads "not measured".
    if (NoteDocument::decode(bytes).blocks.size() != sample().blocks.size())
        state.SkipWithError("the sample does not read back");
    for (auto _ : state)
        benchmark::DoNotOptimize(NoteDocument::decode(bytes));
}
BENCHMARK(BM_Decode);

void BM_QJsonDocumentFromJson(benchmark::State &state)
{
    const QByteArray bytes = sample().encodedData();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
}
BENCHMARK(BM_QJsonDocumentFromJson);

void BM_PlainText(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sample().plainText());
}
BENCHMARK(BM_PlainText);

void BM_Markdown(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sample().markdown());
}
BENCHMARK(BM_Markdown);

void BM_Html(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sample().html());
}
BENCHMARK(BM_Html);

} // namespace

int main(int argc, char **argv)
{
    // The names must match the registered benchmarks exactly, as an unknown one only shows as "not
    // measured". With no counter named, times are compared: 40 µs over 50 µs gives 0.80x, which
    // meets a limit of 1.0. A missed goal is printed but leaves the exit code at 0.
    return runBenchmarksWithGoals(argc, argv,
        {
            {"encodedData / QJsonDocument::toJson", "BM_EncodedData", "BM_QJsonDocumentToJsonCompact", 1.0,
                {}},
            {"decode / QJsonDocument::fromJson", "BM_Decode", "BM_QJsonDocumentFromJson", 1.0, {}},
        });
}
