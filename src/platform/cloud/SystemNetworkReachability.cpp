#include "platform/cloud/SystemNetworkReachability.h"

#include <QNetworkInformation>

SystemNetworkReachability::SystemNetworkReachability(QObject *parent)
    : NetworkReachability(parent)
{
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
        [this] { Q_EMIT reachabilityChanged(isOnline()); });
}

bool SystemNetworkReachability::isOnline() const
{
    const auto *information = QNetworkInformation::instance();
    if (!information)
        return true;
    const auto reachability = information->reachability();
    // A server on the local network is reachable without the internet.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}
