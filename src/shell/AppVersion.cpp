/*
 * Formats the version text; the overload without arguments passes in the build's constants.
 */
#include "shell/AppVersion.h"

#include "BuildInfo.h"

QString appVersionString()
{
    return appVersionString(
        QString::fromUtf8(BuildInfo::shortVersion), QString::fromUtf8(BuildInfo::buildNumber));
}

QString appVersionString(const QString &shortVersion, const QString &buildNumber)
{
    const auto orUnknown = [](const QString &value) { return value.isEmpty() ? QStringLiteral("?") : value; };
    // One arg() call fills both places, so a "%2" inside the first part is not replaced.
    return QStringLiteral("%1 (%2)").arg(orUnknown(shortVersion), orUnknown(buildNumber));
}
