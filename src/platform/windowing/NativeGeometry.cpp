#include "platform/windowing/NativeGeometry.h"

#include <QScreen>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>

QPoint NativeGeometry::windowPositionFromNative(QPoint native, const QWindow &window)
{
    return QHighDpi::fromNativeWindowGeometry(native, &window);
}

QRect NativeGeometry::toNative(const QRectF &area, const QScreen &screen)
{
    return QHighDpi::toNativePixels(area, &screen).toRect();
}
