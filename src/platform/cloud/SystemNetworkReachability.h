#pragma once

#include "platform/cloud/NetworkReachability.h"

// The system's view through QNetworkInformation.
class SystemNetworkReachability final : public NetworkReachability {
    Q_OBJECT
public:
    explicit SystemNetworkReachability(QObject *parent = nullptr);

    bool isOnline() const override;
};
