/*
 * Places two adjoining panels in the middle of one screen and works out which pixels they cover.
 * make() picks the screen and the area; the constructor splits the area into halves, and show(),
 * isExposed() and draw() then act on both panels alike. The area is kept with y pointing up, so
 * capturePixels() has to flip it and convert it to native pixels before a capture can use it. The
 * screen pointer is borrowed, not owned.
 */
#include "privacy/PrivacyProbe.h"

#include "platform/capture/WindowSharingGuard.h"
#include "platform/windowing/NativeGeometry.h"
#include "windows/NotePanel.h"
#include "windows/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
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

std::unique_ptr<NotePanel> makePanel(
    const QRectF &contentRect, ProbeView::Components left, ProbeView::Components right, SharingType sharing)
{
    auto panel = std::make_unique<NotePanel>(contentRect);
    panel->setObjectName(QStringLiteral("PrivacyProbePanel"));
    panel->setWindowTitle(QCoreApplication::translate("PrivacyProbe", "Lumivane Privacy Check"));
    auto *layout = new QHBoxLayout(panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ProbeView(left, right, panel.get()));
    WindowSharingGuard::apply(*panel, sharing);
    return panel;
}

} // namespace

// Returns null when there is no screen, so callers must check. The constructor is private, which
// rules out std::make_unique here.
std::unique_ptr<PrivacyProbe> PrivacyProbe::make(bool protection)
{
    QScreen *screen = probeScreen();
    if (!screen)
        return nullptr;
    const QRectF visibleFrame = ScreenCoordinates::current().fromQt(QRectF(screen->availableGeometry()));
    return std::unique_ptr<PrivacyProbe>(new PrivacyProbe(screen, probeArea(visibleFrame), protection));
}

PrivacyProbe::PrivacyProbe(QScreen *screen, const QRectF &area, bool protection)
    : m_screen(screen)
    , m_area(area)
{
    // Each panel gets 120 x 60 of the 240 x 60 area: the test panel the left half, the control
    // panel the right.
    const QRectF testRect(area.topLeft(), QSizeF(area.width() / 2, area.height()));
    m_testWindow
        = makePanel(testRect, magenta, green, protection ? SharingType::none : SharingType::readOnly);
    m_controlWindow
        = makePanel(testRect.translated(testRect.width(), 0), blue, orange, SharingType::readOnly);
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
    for (NotePanel *panel : {m_testWindow.get(), m_controlWindow.get()}) {
        panel->show();
        // Set on the shown window: showing applies the widget's own flags again.
        panel->setIgnoresMouseEvents(true);
        panel->raise();
    }
}

// A panel without a window handle, as before it is first shown, counts as not exposed.
bool PrivacyProbe::isExposed() const
{
    for (const QWidget *panel : {m_testWindow.get(), m_controlWindow.get()}) {
        if (!panel->windowHandle() || !panel->windowHandle()->isExposed())
            return false;
    }
    return true;
}

// repaint() paints before it returns, where update() would wait for the event loop.
void PrivacyProbe::draw()
{
    m_testWindow->repaint();
    m_controlWindow->repaint();
}

QRect PrivacyProbe::capturePixels() const
{
    const QRect primary = primaryGeometry(*m_screen);
    // globalRect() measures from the primary screen's top edge; adding that edge's y gives Qt's
    // global coordinates.
    const QRectF global = globalRect(m_area, primary.height()).translated(0, primary.y());
    return NativeGeometry::toNative(global, *m_screen);
}

QRectF PrivacyProbe::probeArea(const QRectF &visibleFrame)
{
    // A centre at x 682.5 gives 562.5, rounded to 563.
    const QPointF middle = visibleFrame.center();
    return QRectF(std::round(middle.x() - areaSize.width() / 2),
        std::round(middle.y() - areaSize.height() / 2), areaSize.width(), areaSize.height());
}

// Flips the y axis: with a primary screen 1080 high, an area at y 530 and 60 high gets y 1080 -
// 590 = 490.
QRectF PrivacyProbe::globalRect(const QRectF &area, qreal primaryScreenHeight)
{
    return QRectF(area.x(), primaryScreenHeight - (area.y() + area.height()), area.width(), area.height());
}
