#include "windows/HeldDrawing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

void HeldDrawing::hold(QWidget &window, bool first)
{
    if (!window.updatesEnabled())
        return;
    window.setUpdatesEnabled(false);
    if (first)
        m_held.emplace_front(&window);
    else
        m_held.emplace_back(&window);
}

void HeldDrawing::drawSome(std::chrono::milliseconds budget)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!m_held.empty()) {
        const QPointer<QWidget> window = m_held.front();
        m_held.pop_front();
        if (window)
            draw(*window);
        if (std::chrono::milliseconds(elapsed.elapsed()) >= budget)
            break;
    }
}

void HeldDrawing::drawNow(QWidget &window)
{
    const auto found = std::find(m_held.begin(), m_held.end(), &window);
    if (found == m_held.end())
        return;
    m_held.erase(found);
    draw(window);
}

void HeldDrawing::releaseAll()
{
    for (const QPointer<QWidget> &window : std::exchange(m_held, {})) {
        if (window)
            window->setUpdatesEnabled(true);
    }
}

void HeldDrawing::draw(QWidget &window)
{
    // Asks for the whole window to be painted, then paints it at once: a window the X server
    // has not yet exposed keeps the request until it is.
    window.setUpdatesEnabled(true);
    QCoreApplication::sendPostedEvents(&window, 0);
}
