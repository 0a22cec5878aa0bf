// Editor costs: loading a 1,000-paragraph note into the view, and one keystroke (type and
// delete a character in the middle paragraph, normalise, commit to a NoteDocument) beside the
// same keystroke in a bare QTextEdit holding the same document; painting what is visible of a
// 1,000-item checklist with due dates beside a bare QTextEdit painting the same text, and a
// click on a checkbox. The ratios the editor is held to are printed at the end of the run, so
// they always come from one run.
#include "SampleNotes.h"
#include "editor/NoteTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <benchmark/benchmark.h>
#include <map>

namespace {

constexpr int largeNoteSize = 1000;
constexpr int smallNoteSize = 10;

// Items to do, every third one done, their due dates spread over past and future days.
NoteDocument checklist(int itemCount)
{
    NoteDocument document;
    const double now = double(QDateTime::currentSecsSinceEpoch());
    for (int i = 0; i < itemCount; ++i) {
        Block block;
        block.id = QUuid::createUuid();
        block.kind = BlockKind::checklist;
        block.isChecked = i % 3 == 0;
        block.dueDate = Timestamp(now + (i % 7 - 3) * 86400.0 + (i % 2) * 3600.0 * 9.5);
        block.runs.append(TextRun {QStringLiteral("Item %1 to take care of").arg(i), {}, std::nullopt});
        document.blocks.append(block);
    }
    return document;
}

void send(QWidget *widget, QEvent::Type type, int key, const QString &text)
{
    QKeyEvent event(type, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &event);
}

// One keystroke as the window system delivers it: press and release.
void press(QWidget *widget, int key, const QString &text = {})
{
    send(widget, QEvent::KeyPress, key, text);
    send(widget, QEvent::KeyRelease, key, text);
}

// Qt lays a long text out bit by bit; benchmarks start from a text laid out in full.
void layOutAll(QTextEdit &edit)
{
    QTextDocument *text = edit.document();
    text->documentLayout()->blockBoundingRect(text->lastBlock());
    QApplication::processEvents();
}

void placeCaretInMiddle(QTextEdit &edit, int paragraphCount)
{
    QTextCursor cursor(edit.document()->findBlockByNumber(paragraphCount / 2));
    cursor.movePosition(QTextCursor::EndOfWord);
    edit.setTextCursor(cursor);
}

// How the owner takes each committed change: it reads the document and saves it (the note
// window's save encodes it and lets it go), or it keeps every document until the next one.
enum class Commit { read, keep };

struct Editor {
    NoteTextView *view = NoteTextView::makeEditor();
    NoteDocument committed;

    explicit Editor(int paragraphCount, Commit commit = Commit::read)
    {
        view->resize(320, 480);
        view->show();
        if (commit == Commit::keep) {
            view->onDocumentChange = [this] { committed = view->currentDocument(); };
        } else {
            view->onDocumentChange = [this] {
                const NoteDocument document = view->currentDocument();
                benchmark::DoNotOptimize(document.blocks.constData());
            };
        }
        view->load(sampleNote(paragraphCount));
        QApplication::processEvents();
        placeCaretInMiddle(*view, paragraphCount);
    }
    ~Editor() { delete view; }
};

void BM_LoadNote(benchmark::State &state)
{
    const NoteDocument document = sampleNote(largeNoteSize);
    Editor editor(1);
    for (auto _ : state) {
        editor.view->load(document);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_LoadNote)->Unit(benchmark::kMillisecond);

// Loading lays out what is visible at once and the rest in the background; this forces it all.
void BM_LoadNoteAndLayOutAll(benchmark::State &state)
{
    const NoteDocument document = sampleNote(largeNoteSize);
    Editor editor(1);
    for (auto _ : state) {
        editor.view->load(document);
        QApplication::processEvents();
        QTextDocument *text = editor.view->document();
        benchmark::DoNotOptimize(text->documentLayout()->blockBoundingRect(text->lastBlock()));
    }
}
BENCHMARK(BM_LoadNoteAndLayOutAll)->Unit(benchmark::kMillisecond);

void BM_Keystroke(benchmark::State &state)
{
    Editor editor(int(state.range(0)));
    for (auto _ : state) {
        press(editor.view, Qt::Key_A, QStringLiteral("a"));
        press(editor.view, Qt::Key_Backspace);
    }
}
BENCHMARK(BM_Keystroke)->Arg(smallNoteSize)->Arg(largeNoteSize)->Unit(benchmark::kMicrosecond);

// The document is a value that shares its block list: an owner that keeps the previous one makes
// the next change copy the list.
void BM_KeystrokeKeepingEachCommit(benchmark::State &state)
{
    Editor editor(int(state.range(0)), Commit::keep);
    for (auto _ : state) {
        press(editor.view, Qt::Key_A, QStringLiteral("a"));
        press(editor.view, Qt::Key_Backspace);
    }
    benchmark::DoNotOptimize(editor.committed.blocks.size());
}
BENCHMARK(BM_KeystrokeKeepingEachCommit)->Arg(largeNoteSize)->Unit(benchmark::kMicrosecond);

// The same keystroke in a bare QTextEdit holding the same text: what Qt itself costs.
void BM_KeystrokeBareTextEdit(benchmark::State &state)
{
    const int paragraphCount = int(state.range(0));
    Editor editor(paragraphCount);
    QTextEdit bare;
    bare.resize(320, 480);
    bare.setDocument(editor.view->document()->clone(&bare));
    bare.show();
    QApplication::processEvents();
    placeCaretInMiddle(bare, paragraphCount);
    for (auto _ : state) {
        press(&bare, Qt::Key_A, QStringLiteral("a"));
        press(&bare, Qt::Key_Backspace);
    }
}
BENCHMARK(BM_KeystrokeBareTextEdit)->Arg(smallNoteSize)->Arg(largeNoteSize)->Unit(benchmark::kMicrosecond);

// Return splits a paragraph, so the normaliser writes a new attribute; Backspace joins it again.
void BM_KeystrokeSplitAndJoin(benchmark::State &state)
{
    Editor editor(largeNoteSize);
    for (auto _ : state) {
        press(editor.view, Qt::Key_Return, QStringLiteral("\r"));
        press(editor.view, Qt::Key_Backspace);
    }
}
BENCHMARK(BM_KeystrokeSplitAndJoin)->Unit(benchmark::kMicrosecond);

// What a repaint of the visible part costs, scrolled to the middle of the checklist.
void paintVisiblePart(benchmark::State &state, QTextEdit &edit)
{
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    for (auto _ : state)
        edit.viewport()->repaint();
}

void BM_PaintChecklist(benchmark::State &state)
{
    Editor editor(1);
    editor.view->load(checklist(largeNoteSize));
    layOutAll(*editor.view);
    paintVisiblePart(state, *editor.view);
}
BENCHMARK(BM_PaintChecklist)->Unit(benchmark::kMicrosecond);

// The same text, indents and badge room included, in a bare QTextEdit: Qt's own painting.
void BM_PaintChecklistBareTextEdit(benchmark::State &state)
{
    Editor editor(1);
    editor.view->load(checklist(largeNoteSize));
    QTextEdit bare;
    bare.resize(editor.view->size());
    bare.setDocument(editor.view->document()->clone(&bare));
    bare.show();
    layOutAll(bare);
    paintVisiblePart(state, bare);
}
BENCHMARK(BM_PaintChecklistBareTextEdit)->Unit(benchmark::kMicrosecond);

// A click on the box of an item in the middle: hit test, tick, commit to a NoteDocument.
void BM_CheckboxClick(benchmark::State &state)
{
    Editor editor(1);
    editor.view->load(checklist(largeNoteSize));
    layOutAll(*editor.view);
    const ParagraphInfo item
        = editor.view->paragraph(editor.view->document()->findBlockByNumber(largeNoteSize / 2));
    QTextCursor at(editor.view->document()->findBlockByNumber(largeNoteSize / 2));
    editor.view->setTextCursor(at);
    editor.view->ensureCursorVisible();
    QApplication::processEvents();
    const QRectF line = *editor.view->lineFragmentRect(item);
    const QPointF box(line.left() + 12, line.top() + 8);
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, box, editor.view->viewport()->mapToGlobal(box),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, box, editor.view->viewport()->mapToGlobal(box),
            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(editor.view->viewport(), &release);
    }
}
BENCHMARK(BM_CheckboxClick)->Unit(benchmark::kMicrosecond);

// Keeps the console output and remembers each result, so the ratios can be printed after it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }

    void printRatios() const
    {
        const std::string large = "/" + std::to_string(largeNoteSize);
        const std::string small = "/" + std::to_string(smallNoteSize);
        const struct {
            const char *label;
            std::string over;
            std::string under;
        } ratios[] = {
            {"keystroke, 1,000 paragraphs / bare QTextEdit", "BM_Keystroke" + large,
                "BM_KeystrokeBareTextEdit" + large},
            {"keystroke, 1,000 paragraphs / 10 paragraphs", "BM_Keystroke" + large, "BM_Keystroke" + small},
            {"keystroke keeping each commit, 1,000 / 10 paragraphs", "BM_KeystrokeKeepingEachCommit" + large,
                "BM_Keystroke" + small},
            {"bare QTextEdit keystroke, 1,000 / 10 paragraphs", "BM_KeystrokeBareTextEdit" + large,
                "BM_KeystrokeBareTextEdit" + small},
            {"painting a 1,000-item checklist / bare QTextEdit", "BM_PaintChecklist",
                "BM_PaintChecklistBareTextEdit"},
        };
        for (const auto &[label, over, under] : ratios) {
            if (time(over) > 0 && time(under) > 0)
                std::printf("%-56s %.2fx\n", label, time(over) / time(under));
        }
    }

private:
    // With --benchmark_repetitions the medians are compared, otherwise the single runs.
    double time(const std::string &name) const
    {
        for (const std::string &key : {name + "_median", name}) {
            const auto it = m_cpuTimes.find(key);
            if (it != m_cpuTimes.end())
                return it->second;
        }
        return 0;
    }

    std::map<std::string, double> m_cpuTimes;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
