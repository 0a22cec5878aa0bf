#pragma once

#include <QString>

// "<short version> (<build>)", each part "?" when empty: "1.4 (27)", "? (?)".
QString appVersionString();
QString appVersionString(const QString &shortVersion, const QString &buildNumber);
