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
    void giveBackFocus() override { ++focusGivenBack; }
    std::optional<QPoint> framePosition(QWindow &) override { return actualPosition; }

    void setCompositing(bool on)
    {
        compositing = on;
        Q_EMIT compositingChanged(on);
    }

    bool compositing = true;
    bool stacks = false;
    QList<QWindow *> floated;
    QList<std::pair<QWindow *, QWindow *>> stacked;
    int focusGivenBack = 0;
    std::optional<QPoint> actualPosition;
};
