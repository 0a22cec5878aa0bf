#pragma once

#include <QPoint>
#include <QRect>

class QScreen;
class QWindow;

// Qt places and measures in device-independent pixels, the X server in each screen's own pixels:
// the two differ by the screen's scale (QT_SCALE_FACTOR, Xft.dpi, per-screen factors) and meet
// wherever an answer of the X server reaches a widget, or a widget's place goes to the X server.
// Both directions go the way Qt maps geometry to the X server and back, so a position read back
// from the server and handed to Qt lands where the server shows it.
namespace NativeGeometry {

// A top-level window's top-left corner in the X server's pixels, in Qt's coordinates.
QPoint windowPositionFromNative(QPoint native, const QWindow &window);
// An area of a screen, given in Qt's coordinates, in the X server's pixels.
QRect toNative(const QRectF &area, const QScreen &screen);

} // namespace NativeGeometry
