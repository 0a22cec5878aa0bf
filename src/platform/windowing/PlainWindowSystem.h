#pragma once

#include "platform/windowing/WindowSystem.h"

// Where Qt's own window flags are all there is (Wayland, offscreen): windows are composited,
// and the window states and focus are left to the platform.
class PlainWindowSystem final : public WindowSystem {
    Q_OBJECT
public:
    using WindowSystem::WindowSystem;

    bool isCompositing() const override { return true; }
    void makeFloating(QWindow &) override { }
    bool stacksAsAsked() override { return false; }
    void stackBelow(QWindow &, QWindow &) override { }
    void setMovable(QWindow &, bool) override { }
    void giveBackFocus() override { }
    void takeKeyboard(QWindow &) override { }
    void askFramePosition(QWindow &, std::function<void(QPoint)>) override { }
};
