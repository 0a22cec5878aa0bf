#include "FakeWindowSystem.h"
#include "editor/EditorStyle.h"
#include "editor/NoteTextView.h"
#include "model/NotePalette.h"
#include "windows/NoteBackgroundView.h"
#include "windows/NotePanel.h"
#include "windows/ScreenCoordinates.h"
#include "support/Waits.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    return palette;
}

// A panel with a background and an editor, as a note window puts them together.
struct PanelFixture : ::testing::Test {
    FakeWindowSystem windowSystem;
    NotePanel panel {QRectF(100, 200, 250, 230), windowSystem};
    NoteBackgroundView *background = new NoteBackgroundView;
    NoteTextView *editor = NoteTextView::makeEditor(background);

    PanelFixture()
    {
        auto *layout = new QVBoxLayout(background);
        layout->setContentsMargins(0, 26, 0, 0);
        layout->addWidget(editor);
        auto *content = new QVBoxLayout(&panel);
        content->setContentsMargins(0, 0, 0, 0);
        content->addWidget(background);
    }
};

TEST_F(PanelFixture, IsAFramelessToolWindowAboveOthersThatOpensWithoutTakingTheKeyboard)
{
    EXPECT_TRUE(panel.isWindow());
    const Qt::WindowFlags flags = panel.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    ASSERT_TRUE(panel.windowHandle());

    // The floating states go to the window system before every showing.
    panel.show();
    panel.hide();
    panel.show();
    ASSERT_EQ(windowSystem.floated.size(), 2);
    EXPECT_EQ(windowSystem.floated.first(), panel.windowHandle());
}

TEST_F(PanelFixture, ShownBelowAnotherPanelItIsStackedUnderItAsItShows)
{
    NotePanel front(QRectF(120, 180, 250, 230), windowSystem);
    front.show();
    panel.showBelow(front);
    using Stacking = std::pair<QWindow *, QWindow *>;
    EXPECT_EQ(windowSystem.stacked, QList<Stacking> {Stacking(panel.windowHandle(), front.windowHandle())});
    // Shown again as usual, it comes in front.
    panel.hide();
    panel.show();
    EXPECT_EQ(windowSystem.stacked.size(), 1);
}

TEST_F(PanelFixture, BelievesTheWindowSystemAboutWhereItIsOnceShown)
{
    // The window manager has put it elsewhere than Qt believes.
    windowSystem.actualPosition = QPoint(300, 40);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, generousWaitMs));
    EXPECT_EQ(panel.pos(), QPoint(300, 40));
}

TEST_F(PanelFixture, LetsClicksThroughWithoutANewNativeWindow)
{
    panel.show();
    const QWindow *native = panel.windowHandle();
    EXPECT_FALSE(panel.ignoresMouseEvents());
    panel.setIgnoresMouseEvents(true);
    EXPECT_TRUE(panel.ignoresMouseEvents());
    EXPECT_EQ(panel.windowHandle(), native);
    EXPECT_TRUE(panel.isVisible());
    panel.setIgnoresMouseEvents(false);
    EXPECT_FALSE(native->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(PanelFixture, AsksNotToBeMovedAgainWheneverQtRestatesItsWindowFlags)
{
    panel.show();
    QWindow *native = panel.windowHandle();
    panel.setMovable(false);
    panel.setMovable(false);
    panel.setIgnoresMouseEvents(true);
    panel.setIgnoresMouseEvents(false);
    panel.setMovable(true);
    panel.setIgnoresMouseEvents(true);
    EXPECT_TRUE(panel.isMovable());
    const QList<std::pair<QWindow *, bool>> expected {
        {native, false}, {native, false}, {native, false}, {native, true}};
    EXPECT_EQ(windowSystem.movableRequests, expected);
}

TEST_F(PanelFixture, KeepsItsFrameInYUpCoordinates)
{
    EXPECT_EQ(panel.frame(), QRectF(100, 200, 250, 230));
    const qreal bottom = ScreenCoordinates::current().primaryBottom();
    EXPECT_EQ(panel.geometry(), QRect(100, int(bottom) - 200 - 230, 250, 230));
    panel.setFrame(QRectF(10, 20, 300, 26));
    EXPECT_EQ(panel.frame(), QRectF(10, 20, 300, 26));
    panel.setFrameOrigin(QPointF(40, 50));
    EXPECT_EQ(panel.frame(), QRectF(40, 50, 300, 26));
}

TEST(PanelContent, FillsThePanelWhateverItsSize)
{
    FakeWindowSystem windowSystem;
    NotePanel panel(QRectF(100, 200, 250, 230), windowSystem);
    auto *content = new QWidget;
    panel.setContentView(content);
    EXPECT_EQ(content->parentWidget(), &panel);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 250, 230));
    panel.show();
    EXPECT_TRUE(content->isVisible());
    panel.setFrame(QRectF(100, 200, 300, 26));
    EXPECT_EQ(content->geometry(), QRect(0, 0, 300, 26));
}

TEST_F(PanelFixture, IsCutToShapeOnlyWithoutACompositingManager)
{
    panel.show();
    EXPECT_TRUE(panel.mask().isEmpty());
    windowSystem.setCompositing(false);
    const QRegion mask = panel.mask();
    EXPECT_TRUE(mask.contains(QPoint(125, 115)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(249, 229)));
    // A pixel is in when its centre is; the four corners mirror each other.
    EXPECT_TRUE(mask.contains(QPoint(6, 0)));
    EXPECT_FALSE(mask.contains(QPoint(5, 0)));
    EXPECT_TRUE(mask.contains(QPoint(0, 6)));
    EXPECT_FALSE(mask.contains(QPoint(0, 5)));
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            const bool in = mask.contains(QPoint(x, y));
            EXPECT_EQ(mask.contains(QPoint(249 - x, y)), in) << x << "," << y;
            EXPECT_EQ(mask.contains(QPoint(x, 229 - y)), in) << x << "," << y;
            EXPECT_EQ(mask.contains(QPoint(249 - x, 229 - y)), in) << x << "," << y;
        }
    }
    // An odd height less than two corners keeps its middle row.
    NotePanel thin(QRectF(100, 200, 250, 11), windowSystem);
    EXPECT_TRUE(thin.mask().contains(QPoint(125, 5)));
    EXPECT_EQ(thin.mask().boundingRect(), QRect(1, 0, 248, 11));
    // The shape follows the size.
    panel.resize(400, 300);
    EXPECT_TRUE(panel.mask().contains(QPoint(390, 150)));
    windowSystem.setCompositing(true);
    EXPECT_TRUE(panel.mask().isEmpty());
}

TEST(PanelWithoutCompositor, HasNoAlphaChannelAndKeepsItsShapeWhenACompositingManagerStarts)
{
    FakeWindowSystem windowSystem;
    windowSystem.compositing = false;
    NotePanel panel(QRectF(100, 200, 250, 230), windowSystem, QStringLiteral("Note: Groceries"));
    // The title is the native window's from the start.
    EXPECT_EQ(panel.windowHandle()->title(), QStringLiteral("Note: Groceries"));
    EXPECT_FALSE(panel.testAttribute(Qt::WA_TranslucentBackground));
    panel.show();
    EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
    // Its visual has no alpha channel to show rounded corners with: the shape stays.
    windowSystem.setCompositing(true);
    EXPECT_TRUE(panel.mask().contains(QPoint(125, 115)));
    EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
    // Panels of two sizes each get their own shape.
    NotePanel wide(QRectF(100, 200, 400, 100), windowSystem);
    EXPECT_TRUE(wide.mask().isEmpty());
    windowSystem.setCompositing(false);
    EXPECT_TRUE(wide.mask().contains(QPoint(390, 50)));
    EXPECT_FALSE(panel.mask().contains(QPoint(249, 229)));
    EXPECT_TRUE(panel.mask().contains(QPoint(240, 115)));
}

TEST_F(PanelFixture, EscapeInTheEditorGivesTheKeyboardBackOnlyFromTheKeyPanel)
{
    // Not key: nothing happens.
    panel.show();
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(windowSystem.focusGivenBack, 0);

    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel, generousWaitMs));
    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(windowSystem.focusGivenBack, 1);
    EXPECT_FALSE(editor->hasFocus());
    EXPECT_EQ(panel.focusWidget(), nullptr);
    // It stays where it was.
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.frame(), QRectF(100, 200, 250, 230));
    // Escape with a modifier is not the cancel key.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(windowSystem.focusGivenBack, 1);
}

TEST(NotePanelEdges, ResizeFromABandAlongEveryEdgeAndEasyCorners)
{
    FakeWindowSystem windowSystem;
    NotePanel panel(QRectF(0, 0, 250, 230), windowSystem);
    // A panel that may not move keeps its top-left corner: only the right and bottom edges resize.
    const struct {
        QPoint position;
        Qt::Edges edges;
        Qt::Edges immovable;
    } cases[] = {
        {QPoint(125, 115), {}, {}},
        {QPoint(0, 115), Qt::LeftEdge, {}},
        {QPoint(3, 115), Qt::LeftEdge, {}},
        {QPoint(4, 115), {}, {}},
        {QPoint(249, 115), Qt::RightEdge, Qt::RightEdge},
        {QPoint(125, 0), Qt::TopEdge, {}},
        {QPoint(125, 229), Qt::BottomEdge, Qt::BottomEdge},
        {QPoint(0, 0), Qt::LeftEdge | Qt::TopEdge, {}},
        {QPoint(10, 229), Qt::LeftEdge | Qt::BottomEdge, Qt::BottomEdge},
        {QPoint(249, 11), Qt::RightEdge | Qt::TopEdge, Qt::RightEdge},
        {QPoint(249, 12), Qt::RightEdge, Qt::RightEdge},
        {QPoint(300, 115), {}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(panel.resizeEdges(c.position), c.edges) << c.position.x() << "," << c.position.y();
    panel.setMovable(false);
    for (const auto &c : cases)
        EXPECT_EQ(panel.resizeEdges(c.position), c.immovable) << c.position.x() << "," << c.position.y();
}

QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(NoteBackgroundView, PaintsARoundedTintedBodyInLightAndDark)
{
    NoteBackgroundView view;
    view.resize(250, 230);
    QImage image = render(view);
    EXPECT_EQ(image.pixelColor(125, 115), rgbColor(palette(NoteColor::yellow).light));
    // Outside the rounded corner nothing is painted.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(249, 229).alpha(), 0);

    view.setNoteColor(NoteColor::blue);
    view.setPalette(darkPalette());
    image = render(view);
    EXPECT_EQ(image.pixelColor(125, 115), rgbColor(palette(NoteColor::blue).dark));
}

// How many pixels along a line are drawn on (darker than white) and how many are untouched.
std::pair<int, int> inkAndGaps(const QImage &image, QPoint from, QPoint step, int count)
{
    int ink = 0;
    int gaps = 0;
    for (QPoint p = from; count-- > 0; p += step)
        (image.pixelColor(p) == QColor(Qt::white) ? gaps : ink)++;
    return {ink, gaps};
}

TEST(NoteBackgroundView, DrawsAHairlineOrADashedOutlineAboveItsChildren)
{
    NoteBackgroundView view;
    view.resize(250, 230);
    // A white child that covers everything, as the header and the editor do.
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    const auto addCover = [&] {
        auto *cover = new QWidget(&view);
        cover->setAutoFillBackground(true);
        cover->setPalette(white);
        cover->setGeometry(0, 0, 1000, 1000);
        cover->show();
    };
    addCover();

    // Light: black at 0.14 in a half-point line on the top pixel row, none further in.
    QImage image = render(view);
    const QColor hairline = image.pixelColor(125, 0);
    EXPECT_LT(hairline.red(), 255);
    EXPECT_GT(hairline.red(), 255 - 0.14 * 255 - 1);
    EXPECT_EQ(image.pixelColor(125, 2), QColor(Qt::white));

    // Click-through: no hairline; a 1.5-point dashed outline 1 point inside the edge.
    view.setClickThrough(true);
    image = render(view);
    const auto [ink, gaps] = inkAndGaps(image, QPoint(20, 1), QPoint(1, 0), 210);
    EXPECT_GT(ink, 60);
    EXPECT_GT(gaps, 60);
    EXPECT_EQ(inkAndGaps(image, QPoint(20, 3), QPoint(1, 0), 210).first, 0);
    // The outline follows a new size.
    view.resize(400, 300);
    image = render(view);
    EXPECT_GT(inkAndGaps(image, QPoint(398, 20), QPoint(0, 1), 260).first, 60);
    EXPECT_GT(inkAndGaps(image, QPoint(20, 298), QPoint(1, 0), 360).first, 100);

    // A child added later (the format bar) still goes under the edge.
    addCover();
    view.setClickThrough(false);
    EXPECT_LT(render(view).pixelColor(200, 0).red(), 255);
}

TEST(NoteBackgroundView, ReportsThePointerEnteringAndLeaving)
{
    NoteBackgroundView view;
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    // No callback: nothing happens.
    QApplication::sendEvent(&view, &enter);
    QList<bool> hovers;
    view.onHoverChange = [&](bool inside) { hovers.append(inside); };
    QApplication::sendEvent(&view, &enter);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(hovers, QList<bool>({true, false}));
}

TEST(NoteBackgroundView, GivesDescendantsItsRoundedBodyInTheirCoordinates)
{
    NoteBackgroundView view;
    view.resize(250, 230);
    QWidget strip(&view);
    strip.setGeometry(0, 204, 250, 26);
    const QPainterPath body = NoteBackgroundView::bodyPath(strip);
    EXPECT_TRUE(body.contains(QPointF(125, 13)));
    // The bottom corners of the body are cut out of the strip.
    EXPECT_FALSE(body.contains(QPointF(0.5, 25.5)));
    QWidget outside;
    outside.resize(10, 10);
    EXPECT_TRUE(NoteBackgroundView::bodyPath(outside).contains(QPointF(0.5, 9.5)));
}

} // namespace
