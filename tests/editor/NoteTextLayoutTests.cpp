/*
 * Holds the editor's text layout to the result of Qt's own. The lines of a document are reduced to
 * a list of LinePlace, and the same list is made from a clone that Qt lays out from scratch; the
 * two must be equal. One test compares them after each of many random edits, the other after a
 * long text has been laid out in the background, while an event watcher measures how much was done
 * between timer events.
 */
#include "NoteTextViewFixture.h"
#include "editor/DocumentTextBridge.h"
#include "editor/LongParagraphs.h"
#include "support/Waits.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

// One laid out line, with its start and position counted from the document's start and not the
// paragraph's. Equality is exact, fractions included, so the slightest shift shows up as a
// difference.
struct LinePlace {
    int start;
    int length;
    QPointF position;
    qreal width;
    qreal height;
    friend bool operator==(const LinePlace &, const LinePlace &) = default;
};

// Lets GoogleTest print readable lines when two lists differ.
std::ostream &operator<<(std::ostream &out, const LinePlace &line)
{
    return out << line.start << '+' << line.length << " at " << line.position.x() << ',' << line.position.y()
               << " width " << line.width << " height " << line.height;
}

// Where each line of each paragraph lies, the paragraph's own position added.
QList<LinePlace> linesOf(const QTextDocument &text)
{
    QList<LinePlace> lines;
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        // A paragraph not laid out yet has no lines and adds nothing, so a layout left unfinished
        // shows up as a shorter list.
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // A line's start is relative to its paragraph: a line starting at 20 in a paragraph at
            // 100 is listed at 120.
            lines.append({block.position() + line.textStart(), line.textLength(),
                layout->position() + line.position(), line.width(), line.height()});
        }
    }
    return lines;
}

// The same text laid out from scratch by Qt's own document layout.
QList<LinePlace> linesLaidOutByQt(QTextDocument &text)
{
    std::unique_ptr<QTextDocument> reference(text.clone());
    // Wrapping options and the paint device's font metrics both bear on where lines break, so the
    // reference has to share them.
    reference->setDefaultTextOption(text.defaultTextOption());
    reference->documentLayout()->setPaintDevice(text.documentLayout()->paintDevice());
    // These extra formats live in the paragraphs' layouts and not in the document's content, so
    // the clone lacks them. Both texts have the same blocks, which lets the two walk in step.
    QTextBlock copy = reference->firstBlock();
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next(), copy = copy.next())
        copy.layout()->setFormats(block.layout()->formats());
    reference->setPageSize(text.pageSize());
    // Asking for the size makes Qt finish laying out the whole text before its lines are read.
    reference->documentLayout()->documentSize();
    return linesOf(*reference);
}

TEST_F(NoteTextViewTest, EditsInsideAParagraphAreLaidOutAsQtWouldLayOutTheWholeText)
{
    const QString words = QStringLiteral("some words that wrap over a few lines in a narrow note ");
    const QString hebrew = QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ");
    // A mix of kinds whose layouts differ: wrapped text, list indents, a dated item, right-to-left
    // text, several formats and an empty paragraph.
    load({paragraph(words + words),
        block(BlockKind::bullet, {run("a bullet"), run(" link", 0, "https://e.example")}),
        block(BlockKind::checklist, {run(words)}, true, Timestamp(1.7e9)),
        paragraph(hebrew + hebrew + hebrew),
        block(BlockKind::numbered, {run("bold and", 1), run(" italic", 2)}), paragraph("")});
    view->resize(260, 400);
    view->show();
    view->document()->documentLayout()->documentSize();
    // The layouts have to agree before the first edit, or a later mismatch could not be put down
    // to editing.
    ASSERT_EQ(linesOf(*view->document()), linesLaidOutByQt(*view->document()));

    // The seed is fixed, so a failing step comes up again in the next run.
    QRandomGenerator random(7);
    const QString typed[]
        = {"x", " ", "wide", "Q", QString::fromUtf16(u"\u05D0"), "averyveryverylongwordthatcannotbreak"};
    for (int step = 0; step < 200; ++step) {
        const QTextBlock block
            = view->document()->findBlockByNumber(int(random.bounded(view->document()->blockCount())));
        // A block's length counts its separator and the bound is exclusive, so positions run from
        // the start to the end of the text: 0 to 3 for "abc", and just 0 for an empty paragraph.
        const int position = block.position() + int(random.bounded(block.length()));
        select(position, position);
        // About one step in three deletes. At a paragraph's start Backspace would reach beyond the
        // text inside it, so something is typed there instead.
        if (random.bounded(3) == 0 && position > block.position())
            key(Qt::Key_Backspace);
        else
            view->insertText(
                typed[random.bounded(int(std::size(typed)))], NoteTextView::InsertionSource::typing);
        ASSERT_EQ(linesOf(*view->document()), linesLaidOutByQt(*view->document())) << "step " << step;
    }
}

// Calls `seen` as each event of a type comes to an object, before the object has it.
class EventWatcher : public QObject {
public:
    EventWatcher(QObject &watched, QEvent::Type type, std::function<void()> seen)
        : m_type(type)
        , m_seen(std::move(seen))
    {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        // The event is passed on, so watching does not keep the object from doing its work.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

// Characters in the paragraphs laid out so far.
int laidOutLength(const QTextDocument &text)
{
    // Lengths include the separators, so the sum reaches characterCount() once every paragraph has
    // lines.
    int length = 0;
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next())
        length += block.layout()->lineCount() > 0 ? block.length() : 0;
    return length;
}

// A long text is laid out beside the window's other work a step at a time, each step no more
// than about one, and in the end just as Qt lays the whole text out.
TEST_F(NoteTextViewTest, ALongTextIsLaidOutInTheBackgroundAFewParagraphsAtATime)
{
    const QString words = QStringLiteral("words that wrap over many lines of a narrow note ");
    // Both are far more than one step's work: 49 * 16,000 = 784,000 characters in a single
    // paragraph, and 60,000 paragraphs of 12 with their separators, 720,000 in all.
    const QList<std::pair<const char *, QList<Block>>> cases {
        {"one long paragraph", {paragraph(words.repeated(16'000))}},
        {"many short paragraphs", QList<Block>(60'000, paragraph("a few words"))},
    };
    for (const auto &[name, blocks] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<QTextDocument> text(NoteTextView::makeDocument(
            DocumentTextBridge::editorBlocks(blocks), appearanceOf(view->palette()), nullptr));
        QAbstractTextDocumentLayout &layout = *text->documentLayout();
        int before = 0;
        int longestStep = 0;
        // Runs before the layout handles its timer, so each call measures what was laid out since
        // the one before: totals of 0, 4000 and 9000 mean steps of 4000 and 5000.
        EventWatcher steps(layout, QEvent::Timer, [&] {
            const int now = laidOutLength(*text);
            longestStep = std::max(longestStep, now - before);
            before = now;
        });
        // Set after the watcher is in place, so work that this starts is counted. The height of -1
        // leaves the text without page breaks.
        text->setPageSize(QSizeF(260, -1));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return laidOutLength(*text) == text->characterCount(); }, generousWaitMs));
        // A step, and the rest of the piece of a paragraph it ends in.
        EXPECT_LE(longestStep, 2 * LongParagraphs::longestPiece);
        EXPECT_EQ(linesOf(*text), linesLaidOutByQt(*text));
    }
}

} // namespace
