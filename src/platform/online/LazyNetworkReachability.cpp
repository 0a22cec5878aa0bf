/*
 * Answers from the online module's reachability object, created on the first question, and passes
 * that object's change signal on as its own.
 */
#include "platform/online/LazyNetworkReachability.h"

#include "platform/online/OnlineModule.h"

#include <utility>

LazyNetworkReachability::~LazyNetworkReachability() = default;

bool LazyNetworkReachability::isOnline() const
{
    // Marked before the attempt, so a failed load is not tried again and later calls keep
    // answering true.
    if (!std::exchange(m_asked, true)) {
        if (OnlineServices *online = OnlineModule::services()) {
            m_system = online->makeNetworkReachability();
            auto *self = const_cast<LazyNetworkReachability *>(this);
            connect(m_system.get(), &NetworkReachability::reachabilityChanged, self,
                &NetworkReachability::reachabilityChanged);
        }
    }
    return m_system ? m_system->isOnline() : true;
}
