// Typing with repaints: each keystroke (a few words typed, then taken back) is delivered as the window
// system delivers it and the repaint it asks for is painted before the next one.
// - Notes of 1,000 and 10 paragraphs in the editor against a bare QTextEdit holding the same
//   text and formats, the two sides in turns within each round (goal: at most 1.15x).
// - The editor in notes of 10 KB, 1 MiB and 10 MB, of lines of text and of one paragraph (which
//   the editor shows in pieces, as Qt lays a paragraph out whole on every keystroke), against the
//   10 KB note of the same shape (goal: flat in the note's size, within 1.5x).
// Figures are processor time of the main thread per keystroke, medians over the rounds with
// their range; the wall time of the slowest keystroke is shown beside them.
//
// Usage: bench_typing [rounds] [--sizes]   (default 11 rounds; --sizes adds the notes by size)
#include "SampleNotes.h"
#include "editor/NoteTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A few words typed and taken back: finished words are looked up and may start a new line.
const QString typedWords = QStringLiteral("typing some words ");
const int keystrokesPerRound = 2 * int(typedWords.size());

double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// About `bytes` characters of English words: one paragraph per line of about 80, or all in one.
enum class Shape { lines, oneParagraph };

NoteDocument sized(qsizetype bytes, Shape shape)
{
    static const QString words
        = QStringLiteral("the quick brown fox jumps over the lazy dog while a few more "
                         "words of plain text follow ");
    NoteDocument document;
    QString text;
    const auto endParagraph = [&] {
        Block block;
        block.id = QUuid::createUuid();
        block.runs.append(TextRun {text, {}, std::nullopt});
        document.blocks.append(block);
        text.clear();
    };
    for (qsizetype written = 0; written < bytes; written += words.size()) {
        text += words;
        if (shape == Shape::lines && text.size() >= 80)
            endParagraph();
    }
    if (!text.isEmpty())
        endParagraph();
    return document;
}

void press(QWidget *widget, int key, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
    // The repaint the keystroke asked for.
    QApplication::processEvents();
}

// Qt lays a long text out bit by bit; typing starts in a text laid out in full.
void layOutAll(QTextEdit &edit)
{
    QTextDocument *text = edit.document();
    text->documentLayout()->blockBoundingRect(text->lastBlock());
    QApplication::processEvents();
}

// The caret at the end of a word in the middle of the text, on screen.
void placeCaretInMiddle(QTextEdit &edit)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(edit.document()->characterCount() / 2);
    cursor.movePosition(QTextCursor::EndOfWord);
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
    QApplication::processEvents();
}

struct Round {
    double cpuPerKeystroke;
    double slowestWall;
};

Round typeRound(QTextEdit &edit)
{
    QElapsedTimer wall;
    double slowest = 0;
    const double start = threadMilliseconds();
    const auto timed = [&](int key, const QString &text) {
        wall.start();
        press(&edit, key, text);
        slowest = std::max(slowest, double(wall.nsecsElapsed()) / 1e6);
    };
    for (const QChar c : typedWords)
        timed(c == u' ' ? Qt::Key_Space : Qt::Key_A + (c.unicode() - u'a'), QString(c));
    for (qsizetype i = 0; i < typedWords.size(); ++i)
        timed(Qt::Key_Backspace, {});
    return {(threadMilliseconds() - start) / keystrokesPerRound, slowest};
}

struct Side {
    const char *name;
    std::unique_ptr<QTextEdit> edit;
    std::vector<Round> rounds;

    double median() const
    {
        std::vector<double> values;
        for (const Round &round : rounds)
            values.push_back(round.cpuPerKeystroke);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    void print() const
    {
        double low = rounds.front().cpuPerKeystroke, high = low, slowest = 0;
        for (const Round &round : rounds) {
            low = std::min(low, round.cpuPerKeystroke);
            high = std::max(high, round.cpuPerKeystroke);
            slowest = std::max(slowest, round.slowestWall);
        }
        std::printf("  %-40s %9.3f ms per keystroke (%.3f-%.3f), slowest %.1f ms\n", name, median(), low,
            high, slowest);
    }
};

std::unique_ptr<QTextEdit> shown(std::unique_ptr<QTextEdit> edit)
{
    edit->resize(320, 480);
    edit->show();
    QApplication::processEvents();
    layOutAll(*edit);
    placeCaretInMiddle(*edit);
    return edit;
}

std::unique_ptr<QTextEdit> editor(const NoteDocument &document)
{
    std::unique_ptr<QTextEdit> view(NoteTextView::makeEditor());
    auto *note = static_cast<NoteTextView *>(view.get());
    // The owner reads the document after each change, as the note window's save does.
    note->onDocumentChange = [note] { note->currentDocument(); };
    note->load(document);
    return shown(std::move(view));
}

// A plain QTextEdit given a copy of the editor's text: the same characters, formats and indents.
std::unique_ptr<QTextEdit> bare(const NoteDocument &document)
{
    const std::unique_ptr<NoteTextView> source(NoteTextView::makeEditor());
    source->load(document);
    while (source->isBuilding())
        QApplication::processEvents();
    auto edit = std::make_unique<QTextEdit>();
    edit->setDocument(source->document()->clone(edit.get()));
    return shown(std::move(edit));
}

// Each round types into every side in turn.
void runRounds(std::vector<Side> &sides, int rounds)
{
    for (Side &side : sides)
        typeRound(*side.edit);
    for (int round = 0; round < rounds; ++round) {
        for (Side &side : sides)
            side.rounds.push_back(typeRound(*side.edit));
    }
    for (const Side &side : sides)
        side.print();
}

double pairedRatio(const Side &over, const Side &under, double *low, double *high)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < over.rounds.size(); ++i)
        ratios.push_back(over.rounds[i].cpuPerKeystroke / under.rounds[i].cpuPerKeystroke);
    std::sort(ratios.begin(), ratios.end());
    *low = ratios.front();
    *high = ratios.back();
    return ratios[ratios.size() / 2];
}

void printRatio(const char *what, const Side &over, const Side &under, double goal)
{
    double low = 0, high = 0;
    const double ratio = pairedRatio(over, under, &low, &high);
    std::printf("  %-56s %.2fx (round by round %.2f-%.2f; goal at most %.2fx): %s\n", what, ratio, low, high,
        goal, ratio <= goal ? "met" : "MISSED");
}

void againstBare(int rounds, int paragraphCount)
{
    std::printf("typing with repaints, %d-paragraph note (%d rounds of %d keystrokes)\n", paragraphCount,
        rounds, keystrokesPerRound);
    const NoteDocument note = sampleNote(paragraphCount);
    std::vector<Side> sides;
    sides.push_back({"lumivane editor", editor(note), {}});
    sides.push_back({"bare QTextEdit, same text and formats", bare(note), {}});
    runRounds(sides, rounds);
    printRatio("editor / bare QTextEdit", sides[0], sides[1], 1.15);
}

struct NoteSize {
    const char *name;
    qsizetype bytes;
};

void finishBuilding(QTextEdit &edit)
{
    // A long text is built and laid out a bit at a time; typing starts once it is all there.
    while (static_cast<NoteTextView &>(edit).isBuilding())
        QApplication::processEvents();
    layOutAll(edit);
    placeCaretInMiddle(edit);
}

// Notes of one shape, the first size the one the others are set against.
void byNoteSize(int rounds, const std::vector<NoteSize> &sizes, Shape shape)
{
    std::printf("typing with repaints by note size, %s (%d rounds)\n",
        shape == Shape::lines ? "a paragraph per line of about 80 characters" : "all in one paragraph", rounds);
    std::vector<Side> sides;
    for (const auto &[name, bytes] : sizes) {
        sides.push_back({name, editor(sized(bytes, shape)), {}});
        finishBuilding(*sides.back().edit);
    }
    runRounds(sides, rounds);
    for (size_t i = 1; i < sides.size(); ++i) {
        const std::string what = std::string(sides[i].name) + " / " + sides[0].name;
        printRatio(what.c_str(), sides[i], sides[0], 1.5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList arguments = QApplication::arguments();
    int rounds = 11;
    for (const QString &argument : arguments.mid(1)) {
        if (argument.toInt() > 0)
            rounds = argument.toInt();
    }
    againstBare(rounds, 1000);
    againstBare(rounds, 10);
    if (arguments.contains(QStringLiteral("--sizes"))) {
        for (const Shape shape : {Shape::lines, Shape::oneParagraph})
            byNoteSize(rounds, {{"10 KB", 10'000}, {"1 MiB", 1 << 20}, {"10 MB", 10'000'000}}, shape);
    }
    return 0;
}
