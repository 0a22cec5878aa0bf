#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <xcb/xcb.h>

// A virtual X display of its own for one test, with a window of one colour on it.
class XvfbServer {
public:
    XvfbServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        // Display numbers far from those xvfb-run picks; a taken one makes Xvfb quit, and the
        // next is tried.
        for (int attempt = 0; attempt < 20 && !m_connection; ++attempt) {
            const int number = 300 + (int(QCoreApplication::applicationPid()) + attempt * 7) % 600;
            m_name = ":" + QByteArray::number(number);
            m_server.start(QStringLiteral("Xvfb"),
                {QString::fromLatin1(m_name), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            (void)QTest::qWaitFor(
                [this] { return connect() || m_server.state() == QProcess::NotRunning; }, 60000);
            if (!m_connection)
                stop();
        }
    }
    ~XvfbServer()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        stop();
    }

    bool isRunning() const { return m_connection != nullptr; }
    QByteArray name() const { return m_name; }

    // A mapped window filling `area` with 0xRRGGBB.
    void showWindow(const QRect &area, uint32_t rgb)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {rgb, 1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(area.x()),
            int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
            values);
        xcb_map_window(m_connection, window);
        // A round trip: the window is on screen once the server has answered.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    bool connect()
    {
        xcb_connection_t *connection = xcb_connect(m_name.constData(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        m_connection = connection;
        return true;
    }
    void stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(60000);
        }
    }

    QProcess m_server;
    QByteArray m_name;
    xcb_connection_t *m_connection = nullptr;
};
