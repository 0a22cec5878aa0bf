#pragma once

#include "windows/PlacementBook.h"
#include "windows/ScreenInfo.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// Where note windows may go on the present displays. Pure: every argument and result is in
// global screen coordinates (origin at the bottom-left of the primary display, y up).

// The smallest frame the clamp keeps, where the visible frame is at least that large.
inline constexpr qreal minimumClampedWidth = 150;
inline constexpr qreal minimumClampedHeight = 34;
// The top strip of a note window that must stay on a screen for the user to reach its header.
inline constexpr qreal reachableStripHeight = 24;
inline constexpr qreal reachableMinimumWidth = 40;
inline constexpr qreal reachableMinimumHeight = 12;
// The margin of the default corner from the right and top edges of the first visible frame.
inline constexpr qreal defaultCornerMargin = 24;

// The signatures of all screens in ascending order, joined with "|": the key of one arrangement.
QString screenSetSignature(const QList<ScreenInfo> &screens);

// The first screen whose full frame holds the point (left and bottom edges inside, right and
// top edges outside).
std::optional<ScreenInfo> screenContaining(const QList<ScreenInfo> &screens, QPointF point);

// The screen that shows most of the frame, or the nearest one when none shows any of it; the
// earlier screen wins a tie. `screens` must not be empty.
const ScreenInfo &bestScreen(const QRectF &frame, const QList<ScreenInfo> &screens);

// The frame moved and sized into the visible frame of its best screen (unchanged without screens).
QRectF clampFrame(const QRectF &frame, const QList<ScreenInfo> &screens);

// Whether enough of the frame's top strip lies on some visible frame to grab it.
bool isReachable(const QRectF &frame, const QList<ScreenInfo> &screens);

// The frame to give a window: its placement for this arrangement, else its last placement
// (as it was while its screen is present and reachable, else in the same proportions on the
// first screen), else `origin` (or the first screen's top-right corner with `useDefaultCorner`)
// with `size`. Always usable while there is a screen; never throws.
QRectF resolveFrame(const PlacementBook &book, const QList<ScreenInfo> &screens, QPointF origin, QSizeF size,
    bool useDefaultCorner);
