/*
 * Places the tray's drop-down on screen, holds one replaceable content widget and reports when it
 * goes. Setting content retires the previous widget first. Showing resets what the last closing
 * left behind, then picks a spot near the anchor that fits its screen. A press outside is recorded
 * before the popup closes, so whoever hears closed() can still ask where it landed.
 */
#include "tray/PopoverWindow.h"

#include "platform/windowing/PopupDeactivationGuard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

PopoverWindow::PopoverWindow(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("LumivanePopover"));
    setWindowTitle(tr("Lumivane"));
    setFixedSize(contentSize);
    new PopupDeactivationGuard(*this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void PopoverWindow::setContent(QWidget *content)
{
    clearContent();
    m_content = content;
    content->setParent(this);
    layout()->addWidget(content);
}

void PopoverWindow::clearContent()
{
    if (!m_content)
        return;
    // The old widget leaves the layout at once but is only destroyed from the event loop, since a
    // signal of its own may have led here.
    layout()->removeWidget(m_content);
    m_content->hide();
    m_content->deleteLater();
    m_content = nullptr;
}

void PopoverWindow::showBelow(const QRect &anchor)
{
    m_anchor = anchor;
    m_closingPress.reset();
    setAttribute(Qt::WA_NoMouseReplay, false);
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint origin(anchor.center().x() - width() / 2, anchor.bottom() + 1);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // With the anchor centred at x 1900 on an area 0 to 1919, the origin 1735 is pulled back
        // to 1590. The inner max keeps the upper bound from falling below the lower one on a
        // narrow screen.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        // A tray at the bottom edge: hang above the icon instead.
        if (origin.y() + height() > area.bottom() + 1)
            origin.setY(std::max(area.top(), anchor.top() - height()));
    }
    move(origin);
    show();
    raise();
    activateWindow();
}

void PopoverWindow::mousePressEvent(QMouseEvent *event)
{
    if (!rect().contains(event->position().toPoint())) {
        m_closingPress = event->globalPosition().toPoint();
        // A click on the icon closes the popover and must not reach the icon again, which
        // would open it anew.
        if (m_anchor.contains(*m_closingPress))
            setAttribute(Qt::WA_NoMouseReplay);
    }
    // QWidget closes a popup on an outside press, so the position and the replay attribute must be
    // set before this call.
    QWidget::mousePressEvent(event);
}

void PopoverWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopoverWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.25);
    painter.setPen(edge);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PopoverWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}
