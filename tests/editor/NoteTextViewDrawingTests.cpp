/*
 * Checks how the editor draws its text, by the formats laid over it and by the pixels it leaves in
 * an image or on screen. The composition test sends the same input method events to the editor and
 * to a plain QTextEdit and compares the spans found in their layouts. The colour tests fill an
 * image with a background of their own, render the viewport's children over it and count or rank
 * what came out. The last test runs a chain of edits and compares a grab of the window with a
 * fresh repaint after each, so the order of that chain matters.
 */
#include "NoteTextViewFixture.h"
#include "editor/EditorStyle.h"
#include "model/NoteColor.h"
#include "support/Waits.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QInputMethodEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

// A format range cut down to what the comparison needs: place, length and underline style as a
// number. Colours and fonts are left out, so two editors that differ in those still compare equal.
struct Span {
    int start;
    int length;
    int underline;
    friend bool operator==(const Span &, const Span &) = default;
};

// Lets a failed comparison print its spans in a readable form, such as "4+2 underline 1". It has
// to stay in the namespace of Span, where the test library looks it up.
std::ostream &operator<<(std::ostream &out, const Span &span)
{
    return out << span.start << '+' << span.length << " underline " << span.underline;
}

// The layout formats of a block that lie in the input method's preedit text.
QList<Span> preeditSpans(const QTextBlock &block)
{
    // Text being composed lives in the layout alone, not in the block's text, and the positions of
    // the layout's formats count it in. With nothing being composed the area is empty, no range of
    // one character or more fits into it, and the list comes out empty.
    const QTextLayout *layout = block.layout();
    const int start = layout->preeditAreaPosition();
    const int end = start + int(layout->preeditAreaText().size());
    QList<Span> spans;
    for (const QTextLayout::FormatRange &range : layout->formats()) {
        // A range has to lie wholly inside the composed text. One that reaches over either edge,
        // or the link's own format further on, is left out.
        if (range.start >= start && range.start + range.length <= end)
            spans.append({range.start, range.length, int(range.format.underlineStyle())});
    }
    return spans;
}

// Start and length have to match exactly, counted in the layout, composed text included. A link
// drawn as two ranges, or one that kept its old place while text was composed before it, therefore
// fails.
bool hasLinkSpan(const QTextBlock &block, int start, int length)
{
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (range.start == start && range.length == length
            && range.format.foreground().color() == EditorStyle::linkColor().resolved(Appearance::light))
            return true;
    }
    return false;
}

// The relative luminance and contrast ratio of the web's accessibility guidelines.
double luminance(QColor color)
{
    const auto linear = [](float channel) {
        return channel <= 0.03928f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The lighter colour goes on top whichever argument it is, so the result is at least 1. White
// against black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
double contrast(QColor a, QColor b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

TEST_F(NoteTextViewTest, InputMethodCompositionLooksAsInAPlainTextEdit)
{
    load({block(BlockKind::paragraph, {run("see "), run("here", 0, "https://e.example")})});
    select(0, 0);
    // The reference has the same text and its caret at position 0 too, so both compositions start
    // at the same place and their spans can be compared number by number.
    QTextEdit plain;
    plain.setPlainText("see here");

    QTextCharFormat dashed;
    dashed.setUnderlineStyle(QTextCharFormat::DashUnderline);
    // Composes two letters, the first dashed and the second without a format, with a visible caret
    // between them.
    QInputMethodEvent compose(
        "ab", {{QInputMethodEvent::TextFormat, 0, 1, dashed}, {QInputMethodEvent::Cursor, 1, 1, {}}});
    QApplication::sendEvent(view.get(), &compose);
    QApplication::sendEvent(&plain, &compose);
    EXPECT_EQ(preeditSpans(view->document()->firstBlock()), preeditSpans(plain.document()->firstBlock()));
    // The link starts at 4, after "see ", and the two composed letters in front of it push it to
    // 6.
    EXPECT_TRUE(hasLinkSpan(view->document()->firstBlock(), 6, 4)) << "the link moves along with its text";

    // The input method commits what it has and goes on composing.
    QInputMethodEvent goOn("c", {{QInputMethodEvent::TextFormat, 0, 1, dashed}});
    // The commit string goes into the text before the new composition starts, so one event both
    // ends "ab" and begins "c".
    goOn.setCommitString("ab");
    QApplication::sendEvent(view.get(), &goOn);
    QApplication::sendEvent(&plain, &goOn);
    EXPECT_EQ(preeditSpans(view->document()->firstBlock()), preeditSpans(plain.document()->firstBlock()));
    // Two committed letters and one composed one now precede the link's old place: 4 + 2 + 1 = 7.
    // Committing the "c" below leaves it at 7, since the letter just moves from the composition
    // into the text.
    EXPECT_TRUE(hasLinkSpan(view->document()->firstBlock(), 7, 4));
    EXPECT_EQ(lines(), QStringList {"absee here"});
    // The composition itself reported no change, the commit reported one.
    EXPECT_EQ(changes, 1);

    QInputMethodEvent done;
    done.setCommitString("c");
    QApplication::sendEvent(view.get(), &done);
    EXPECT_EQ(lines(), QStringList {"abcsee here"});
    EXPECT_TRUE(hasLinkSpan(view->document()->firstBlock(), 7, 4));
}

TEST_F(NoteTextViewTest, ASelectionChangesOnlyTheBackground)
{
    load({block(BlockKind::paragraph, {run("WWWW WWWW", 0, "https://e.example")})});
    QPalette colours = view->palette();
    // Pure yellow over white leaves red and green at 255 and lowers blue alone, which is what
    // isHighlight looks for.
    colours.setColor(QPalette::Highlight, Qt::yellow);
    view->setPalette(colours);
    const QColor link = EditorStyle::linkColor().resolved(appearanceOf(view->palette()));
    // Counts the pixels a predicate accepts in a new rendering, so the same question can be asked
    // before and after the selection is made.
    const auto pixels = [&](auto matches) {
        QImage image(view->viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        // The note's own background: the editor paints none.
        view->viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += matches(image.pixelColor(x, y)) ? 1 : 0;
        }
        return count;
    };
    // A small difference per channel is allowed, since text rendering need not hit the link colour
    // exactly.
    const auto isLink = [&](QColor c) {
        return std::abs(c.red() - link.red()) < 12 && std::abs(c.green() - link.green()) < 12
            && std::abs(c.blue() - link.blue()) < 12;
    };
    // The selection tints what lies below it.
    const auto isHighlight = [](QColor c) { return c.red() == 255 && c.green() == 255 && c.blue() < 200; };
    const int linkBefore = pixels(isLink);
    // With hardly a link pixel to begin with, the comparison after selecting would say nothing.
    ASSERT_GT(linkBefore, 20);
    EXPECT_EQ(pixels(isHighlight), 0);
    view->selectAll();
    // Only the glyphs' edges blend with the new background.
    EXPECT_GT(pixels(isLink), linkBefore * 3 / 4);
    EXPECT_GT(pixels(isHighlight), 100);
}

TEST_F(NoteTextViewTest, SelectedLinksStayReadableOnEveryNoteColour)
{
    load({block(BlockKind::paragraph, {run("WWWW WWWW", 0, "https://e.example")})});
    QPalette colours = view->palette();
    // A saturated desktop blue, as dark as the link's own blue.
    colours.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    view->setPalette(colours);
    view->selectAll();
    for (const NoteColor color : allNoteColors) {
        const QColor note = paletteColor(palette(color), Appearance::light);
        QImage image(view->viewport()->size(), QImage::Format_RGB32);
        image.fill(note);
        view->viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The selection's tint is the commonest colour left; the link's glyphs are the darkest.
        QHash<QRgb, int> counts;
        QColor darkest = Qt::white;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Untouched note background is skipped. It could otherwise outnumber the
                // selection's tint and be taken for it.
                if (pixel == note)
                    continue;
                ++counts[pixel.rgb()];
                if (luminance(pixel) < luminance(darkest))
                    darkest = pixel;
            }
        }
        ASSERT_FALSE(counts.isEmpty());
        // Picks the colour with the highest count. The check above has to come first, because on
        // an empty hash this would dereference the end iterator.
        const QRgb tint = std::max_element(
            counts.keyValueBegin(), counts.keyValueEnd(), [](const auto &a, const auto &b) {
                return a.second < b.second;
            })->first;
        EXPECT_GE(contrast(darkest, QColor(tint)), 3.5) << displayName(color).toStdString();
    }
}

// What an edit leaves on screen (the window's backing store, repainted only where the editor
// and Qt asked) against a full repaint of the same text.
TEST_F(NoteTextViewTest, EditsRepaintEverythingTheyChangeOnScreen)
{
    QList<Block> items;
    // Numbered items, because adding or ending one changes the numbers drawn beside the items
    // below it, which lie outside the edited line.
    for (const char *text : {"one", "two", "three", "four"})
        items.append(block(BlockKind::numbered, {run(text)}));
    items.append(block(BlockKind::checklist, {run("item")}));
    load(items);
    // A steady caret, drawn alike by both.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    // The flash time belongs to the whole application, so it is put back on every way out,
    // including a failed assertion that returns early.
    const auto restore = qScopeGuard([&] { QApplication::setCursorFlashTime(flashTime); });
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), generousWaitMs));
    QWidget *viewport = view->viewport();
    // Events are handled first so that the pending partial repaint has reached the window. The
    // grab is cut to the viewport by its offset in the window, to have the same area as the
    // repaint.
    const auto onScreen = [&] {
        QApplication::processEvents();
        const QPoint at = viewport->mapTo(view->window(), QPoint());
        return view->screen()
            ->grabWindow(view->window()->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto repainted = [&] { return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // The two ways of taking the picture have to agree before the first edit, or a difference
    // later could not be put down to the edit.
    ASSERT_TRUE(onScreen() == repainted());

    // Each edit starts from the text and caret its predecessor left: the Return splits after the
    // "s" just typed, and the undo takes back the step before it. Moving one changes what the
    // others test.
    const struct {
        const char *what;
        std::function<void()> edit;
    } edits[] = {
        {"typing within a line", [&] { view->insertText("s", NoteTextView::InsertionSource::typing); }},
        {"Return after the first item renumbers the rest", [&] { key(Qt::Key_Return); }},
        {"typing into the new item", [&] { view->insertText("x", NoteTextView::InsertionSource::typing); }},
        {"Backspace twice takes the item away again",
            [&] {
                key(Qt::Key_Backspace);
                key(Qt::Key_Backspace);
            }},
        {"the first item as a plain paragraph renumbers the rest",
            [&] {
                select(0, 0);
                key(Qt::Key_Backspace);
            }},
        {"undo", [&] { view->undo(); }},
        {"a tick", [&] { view->updateBlocks({view->allParagraphs().at(4)}, BlockTransforms::toggleDone()); }},
    };
    // The caret goes behind "one", where the first edit types its letter.
    select(3, 3);
    for (const auto &[what, edit] : edits) {
        edit();
        EXPECT_TRUE(onScreen() == repainted()) << what;
    }
}

} // namespace
