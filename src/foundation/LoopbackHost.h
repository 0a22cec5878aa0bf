#pragma once

#include <QStringView>

// Whether the host of a URL (as QUrl gives it: IPv4 dotted, IPv6 without brackets) names this
// computer: "localhost", 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6. Plain HTTP may go
// there without the password or the download travelling over a network.
bool isLoopbackHost(QStringView host);
