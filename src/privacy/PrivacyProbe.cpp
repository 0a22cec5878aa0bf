#include "privacy/PrivacyProbe.h"

#include "platform/capture/WindowSharingGuard.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace {

QScreen *probeScreen()
{
    if (const QWindow *focused = QGuiApplication::focusWindow(); focused && focused->screen())
        return focused->screen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

// The primary screen's geometry in Qt's coordinates; the probe's own screen stands in when the
// system lists none.
QRect primaryGeometry(const QScreen &fallback)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return (screens.isEmpty() ? &fallback : screens.first())->geometry();
}

// Converts between Qt's y-down global coordinates and the y-up ones of the area.
QRectF flipped(const QRectF &rect, const QRect &primary)
{
    const qreal primaryBottom = primary.y() + primary.height();
    return QRectF(rect.x(), primaryBottom - rect.y() - rect.height(), rect.width(), rect.height());
}

std::unique_ptr<QWidget> makePanel(
    const QRect &geometry, ProbeView::Components left, ProbeView::Components right, SharingType sharing)
{
    auto panel = std::make_unique<QWidget>(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
            | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    panel->setObjectName(QStringLiteral("PrivacyProbePanel"));
    panel->setWindowTitle(QCoreApplication::translate("PrivacyProbe", "Lumivane Privacy Check"));
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QHBoxLayout(panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ProbeView(left, right, panel.get()));
    panel->setGeometry(geometry);
    WindowSharingGuard::apply(*panel, sharing);
    return panel;
}

} // namespace

std::unique_ptr<PrivacyProbe> PrivacyProbe::make(bool protection)
{
    QScreen *screen = probeScreen();
    if (!screen)
        return nullptr;
    const QRectF visibleFrame = flipped(screen->availableGeometry(), primaryGeometry(*screen));
    return std::unique_ptr<PrivacyProbe>(new PrivacyProbe(screen, probeArea(visibleFrame), protection));
}

PrivacyProbe::PrivacyProbe(QScreen *screen, const QRectF &area, bool protection)
    : m_screen(screen)
    , m_area(area)
{
    const QRect panels = flipped(area, primaryGeometry(*screen)).toRect();
    const QRect testGeometry(panels.topLeft(), QSize(panels.width() / 2, panels.height()));
    m_testWindow
        = makePanel(testGeometry, magenta, green, protection ? SharingType::none : SharingType::readOnly);
    m_controlWindow
        = makePanel(testGeometry.translated(testGeometry.width(), 0), blue, orange, SharingType::readOnly);
}

PrivacyProbe::~PrivacyProbe()
{
    m_testWindow->hide();
    m_controlWindow->hide();
    m_testWindow->close();
    m_controlWindow->close();
}

void PrivacyProbe::show()
{
    for (QWidget *panel : {m_testWindow.get(), m_controlWindow.get()}) {
        panel->show();
        panel->raise();
    }
}

bool PrivacyProbe::isExposed() const
{
    for (const QWidget *panel : {m_testWindow.get(), m_controlWindow.get()}) {
        if (!panel->windowHandle() || !panel->windowHandle()->isExposed())
            return false;
    }
    return true;
}

void PrivacyProbe::draw()
{
    m_testWindow->repaint();
    m_controlWindow->repaint();
}

QRect PrivacyProbe::capturePixels() const
{
    const QRect primary = primaryGeometry(*m_screen);
    const QRectF global = globalRect(m_area, primary.height()).translated(0, primary.y());
    const qreal scale = m_screen->devicePixelRatio();
    return QRectF(global.topLeft() * scale, global.size() * scale).toRect();
}

QRectF PrivacyProbe::probeArea(const QRectF &visibleFrame)
{
    const QPointF middle = visibleFrame.center();
    return QRectF(std::round(middle.x() - areaSize.width() / 2),
        std::round(middle.y() - areaSize.height() / 2), areaSize.width(), areaSize.height());
}

QRectF PrivacyProbe::globalRect(const QRectF &area, qreal primaryScreenHeight)
{
    return QRectF(area.x(), primaryScreenHeight - (area.y() + area.height()), area.width(), area.height());
}
