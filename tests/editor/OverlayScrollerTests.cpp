/*
 * Shows a NoteTextView in a real window and checks the scroller that floats over its right edge.
 * The fixture loads 40 lines into a 150 pixel high editor, so there is something to scroll. The
 * tests then move the vertical scroll bar's value or the mouse and watch the scroller's
 * visibility, geometry and thumb. Appearing is checked at once, while hiding is waited for because
 * it takes time.
 */
#include "EditorTestSupport.h"
#include "editor/NoteTextView.h"
#include "editor/OverlayScroller.h"
#include "support/Waits.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace editortest;

namespace {

NoteDocument lines(int count)
{
    QList<Block> blocks;
    for (int i = 0; i < count; ++i)
        blocks.append(paragraph(QStringLiteral("line %1").arg(i)));
    return documentOf(blocks);
}

struct OverlayScrollerTest : ::testing::Test {
    OverlayScrollerTest()
    {
        editor->resize(250, 150);
        editor->load(lines(40));
        editor->show();
        // EXPECT, since the ASSERT macros return from the function and so do not compile in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get(), generousWaitMs));
    }

    // Must stay declared before the two references, which are initialised from it in declaration
    // order.
    std::unique_ptr<NoteTextView> editor {NoteTextView::makeEditor()};
    OverlayScroller &scroller = *editor->findChild<OverlayScroller *>();
    QScrollBar &bar = *editor->verticalScrollBar();
};

} // namespace

TEST_F(OverlayScrollerTest, ShowsOverTheTextWhileItScrollsOrThePointerIsAtTheEdgeAndThenHides)
{
    EXPECT_EQ(editor->viewport()->width(), editor->width()) << "no width is taken from the text";
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(scroller.isVisible());

    bar.setValue(40);
    EXPECT_TRUE(scroller.isVisible());
    EXPECT_EQ(scroller.geometry(),
        QRect(
            editor->width() - OverlayScroller::stripWidth, 0, OverlayScroller::stripWidth, editor->height()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroller.isHidden(); }, generousWaitMs));

    QTest::mouseMove(editor->viewport(), QPoint(100, 40));
    EXPECT_FALSE(scroller.isVisible()) << "the pointer over the text leaves it hidden";
    QTest::mouseMove(editor->viewport(), QPoint(editor->width() - 4, 40));
    EXPECT_TRUE(scroller.isVisible());
    // It stays while the pointer is on it and goes once the pointer is back over the text.
    QTest::qWait(OverlayScroller::lingerMs + OverlayScroller::fadeMs + 100);
    // The wait above outlasts linger and fade together, so only the resting pointer can be keeping
    // it visible.
    EXPECT_TRUE(scroller.isVisible());
    QTest::mouseMove(editor->viewport(), QPoint(100, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroller.isHidden(); }, generousWaitMs));
}

TEST_F(OverlayScrollerTest, ItsThumbIsDraggedAndAClickBesideItPages)
{
    bar.setValue(0);
    scroller.reveal();
    const QRect thumb = scroller.thumbRect();
    ASSERT_FALSE(thumb.isEmpty());
    EXPECT_EQ(thumb.top(), 0);
    QTest::mousePress(&scroller, Qt::LeftButton, {}, thumb.center());
    QTest::mouseMove(&scroller, thumb.center() + QPoint(0, 30));
    QTest::mouseRelease(&scroller, Qt::LeftButton, {}, thumb.center() + QPoint(0, 30));
    const int dragged = bar.value();
    EXPECT_GT(dragged, 0);
    // The thumb follows the pointer pixel for pixel: dragged 30 down, its top moves from 0 to 30.
    EXPECT_EQ(scroller.thumbRect().top(), thumb.top() + 30);

    // Two pixels above the bottom is below the dragged thumb, so the click pages down once,
    // stopping at the maximum.
    QTest::mouseClick(&scroller, Qt::LeftButton, {}, QPoint(6, scroller.height() - 2));
    EXPECT_EQ(bar.value(), std::min(dragged + bar.pageStep(), bar.maximum()));
}

TEST(OverlayScroller, ATextThatFitsNeverShowsIt)
{
    std::unique_ptr<NoteTextView> editor(NoteTextView::makeEditor());
    editor->resize(250, 150);
    editor->load(lines(2));
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get(), generousWaitMs));
    auto *scroller = editor->findChild<OverlayScroller *>();
    // Two lines leave nothing to scroll, so neither an explicit reveal nor the pointer at the edge
    // may show it.
    scroller->reveal();
    QTest::mouseMove(editor->viewport(), QPoint(editor->width() - 4, 20));
    EXPECT_FALSE(scroller->isVisible());
}
