#include "windows/NotePanel.h"

#include "platform/windowing/WindowSystem.h"
#include "windows/NoteBackgroundView.h"
#include "windows/ScreenCoordinates.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <cmath>

namespace {

// Near a corner, a band this long on each edge resizes both edges, so corners are easy to grab.
constexpr int cornerReach = 12;

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling
            = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

// The note's rounded body to the pixel: a pixel belongs to it when its centre does. Rows with
// the same inset make one band, the same at both sides; fewer rectangles are less work for the
// X server whenever windows overlap.
QRegion bodyRegion(QSize size, qreal radius)
{
    QRegion region;
    int row = 0;
    const auto inset = [radius](int y) {
        const qreal dy = radius - (y + 0.5);
        if (dy <= 0)
            return 0;
        return int(std::ceil(radius - std::sqrt(radius * radius - dy * dy) - 0.5));
    };
    const int height = size.height();
    // The bottom half mirrors the top one; an odd middle row is its own mirror.
    const int half = (height + 1) / 2;
    while (row < half) {
        const int cut = inset(row);
        int end = row + 1;
        while (end < half && inset(end) == cut)
            ++end;
        if (cut == 0)
            end = height - row;
        const QRect band(cut, row, size.width() - 2 * cut, end - row);
        region += band;
        if (cut != 0)
            region += QRect(cut, height - end, band.width(), band.height());
        row = end;
    }
    return region;
}

} // namespace

NotePanel::NotePanel(const QRectF &contentRect, const QString &title)
    : NotePanel(contentRect, WindowSystem::current(), title)
{ }

NotePanel::NotePanel(const QRectF &contentRect, WindowSystem &windowSystem, const QString &title)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_windowSystem(windowSystem)
{
    // An alpha channel only where a compositing manager draws it: without one the X server
    // keeps an offscreen copy of each such window and still shows it opaque. The visual of a
    // native window cannot change later: a panel made before a compositing manager started
    // keeps its shape, and its opacity still applies.
    if (m_windowSystem.isCompositing())
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Notes are seldom the active window, and their header buttons act on the first click: what
    // a button does shows when the pointer rests on it, in any note.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setGeometry(ScreenCoordinates::current().toQtRect(contentRect));
    // Named before the native window exists, which then takes the title as it is made.
    setWindowTitle(title);
    create();
    windowHandle()->installEventFilter(this);
    connect(&m_windowSystem, &WindowSystem::compositingChanged, this, [this] {
        updateShape();
        update();
    });
    updateShape();
}

void NotePanel::setContentView(QWidget *view)
{
    m_contentView = view;
    view->setParent(this);
    view->setGeometry(rect());
}

QRectF NotePanel::frame() const
{
    return ScreenCoordinates::current().fromQt(geometry());
}

void NotePanel::setFrame(const QRectF &frame)
{
    setGeometry(ScreenCoordinates::current().toQtRect(frame));
}

void NotePanel::setFrameOrigin(QPointF origin)
{
    move(ScreenCoordinates::current().toQtTopLeft(origin, height()));
}

bool NotePanel::ignoresMouseEvents() const
{
    return windowHandle()->flags().testFlag(Qt::WindowTransparentForInput);
}

void NotePanel::setIgnoresMouseEvents(bool ignores)
{
    if (ignores == ignoresMouseEvents())
        return;
    windowHandle()->setFlag(Qt::WindowTransparentForInput, ignores);
    // Qt has just restated what the window manager may do with the window.
    if (!m_movable)
        m_windowSystem.setMovable(*windowHandle(), false);
}

void NotePanel::setMovable(bool movable)
{
    if (movable == m_movable)
        return;
    m_movable = movable;
    m_windowSystem.setMovable(*windowHandle(), movable);
}

void NotePanel::giveBackFocus()
{
    if (!isKeyWindow())
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    m_windowSystem.giveBackFocus();
}

void NotePanel::showBelow(const NotePanel &above)
{
    m_stackBelow = &above;
    show();
    m_stackBelow.clear();
}

void NotePanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelOperation();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotePanel::showEvent(QShowEvent *event)
{
    // Sent before the window is mapped, so the window manager sees the states as it maps it.
    m_windowSystem.makeFloating(*windowHandle());
    if (m_stackBelow)
        m_windowSystem.stackBelow(*windowHandle(), *m_stackBelow->windowHandle());
    m_positionChecked = false;
    QWidget::showEvent(event);
}

void NotePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_contentView)
        m_contentView->setGeometry(rect());
    updateShape();
}

void NotePanel::updateShape()
{
    if (m_windowSystem.isCompositing() && testAttribute(Qt::WA_TranslucentBackground)) {
        clearMask();
        return;
    }
    // Notes mostly share a size: the last shape made serves the next window.
    static QSize lastSize;
    static QRegion lastShape;
    if (size() != lastSize) {
        lastSize = size();
        lastShape = bodyRegion(size(), NoteBackgroundView::cornerRadius);
    }
    setMask(lastShape);
}

Qt::Edges NotePanel::resizeEdges(QPoint position) const
{
    const int x = position.x();
    const int y = position.y();
    if (!rect().contains(position))
        return {};
    Qt::Edges edges;
    const bool nearLeft = x < resizeBand;
    const bool nearRight = x >= width() - resizeBand;
    const bool nearTop = y < resizeBand;
    const bool nearBottom = y >= height() - resizeBand;
    if (nearLeft || (x < cornerReach && (nearTop || nearBottom)))
        edges |= Qt::LeftEdge;
    if (nearRight || (x >= width() - cornerReach && (nearTop || nearBottom)))
        edges |= Qt::RightEdge;
    if (nearTop || (y < cornerReach && (nearLeft || nearRight)))
        edges |= Qt::TopEdge;
    if (nearBottom || (y >= height() - cornerReach && (nearLeft || nearRight)))
        edges |= Qt::BottomEdge;
    // Resizing from the left or top would move the corner that stays put.
    if (!m_movable)
        edges &= Qt::RightEdge | Qt::BottomEdge;
    return edges;
}

bool NotePanel::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse events reach the window before any widget in it: the edges resize the panel
    // whatever lies under them, as the frame of a decorated window would.
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() == Qt::NoButton)
            showResizeCursor(resizeEdges(mouse->position().toPoint()), mouse->position().toPoint());
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Qt::Edges edges = resizeEdges(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && edges && windowHandle()->startSystemResize(edges))
            return true;
        break;
    }
    case QEvent::Leave:
        showResizeCursor({}, QPoint(-1, -1));
        break;
    case QEvent::Expose:
        // Once the window manager has taken the window in, Qt follows its moves by itself.
        if (!m_positionChecked && windowHandle()->isExposed()) {
            m_positionChecked = true;
            syncPosition();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NotePanel::syncPosition()
{
    // A window manager that takes the window in may leave Qt believing it sits at the corner of
    // its frame; the frame, the placements and the drags read the position from Qt.
    m_windowSystem.askFramePosition(*windowHandle(), [panel = QPointer<NotePanel>(this)](QPoint actual) {
        if (panel && actual != panel->pos())
            panel->move(actual);
    });
}

void NotePanel::showResizeCursor(Qt::Edges edges, QPoint position)
{
    if (edges == m_cursorEdges)
        return;
    m_cursorEdges = edges;
    if (edges) {
        windowHandle()->setCursor(cursorFor(edges));
        return;
    }
    // Back to the cursor of the widget under the pointer, which Qt sets only on entering it.
    const QWidget *under = childAt(position);
    windowHandle()->setCursor(under ? under->cursor() : cursor());
}
