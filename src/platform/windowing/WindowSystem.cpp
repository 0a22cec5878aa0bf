#include "platform/windowing/WindowSystem.h"

#include "platform/windowing/PlainWindowSystem.h"
#include "platform/windowing/X11WindowSystem.h"

#include <QGuiApplication>
#include <QPointer>

WindowSystem &WindowSystem::current()
{
    // A child of the application object, so that it never outlives the connection it uses.
    static QPointer<WindowSystem> instance;
    if (!instance) {
        if (auto *x11 = X11WindowSystem::create(qApp))
            instance = x11;
        else
            instance = new PlainWindowSystem(qApp);
    }
    return *instance;
}
