#pragma once

#include <QRectF>
#include <QString>

// One present display, in global screen coordinates (y up). Read fresh whenever needed,
// never stored.
struct ScreenInfo {
    // Stable across launches and distinct between the present displays.
    QString id;
    QRectF frame;
    // The part left free by panels and docks.
    QRectF visibleFrame;

    // "id@minX,minY,widthxheight" of the full frame, each number truncated toward zero.
    QString signature() const;

    friend bool operator==(const ScreenInfo &, const ScreenInfo &) = default;
};
