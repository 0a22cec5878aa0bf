#pragma once

#include "platform/cloud/NetworkReachability.h"

#include <memory>

// The network's state from the online module, asked for from the first question on (a sync
// engine that runs): a start that syncs nothing loads none of it. Online until it can tell.
class LazyNetworkReachability final : public NetworkReachability {
    Q_OBJECT
public:
    using NetworkReachability::NetworkReachability;
    ~LazyNetworkReachability() override;

    bool isOnline() const override;

private:
    mutable bool m_asked = false;
    mutable std::unique_ptr<NetworkReachability> m_system;
};
