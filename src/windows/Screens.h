#pragma once

#include "windows/ScreenInfo.h"

#include <QList>
#include <optional>

class QScreen;

// The present displays as Qt reports them, in global screen coordinates (y up). Main thread.

// The display's identifier, stable across launches (see DisplayIdentity).
QString screenIdentifier(const QScreen &screen);
// Every display, the primary one first; empty without a display.
QList<ScreenInfo> currentScreens();
// The first of the screens whose full frame holds the pointer.
std::optional<ScreenInfo> screenUnderMouse(const QList<ScreenInfo> &screens);
