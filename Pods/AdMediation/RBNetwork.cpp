#include "Pods/AdMediation/RBNetwork.h"

#include "Platform/Device/Reachability.h"

RBNetwork& RBNetwork::sharedNetwork()
{
    static RBNetwork network;
    return network;
}

int RBNetwork::networkTypeForFlags(std::uint32_t flags)
{
    if ((flags & kReachabilityReachable) == 0)
        return kNotReachable;
    if ((flags & kReachabilityIsWWAN) != 0)
        return kReachableViaWWAN;
    if ((flags & kReachabilityConnectionRequired) == 0)
        return kReachableViaWiFi;
    // A connection made on demand or on traffic counts when nobody has to
    // step in for it.
    if ((flags & (kReachabilityConnectionOnDemand | kReachabilityConnectionOnTraffic)) != 0 &&
        (flags & kReachabilityInterventionRequired) == 0)
        return kReachableViaWiFi;
    return kNotReachable;
}

int RBNetwork::networkType() const
{
    const std::optional<std::uint32_t> flags = ReachabilityGetFlagsForZeroAddress();
    return flags ? networkTypeForFlags(*flags) : kNotReachable;
}
