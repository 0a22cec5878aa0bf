#pragma once

#include "platform/cloud/NetworkReachability.h"

// The system's view through QNetworkInformation, asked from the first question on.
class SystemNetworkReachability final : public NetworkReachability {
    Q_OBJECT
public:
    explicit SystemNetworkReachability(QObject *parent = nullptr);

    bool isOnline() const override;

private:
    void loadBackend();

    mutable bool m_backendAsked = false;
};
