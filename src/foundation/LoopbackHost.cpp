/*
 * Decides from the text of a host alone, with no name lookup, whether it is a loopback address.
 */
#include "foundation/LoopbackHost.h"

#include <QList>
#include <QString>

namespace {

// Four decimal parts of 0 to 255; QUrl writes every IPv4 address so.
bool isLoopbackIpv4(QStringView host)
{
    const QList<QStringView> parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QStringView part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || part.isEmpty() || part.size() > 3 || value < 0 || value > 255)
            return false;
    }
    return parts.first().toInt() == 127;
}

} // namespace

bool isLoopbackHost(QStringView host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"::1")
        return true;
    const QStringView mapped = u"::ffff:";
    if (host.startsWith(mapped, Qt::CaseInsensitive))
        return isLoopbackIpv4(host.mid(mapped.size()));
    return isLoopbackIpv4(host);
}
