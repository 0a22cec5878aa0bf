#include "tray/OnboardingWindowController.h"

#include "shell/AppSettings.h"
#include "tray/TrayHost.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

OnboardingWindowController::OnboardingWindowController(TrayHost &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_window(std::make_unique<QWidget>())
{
    std::optional<QSize> available;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry().size();
    m_window->setObjectName(QStringLiteral("OnboardingWindow"));
    m_window->setWindowTitle(tr("Welcome to Lumivane"));
    m_window->setMinimumSize(minimumSize);
    m_window->resize(windowSize(available));
    m_window->installEventFilter(this);
}

OnboardingWindowController::~OnboardingWindowController() = default;

bool OnboardingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close)
        finish();
    return QObject::eventFilter(watched, event);
}

void OnboardingWindowController::finish()
{
    m_controller.settings().setOnboardingCompleted(true);
}

QSize OnboardingWindowController::windowSize(const std::optional<QSize> &availableScreenSize)
{
    const double width = availableScreenSize ? availableScreenSize->width() * 0.86 : 1238.4;
    const double height = availableScreenSize ? availableScreenSize->height() * 0.88 : 770.0;
    return QSize(std::clamp(static_cast<int>(std::lround(width)), minimumSize.width(), maximumSize.width()),
        std::clamp(static_cast<int>(std::lround(height)), minimumSize.height(), maximumSize.height()));
}
