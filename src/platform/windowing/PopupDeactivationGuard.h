#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

// Keeps a popup open through a deactivation of the application that undoes itself.
//
// A popup's keyboard grab moves the X focus from the window that had it to the popup in one
// step, but the two halves can reach the event loop apart on a busy machine. Qt then takes the
// loss alone for the application losing the focus and closes every popup, a moment before the
// popup's own gain arrives. A close that comes with a deactivation therefore waits: the popup
// stays if the application is active again within the grace, and closes after it otherwise.
class PopupDeactivationGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr int graceMs = 400;

    // Owned by the popup, which it watches from now on.
    explicit PopupDeactivationGuard(QWidget &popup);

    // Whether a close that came with a deactivation waits for the grace to end.
    bool isHoldingAClose() const { return m_grace.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeIfStillInactive();

    QWidget &m_popup;
    // The state last announced: a deactivation closes popups before it is announced.
    Qt::ApplicationState m_announcedState;
    QTimer m_grace;
    bool m_closingForGood = false;
};
