#pragma once

#include <QString>

// What a typed link address becomes: an address with a scheme is kept as it is; one with an
// at sign is a mail address unless it also has a slash; anything else is a web address.
QString normalizedLinkAddress(const QString &address);

// Whether a click may open the address: web, mail and telephone addresses only. Links reach
// notes from outside (sync, import, paste), so a file, script or unknown address is shown
// but never opened.
bool isOpenableLinkAddress(const QString &address);
