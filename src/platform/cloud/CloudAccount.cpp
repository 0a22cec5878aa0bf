/*
 * Turns the server address into a checked base URL and builds the account's identifier from it.
 */
#include "platform/cloud/CloudAccount.h"

#include "foundation/LoopbackHost.h"

QString CloudAccount::identifier() const
{
    return userName + QLatin1Char('@') + baseUrl().toString();
}

QUrl CloudAccount::baseUrl() const
{
    QUrl url(serverAddress.trimmed(), QUrl::StrictMode);
    // An address with a login inside is refused, which also keeps such a password out of
    // identifier().
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return {};
    // An empty path becomes "/", and "/dav" becomes "/dav/".
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

bool CloudAccount::isSecureAddress(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    return isLoopbackHost(url.host());
}
