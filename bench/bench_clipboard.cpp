// Clipboard costs: a paste keeping formatting of a 1,000-line RTF document beside
// QTextEdit::insertPlainText of the same text (at most 2x), and a copy of a 1,000-paragraph
// selection with all three flavours beside QTextDocumentFragment::toPlainText of it (at most 3x).
#include "RatioReporter.h"
#include "editor/EditorPasteboard.h"
#include "editor/NoteTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <benchmark/benchmark.h>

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
    NoteTextView *view = NoteTextView::makeEditor();
    view->resize(300, 400);
    for (auto _ : state) {
        state.PauseTiming();
        view->load(NoteDocument {});
        state.ResumeTiming();
        view->pasteKeepingFormatting();
    }
    delete view;
}
BENCHMARK(BM_PasteRtfKeepingFormatting)->Unit(benchmark::kMillisecond);

void BM_InsertPlainTextBare(benchmark::State &state)
{
    const QString text = plainText();
    QTextEdit edit;
    edit.resize(300, 400);
    for (auto _ : state) {
        state.PauseTiming();
        edit.clear();
        state.ResumeTiming();
        edit.insertPlainText(text);
    }
}
BENCHMARK(BM_InsertPlainTextBare)->Unit(benchmark::kMillisecond);

void BM_CopyAllFlavours(benchmark::State &state)
{
    NoteTextView *view = NoteTextView::makeEditor();
    view->resize(300, 400);
    view->load(NoteDocument {1, lines()});
    view->selectAll();
    for (auto _ : state)
        view->copySelection();
    delete view;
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
    return runBenchmarksWithGoals(argc, argv,
        {
            {"paste keeping formatting of RTF / insertPlainText", "BM_PasteRtfKeepingFormatting",
                "BM_InsertPlainTextBare", 2.0, {}},
            {"copy with three flavours / fragment toPlainText", "BM_CopyAllFlavours",
                "BM_FragmentToPlainText", 3.0, {}},
        });
}
