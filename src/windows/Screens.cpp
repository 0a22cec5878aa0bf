/*
 * Turns Qt's screens into ScreenInfo values with y up and finds the one under the pointer. The
 * primary screen is put first because resolveFrame falls back to the first entry of its list.
 */
#include "windows/Screens.h"

#include "windows/DisplayIdentity.h"
#include "windows/ScreenCoordinates.h"
#include "windows/ScreenGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

DisplayIdentity identityOf(const QScreen &screen)
{
    return DisplayIdentity {screen.manufacturer(), screen.model(), screen.serialNumber(), screen.name()};
}

QList<const QScreen *> screensPrimaryFirst()
{
    QList<const QScreen *> screens;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.append(primary);
    // Qt's list includes the primary screen, which is already in front and must not appear twice.
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append(screen);
    }
    return screens;
}

QList<DisplayIdentity> presentIdentities(const QList<const QScreen *> &screens)
{
    QList<DisplayIdentity> identities;
    identities.reserve(screens.size());
    for (const QScreen *screen : screens)
        identities.append(identityOf(*screen));
    return identities;
}

} // namespace

QString screenIdentifier(const QScreen &screen)
{
    return ::screenIdentifier(identityOf(screen), presentIdentities(screensPrimaryFirst()));
}

QList<ScreenInfo> currentScreens()
{
    const QList<const QScreen *> screens = screensPrimaryFirst();
    // Built once in the order of `screens`, so index i means the same display in both lists and
    // each identifier is worked out against the same set.
    const QList<DisplayIdentity> identities = presentIdentities(screens);
    const ScreenCoordinates coordinates = ScreenCoordinates::current();
    QList<ScreenInfo> result;
    result.reserve(screens.size());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        result.append(ScreenInfo {::screenIdentifier(identities[i], identities),
            coordinates.fromQt(screens[i]->geometry()), coordinates.fromQt(screens[i]->availableGeometry())});
    }
    return result;
}

std::optional<ScreenInfo> screenUnderMouse(const QList<ScreenInfo> &screens)
{
    // The centre of the pointer's pixel, so that a pointer on the top row is on its screen.
    const QPointF pixelCentre = QPointF(QCursor::pos()) + QPointF(0.5, 0.5);
    // With the primary bottom at 1080, a pointer at y = 0 maps to 1079.5; without the half pixel
    // it would map to 1080, the top edge, which screenContaining counts as outside.
    return screenContaining(screens, ScreenCoordinates::current().fromQt(pixelCentre));
}
