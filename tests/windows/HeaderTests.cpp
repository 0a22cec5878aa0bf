/*
 * Drives the note header, the formatting bar and the symbol images as real Qt widgets and checks
 * what they show and what they ask for. In the header tests, synthetic mouse events go into a
 * header laid out in a panel; the header answers by calling a recording delegate or by moving the
 * panel, and the tests then compare the recorded calls and the panel's frame. The formatting bar
 * is clicked in a window of its own, where a text edit logs the commands that reach it. The symbol
 * image test temporarily replaces the application-wide icon theme and puts it back before it
 * checks the results.
 */
#include "FakeWindowSystem.h"
#include "windows/FormatBarView.h"
#include "windows/NoteHeaderView.h"
#include "windows/NotePanel.h"
#include "windows/SymbolButton.h"
#include "windows/SymbolImage.h"
#include "support/Waits.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Records the header's requests; snaps x to the nearest 100 unless bypassed.
class FakeHeaderDelegate : public QObject, public NoteHeaderViewDelegate {
public:
    void requestDelete() override { calls.append(QStringLiteral("delete")); }
    void newNoteBeside() override { calls.append(QStringLiteral("new")); }
    QMenu *makeNoteMenu() override
    {
        // The menu gets no parent, so the delegate does not own it. It is tracked through a
        // QPointer, which turns null once the menu is deleted; that is how a test sees that a
        // closed menu does not linger.
        calls.append(QStringLiteral("menu"));
        auto *menu = new QMenu;
        menu->addAction(QStringLiteral("Blue"));
        menus.append(menu);
        return menu;
    }
    void unpin() override { calls.append(QStringLiteral("unpin")); }
    void toggleCollapsed() override { calls.append(QStringLiteral("collapse")); }
    QPointF snappedOrigin(QPointF proposed, bool bypass) override
    {
        // The proposal is logged before snapping, so a test can tell what the header asked for
        // from where the panel ended up.
        proposals.append({proposed, bypass});
        // Only x snaps; y passes through. For example, x 133 gives round(1.33) = 1 and so 100,
        // while x 171 gives round(1.71) = 2 and so 200.
        return bypass ? proposed : QPointF(std::round(proposed.x() / 100) * 100, proposed.y());
    }
    void dragEnded() override { calls.append(QStringLiteral("dragEnded")); }
    bool isPinned() const override { return pinned; }

    // Separate from the header's own setPinned(): this one is the answer to isPinned(), and
    // setting it alone is enough to stop a drag. The header's own flag decides whether the pin
    // button shows.
    bool pinned = false;
    QStringList calls;
    QList<std::pair<QPointF, bool>> proposals;
    QList<QPointer<QMenu>> menus;
};

// The order of the members matters. The panel holds on to the window system, so that is declared
// first and destroyed last. The delegate is declared last and so dies before the panel and the
// header in it, which is why the header must notice that its delegate is gone.
struct HeaderFixture : ::testing::Test {
    FakeWindowSystem windowSystem;
    NotePanel panel {QRectF(100, 200, 250, 230), windowSystem};
    NoteHeaderView *header = new NoteHeaderView;
    FakeHeaderDelegate delegate;

    HeaderFixture()
    {
        auto *layout = new QVBoxLayout(&panel);
        // Without margins the header spans the panel's full width of 250, which the expected
        // button positions count on. The stretch below keeps the header at the top, and the layout
        // makes the panel the header's owner.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(header);
        layout->addStretch(1);
        header->setDelegate(&delegate);
        panel.show();
    }

    // Mouse events with the pointer at a global position (Qt's coordinates), as the window
    // system reports them while the window moves under the pointer.
    void mouse(QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt reports the buttons still down after the event, so a release carries none. A move
        // carries the held button here but names no button as its cause, which is why the event
        // below gets NoButton for it.
        const Qt::MouseButtons held
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        // The local position is worked out anew for each event, because a drag moves the header
        // under the pointer. The global position does not depend on where the window is.
        QMouseEvent event(type, header->mapFromGlobal(QPointF(global)), QPointF(global),
            type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QApplication::sendEvent(header, &event);
    }
};

TEST_F(HeaderFixture, LaysOutItsButtonsAndTitleOnA26PointStrip)
{
    EXPECT_EQ(header->height(), 26);
    // The buttons are 22 wide and sit 3 from either edge: the menu button starts at 250 - 3 - 22 =
    // 225 and the new-note button at 225 - 22 = 203. The pin starts at 23, overlapping the delete
    // button's last 2 points.
    EXPECT_EQ(header->deleteButton()->geometry(), QRect(3, 2, 22, 22));
    EXPECT_EQ(header->pinButton()->geometry(), QRect(23, 2, 22, 22));
    EXPECT_EQ(header->menuButton()->geometry(), QRect(225, 2, 22, 22));
    EXPECT_EQ(header->newButton()->geometry(), QRect(203, 2, 22, 22));
    EXPECT_EQ(header->titleLabel()->x(), 46);
    // QRect::right() is the last column inside the rectangle, hence the + 1. The title stops one
    // button's width short of the new-note button, at 181.
    EXPECT_EQ(header->titleLabel()->geometry().right() + 1, 203 - 22);
    EXPECT_EQ(header->deleteButton()->toolTip(), QStringLiteral("Delete Note"));
    EXPECT_EQ(header->newButton()->accessibleName(), QStringLiteral("New Note"));
    EXPECT_EQ(header->menuButton()->toolTip(), QStringLiteral("Note Options"));
    EXPECT_EQ(header->pinButton()->toolTip(), QStringLiteral("Pinned in Place. Click to unpin."));
    for (const SymbolButton *button :
        {header->deleteButton(), header->newButton(), header->menuButton(), header->pinButton()})
        EXPECT_FALSE(button->image().isNull());

    // The title and the pin show only when asked; a long title ends in an ellipsis.
    EXPECT_FALSE(header->titleLabel()->isVisible());
    EXPECT_FALSE(header->pinButton()->isVisible());
    header->setTitle(
        QStringLiteral("A title far too long to fit between the delete and the new-note buttons"));
    header->setShowsTitle(true);
    header->setPinned(true);
    EXPECT_TRUE(header->titleLabel()->isVisible());
    EXPECT_TRUE(header->pinButton()->isVisible());
    EXPECT_TRUE(header->titleLabel()->text().endsWith(QChar(0x2026)));
    // The shortened text must also fit: ending in an ellipsis would not show that it was cut far
    // enough.
    EXPECT_LE(header->titleLabel()->fontMetrics().horizontalAdvance(header->titleLabel()->text()),
        header->titleLabel()->width());
}

TEST_F(HeaderFixture, FadesItsButtonsButNeverThePin)
{
    const QList<SymbolButton *> faded = {header->deleteButton(), header->newButton(), header->menuButton()};
    for (const SymbolButton *button : faded)
        EXPECT_EQ(button->alphaValue(), 0);
    EXPECT_EQ(header->pinButton()->alphaValue(), 1);

    header->setControlsVisible(true);
    header->applyControlsVisibility(true);
    // Passing true fades the buttons. This is read before the event loop runs again, so an alpha
    // already at 1 would mean that they had jumped there.
    EXPECT_LT(header->menuButton()->alphaValue(), 1);
    for (const SymbolButton *button : faded)
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->alphaValue() == 1; }, 10000));
    EXPECT_EQ(header->pinButton()->alphaValue(), 1);

    header->setControlsVisible(false);
    // Passing false applies the change at once, so the alphas are checked without waiting.
    header->applyControlsVisibility(false);
    for (const SymbolButton *button : faded)
        EXPECT_EQ(button->alphaValue(), 0);
    // A transparent button still takes clicks.
    QTest::mouseClick(header->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("delete")}));
}

TEST_F(HeaderFixture, ButtonsShowTheirToolTipsAlsoInANoteThatIsNotActive)
{
    QWidget other;
    other.show();
    other.activateWindow();
    // Another window has to be the active one first, since Qt by default shows tool tips only for
    // widgets in an active window. If activation fails the test stops here, as it would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, generousWaitMs));
    ASSERT_FALSE(panel.isActiveWindow());
    QTest::mouseMove(header->deleteButton());
    // The first move goes to the button's centre and this one to another point inside it, so the
    // pointer really moves over the button.
    QTest::mouseMove(header->deleteButton(), QPoint(6, 6));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Delete Note"));
    // The tool tip is shared by the whole application and would otherwise stay up into later
    // tests.
    QToolTip::hideText();
}

TEST_F(HeaderFixture, MakesItsControlsOnlyWhenTheyAreNeeded)
{
    // Shown, unpinned and expanded, with the pointer elsewhere: nothing to show yet.
    header->setPinned(false);
    header->setShowsTitle(false);
    header->setControlsVisible(false);
    header->applyControlsVisibility(true);
    // Checked before any accessor such as menuButton() is called. Other tests get usable buttons
    // from those accessors without a hover first, so calling one earlier could hide what is tested
    // here.
    EXPECT_FALSE(header->hasControls());

    // The first hover fades the buttons in, laid out and shown in the header already on screen.
    header->setControlsVisible(true);
    header->applyControlsVisibility(true);
    ASSERT_TRUE(header->hasControls());
    EXPECT_LT(header->menuButton()->alphaValue(), 1);
    EXPECT_TRUE(header->menuButton()->isVisible());
    EXPECT_EQ(header->menuButton()->geometry(), QRect(225, 2, 22, 22));
    EXPECT_FALSE(header->pinButton()->isVisible());
    EXPECT_FALSE(header->titleLabel()->isVisible());
}

TEST(HeaderControls, AreMadeByWhatNeedsThem)
{
    // Each entry is one reason for the controls to exist: being pinned, showing the title, or the
    // pointer entering. Each runs on a fresh header, so none can profit from controls made for
    // another.
    const std::function<void(NoteHeaderView &)> needs[] = {
        [](NoteHeaderView &header) { header.setPinned(true); },
        [](NoteHeaderView &header) { header.setShowsTitle(true); },
        [](NoteHeaderView &header) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&header, &enter);
        },
    };
    for (const auto &need : needs) {
        NoteHeaderView header;
        // The title is set while there is no label yet, so the header has to remember it and hand
        // it over when the label is made. The last check of the loop covers this.
        header.setTitle(QStringLiteral("Groceries"));
        header.resize(250, 26);
        EXPECT_FALSE(header.hasControls());
        need(header);
        ASSERT_TRUE(header.hasControls());
        // Making the controls does not reveal them: straight after the call the alpha is still 0,
        // for the pointer entering as well.
        EXPECT_EQ(header.deleteButton()->alphaValue(), 0);
        // This header is never shown on screen, so isVisible() would be false for its children
        // whatever their state. isVisibleTo() tells whether they would show if the header did.
        EXPECT_EQ(header.pinButton()->isVisibleTo(&header), header.isPinned());
        EXPECT_EQ(header.titleLabel()->isVisibleTo(&header), header.showsTitle());
        EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("Groceries"));
    }
}

TEST_F(HeaderFixture, DragMovesTheWindowByAbsolutePointerPositionsWithSnapping)
{
    // The event goes straight to the header, so this point need not lie over it. Only the distance
    // from here to later positions counts for the drag.
    const QPoint press(200, 100);
    mouse(QEvent::MouseButtonPress, press);
    // 33 right and 20 down: the proposal is y-up; x snaps to 100.
    mouse(QEvent::MouseMove, press + QPoint(33, 20));
    // The panel starts at (100, 200). Moving 33 right gives x 133, and moving 20 down on a y-up
    // axis gives y 180.
    EXPECT_EQ(delegate.proposals.last(), std::make_pair(QPointF(133, 180), false));
    EXPECT_EQ(panel.frame(), QRectF(100, 180, 250, 230));
    // Each step starts again from the press, whatever snapping did before.
    mouse(QEvent::MouseMove, press + QPoint(71, -10));
    // Counted from the press, 100 + 71 = 171 and 200 + 10 = 210. Counted from the previous pointer
    // position, x would come out differently, because the panel had been snapped back to 100 in
    // between.
    EXPECT_EQ(delegate.proposals.last(), std::make_pair(QPointF(171, 210), false));
    EXPECT_EQ(panel.frame().topLeft(), QPointF(200, 210));
    // Alt lets the window follow the pointer exactly.
    mouse(QEvent::MouseMove, press + QPoint(71, -10), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(delegate.proposals.last(), std::make_pair(QPointF(171, 210), true));
    EXPECT_EQ(panel.frame().topLeft(), QPointF(171, 210));
    mouse(QEvent::MouseButtonRelease, press + QPoint(71, -10));
    // Three moves and one release give a single dragEnded, sent at the end and not for each step.
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("dragEnded")}));

    // A click without moving ends no drag.
    mouse(QEvent::MouseButtonPress, press);
    mouse(QEvent::MouseButtonRelease, press);
    EXPECT_EQ(delegate.calls.size(), 1);
}

TEST_F(HeaderFixture, APinnedNoteDoesNotMoveButStillCollapsesAndOpensItsMenu)
{
    delegate.pinned = true;
    const QRectF before = panel.frame();
    mouse(QEvent::MouseButtonPress, QPoint(200, 100));
    mouse(QEvent::MouseMove, QPoint(260, 140));
    mouse(QEvent::MouseButtonRelease, QPoint(260, 140));
    // The delegate is not even asked for a snapped position, so a pinned note never gets as far as
    // proposing a move.
    EXPECT_TRUE(delegate.proposals.isEmpty());
    EXPECT_EQ(panel.frame(), before);

    mouse(QEvent::MouseButtonPress, QPoint(200, 100));
    mouse(QEvent::MouseButtonRelease, QPoint(200, 100));
    // Qt sends a double click as press, release, double click, release. Only the third event may
    // collapse the note, so exactly one call is expected, and the drag attempted above must have
    // left none.
    mouse(QEvent::MouseButtonDblClick, QPoint(200, 100));
    mouse(QEvent::MouseButtonRelease, QPoint(200, 100));
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("collapse")}));

    mouse(QEvent::MouseButtonPress, QPoint(200, 100), Qt::RightButton);
    ASSERT_EQ(delegate.menus.size(), 1);
    QMenu *menu = delegate.menus.first();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    // The menu opens on the press of the right button, not its release, and not at the pointer:
    // its corner goes under the menu button's left edge, 22 for the button's height plus a gap of
    // 4.
    const QPoint expected = header->menuButton()->mapToGlobal(QPoint(0, 22 + 4));
    EXPECT_EQ(menu->pos(), expected);
    menu->close();
    // The deletion may come from a later turn of the event loop, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.menus.first().isNull(); }, 10000));
}

TEST_F(HeaderFixture, ButtonsReachTheDelegateUntilItIsGone)
{
    QTest::mouseClick(header->newButton(), Qt::LeftButton);
    QTest::mouseClick(header->menuButton(), Qt::LeftButton);
    // The pin button shows only in a header told that it is pinned, so this comes before the click
    // on it.
    header->setPinned(true);
    QTest::mouseClick(header->pinButton(), Qt::LeftButton);
    EXPECT_EQ(delegate.calls,
        QStringList({QStringLiteral("new"), QStringLiteral("menu"), QStringLiteral("unpin")}));
    delegate.menus.first()->close();

    auto gone = std::make_unique<FakeHeaderDelegate>();
    header->setDelegate(gone.get());
    // The delegate is destroyed without the header being told. Everything below must then do
    // nothing: no button, drag, double click or menu request may reach the old object, and the
    // panel stays where it was.
    gone.reset();
    EXPECT_EQ(header->delegate(), nullptr);
    QTest::mouseClick(header->deleteButton(), Qt::LeftButton);
    mouse(QEvent::MouseButtonPress, QPoint(200, 100));
    mouse(QEvent::MouseMove, QPoint(260, 140));
    mouse(QEvent::MouseButtonDblClick, QPoint(200, 100));
    header->showNoteMenu();
    EXPECT_EQ(panel.frame(), QRectF(100, 200, 250, 230));
}

// The slots of the editor's formatting commands.
class FormatTarget : public QTextEdit {
    Q_OBJECT
public:
    // The bar's code cannot know this class, which is declared only here, so it has to find the
    // slots by name through Qt's meta-object. Q_OBJECT and the exact slot names are therefore
    // needed for a command to arrive.
    QStringList received;
public Q_SLOTS:
    void formatBold() { received.append(QStringLiteral("formatBold")); }
    void formatItalic() { received.append(QStringLiteral("formatItalic")); }
    void formatStrikethrough() { received.append(QStringLiteral("formatStrikethrough")); }
    void formatBulletList() { received.append(QStringLiteral("formatBulletList")); }
    void formatNumberedList() { received.append(QStringLiteral("formatNumberedList")); }
    void formatChecklist() { received.append(QStringLiteral("formatChecklist")); }
    // No formatLink(): a command the target does not answer does nothing.
};

TEST(FormatBarView, SendsSevenCommandsToItsTargetWithoutTakingItsFocus)
{
    QWidget window;
    auto *target = new FormatTarget;
    auto *bar = new FormatBarView(target);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(target);
    layout->addWidget(bar);
    window.resize(250, 230);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, generousWaitMs));
    target->setFocus();
    target->setPlainText(QStringLiteral("some text"));
    // The selection is what a format command would act on, so it is made before the clicks and
    // must still be there after them, together with the focus.
    target->selectAll();

    EXPECT_EQ(bar->height(), 28);
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Formatting"));
    QStringList titles;
    for (SymbolButton *button : bar->buttons()) {
        titles.append(button->toolTip());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(button->size(), QSize(22, 22));
        EXPECT_FALSE(button->image().isNull());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(titles,
        QStringList({QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Strikethrough"),
            QStringLiteral("Bulleted List"), QStringLiteral("Numbered List"), QStringLiteral("Checklist"),
            QStringLiteral("Add Link")}));
    // Seven buttons were clicked but six commands arrive, in button order: Add Link finds no slot
    // here and passes without effect.
    EXPECT_EQ(target->received,
        QStringList({QStringLiteral("formatBold"), QStringLiteral("formatItalic"),
            QStringLiteral("formatStrikethrough"), QStringLiteral("formatBulletList"),
            QStringLiteral("formatNumberedList"), QStringLiteral("formatChecklist")}));
    EXPECT_TRUE(target->hasFocus());
    EXPECT_EQ(target->textCursor().selectedText(), QStringLiteral("some text"));
    EXPECT_EQ(bar->buttons().first()->x(), 5);
    EXPECT_EQ(bar->buttons()[1]->x(), 5 + 22 + 2);
}

TEST(SymbolImage, RendersOnceFromTheThemeOrOurOwnDrawing)
{
    // Our drawing: a template at twice the size, transparent round the glyph.
    const QImage plus = symbolImage(QStringLiteral("plus"), 11, QFont::DemiBold);
    ASSERT_FALSE(plus.isNull());
    EXPECT_EQ(plus.devicePixelRatio(), 2);
    // 28 device pixels at a ratio of 2 are 14 points for a symbol asked for at size 11. The pixel
    // coordinates below count device pixels, so (14, 14) is the middle, where the strokes of the
    // plus cross.
    EXPECT_EQ(plus.size(), QSize(28, 28));
    EXPECT_EQ(plus.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(plus.pixelColor(14, 14).alpha(), 200);
    // The same name, size and weight give the same image; another weight another one.
    EXPECT_EQ(symbolImage(QStringLiteral("plus"), 11, QFont::DemiBold).cacheKey(), plus.cacheKey());
    EXPECT_NE(symbolImage(QStringLiteral("plus"), 11, QFont::Medium).cacheKey(), plus.cacheKey());
    // An unknown name and a size of zero both give a null image instead of a placeholder.
    EXPECT_TRUE(symbolImage(QStringLiteral("pluss"), 11, QFont::DemiBold).isNull());
    EXPECT_TRUE(symbolImage(QStringLiteral("plus"), 0, QFont::DemiBold).isNull());

    // A theme that has the icon wins.
    QTemporaryDir themes;
    ASSERT_TRUE(QDir(themes.path()).mkpath(QStringLiteral("probe/16")));
    QFile index(themes.filePath(QStringLiteral("probe/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=probe\nDirectories=16\n\n[16]\nSize=16\nType=Threshold\n");
    // Closed before the theme is used, so that the buffered text is in the file when Qt reads it.
    index.close();
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(themes.filePath(QStringLiteral("probe/16/format-text-bold.png"))));
    // Search paths and theme name are global to the application, so both are kept to be restored.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("probe"));
    // Both images are fetched while the probe theme is set, and the old theme is restored before
    // the checks. A failing ASSERT returns from the test at once and would otherwise leave the
    // probe theme in place for the tests after it.
    const QImage bold = symbolImage(QStringLiteral("bold"), 13, QFont::Medium);
    const QImage link = symbolImage(QStringLiteral("link"), 13, QFont::Medium);
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(searchPaths);
    ASSERT_FALSE(bold.isNull());
    // The theme's icon is a filled square, so it is opaque right into the corner, where our own
    // drawing is transparent. The theme has no icon for the link, so that one falls back to our
    // drawing and its corner stays clear.
    EXPECT_EQ(bold.pixelColor(1, 1).alpha(), 255);
    ASSERT_FALSE(link.isNull());
    EXPECT_EQ(link.pixelColor(1, 1).alpha(), 0);
}

} // namespace

#include "HeaderTests.moc"
