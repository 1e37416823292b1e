#pragma once
// Whether and how the internet is reachable, from the platform's
// reachability flags for the IPv4 zero address, read anew on each query.
// One process-wide instance; any thread.

#include <cstdint>

class RBNetwork
{
public:
    enum : int
    {
        kNotReachable = 0,
        kReachableViaWiFi = 1,  // or any link that is not cellular
        kReachableViaWWAN = 2,
    };

    static RBNetwork& sharedNetwork();

    int networkType() const;
    bool isInternetConnection() const { return networkType() != kNotReachable; }

    // The status a flag word gives.
    static int networkTypeForFlags(std::uint32_t flags);

private:
    RBNetwork() = default;
};
