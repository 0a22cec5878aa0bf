#include "EditorTestSupport.h"
#include "FakeSpellChecker.h"
#include "editor/NoteTextPreview.h"
#include "editor/NoteTextView.h"
#include "support/Waits.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Every look a note's text has: styles, a link, each kind of list, ticked and dated items and a
// misspelt word; the last paragraph wraps.
NoteDocument everyLook()
{
    const Timestamp due = Timestamp::fromDateTime(QDateTime(QDate(2031, 3, 4), QTime(9, 30)));
    return documentOf({
        block(BlockKind::paragraph,
            {run(QStringLiteral("Bold "), InlineStyle::boldBit),
                run(QStringLiteral("italic "), InlineStyle::italicBit),
                run(QStringLiteral("gone"), InlineStyle::strikethroughBit)}),
        block(BlockKind::paragraph,
            {run(QStringLiteral("see ")),
                run(QStringLiteral("example.org"), 0, QStringLiteral("https://example.org"))}),
        block(BlockKind::bullet, {run(QStringLiteral("a bullet with a mispelt word"))}),
        block(BlockKind::numbered, {run(QStringLiteral("first"))}),
        block(BlockKind::numbered, {run(QStringLiteral("second"))}),
        block(BlockKind::checklist, {run(QStringLiteral("done"))}, true),
        block(BlockKind::checklist, {run(QStringLiteral("due soon"))}, false, due),
        paragraph(QStringLiteral("A last paragraph long enough to wrap onto a second line of the note")),
    });
}

// Where each line of each paragraph starts.
QList<QList<int>> lineStarts(const QTextDocument &text)
{
    QList<QList<int>> starts;
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next()) {
        QList<int> lines;
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            lines.append(block.layout()->lineAt(i).textStart());
        starts.append(lines);
    }
    return starts;
}

QImage drawn(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

class NoteTextPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spelling.misspelled.insert(QStringLiteral("mispelt"));
        preview.resize(260, 260);
        preview.setSpellChecker(&spelling);
    }

    // How the editor draws everyLook(), its misspelt word marked.
    QImage drawnByEditor()
    {
        std::unique_ptr<NoteTextView> editor(
            NoteTextView::makeEditor(nullptr, NoteTextView::Initially::awaitingLoad));
        editor->resize(preview.size());
        editor->setSpellChecker(&spelling);
        editor->load(everyLook());
        editor->checkVisibleSpelling();
        return drawn(*editor);
    }

    FakeSpellChecker spelling;
    NoteTextPreview preview;
};

} // namespace

TEST_F(NoteTextPreviewTest, DrawsTheNoteAsItsEditorDoes)
{
    const QImage expected = drawnByEditor();
    preview.load(everyLook());
    QApplication::processEvents();

    const QImage image = drawn(preview);
    EXPECT_EQ(image, expected);
    // The misspelt word was marked: the two would also agree with no marks at all.
    spelling.misspelled.clear();
    Q_EMIT spelling.dictionaryChanged();
    QApplication::processEvents();
    EXPECT_NE(drawn(preview), image);
}

// Windows coming on screen together are laid out and drawn once the last is mapped: a text off
// screen, or in a window holding back its drawing, has its words checked as it is drawn, not
// before, and marked in that first drawing.
TEST_F(NoteTextPreviewTest, ChecksItsWordsOnlyOnceItIsDrawn)
{
    const QImage expected = drawnByEditor();

    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "in a window holding back its drawing" : "off screen");
        NoteTextPreview drawing;
        drawing.resize(preview.size());
        drawing.setSpellChecker(&spelling);
        if (shown) {
            drawing.setUpdatesEnabled(false);
            drawing.show();
        }
        QCoreApplication::processEvents();
        spelling.lookups = 0;
        drawing.load(everyLook());
        QCoreApplication::processEvents();
        EXPECT_EQ(spelling.lookups, 0);

        drawing.setUpdatesEnabled(true);
        EXPECT_EQ(drawn(drawing), expected);
        EXPECT_GT(spelling.lookups, 0);
    }
}

// Only the editor scrolls: its scroll bar lies over the text and takes no width from it, so a long
// text breaks its lines where the drawing broke them before the editor was made.
TEST_F(NoteTextPreviewTest, TheEditorOfALongTextBreaksItsLinesAsTheDrawingDid)
{
    // Words narrower than any scroll bar: a line a few points narrower holds fewer of them.
    QList<Block> blocks = everyLook().blocks;
    blocks.append(paragraph(QStringLiteral("i ").repeated(120).trimmed()));
    const NoteDocument longText = documentOf(blocks);
    preview.resize(250, 120);
    preview.load(longText);
    ASSERT_FALSE(preview.fits());

    std::unique_ptr<NoteTextView> editor(
        NoteTextView::makeEditor(nullptr, NoteTextView::Initially::awaitingLoad));
    editor->resize(preview.size());
    editor->load(longText);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get(), generousWaitMs));
    ASSERT_GT(editor->verticalScrollBar()->maximum(), 0) << "the editor scrolls";
    EXPECT_EQ(editor->viewport()->width(), editor->width());
    EXPECT_EQ(lineStarts(*editor->document()), lineStarts(preview.text()));
}

// A text too long for its frame is drawn from its start, as its editor shows it before it
// scrolls: windows that open together, many of long notes, cost an editor each only once reached.
TEST_F(NoteTextPreviewTest, AsksForTheEditorOnlyWhenReachedAndHandsOnClicksAndTheWheel)
{
    int asked = 0;
    QWidget target;
    target.resize(preview.size());
    QList<QEvent::Type> handed;
    QList<QPoint> at;
    struct Recorder : QObject {
        QList<QEvent::Type> *types;
        QList<QPoint> *points;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress) {
                types->append(event->type());
                points->append(static_cast<QMouseEvent *>(event)->position().toPoint());
            } else if (event->type() == QEvent::Wheel) {
                types->append(event->type());
                points->append(static_cast<QWheelEvent *>(event)->position().toPoint());
            }
            return false;
        }
    } recorder;
    recorder.types = &handed;
    recorder.points = &at;
    target.installEventFilter(&recorder);
    preview.onNeedEditor = [&](NoteTextPreview::Reach) {
        ++asked;
        return &target;
    };

    preview.load(documentOf({paragraph(QStringLiteral("short"))}));
    EXPECT_EQ(asked, 0);
    // The widgets share a corner on screen: the click lands on the editor where it was made.
    preview.move(0, 0);
    target.move(0, 0);
    QTest::mouseClick(&preview, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    EXPECT_GE(asked, 1);

    // Neither a frame too small for the text nor a text too long for the frame asks.
    preview.show();
    QCoreApplication::processEvents();
    asked = 0;
    preview.resize(260, 10);
    QCoreApplication::processEvents();
    preview.resize(260, 260);
    QList<Block> many;
    for (int i = 0; i < 40; ++i)
        many.append(paragraph(QStringLiteral("line %1").arg(i)));
    preview.load(documentOf(many));
    QCoreApplication::processEvents();
    EXPECT_FALSE(preview.fits());
    EXPECT_EQ(asked, 0);

    // The wheel scrolls: only the editor does.
    const QPoint inside(40, 50);
    QWheelEvent wheel(inside, preview.mapToGlobal(QPointF(inside)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&preview, &wheel);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(handed, (QList<QEvent::Type> {QEvent::MouseButtonPress, QEvent::Wheel}));
    EXPECT_EQ(at, (QList<QPoint> {QPoint(20, 30), target.mapFromGlobal(preview.mapToGlobal(inside))}));

    // A long text is drawn from its start only, in a frame it could never fill.
    preview.resize(4000, 4000);
    preview.load(documentOf({paragraph(QString(10 * NoteTextView::shownAtOnce, u'x'))}));
    EXPECT_LE(preview.text().characterCount(), NoteTextView::shownAtOnce + 1);
    EXPECT_FALSE(preview.fits());
}
