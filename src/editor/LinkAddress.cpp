/*
 * Completes typed text by plain string tests and, separately, judges by parsing whether an address
 * may be opened.
 */
#include "editor/LinkAddress.h"

#include <QUrl>

QString normalizedLinkAddress(const QString &address)
{
    if (address.contains(QLatin1String("://")) || address.startsWith(QLatin1String("mailto:"))
        || address.startsWith(QLatin1String("tel:")))
        return address;
    // The slash test keeps site.org/@news a web address.
    if (address.contains(u'@') && !address.contains(u'/'))
        return QStringLiteral("mailto:") + address;
    return QStringLiteral("https://") + address;
}

bool isOpenableLinkAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // These have no host: in tel:123 the number is the path, so a bare tel: is refused.
    return (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel")) && !url.path().isEmpty();
}
