#pragma once

#include <QObject>
#include <QSize>
#include <memory>
#include <optional>

class TrayHost;
class QWidget;

// Owns the first-run window. The pages that fill it are still to come; the window itself
// is built, sized and titled as it will be, and closing it, however it closes, completes
// onboarding.
class OnboardingWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize minimumSize {720, 600};
    static constexpr QSize maximumSize {1280, 840};

    explicit OnboardingWindowController(TrayHost &controller, QObject *parent = nullptr);
    ~OnboardingWindowController() override;

    // Built with the controller, never replaced; not shown here.
    QWidget *window() const { return m_window.get(); }

    // 86 % of the available width and 88 % of the available height, rounded, then kept
    // within 720 x 600 ... 1280 x 840. No screen: 1238 x 770.
    static QSize windowSize(const std::optional<QSize> &availableScreenSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Records that onboarding is done, so the next launch does not show it again.
    void finish();

    TrayHost &m_controller;
    std::unique_ptr<QWidget> m_window;
};
