/*
 * Looks the icon up at every call and keeps no copy here.
 */
#include "shell/AppIcon.h"

QIcon appIcon()
{
    return QIcon::fromTheme(
        QStringLiteral("com.lumivane.app"), QIcon(QStringLiteral(":/icons/com.lumivane.app.svg")));
}
