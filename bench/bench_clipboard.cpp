// Clipboard costs: a paste keeping formatting of a 1,000-line RTF document beside
// QTextEdit::insertPlainText of the same text (at most 2x; shown against an empty editor and
// against one holding a line), a copy of a 1,000-paragraph selection with all three flavours
// beside QTextDocumentFragment::toPlainText of it (at most 3x), and large pastes of each flavour:
// the most a paste takes within 0.5 s, and 1 to 50 MB refused within 50 ms.
#include "RatioReporter.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorPasteboard.h"
#include "editor/NoteTextView.h"
#include "editor/RtfReader.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <benchmark/benchmark.h>
#include <memory>
#include <tuple>

namespace {

constexpr int lineCount = 1000;

QList<Block> lines()
{
    QList<Block> blocks;
    for (int i = 0; i < lineCount; ++i) {
        Block block;
        block.id = QUuid::createUuid();
        block.kind = allBlockKinds[i % allBlockKinds.size()];
        block.runs.append(
            TextRun {QStringLiteral("Line %1 with a few words of text ").arg(i), {}, std::nullopt});
        if (i % 5 == 0)
            block.runs.append(TextRun {QStringLiteral("bold"), InlineStyle::bold(), std::nullopt});
        blocks.append(block);
    }
    return blocks;
}

// Every editor here is shown: a hidden QTextEdit lays out nothing.
std::unique_ptr<NoteTextView> shownEditor()
{
    std::unique_ptr<NoteTextView> view(NoteTextView::makeEditor());
    view->resize(300, 400);
    view->show();
    return view;
}

// Times `insert` into an editor emptied before each run.
template <typename Insert> void timeIntoEmptyEditor(benchmark::State &state, Insert insert)
{
    const auto view = shownEditor();
    for (auto _ : state) {
        state.PauseTiming();
        view->load(NoteDocument {});
        state.ResumeTiming();
        insert(*view);
        // A long paste goes in over several turns: it is timed until it is all in.
        while (view->isPasting())
            QCoreApplication::processEvents();
    }
}

QString plainText()
{
    QString text;
    for (const Block &block : lines())
        text += block.plainText() + u'\n';
    return text;
}

void BM_PasteRtfKeepingFormatting(benchmark::State &state)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(EditorPasteboard::rtfType), EditorPasteboard::rtf(lines()));
    QApplication::clipboard()->setMimeData(data);
    timeIntoEmptyEditor(state, [](NoteTextView &view) { view.pasteKeepingFormatting(); });
}
BENCHMARK(BM_PasteRtfKeepingFormatting)->Unit(benchmark::kMillisecond);

// The two halves of the paste: reading the RTF into blocks, and inserting the blocks.
void BM_ReadRtf(benchmark::State &state)
{
    const QByteArray rtf = EditorPasteboard::rtf(lines());
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::read(rtf));
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_InsertBlocks(benchmark::State &state)
{
    const QList<Block> blocks = lines();
    timeIntoEmptyEditor(
        state, [&](NoteTextView &view) { view.insertBlocks(blocks, NoteTextView::InsertionSource::paste); });
}
BENCHMARK(BM_InsertBlocks)->Unit(benchmark::kMillisecond);

// Into an empty editor (0) and into a line of text (1): into text Qt lays the text out at once,
// where into an empty editor it replaces the whole document and lays it out later, bit by bit.
void BM_InsertPlainTextBare(benchmark::State &state)
{
    const QString text = plainText();
    const QString before = state.range(0) ? QStringLiteral("A line already there") : QString();
    QTextEdit edit;
    edit.resize(300, 400);
    edit.show();
    for (auto _ : state) {
        state.PauseTiming();
        edit.setPlainText(before);
        edit.moveCursor(QTextCursor::End);
        state.ResumeTiming();
        edit.insertPlainText(text);
    }
}
BENCHMARK(BM_InsertPlainTextBare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The clipboard of another application holding `bytes` of one flavour: 0 plain text, 1 RTF,
// 2 HTML, 3 the editor's own blocks. Lines as lines() makes them, as many as fit.
QMimeData *clipboardOf(int flavour, qsizetype bytes)
{
    const auto make = [flavour](const QList<Block> &blocks) {
        switch (flavour) {
        case 0:
            return NoteDocument {1, blocks}.markdown().toUtf8();
        case 1:
            return EditorPasteboard::rtf(blocks);
        case 2:
            return DocumentTextBridge::markedAttributedString(blocks)->toHtml().toUtf8();
        default:
            return EditorPasteboard::encodedBlocks(blocks);
        }
    };
    // Made once at a guess from the size of a few lines, then cut down to fit: made again for
    // every added line, 50 MB of HTML would take hours.
    const QList<Block> some = lines();
    QList<Block> blocks;
    for (qsizetype i = 0; i < bytes / make(some).size(); ++i)
        blocks += some;
    while (!blocks.isEmpty() && make(blocks).size() > bytes)
        blocks.resize(blocks.size() * 9 / 10);
    auto *data = new QMimeData;
    const char *types[]
        = {"text/plain", EditorPasteboard::rtfType, EditorPasteboard::htmlType, EditorPasteboard::blocksType};
    data->setData(QString::fromLatin1(types[flavour]), make(blocks));
    return data;
}

// A paste keeping formatting of each flavour, of 240 KB (within what a paste takes) and of
// amounts it refuses (1, 5 and 50 MB): refusing costs next to nothing, whatever the amount.
void BM_PasteLarge(benchmark::State &state)
{
    QApplication::clipboard()->setMimeData(clipboardOf(int(state.range(0)), state.range(1)));
    timeIntoEmptyEditor(state, [](NoteTextView &view) { view.pasteKeepingFormatting(); });
    MimeClipboardContent content(QApplication::clipboard()->mimeData());
    state.counters["characters"] = double(EditorPasteboard::textLength(
        EditorPasteboard::formattedBlocks(content).blocks.value_or(QList<Block> {})));
}
BENCHMARK(BM_PasteLarge)
    ->ArgNames({"flavour", "bytes"})
    ->ArgsProduct({{0, 1, 2, 3}, {240'000, 1'000'000, 5'000'000, 50'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CopyAllFlavours(benchmark::State &state)
{
    const auto view = shownEditor();
    view->load(NoteDocument {1, lines()});
    view->selectAll();
    for (auto _ : state)
        view->copySelection();
}
BENCHMARK(BM_CopyAllFlavours)->Unit(benchmark::kMillisecond);

void BM_FragmentToPlainText(benchmark::State &state)
{
    NoteTextView *view = NoteTextView::makeEditor();
    view->load(NoteDocument {1, lines()});
    view->selectAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(QTextDocumentFragment(view->textCursor()).toPlainText());
    delete view;
}
BENCHMARK(BM_FragmentToPlainText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<RatioReporter::Goal> goals = {
        {"paste keeping formatting of RTF / insertPlainText", "BM_PasteRtfKeepingFormatting",
            "BM_InsertPlainTextBare/0", 2.0, {}},
        {"paste keeping formatting of RTF / insertPlainText into text", "BM_PasteRtfKeepingFormatting",
            "BM_InsertPlainTextBare/1", 2.0, {}},
        {"copy with three flavours / fragment toPlainText", "BM_CopyAllFlavours", "BM_FragmentToPlainText",
            3.0, {}},
    };
    const char *flavours[] = {"plain text", "RTF", "HTML", "own blocks"};
    for (int flavour = 0; flavour < 4; ++flavour) {
        for (const auto &[bytes, name, limit] : {std::tuple {240'000, "240 KB", 500.0},
                 {1'000'000, "1 MB", 50.0}, {5'000'000, "5 MB", 50.0}, {50'000'000, "50 MB", 50.0}}) {
            goals.push_back({std::string("paste of ") + name + " of " + flavours[flavour],
                "BM_PasteLarge/flavour:" + std::to_string(flavour) + "/bytes:" + std::to_string(bytes)
                    + "/iterations:3",
                {}, limit, {}});
        }
    }
    return runBenchmarksWithGoals(argc, argv, goals);
}
