#pragma once

#include "platform/windowing/WindowSystem.h"

#include <QWindow>

// Records what the panels ask of the window system; compositing is switched by the test.
class FakeWindowSystem final : public WindowSystem {
public:
    bool isCompositing() const override { return compositing; }
    void makeFloating(QWindow &window) override { floated.append(&window); }
    bool stacksAsAsked() override { return stacks; }
    void stackBelow(QWindow &window, QWindow &sibling) override
    {
        stacked.append(std::pair(&window, &sibling));
    }
    void setMovable(QWindow &window, bool movable) override { movableRequests.append({&window, movable}); }
    void giveBackFocus() override { ++focusGivenBack; }
    void takeKeyboard(QWindow &window) override { keyboardTakenBy = &window; }
    void askFramePosition(QWindow &, std::function<void(QPoint)> answer) override
    {
        if (actualPosition)
            answer(*actualPosition);
    }

    void setCompositing(bool on)
    {
        compositing = on;
        Q_EMIT compositingChanged(on);
    }

    bool compositing = true;
    bool stacks = false;
    QList<QWindow *> floated;
    QList<std::pair<QWindow *, QWindow *>> stacked;
    // Whether the window manager was asked to let the user move a window, request by request.
    QList<std::pair<QWindow *, bool>> movableRequests;
    int focusGivenBack = 0;
    QWindow *keyboardTakenBy = nullptr;
    std::optional<QPoint> actualPosition;
};
