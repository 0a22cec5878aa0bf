#pragma once

#include <QGuiApplication>

// Rich text lays out with fonts, which need a GUI application; the fuzzers need no screen.
inline int startGuiApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}
