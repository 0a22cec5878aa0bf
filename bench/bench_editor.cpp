// Editor costs on a 1,000-paragraph note: loading it into the view, and one keystroke
// (the edit, its normalisation and the commit to a NoteDocument).
#include "editor/NoteTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <benchmark/benchmark.h>

namespace {

constexpr int paragraphCount = 1000;

NoteDocument largeNote()
{
    NoteDocument document;
    for (int i = 0; i < paragraphCount; ++i) {
        Block block;
        block.id = QUuid::createUuid();
        block.kind = allBlockKinds[i % allBlockKinds.size()];
        block.isChecked = i % 8 == 3;
        block.runs.append(
            TextRun {QStringLiteral("Paragraph %1 with a few words of text ").arg(i), {}, std::nullopt});
        if (i % 5 == 0)
            block.runs.append(TextRun {QStringLiteral("bold"), InlineStyle::bold(), std::nullopt});
        if (i % 11 == 0)
            block.runs.append(
                TextRun {QStringLiteral(" link"), {}, QStringLiteral("https://example.org/%1").arg(i)});
        document.blocks.append(block);
    }
    return document;
}

struct Editor {
    NoteTextView *view = NoteTextView::makeEditor();
    NoteDocument committed;

    Editor()
    {
        view->resize(320, 480);
        view->show();
        view->onDocumentChange = [this] { committed = view->currentDocument(); };
    }
    ~Editor() { delete view; }

    void placeCaretInMiddle()
    {
        QTextCursor cursor(view->document()->findBlockByNumber(paragraphCount / 2));
        cursor.movePosition(QTextCursor::EndOfWord);
        view->setTextCursor(cursor);
    }
    void press(int key, const QString &text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &up);
    }
};

void BM_LoadNote(benchmark::State &state)
{
    const NoteDocument note = largeNote();
    Editor editor;
    for (auto _ : state) {
        editor.view->load(note);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_LoadNote)->Unit(benchmark::kMillisecond);

// Loading lays out what is visible at once and the rest in the background; this forces it all.
void BM_LoadNoteAndLayOutAll(benchmark::State &state)
{
    const NoteDocument note = largeNote();
    Editor editor;
    for (auto _ : state) {
        editor.view->load(note);
        QApplication::processEvents();
        QTextDocument *text = editor.view->document();
        benchmark::DoNotOptimize(text->documentLayout()->blockBoundingRect(text->lastBlock()));
    }
}
BENCHMARK(BM_LoadNoteAndLayOutAll)->Unit(benchmark::kMillisecond);

void BM_KeystrokeTyping(benchmark::State &state)
{
    Editor editor;
    editor.view->load(largeNote());
    editor.placeCaretInMiddle();
    for (auto _ : state) {
        editor.press(Qt::Key_A, QStringLiteral("a"));
        editor.press(Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    benchmark::DoNotOptimize(editor.committed.blocks.size());
}
BENCHMARK(BM_KeystrokeTyping)->Unit(benchmark::kMicrosecond);

// Return splits a paragraph, so the normaliser writes a new attribute; Backspace joins it again.
void BM_KeystrokeSplitAndJoin(benchmark::State &state)
{
    Editor editor;
    editor.view->load(largeNote());
    editor.placeCaretInMiddle();
    for (auto _ : state) {
        editor.press(Qt::Key_Return, QStringLiteral("\r"));
        editor.press(Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    benchmark::DoNotOptimize(editor.committed.blocks.size());
}
BENCHMARK(BM_KeystrokeSplitAndJoin)->Unit(benchmark::kMicrosecond);

// The same note and keystrokes in a bare QTextEdit: what Qt itself costs per keystroke.
void BM_BaselinePlainTextEdit(benchmark::State &state)
{
    Editor editor;
    editor.view->load(largeNote());
    QTextEdit plain;
    plain.resize(320, 480);
    plain.show();
    plain.setDocument(editor.view->document()->clone(&plain));
    QTextCursor cursor(plain.document()->findBlockByNumber(paragraphCount / 2));
    plain.setTextCursor(cursor);
    for (auto _ : state) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&plain, &down);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&plain, &back);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_BaselinePlainTextEdit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
