#pragma once

#include "platform/windowing/WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

struct xcb_connection_t;
struct xcb_configure_notify_event_t;

// The window system on X11, through the EWMH conventions: window states and desktops are
// properties read by the window manager, the compositing manager owns the selection
// _NET_WM_CM_S<screen>, and the active window is the root property _NET_ACTIVE_WINDOW, whose
// changes this class follows to know which window of another application had the keyboard.
class X11WindowSystem final : public WindowSystem, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // None when the application does not run on X11.
    static X11WindowSystem *create(QObject *parent);
    ~X11WindowSystem() override;

    bool isCompositing() const override { return m_compositing; }
    void makeFloating(QWindow &window) override;
    bool stacksAsAsked() override { return !hasWindowManager(); }
    void stackBelow(QWindow &window, QWindow &sibling) override;
    void flush() override;
    void setMovable(QWindow &window, bool movable) override;
    void giveBackFocus() override;
    void takeKeyboard(QWindow &window) override;
    void askFramePosition(QWindow &window, std::function<void(QPoint)> answer) override;

private:
    struct Atoms;
    X11WindowSystem(xcb_connection_t *connection, int screenNumber, QObject *parent);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void trustPositionUnderRoot(xcb_configure_notify_event_t &event) const;
    bool readCompositing() const;
    void noteActiveWindow();
    bool isOwnWindow(quint32 window) const;
    bool exists(quint32 window) const;
    bool hasWindowManager();
    bool readWindowManager() const;
    void collectFramePositions();
    // Keeps from Qt the notification that a request of this class's, about a window not yet
    // shown, brings: Qt answers each by asking the X server again what it knows already.
    void keepNoticeFromQt(quint32 window, quint8 eventType, unsigned int sequence);
    // Whether an event (its response type, the sequence number it came after, the window it is
    // about) is such a notification; forgets those that came or never will.
    bool isNoticeKeptFromQt(quint8 responseType, quint32 sequence, quint32 window);

    xcb_connection_t *m_connection;
    quint32 m_root = 0;
    std::unique_ptr<Atoms> m_atoms;
    quint8 m_xfixesFirstEvent = 0;
    bool m_compositing = false;
    // Whether a window manager runs, once asked.
    std::optional<bool> m_windowManager;
    // The last active window that belongs to another application; 0 when none is known.
    quint32 m_lastForeignActive = 0;
    // Frame positions asked for and not yet answered, in the order asked (the order the
    // replies come in); looked for on a short timer while there are any.
    struct PositionAsked {
        unsigned int sequence;
        QPointer<QWindow> window;
        std::function<void(QPoint)> answer;
    };
    std::deque<PositionAsked> m_positionsAsked;
    QTimer m_positionReplies;
    // The notifications kept from Qt still to come: the window, the event's type and the
    // request that brings it.
    struct KeptNotice {
        quint32 window;
        quint8 eventType;
        unsigned int sequence;
    };
    std::vector<KeptNotice> m_keptNotices;
    // Windows of the application whose parent is another window than the root: a window
    // manager's frame, the tray.
    std::unordered_set<quint32> m_heldInside;
};
