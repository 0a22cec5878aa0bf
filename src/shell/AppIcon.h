#pragma once

#include <QIcon>

// The application's icon: the one the desktop's icon theme has under "com.lumivane.app" (the
// installed one), else the drawing built into the program.
QIcon appIcon();
