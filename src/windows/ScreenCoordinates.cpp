/*
 * Finds the line about which y is flipped.
 */
#include "windows/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

ScreenCoordinates ScreenCoordinates::current()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return ScreenCoordinates(0);
    const QRect geometry = primary->geometry();
    // Not QRect::bottom(), which is one less: top 0 and height 1080 give 1080 here, not 1079.
    return ScreenCoordinates(geometry.y() + geometry.height());
}
