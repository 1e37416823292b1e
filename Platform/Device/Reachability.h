#pragma once
// Stand-in for the system's network reachability, asked for the zero address.
// The flags are built from the host's interfaces (getifaddrs): an interface
// that is up, running and not loopback with an IPv4 or IPv6 address makes the
// address reachable; a name that starts "wwan", "rmnet" or "pdp_ip" is a
// cellular one. A fake for tests replaces the interface list. Any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum : std::uint32_t
{
    kReachabilityTransientConnection = 1u << 0,
    kReachabilityReachable = 1u << 1,
    kReachabilityConnectionRequired = 1u << 2,
    kReachabilityConnectionOnTraffic = 1u << 3,
    kReachabilityInterventionRequired = 1u << 4,
    kReachabilityConnectionOnDemand = 1u << 5,
    kReachabilityIsWWAN = 1u << 18,
};

struct ReachabilityInterface
{
    std::string name;
    bool up = false;
    bool loopback = false;
    bool hasAddress = false;  // an IPv4 or IPv6 address
};

// The flags for the zero address; nothing when they cannot be read.
std::optional<std::uint32_t> ReachabilityGetFlagsForZeroAddress();
// The flags a list of interfaces gives.
std::uint32_t ReachabilityFlagsFromInterfaces(const std::vector<ReachabilityInterface>& interfaces);

// A change of the flags the fake answers is told to every observer, on the
// thread that made it; the host's own interfaces are not watched. The
// observer's token removes it.
int ReachabilityAddChangeObserver(std::function<void()> observer);
void ReachabilityRemoveChangeObserver(int token);

// Test control: a fixed answer (an empty optional inside means "the flags
// cannot be read"); nothing returns to the host's interfaces.
void ReachabilitySetFake(std::optional<std::optional<std::uint32_t>> flags);
