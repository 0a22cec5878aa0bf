#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <memory>
#include <optional>

class OnboardingView;
class QWidget;
class TrayHost;

// Owns the first-run window and its pages. Past the first page it sets the welcome note
// beside the window, so the note the pages talk about can be seen. However the user closes the
// window, onboarding is then complete and the keyboard goes back to where the user came from;
// quitting the application while it is open completes nothing.
class OnboardingWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize minimumSize {720, 600};
    static constexpr QSize maximumSize {1280, 840};
    // Where the welcome note goes: this far right of the window's centre (64 beyond the
    // pages' column), its middle this far above it, and at least this far inside the screen.
    static constexpr qreal noteOffsetX = 264;
    static constexpr qreal noteOffsetY = 40;
    static constexpr qreal screenMargin = 12;

    explicit OnboardingWindowController(TrayHost &controller, QObject *parent = nullptr);
    ~OnboardingWindowController() override;

    // Built with the controller, centred on its screen, never replaced; not shown here.
    QWidget *window() const { return m_window.get(); }
    OnboardingView &view() const { return *m_view; }

    // 86 % of the available width and 88 % of the available height, rounded, then kept
    // within 720 x 600 ... 1280 x 840 and never larger than the available size. No screen:
    // 1238 x 770.
    static QSize windowSize(const std::optional<QSize> &availableScreenSize);
    // A window frame (title bar and borders included) moved, and made smaller where it must,
    // to lie inside the available area of its screen.
    static QRect fittedFrame(const QRect &frame, const QRect &available);
    // The origin (bottom-left, y up) of a note of `noteSize` beside a window of frame
    // `window`, kept inside the visible frame of the window's screen when it is on one.
    static QPointF welcomeNoteOrigin(
        const QRectF &window, const QSizeF &noteSize, const std::optional<QRectF> &visibleFrame);

    // The view's page change: any page past the first places the welcome note.
    void pageDidChange(int page);
    // The view's finish: closes the window, which completes onboarding.
    void closeWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Records that onboarding is done, so the next launch does not show it again.
    void finish();
    void placeWelcomeNote();
    // The window's frame inside the screen's available area, whose title bar would otherwise go
    // above a small or scaled screen; done once the window manager has framed the window.
    void fitToScreen();

    TrayHost &m_controller;
    std::unique_ptr<QWidget> m_window;
    OnboardingView *m_view;
    bool m_quitting = false;
    bool m_fitted = false;
};
