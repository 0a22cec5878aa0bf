/*
 * Paints a note's title strip and turns clicks, drags and double clicks on it into calls on a
 * delegate. Title, pin and visibility state is stored in plain members first, so it can be set
 * before the child widgets exist; makeControls() reads it when it builds them. Layout sets the
 * label's width and then elides the title to it. A drag runs from press through moves to release
 * over shared tracking fields, converting between Qt's y-down positions and the delegate's y-up
 * ones.
 */
#include "windows/NoteHeaderView.h"

#include "editor/EditorStyle.h"
#include "model/NotePalette.h"
#include "windows/NoteBackgroundView.h"
#include "windows/ScreenCoordinates.h"
#include "windows/SymbolButton.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace {

constexpr qreal headerSymbolSize = 11;
constexpr qreal pinSymbolSize = 10;
constexpr int titlePixelSize = 12;
// The pin indicator overlaps the delete button by this much.
constexpr int pinOverlap = 2;
// The menu opens this far below the menu button.
constexpr int menuGap = 4;

} // namespace

NoteHeaderView::NoteHeaderView(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(stripHeight);
    setAccessibleName(tr("Note title bar. Drag to move, double-click to collapse."));
}

NoteHeaderView::~NoteHeaderView() = default;

// Runs its body once: the label is assigned first and is what hasControls() tests, so later calls
// return at once.
void NoteHeaderView::makeControls()
{
    if (hasControls())
        return;
    m_titleLabel = new QLabel(this);
    m_deleteButton = makeButton("xmark", headerSymbolSize, tr("Delete Note"));
    m_pinButton = makeButton("pin.fill", pinSymbolSize, tr("Pinned in Place. Click to unpin."));
    m_newButton = makeButton("plus", headerSymbolSize, tr("New Note"));
    m_menuButton = makeButton("ellipsis", headerSymbolSize, tr("Note Options"));
    // The delete button sits above the pin indicator where they overlap.
    m_deleteButton->raise();

    // The font has to be set before layoutChildren(), which takes the label's height and the
    // elision from it.
    QFont font = m_titleLabel->font();
    font.setPixelSize(titlePixelSize);
    font.setWeight(QFont::Medium);
    m_titleLabel->setFont(font);
    // A title that looks like HTML is shown as typed; by default QLabel would guess the format
    // from the text.
    m_titleLabel->setTextFormat(Qt::PlainText);
    applyTextColor();

    // The delegate is looked up at each click rather than captured, so a later setDelegate() or a
    // destroyed delegate is respected.
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
        if (auto *d = delegate())
            d->requestDelete();
    });
    connect(m_newButton, &QAbstractButton::clicked, this, [this] {
        if (auto *d = delegate())
            d->newNoteBeside();
    });
    connect(m_pinButton, &QAbstractButton::clicked, this, [this] {
        if (auto *d = delegate())
            d->unpin();
    });
    connect(m_menuButton, &QAbstractButton::clicked, this, &NoteHeaderView::showNoteMenu);

    // Made into a header that may already show: each shows or hides as the header's state says.
    m_titleLabel->setVisible(m_showsTitle);
    m_pinButton->setVisible(m_isPinned);
    // Until now the buttons have been transparent: showing them would have made them.
    for (SymbolButton *button : {m_deleteButton, m_newButton, m_menuButton}) {
        button->setAlphaValue(0);
        button->setVisible(true);
    }
    layoutChildren();
}

SymbolButton *NoteHeaderView::makeButton(const char *symbol, qreal pointSize, const QString &title)
{
    auto *button = new SymbolButton(this);
    button->setSymbol(QString::fromLatin1(symbol), pointSize, QFont::DemiBold);
    button->setTitle(title);
    return button;
}

// Only a QObject delegate can be noticed as gone. Any other is returned as stored, so its owner
// must call setDelegate(nullptr) before destroying it.
NoteHeaderViewDelegate *NoteHeaderView::delegate() const
{
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void NoteHeaderView::setDelegate(NoteHeaderViewDelegate *delegate)
{
    m_delegate = delegate;
    // The interface does not derive from QObject, so this casts across to the other base of the
    // concrete class. A null delegate gives null here, and delegate() then returns the null
    // m_delegate.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

void NoteHeaderView::setNoteColor(NoteColor color)
{
    m_noteColor = color;
    update();
}

void NoteHeaderView::setTitle(const QString &title)
{
    m_title = title;
    updateTitleText();
}

void NoteHeaderView::setShowsTitle(bool shows)
{
    // Stored before titleLabel() is called, since that may run makeControls(), which reads it.
    // Hiding a label that does not exist yet builds nothing.
    m_showsTitle = shows;
    if (shows || hasControls())
        titleLabel()->setVisible(shows);
}

void NoteHeaderView::setPinned(bool pinned)
{
    m_isPinned = pinned;
    if (pinned || hasControls())
        pinButton()->setVisible(pinned);
}

void NoteHeaderView::applyControlsVisibility(bool animated)
{
    if (m_controlsVisible)
        makeControls();
    if (!hasControls())
        return;
    const qreal target = m_controlsVisible ? 1 : 0;
    // The finished group is kept, so m_fade stays valid until the next call. Deleting it also
    // deletes its child animations, which would otherwise compete with the new ones for the same
    // property.
    if (m_fade) {
        m_fade->stop();
        delete m_fade;
        m_fade = nullptr;
    }
    SymbolButton *const faded[] = {m_deleteButton, m_newButton, m_menuButton};
    if (animated) {
        m_fade = new QParallelAnimationGroup(this);
        for (SymbolButton *button : faded) {
            auto *animation = new QPropertyAnimation(button, "alphaValue", m_fade);
            animation->setDuration(fadeMilliseconds);
            // With no start value, the animation begins at the button's current alpha: a fade-in
            // turned back at 0.4 goes from 0.4 to 0 without a jump.
            animation->setEndValue(target);
            m_fade->addAnimation(animation);
        }
        m_fade->start();
    } else {
        for (SymbolButton *button : faded)
            button->setAlphaValue(target);
    }
    m_pinButton->setAlphaValue(1);
}

void NoteHeaderView::showNoteMenu()
{
    NoteHeaderViewDelegate *d = delegate();
    if (!d)
        return;
    QMenu *menu = d->makeNoteMenu();
    if (!menu)
        return;
    // popup() returns while the menu is still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // On a header without controls this builds them and lays them out, so the position mapped
    // below is already right.
    const SymbolButton *anchor = menuButton();
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + menuGap)));
}

void NoteHeaderView::paintEvent(QPaintEvent *)
{
    NoteBackgroundView::paintBar(*this, m_noteColor);
}

void NoteHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void NoteHeaderView::layoutChildren()
{
    if (!hasControls())
        return;
    const int side = SymbolButton::side;
    const int top = (stripHeight - side) / 2;
    m_deleteButton->move(buttonMargin, top);
    m_pinButton->move(buttonMargin + side - pinOverlap, top);
    m_menuButton->move(width() - buttonMargin - side, top);
    m_newButton->move(m_menuButton->x() - side, top);
    // With the new-note button at x = 200 the title gets 200 - 22 - 46 = 132 pixels; in a very
    // narrow window the width stops at 0.
    const int titleWidth = std::max(0, m_newButton->x() - titleTrailingGap - titleLeading);
    const int titleHeight = m_titleLabel->sizeHint().height();
    m_titleLabel->setGeometry(titleLeading, (stripHeight - titleHeight) / 2, titleWidth, titleHeight);
    // Comes after setGeometry(), because the elision reads the label's new width.
    updateTitleText();
}

// Elides from m_title, not from the label's shortened text, so widening the note brings the full
// title back.
void NoteHeaderView::updateTitleText()
{
    if (!hasControls())
        return;
    // A long title ends in an ellipsis before the gap to the new-note button.
    const QString shown
        = m_titleLabel->fontMetrics().elidedText(m_title, Qt::ElideRight, m_titleLabel->width());
    m_titleLabel->setText(shown);
}

void NoteHeaderView::applyTextColor()
{
    QPalette labelPalette = m_titleLabel->palette();
    labelPalette.setColor(QPalette::WindowText, EditorStyle::textColor().resolved(appearanceOf(palette())));
    m_titleLabel->setPalette(labelPalette);
}

void NoteHeaderView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        // The label carries an explicit colour, which does not follow the header's palette, so it
        // is resolved again. Setting the label's palette sends no change event to the header, so
        // this does not recurse.
        if (hasControls())
            applyTextColor();
        update();
    }
    QWidget::changeEvent(event);
}

void NoteHeaderView::mousePressEvent(QMouseEvent *event)
{
    NoteHeaderViewDelegate *d = delegate();
    if (event->button() == Qt::RightButton) {
        showNoteMenu();
        return;
    }
    if (event->button() != Qt::LeftButton || !d || !window())
        return;
    // m_tracking stays false for a pinned note, so the moves and the release that follow are
    // ignored.
    if (d->isPinned())
        return;
    m_tracking = true;
    m_moved = false;
    m_pressPosition = event->globalPosition();
    // The window's corner from the press itself (global position less the position in the
    // window), both as the window system reported them: true even when Qt's idea of where the
    // window is lags behind.
    QWidget *panel = window();
    const QPointF corner = m_pressPosition - mapTo(panel, event->position());
    // With y up, the rectangle's smallest y is its lower edge: topLeft() here is the window's
    // bottom-left corner on screen.
    m_startOrigin = ScreenCoordinates::current().fromQt(QRectF(corner, QSizeF(panel->size()))).topLeft();
}

void NoteHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    NoteHeaderViewDelegate *d = delegate();
    if (!m_tracking || !d || !(event->buttons() & Qt::LeftButton))
        return;
    // From where the pointer is now, not from the last step: the window follows the pointer
    // exactly, whatever snapping did before.
    const QPointF delta = event->globalPosition() - m_pressPosition;
    // Qt's y grows downwards, so it is subtracted: from origin (460, 600), a pointer 30 right and
    // 10 down proposes (490, 590).
    const QPointF proposed(m_startOrigin.x() + delta.x(), m_startOrigin.y() - delta.y());
    const QPointF origin = d->snappedOrigin(proposed, event->modifiers() & Qt::AltModifier);
    QWidget *panel = window();
    panel->move(ScreenCoordinates::current().toQtTopLeft(origin, panel->height()));
    // Set even when snapping leaves the window where it was.
    m_moved = true;
}

void NoteHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_tracking)
        return;
    m_tracking = false;
    // A plain click ends here, without dragEnded().
    if (!m_moved)
        return;
    m_moved = false;
    if (NoteHeaderViewDelegate *d = delegate())
        d->dragEnded();
}

void NoteHeaderView::enterEvent(QEnterEvent *event)
{
    // Where the pointer goes, a click may follow.
    makeControls();
    QWidget::enterEvent(event);
}

void NoteHeaderView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt delivers the second press as this event instead of a press. With tracking off, the
    // release that follows ends no drag, and moves before it do not shift the window.
    m_tracking = false;
    if (NoteHeaderViewDelegate *d = delegate())
        d->toggleCollapsed();
}
