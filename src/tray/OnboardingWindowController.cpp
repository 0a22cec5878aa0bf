#include "tray/OnboardingWindowController.h"

#include "model/Note.h"
#include "platform/windowing/WindowSystem.h"
#include "shell/AppIcon.h"
#include "shell/AppSettings.h"
#include "tray/OnboardingView.h"
#include "tray/TrayHost.h"
#include "windows/NotePanel.h"
#include "windows/NoteWindowController.h"
#include "windows/NoteWindowManager.h"
#include "windows/ScreenCoordinates.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

OnboardingWindowController::OnboardingWindowController(TrayHost &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_window(std::make_unique<QWidget>())
{
    std::optional<QSize> available;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry().size();
    m_window->setObjectName(QStringLiteral("OnboardingWindow"));
    m_window->setWindowTitle(tr("Welcome to Lumivane"));
    m_window->setWindowIcon(appIcon());
    m_window->setMinimumSize(available ? minimumSize.boundedTo(*available) : minimumSize);

    // The view's callbacks do nothing once this controller is gone.
    const QPointer<OnboardingWindowController> self(this);
    m_view = new OnboardingView(
        controller,
        [self](int page) {
            if (self)
                self->pageDidChange(page);
        },
        [self] {
            if (self)
                self->closeWindow();
        },
        m_window.get());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setMinimumSize(m_window->minimumSize());
    m_window->resize(windowSize(available));
    // Centred before the native window is made: a move asked of the X server before the window
    // shows is answered while the window manager frames it, when Qt measures a frame not made yet.
    if (const QScreen *screen = m_window->screen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    m_window->installEventFilter(this);
    m_window->createWinId();
    m_window->windowHandle()->installEventFilter(this);
    // A quit closes every window on its way out; that closing is no finishing.
    qApp->installEventFilter(this);
}

OnboardingWindowController::~OnboardingWindowController()
{
    qApp->removeEventFilter(this);
    m_window->removeEventFilter(this);
    m_window->windowHandle()->removeEventFilter(this);
}

bool OnboardingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit)
        m_quitting = true;
    if (watched == m_window.get() && event->type() == QEvent::Close && !m_quitting) {
        qApp->removeEventFilter(this);
        finish();
    }
    // The frame is known only some time after the window shows: looked at as it is exposed,
    // moved or resized until then.
    const bool placed = (watched == m_window->windowHandle() && event->type() == QEvent::Expose)
        || (watched == m_window.get() && (event->type() == QEvent::Move || event->type() == QEvent::Resize));
    if (placed && !m_fitted && m_window->windowHandle()->isExposed())
        fitToScreen();
    return QObject::eventFilter(watched, event);
}

void OnboardingWindowController::fitToScreen()
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    // Read afresh: the frame Qt keeps for the widget can be measured from the window manager's
    // frame while that was still being made, and a move by that frame lands wrong.
    const QMargins margins = m_window->windowHandle()->frameMargins();
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return;
    // Without a window manager there never is a frame; with one, its fit is the last.
    m_fitted = !margins.isNull();
    const QRect frame = m_window->geometry().marginsAdded(margins);
    const QRect fitted = fittedFrame(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    const QRect content = fitted.marginsRemoved(margins);
    m_window->setMinimumSize(m_window->minimumSize().boundedTo(content.size()));
    m_view->setMinimumSize(m_window->minimumSize());
    m_window->setGeometry(content);
}

void OnboardingWindowController::pageDidChange(int page)
{
    if (page > 0)
        placeWelcomeNote();
}

void OnboardingWindowController::closeWindow()
{
    m_window->close();
}

void OnboardingWindowController::finish()
{
    m_controller.settings().setOnboardingCompleted(true);
    WindowSystem::current().giveBackFocus();
}

void OnboardingWindowController::placeWelcomeNote()
{
    const std::shared_ptr<Note> note = m_controller.welcomeNote();
    NoteWindowManager &windows = m_controller.windowManager();
    NoteWindowController *noteWindow = note ? windows.openedWindow(note->id()) : nullptr;
    if (!noteWindow)
        return;
    const ScreenCoordinates coordinates = ScreenCoordinates::current();
    std::optional<QRectF> visibleFrame;
    if (const QScreen *screen = m_window->screen())
        visibleFrame = coordinates.fromQt(screen->availableGeometry());
    NotePanel &panel = noteWindow->panel();
    panel.setFrameOrigin(
        welcomeNoteOrigin(coordinates.fromQt(m_window->frameGeometry()), panel.frame().size(), visibleFrame));
    windows.orderFrontRegardless(note->id());
}

QSize OnboardingWindowController::windowSize(const std::optional<QSize> &availableScreenSize)
{
    const double width = availableScreenSize ? availableScreenSize->width() * 0.86 : 1238.4;
    const double height = availableScreenSize ? availableScreenSize->height() * 0.88 : 770.0;
    const QSize size(
        std::clamp(static_cast<int>(std::lround(width)), minimumSize.width(), maximumSize.width()),
        std::clamp(static_cast<int>(std::lround(height)), minimumSize.height(), maximumSize.height()));
    return availableScreenSize ? size.boundedTo(*availableScreenSize) : size;
}

QRect OnboardingWindowController::fittedFrame(const QRect &frame, const QRect &available)
{
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted;
}

QPointF OnboardingWindowController::welcomeNoteOrigin(
    const QRectF &window, const QSizeF &noteSize, const std::optional<QRectF> &visibleFrame)
{
    qreal x = window.center().x() + noteOffsetX;
    qreal y = window.center().y() - noteSize.height() / 2 + noteOffsetY;
    if (visibleFrame) {
        const qreal minX = visibleFrame->x();
        const qreal maxX = minX + visibleFrame->width();
        const qreal minY = visibleFrame->y();
        const qreal maxY = minY + visibleFrame->height();
        // On a screen too small for the note, its left and bottom edges win.
        x = std::max(minX + screenMargin, std::min(maxX - noteSize.width() - screenMargin, x));
        y = std::max(minY + screenMargin, std::min(maxY - noteSize.height() - screenMargin, y));
    }
    return QPointF(x, y);
}
