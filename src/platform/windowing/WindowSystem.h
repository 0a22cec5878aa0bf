#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class QWindow;

// What floating note windows need of the window system beyond what Qt offers: whether a
// compositing manager draws translucent windows, window states that Qt has no API for, and
// handing the keyboard back to the window outside this application that had it before.
// Main thread only.
class WindowSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The one for the platform the application runs on (X11, or one that leaves everything to
    // Qt elsewhere). It belongs to the application object.
    static WindowSystem &current();

    // Without a compositing manager a translucent window shows its transparent parts as black:
    // such windows are drawn opaque and cut to shape instead.
    virtual bool isCompositing() const = 0;
    // Keeps the window above normal windows, on every virtual desktop, out of task bars, pagers
    // and window lists. Call before each time it is shown: window managers forget these states
    // when a window is hidden.
    virtual void makeFloating(QWindow &window) = 0;
    // Whether windows are stacked as the application asks, no window manager arranging them:
    // stacking a window below another then costs next to nothing, and a window that ends up
    // covered is never drawn. A window manager restacks all its windows for every request.
    virtual bool stacksAsAsked() = 0;
    // Puts the window right below its sibling, a window of this application, where windows
    // stack as asked; call as it is about to be shown.
    virtual void stackBelow(QWindow &window, QWindow &sibling) = 0;
    // Sends what is waiting for the window system now rather than when the event loop next
    // waits: a request that must not wait for the rest of the launch.
    virtual void flush() { }
    // Asks the window manager to let the user move the window, or not (its own moves, such as
    // dragging with a modifier held, included); the window keeps no decorations. Window flags
    // set through Qt afterwards drop the request: make it again after them.
    virtual void setMovable(QWindow &window, bool movable) = 0;
    // Gives the keyboard back to the last window of another application that had it, when there
    // is one and it still exists.
    virtual void giveBackFocus() = 0;
    // Gives the keyboard to a window of this application that the window manager leaves alone
    // (a popup, which only grabs the keyboard). Hiding the window that had the keyboard then
    // no longer takes it away from the application.
    virtual void takeKeyboard(QWindow &window) = 0;
    // Asks where the window really is on the screen (its top-left corner in Qt's coordinates).
    // `answer` comes later, on this thread, once the window system has said; it never comes
    // where the window system cannot tell or the window has gone. Qt's own idea can be stale
    // right after a window manager has taken the window in. Nothing waits for the answer, which
    // matters while a window manager is busy taking in hundreds of windows.
    virtual void askFramePosition(QWindow &window, std::function<void(QPoint)> answer) = 0;

Q_SIGNALS:
    void compositingChanged(bool compositing);
};
