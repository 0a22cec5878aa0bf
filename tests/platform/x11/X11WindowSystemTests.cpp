#include "platform/windowing/X11WindowSystem.h"
#include "support/Waits.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace {

constexpr int patience = 60000;

// Claims the display for a window manager as one does: the root's _NET_SUPPORTING_WM_CHECK
// names a window that exists (here one of the test's own).
void claimForAWindowManager(xcb_connection_t *connection, xcb_window_t check)
{
    const QByteArray name("_NET_SUPPORTING_WM_CHECK");
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr),
        &std::free);
    ASSERT_TRUE(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_flush(connection);
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const QByteArray &name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Counts the notifications about one window that reach Qt. Installed before the window system,
// it sees what the window system lets through.
class NoticesReachingQt : public QAbstractNativeEventFilter {
public:
    NoticesReachingQt(xcb_window_t window, xcb_atom_t states)
        : m_window(window)
        , m_states(states)
    {
        qApp->installNativeEventFilter(this);
    }
    ~NoticesReachingQt() override { qApp->removeNativeEventFilter(this); }

    int configured = 0;
    int statesChanged = 0;

protected:
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY:
            configured += reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window == m_window;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            statesChanged += property->window == m_window && property->atom == m_states;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    xcb_window_t m_window;
    xcb_atom_t m_states;
};

// The windows on the root, bottom first.
QList<xcb_window_t> stackingOrder(xcb_connection_t *connection)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

QList<xcb_atom_t> atomsOf(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr),
        &std::free);
    if (!reply)
        return {};
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    return QList<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
}

} // namespace

// Qt answers a change of a window's states by reading them back, and a restacking by asking for
// the window's position and frame: four questions, each waiting for the X server, for every
// note window that comes on screen.
TEST(X11WindowSystemTest, AWindowFloatedAndStackedBeforeItShowsLeavesQtNothingToAsk)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t *connection = x11->connection();
    const Qt::WindowFlags floating = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    QWindow above;
    above.setFlags(floating);
    above.setGeometry(100, 100, 200, 100);
    above.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&above, generousWaitMs));
    QWindow window;
    window.setFlags(floating);
    window.setGeometry(130, 130, 200, 100);
    window.create();
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t states = atomNamed(connection, "_NET_WM_STATE");
    const NoticesReachingQt notices(id, states);
    const std::unique_ptr<X11WindowSystem> system(X11WindowSystem::create(nullptr));
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->stacksAsAsked());

    system->makeFloating(window);
    system->stackBelow(window, above);
    window.show();
    // The window is exposed after every notification of the requests made before it was mapped,
    // and Qt handles the X server's events in order.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, generousWaitMs));

    EXPECT_EQ(notices.configured, 0);
    EXPECT_EQ(notices.statesChanged, 1) << "Qt's own writing of the states only";
    EXPECT_EQ(window.position(), QPoint(130, 130));
    const QList<xcb_atom_t> written = atomsOf(connection, id, states);
    for (const char *name : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
             "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STAYS_ON_TOP"})
        EXPECT_TRUE(written.contains(atomNamed(connection, name))) << name;
    const QList<xcb_window_t> order = stackingOrder(connection);
    EXPECT_LT(order.indexOf(id), order.indexOf(xcb_window_t(above.winId())));
}

TEST(X11WindowSystemTest, AFramePositionIsAnsweredLaterWithoutWaitingAndNeverForAWindowGone)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    QWindow check;
    check.create();
    claimForAWindowManager(x11->connection(), xcb_window_t(check.winId()));
    const std::unique_ptr<X11WindowSystem> system(X11WindowSystem::create(nullptr));
    ASSERT_NE(system, nullptr);
    QWindow window;
    window.setGeometry(120, 80, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, generousWaitMs));

    std::optional<QPoint> answer;
    system->askFramePosition(window, [&](QPoint position) { answer = position; });
    EXPECT_FALSE(answer) << "the ask waits for nothing";
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, patience));
    EXPECT_EQ(*answer, QPoint(120, 80));

    // Replies come in the order asked: once the later one is in, the earlier one was handled.
    auto gone = std::make_unique<QWindow>();
    gone->create();
    bool goneAnswered = false;
    system->askFramePosition(*gone, [&](QPoint) { goneAnswered = true; });
    gone.reset();
    std::optional<QPoint> later;
    system->askFramePosition(window, [&](QPoint position) { later = position; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.has_value(); }, patience));
    EXPECT_FALSE(goneAnswered);
}

TEST(X11WindowSystemTest, AWindowTakenIntoAFrameKeepsThePlaceItsLastNotifyBeforeGave)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t *connection = x11->connection();
    const std::unique_ptr<X11WindowSystem> system(X11WindowSystem::create(nullptr));
    ASSERT_NE(system, nullptr);
    QWindow window;
    window.setGeometry(120, 80, 200, 100);
    window.create();
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // A frame in the corner, where a window manager makes one before it places it.
    const xcb_window_t frame = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, frame, root, 0, 0, 400, 300, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto configure = [&](xcb_window_t target, quint32 x, quint32 y) {
        const quint32 values[] = {x, y};
        xcb_configure_window(connection, target, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    };
    // Moved while unmapped, then taken into the frame before Qt has read the notify of the move.
    configure(id, 150, 90);
    xcb_reparent_window(connection, id, frame, 0, 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.position() != QPoint(120, 80); }, patience));
    EXPECT_EQ(window.position(), QPoint(150, 90)) << "where the move put it, not the frame's corner";

    // Inside the frame, a notify's position is the frame's business: the place is asked for.
    configure(frame, 300, 200);
    configure(id, 10, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.position() != QPoint(150, 90); }, patience));
    EXPECT_EQ(window.position(), QPoint(310, 220));

    xcb_reparent_window(connection, id, root, 0, 0);
    xcb_destroy_window(connection, frame);
    xcb_flush(connection);
}
