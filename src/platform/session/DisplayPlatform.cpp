/*
 * Derives the platform plugin from environment variables and writes it back to the environment,
 * where Qt looks when the application object is constructed.
 */
#include "platform/session/DisplayPlatform.h"

namespace DisplayPlatform {

bool isWaylandSession(const QProcessEnvironment &environment)
{
    // A non-empty WAYLAND_DISPLAY is enough by itself; otherwise the session type decides, in any
    // letter case.
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE"))
               .compare(QLatin1String("wayland"), Qt::CaseInsensitive)
        == 0;
}

QByteArray chosenPlatform(const QProcessEnvironment &environment)
{
    // An explicit setting wins, even in a Wayland session.
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    return isWaylandSession(environment) ? QByteArrayLiteral("xcb") : QByteArray();
}

void applyBeforeApplication()
{
    const QByteArray platform = chosenPlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace DisplayPlatform
