#include "platform/cloud/SystemNetworkReachability.h"

#include <QNetworkInformation>
#include <QTimer>

SystemNetworkReachability::SystemNetworkReachability(QObject *parent)
    : NetworkReachability(parent)
{
    // Loading the system's backend takes a plugin and a bus connection: not while the
    // application starts. Until it is there, the state is unknown and assumed online.
    QTimer::singleShot(0, this, [this] {
        if (!QNetworkInformation::loadDefaultBackend())
            return;
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this] { Q_EMIT reachabilityChanged(isOnline()); });
        Q_EMIT reachabilityChanged(isOnline());
    });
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
