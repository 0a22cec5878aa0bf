#include "platform/cloud/SystemNetworkReachability.h"

#include <QNetworkInformation>
#include <utility>

SystemNetworkReachability::SystemNetworkReachability(QObject *parent)
    : NetworkReachability(parent)
{ }

void SystemNetworkReachability::loadBackend()
{
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
        [this] { Q_EMIT reachabilityChanged(isOnline()); });
    Q_EMIT reachabilityChanged(isOnline());
}

bool SystemNetworkReachability::isOnline() const
{
    // The system's backend takes plugins, their libraries and a bus connection: loaded once
    // something syncs, and not from inside the question. Until it is there, the state is
    // unknown and assumed online.
    if (!std::exchange(m_backendAsked, true)) {
        auto *self = const_cast<SystemNetworkReachability *>(this);
        QMetaObject::invokeMethod(self, &SystemNetworkReachability::loadBackend, Qt::QueuedConnection);
    }
    const auto *information = QNetworkInformation::instance();
    if (!information)
        return true;
    const auto reachability = information->reachability();
    // A server on the local network is reachable without the internet.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}
