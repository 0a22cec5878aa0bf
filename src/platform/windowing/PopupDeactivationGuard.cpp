/*
 * Delays a popup's close by graceMs when it arrives while the application is being deactivated.
 * The event filter swallows such a close and starts the timer; when that fires,
 * closeIfStillInactive() closes the popup unless the application is active again or the popup is
 * already hidden.
 */
#include "platform/windowing/PopupDeactivationGuard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

PopupDeactivationGuard::PopupDeactivationGuard(QWidget &popup)
    : QObject(&popup)
    , m_popup(popup)
    , m_announcedState(QGuiApplication::applicationState())
{
    m_grace.setSingleShot(true);
    m_grace.setInterval(graceMs);
    connect(&m_grace, &QTimer::timeout, this, &PopupDeactivationGuard::closeIfStillInactive);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { m_announcedState = state; });
    popup.installEventFilter(this);
}

bool PopupDeactivationGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Only the closing that a deactivation makes while it is being delivered waits; any other
    // close, asked for by the user or the program, goes through.
    if (watched == &m_popup && event->type() == QEvent::Close && !m_closingForGood
        && m_announcedState == Qt::ApplicationActive
        && QGuiApplication::applicationState() != Qt::ApplicationActive) {
        event->ignore();
        // Further closes during the wait do not restart the timer, so the 400 ms count from the
        // first one.
        if (!m_grace.isActive())
            m_grace.start();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PopupDeactivationGuard::closeIfStillInactive()
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive || !m_popup.isVisible())
        return;
    // Lets this close through the filter, which could otherwise hold it again if the inactive
    // state has not been announced yet.
    m_closingForGood = true;
    m_popup.close();
    m_closingForGood = false;
}
