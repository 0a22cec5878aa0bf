/*
 * Checks the numbers, bullets, checkboxes and due badges that the editor draws beside note
 * paragraphs, and the text of the due labels. The fixture tests load blocks into a view, have its
 * markers painted into a recording device, and compare the recorded shapes and texts with places
 * worked out from line(), lineHeight() and the two constants below. Hit tests and badge rectangles
 * are asked of the view itself. Labels follow the process's default locale, so the tests that
 * change it put the system's locale back when they finish.
 */
#include "NoteTextViewFixture.h"
#include "RecordingPaintDevice.h"
#include "editor/DueDateLabel.h"
#include "editor/EditorStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QPicture>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Expected places are built from these two numbers: text in a list starts padding + indent = 29 to
// the right of its line's left edge, and the marker has to fit in that space.
constexpr qreal padding = 5;
constexpr qreal indent = 24;

// Rounded up to a whole number, as the checkbox and badge tests expect of the row that markers are
// centred in. It is taken from the first font of the editor's table.
qreal lineHeight()
{
    return std::ceil(QFontMetricsF(EditorStyle::fontTable()[0]).lineSpacing());
}

// The date and time are read in the machine's own time zone, so the hours given here are the hours
// a label is expected to show wherever the tests run.
Timestamp localTime(int year, int month, int day, int hour, int minute)
{
    return Timestamp::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

class MarkerTest : public NoteTextViewTest {
protected:
    // The base class has to go first, because the view used here comes from it. The fixed size
    // keeps line breaks, scroll ranges and the halves of the viewport predictable for the tests.
    void SetUp() override
    {
        NoteTextViewTest::SetUp();
        view->resize(320, 400);
        view->show();
    }
    // Draws the markers alone, without the note's text, so whatever is recorded is a marker or a
    // badge. The appearance is worked out afresh from the palette at each call, which lets
    // setDark() take effect between two paints. The painter is ended before the record is read.
    RecordingPaintDevice::Record paint()
    {
        RecordingPaintDevice device;
        QPainter painter(&device);
        view->textGeometry().drawMarkers(painter, view->viewport()->rect(), appearanceOf(view->palette()));
        painter.end();
        return device.record();
    }
    // Checkboxes are recorded as shapes, so a checklist item adds nothing here unless it has a due
    // date, whose label is a text too.
    QStringList markerTexts()
    {
        QStringList texts;
        for (const RecordingPaintDevice::Text &text : paint().texts)
            texts.append(text.text);
        return texts;
    }
    // The optional is dereferenced unchecked: the block must exist and have a line fragment. Block
    // numbers start at zero, so the item numbered 9 is line(8).
    QRectF line(int blockNumber) const
    {
        return *view->lineFragmentRect(view->paragraph(view->document()->findBlockByNumber(blockNumber)));
    }
    // Changing the window colour is enough to switch the appearance the markers are drawn in; the
    // rest of the palette stays as it was.
    void setDark(bool dark)
    {
        QPalette colours = view->palette();
        colours.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        view->setPalette(colours);
    }
};

QList<Block> numberedItems(int count)
{
    QList<Block> blocks;
    for (int i = 0; i < count; ++i)
        blocks.append(block(BlockKind::numbered, {run(QStringLiteral("item %1").arg(i + 1))}));
    return blocks;
}

TEST_F(MarkerTest, NumbersCountRunsOfNumberedParagraphs)
{
    // Covers a run of two, then runs of one cut off by a plain paragraph, a bullet and a checklist
    // item. The eight blocks give six texts, as the plain paragraph has no marker and the checkbox
    // is a shape.
    load({block(BlockKind::numbered, {run("a")}), block(BlockKind::numbered, {run("b")}), paragraph("c"),
        block(BlockKind::numbered, {run("d")}), block(BlockKind::bullet, {run("e")}),
        block(BlockKind::numbered, {run("f")}), block(BlockKind::checklist, {run("g")}),
        block(BlockKind::numbered, {run("h")})});
    EXPECT_EQ(markerTexts(), (QStringList {"1.", "2.", "1.", "\u2022", "1.", "1."}));

    // Lines scrolled out of view still count.
    load(numberedItems(60));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    const QList<ParagraphInfo> shown = view->paragraphs(view->viewport()->rect());
    // Makes sure the view really scrolled. With the first paragraph still showing, the check below
    // would expect "1." and prove nothing about lines out of view.
    ASSERT_GT(shown.first().range.location, 0);
    // Every block is a numbered item, so the zero-based block number plus one is the number to
    // expect: block 40 has to show "41.".
    const int firstShown = view->document()->findBlock(shown.first().range.location).blockNumber();
    EXPECT_EQ(markerTexts().first(), QString::number(firstShown + 1) + u'.');
}

TEST_F(MarkerTest, NumbersEndAtOneEdgeUnlessTooWideForTheIndent)
{
    load(numberedItems(1000));
    // Maps each number drawn to the x where it starts and the x where it ends. The end is measured
    // with the font the text was drawn in, and the numbers are distinct, so none overwrites
    // another.
    const auto rightEdges = [&] {
        QMap<QString, std::pair<qreal, qreal>> edges;
        for (const RecordingPaintDevice::Text &text : paint().texts)
            edges[text.text] = {
                text.baseline.x(), text.baseline.x() + QFontMetricsF(text.font).horizontalAdvance(text.text)};
        return edges;
    };
    // Puts item 8 at the top, which brings both "9." and "10." into view, where the count of
    // digits changes.
    view->verticalScrollBar()->setValue(
        view->document()->documentLayout()->blockBoundingRect(view->document()->findBlockByNumber(7)).top());
    const auto first = rightEdges();
    ASSERT_TRUE(first.contains("9.") && first.contains("10."));
    EXPECT_NEAR(first["9."].second, first["10."].second, 0.01);
    // The shared right edge lies 5 short of where the text starts: 5 + 24 - 5 = 24 from the line's
    // left.
    EXPECT_NEAR(first["9."].second, line(8).left() + padding + indent - 5, 0.01);

    // Asking for the last block's rectangle makes the layout reach the end of the text, and
    // running the events lets the scroll bar's range catch up before its maximum is read.
    view->document()->documentLayout()->blockBoundingRect(view->document()->lastBlock());
    QApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    const auto last = rightEdges();
    ASSERT_TRUE(last.contains("1000."));
    // Ending at the shared edge would push a number this wide past the left of its line, so it
    // starts 1 inside the line and runs further right instead.
    EXPECT_NEAR(last["1000."].first, line(999).left() + 1, 0.01) << "a wide number starts inside the view";
}

TEST_F(MarkerTest, CheckboxesInLightAndDark)
{
    // The open item comes first, so shape 0 is its outline, and shapes 1 and 2 are the done item's
    // filled box and the tick over it.
    load({block(BlockKind::checklist, {run("open")}), block(BlockKind::checklist, {run("done")}, true)});
    const qreal h = lineHeight();
    for (const bool dark : {false, true}) {
        setDark(dark);
        const Appearance appearance = dark ? Appearance::dark : Appearance::light;
        const QColor icon = EditorStyle::iconColor().resolved(appearance);
        const QList<RecordingPaintDevice::Shape> shapes = paint().shapes;
        ASSERT_EQ(shapes.size(), 3) << "a box, a filled box and a tick";
        const QRectF box(line(0).left() + padding + 1, line(0).top() + (h - 14) / 2 + 0.5, 14, 14);
        // The outline is drawn 0.75 inside the box on every side, which leaves it 14 - 1.5 = 12.5
        // wide.
        EXPECT_NEAR(shapes[0].bounds.left(), box.left() + 0.75, 0.01);
        EXPECT_NEAR(shapes[0].bounds.top(), box.top() + 0.75, 0.01);
        EXPECT_NEAR(shapes[0].bounds.width(), 14 - 1.5, 0.01);
        EXPECT_EQ(shapes[0].pen, icon);
        EXPECT_EQ(shapes[0].penWidth, 1.25);
        // An invalid colour means that the shape was drawn without that brush or pen: the open box
        // is outline alone, the done one fill alone.
        EXPECT_FALSE(shapes[0].brush.isValid());
        EXPECT_EQ(shapes[1].brush, icon);
        EXPECT_FALSE(shapes[1].pen.isValid());
        EXPECT_EQ(shapes[2].pen, dark ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : QColor(Qt::white));
        EXPECT_EQ(shapes[2].penWidth, 1.6);
    }
}

TEST_F(MarkerTest, BadgesShowTheDueStateInTheirColours)
{
    // An hour either side of now keeps both states true however slowly the test runs.
    const Timestamp past = Timestamp::now().addingSeconds(-3600);
    const Timestamp later = Timestamp::now().addingSeconds(3600);
    load({block(BlockKind::checklist, {run("late")}, false, past),
        block(BlockKind::checklist, {run("done")}, true, past),
        block(BlockKind::checklist, {run("soon")}, false, later)});
    const Appearance appearance = appearanceOf(view->palette());
    const QColor red = EditorStyle::systemRedColor().resolved(appearance);
    const QColor icon = EditorStyle::iconColor().resolved(appearance);
    const RecordingPaintDevice::Record device = paint();
    QList<RecordingPaintDevice::Shape> pills;
    for (const RecordingPaintDevice::Shape &shape : device.shapes) {
        // Checkboxes sit at the left and badges at the line's right end, so the half of the
        // viewport a shape starts in tells them apart.
        if (shape.bounds.left() > view->viewport()->width() / 2)
            pills.append(shape);
    }
    ASSERT_EQ(pills.size(), 3);
    // Checklist items draw no text marker, so these are the three labels, in the order of the
    // items.
    ASSERT_EQ(device.texts.size(), 3);
    // The colour is taken by value, so the caller's red or icon colour stays opaque for the label
    // comparisons.
    const auto withAlpha = [](QColor color, float alpha) {
        color.setAlphaF(alpha);
        return color;
    };
    EXPECT_EQ(pills[0].brush, withAlpha(red, 0.16f));
    EXPECT_EQ(device.texts[0].color, red);
    EXPECT_EQ(pills[1].brush, withAlpha(icon, 0.1f)) << "a done item is never overdue";
    // Done and upcoming items share a pill colour; the dimmed label is what tells them apart.
    EXPECT_EQ(device.texts[1].color, EditorStyle::dimmedTextColor().resolved(appearance));
    EXPECT_EQ(pills[2].brush, withAlpha(icon, 0.1f));
    EXPECT_EQ(device.texts[2].color, icon);
}

TEST_F(MarkerTest, BadgesSitAtTheEndOfTheLineAndCutLongLabels)
{
    const Timestamp midnight = localTime(2031, 3, 7, 0, 0);
    const Timestamp withTime = localTime(2031, 3, 7, 15, 30);
    load({block(BlockKind::checklist, {run("a")}, false, midnight),
        block(BlockKind::checklist, {run("b")}, false, withTime),
        block(BlockKind::bullet, {run("c")}, false, midnight)});
    const QList<ParagraphInfo> items = view->allParagraphs();
    // Badges end 7 + 5 = 12 short of the viewport's right edge, so at 308 in a viewport 320 wide,
    // whatever the length of their label.
    const qreal right = view->viewport()->width() - 7 - padding;
    for (int i = 0; i < 2; ++i) {
        const QRectF badge = *view->dueBadgeRect(items[i]);
        EXPECT_EQ(badge.right(), right);
        EXPECT_LE(badge.width(), EditorStyle::dueBadgeMaximumWidth);
        // One pixel is left free above the badge and one below it, hence a height two less than
        // the line's.
        EXPECT_EQ(badge.top(), line(i).top() + 1);
        EXPECT_EQ(badge.height(), lineHeight() - 2);
    }
    EXPECT_FALSE(view->dueBadgeRect(items[2])) << "only checklist items have badges";

    // The widest dates with a time show whole: by the month's name in most locales, with the
    // month as digits where its name leaves the label too wide.
    const struct {
        const char *locale;
        // The form the drawn label is expected to take. The drawn text is compared with
        // dueDateLabel() in this form, so the case fails if the badge falls back to digits too
        // early or too late.
        DueDateLabelForm form;
    } cases[] = {{"C", DueDateLabelForm::named}, {"en_US", DueDateLabelForm::named},
        {"en_GB", DueDateLabelForm::named}, {"de_DE", DueDateLabelForm::named},
        {"fr_FR", DueDateLabelForm::named}, {"es_ES", DueDateLabelForm::named},
        {"ru_RU", DueDateLabelForm::named}, {"uk_UA", DueDateLabelForm::named},
        {"fi_FI", DueDateLabelForm::numeric}, {"el_GR", DueDateLabelForm::numeric},
        {"ko_KR", DueDateLabelForm::numeric}};
    // Raised once for each locale, by the first of the two times in the braces. Those are
    // evaluated in order, so the second uses the same year: "C" gets 2041 for both, "en_US" 2042.
    int year = 2040;
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Labels are remembered by date: each locale gets dates of its own.
        for (const Timestamp due : {localTime(++year, 12, 28, 12, 45), localTime(year, 12, 28, 23, 45)}) {
            // A single item without a text marker, so the first text painted is its label.
            load({block(BlockKind::checklist, {run("a")}, false, due)});
            const QRectF badge = *view->dueBadgeRect(view->allParagraphs().first());
            const QString drawn = paint().texts.first().text;
            EXPECT_LE(badge.width(), EditorStyle::dueBadgeMaximumWidth);
            EXPECT_EQ(drawn.toStdString(), dueDateLabel(due, c.form).toStdString()) << c.locale;
        }
    }
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // after this one.
    QLocale::setDefault(QLocale::system());
}

// On screen checkboxes and badges come from pixmaps painted once; they must look like the shapes
// painted on any other device.
TEST_F(MarkerTest, CopiedMarkersLookLikeThePaintedOnes)
{
    const Timestamp past = Timestamp::now().addingSeconds(-3600);
    load({block(BlockKind::checklist, {run("a")}, true, past),
        block(BlockKind::checklist, {run("b")}, false, past), block(BlockKind::checklist, {run("c")}),
        block(BlockKind::checklist, {run("d")}, false, localTime(2031, 3, 7, 15, 30))});
    // Both pictures start from the same size and white ground, so a pixel that differs comes from
    // the markers.
    const auto image = [&] {
        QImage result(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        result.fill(Qt::white);
        return result;
    };
    // Recording into a QPicture and playing it back gives the painted shapes to compare with.
    QPicture shapes;
    QPainter recorder(&shapes);
    view->textGeometry().drawMarkers(recorder, view->viewport()->rect(), appearanceOf(view->palette()));
    recorder.end();
    QImage painted = image();
    QPainter(&painted).drawPicture(0, 0, shapes);
    // The second round draws the same markers again, so pixmaps kept from the first are checked
    // when reused as well.
    for (int round = 0; round < 2; ++round) {
        QImage copied = image();
        QPainter painter(&copied);
        view->textGeometry().drawMarkers(painter, view->viewport()->rect(), appearanceOf(view->palette()));
        painter.end();
        int differing = 0;
        int inked = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const QColor a = painted.pixelColor(x, y);
                const QColor b = copied.pixelColor(x, y);
                inked += a != Qt::white;
                // A pixel counts as differing when its three channels are off by more than 60 in
                // total: 20 in each passes, 21 in each does not. That lets slight differences in
                // edge smoothing through.
                differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                        + std::abs(a.blue() - b.blue())
                    > 60;
            }
        }
        // Two empty pictures would match perfectly, so this asks for enough ink to make the
        // comparison mean something.
        EXPECT_GT(inked, 400);
        // Fewer than one in fifty: with 1000 inked pixels, at most 19 may differ.
        EXPECT_LT(differing, inked / 50) << "round " << round;
    }
}

TEST(DueDateLabel, MidnightShowsTheDateOnlyAndOtherTimesHoursAndMinutesToo)
{
    // Set outright, as the expected strings hold for one locale and the machine's own could be
    // another.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(dueDateLabel(localTime(2032, 1, 5, 0, 0)), "Jan 5");
    // A twelve-hour clock takes the room of the month's name.
    EXPECT_EQ(dueDateLabel(localTime(2032, 1, 5, 15, 30)), "1/5 3:30p");
    // Five past midnight is not midnight, so the time is shown, and hour 0 reads as 12 on this
    // clock.
    EXPECT_EQ(dueDateLabel(localTime(2032, 12, 28, 0, 5)), "12/28 12:05a");
    // The locale's own order and punctuation.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(dueDateLabel(localTime(2032, 1, 6, 0, 0)), "6. Jan.");
    // A clock of twenty-four hours leaves room for the month's name beside the time.
    EXPECT_EQ(dueDateLabel(localTime(2032, 1, 6, 15, 30)), "6. Jan., 15:30");
    // Never seconds, though this locale's clock has them.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(dueDateLabel(localTime(2032, 1, 7, 9, 0)), "7 Jan, 09:00");
    // The month as digits, for a badge too narrow for its name.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // In this form no comma stands between date and time, though both use full stops here.
    EXPECT_EQ(dueDateLabel(localTime(2032, 12, 28, 23, 45), DueDateLabelForm::numeric), "28.12 23.45");
    EXPECT_EQ(dueDateLabel(localTime(2032, 12, 29, 0, 0), DueDateLabelForm::numeric), "29.12");
    // A twelve-hour clock in another script marks the half of the day by its first letter there.
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    EXPECT_EQ(dueDateLabel(localTime(2032, 12, 28, 23, 45), DueDateLabelForm::numeric).toStdString(),
        "28/12 11:45\u03BC");
    QLocale::setDefault(QLocale::system());
}

TEST_F(MarkerTest, RightToLeftParagraphsStartAtTheRightWithTheirMarkersAndEndWithTheirBadge)
{
    load({block(BlockKind::bullet, {run(QStringLiteral("שלום עולם"))}),
        block(BlockKind::checklist, {run(QStringLiteral("לקנות חלב"))}, false, localTime(2031, 3, 7, 0, 0)),
        block(BlockKind::bullet, {run(QStringLiteral("Latin"))})});
    // Margins expected for each block. The indent lies on the side where the paragraph starts, and
    // a dated checklist item also keeps room for its badge on the other side.
    const struct {
        qreal left;
        qreal right;
    } margins[] = {{0, indent}, {EditorStyle::dueDateTailIndent, indent}, {indent, 0}};
    for (int i = 0; i < 3; ++i) {
        const QTextBlockFormat format = view->document()->findBlockByNumber(i).blockFormat();
        EXPECT_EQ(format.leftMargin(), margins[i].left) << i;
        EXPECT_EQ(format.rightMargin(), margins[i].right) << i;
    }

    const qreal width = view->viewport()->width();
    const QList<RecordingPaintDevice::Text> texts = paint().texts;
    ASSERT_GE(texts.size(), 2);
    // The marker has to lie within the last 7 + 5 + 24 = 36 pixels of the viewport, and the Latin
    // one below within the first 36.
    EXPECT_GT(texts.first().baseline.x(), width - 7 - padding - indent) << "the bullet at the right";
    EXPECT_LT(texts.last().baseline.x(), 7 + padding + indent) << "a Latin bullet stays at the left";
    const QRectF item = line(1);
    // The same distance in from either end: the checkbox answers at the right, where this
    // paragraph starts, and not at the left.
    EXPECT_TRUE(view->checkboxHit(QPointF(item.right() - 8, item.top() + lineHeight() / 2)));
    EXPECT_FALSE(view->checkboxHit(QPointF(item.left() + 8, item.top() + lineHeight() / 2)));
    EXPECT_EQ(view->dueBadgeRect(view->allParagraphs()[1])->left(), item.left() + padding);

    // Typing turns a paragraph's way round, and its indent with it.
    load({block(BlockKind::bullet, {})});
    // Commits the text as an input method would, so it takes the view's typing path instead of
    // being loaded with its direction already known.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("שלום"));
    QApplication::sendEvent(view.get(), &typed);
    // Stops here if the text did not arrive, since the margins below would then say nothing about
    // direction.
    ASSERT_EQ(view->document()->firstBlock().text(), QStringLiteral("שלום"));
    EXPECT_EQ(view->document()->firstBlock().blockFormat().rightMargin(), indent);
    EXPECT_EQ(view->document()->firstBlock().blockFormat().leftMargin(), 0);
}

TEST_F(MarkerTest, ACheckboxTakesTheWholeIndentALineHigh)
{
    load({block(BlockKind::checklist, {run("item")}), paragraph("plain"), paragraph("plain")});
    const QRectF first = line(0);
    const qreal h = lineHeight();
    // Points just inside and just outside the target. It reaches 5 + 24 = 29 across from the
    // line's left, padding included, and ends between 1.5 and 3 below the line's height. The last
    // point lies where a checkbox would be, but beside a plain paragraph.
    const struct {
        QPointF point;
        bool hits;
    } cases[] = {
        {first.topLeft() + QPointF(0.5, 0.5), true},
        {first.topLeft() + QPointF(padding + indent - 0.5, h + 1.5), true},
        {first.topLeft() + QPointF(padding + indent + 1, h / 2), false},
        {first.topLeft() + QPointF(padding, h + 3), false},
        {line(1).topLeft() + QPointF(padding + 8, h / 2), false},
    };
    for (const auto &c : cases) {
        const std::optional<ParagraphInfo> hit = view->checkboxHit(c.point);
        EXPECT_EQ(hit.has_value(), c.hits) << c.point.x() << "," << c.point.y();
    }
    const QRectF badge(0, 0, 1, 1);
    // No item here has a due date, so there is no badge to hit.
    EXPECT_FALSE(view->dueBadgeHit(badge.center()));
}

// The paragraph is found by height alone, which has to work for an empty one with no text to point
// at.
TEST_F(MarkerTest, ParagraphAtAHeightSpansTheViewsWidth)
{
    load({paragraph("one"), block(BlockKind::bullet, {run("two")}), paragraph(QString())});
    for (int i = 0; i < 3; ++i) {
        const QRectF bounds
            = view->document()->documentLayout()->blockBoundingRect(view->document()->findBlockByNumber(i));
        const std::optional<ParagraphInfo> found = view->paragraphAtY(bounds.center().y());
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(found->range.location, view->document()->findBlockByNumber(i).position());
    }
    // The three short paragraphs end well above the bottom of the view, and the space below them
    // belongs to none, not to the nearest.
    EXPECT_FALSE(view->paragraphAtY(view->viewport()->height() - 1));
}

} // namespace
