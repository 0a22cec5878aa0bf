#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <deque>

// Windows that come on screen together are drawn once the last of them is mapped. Drawn as each
// is exposed, a window's image goes to the X server ahead of the requests that make and map the
// windows after it, which then wait behind it: the last window maps far later. A held window
// ignores its exposure; drawn, it fills what was exposed of it, and one covered entirely by the
// others waits until it shows. Main thread only.
class HeldDrawing {
public:
    // Holds back the drawing of a window about to be shown; `first` ones are drawn before the
    // others held (those that end up in front).
    void hold(QWidget &window, bool first);
    bool isEmpty() const { return m_held.empty(); }
    // Draws held windows, for as long as the budget allows (one at the least).
    void drawSome(std::chrono::milliseconds budget);
    // Draws this window now, if it is held.
    void drawNow(QWidget &window);
    // Lets every held window draw as it is exposed again, drawing none now: they are hidden.
    void releaseAll();

private:
    static void draw(QWidget &window);

    std::deque<QPointer<QWidget>> m_held;
};
