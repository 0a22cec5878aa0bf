#include "platform/windowing/NativeGeometry.h"

#include <QScreen>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>

QPoint NativeGeometry::windowPositionFromNative(QPoint native, const QWindow &window)
{
    // By the screen the corner lies on, as Qt picks the screen of a geometry it is given: the
    // window's own screen can still be the one it was on before.
    return QHighDpi::fromNativeGlobalPosition(native, &window);
}

QRect NativeGeometry::toNative(const QRectF &area, const QScreen &screen)
{
    return QHighDpi::toNativePixels(area, &screen).toRect();
}
