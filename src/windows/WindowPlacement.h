#pragma once

#include "foundation/Timestamp.h"

#include <QRectF>
#include <QString>

// One remembered window frame (for a collapsed note, its expanded frame) in global screen
// coordinates (y up), with its place relative to the visible frame of the screen that showed
// most of it, so that it can be put back in the same proportions on a display of another size.
struct WindowPlacement {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QString screenID;
    // The left and top margins as fractions of that screen's visible frame.
    double relativeX = 0;
    double relativeY = 0;
    Timestamp savedAt;

    QRectF frame() const { return QRectF(x, y, width, height); }

    friend bool operator==(const WindowPlacement &, const WindowPlacement &) = default;
};
