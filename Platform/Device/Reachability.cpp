#include "Platform/Device/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <map>
#include <mutex>
#include <string_view>

namespace
{
std::mutex g_Lock;
std::optional<std::optional<std::uint32_t>> g_Fake;

bool IsCellularName(std::string_view name)
{
    for (std::string_view prefix : {"wwan", "rmnet", "pdp_ip"})
    {
        if (name.substr(0, prefix.size()) == prefix)
            return true;
    }
    return false;
}
}  // namespace

std::uint32_t ReachabilityFlagsFromInterfaces(const std::vector<ReachabilityInterface>& interfaces)
{
    bool wifi = false;
    bool cellular = false;
    for (const ReachabilityInterface& interface : interfaces)
    {
        if (!interface.up || interface.loopback || !interface.hasAddress)
            continue;
        (IsCellularName(interface.name) ? cellular : wifi) = true;
    }
    if (wifi)
        return kReachabilityReachable;
    if (cellular)
        return kReachabilityReachable | kReachabilityTransientConnection | kReachabilityIsWWAN;
    return 0;
}

std::optional<std::uint32_t> ReachabilityGetFlagsForZeroAddress()
{
    {
        std::lock_guard<std::mutex> guard(g_Lock);
        if (g_Fake)
            return *g_Fake;
    }
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<ReachabilityInterface> interfaces;
    for (struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        ReachabilityInterface interface;
        interface.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        interface.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        interface.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        interface.hasAddress = entry->ifa_addr != nullptr &&
                               (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
        interfaces.push_back(std::move(interface));
    }
    ::freeifaddrs(list);
    return ReachabilityFlagsFromInterfaces(interfaces);
}

namespace
{
    std::map<int, std::function<void()>>* g_Observers = new std::map<int, std::function<void()>>();
    int g_NextObserver = 1;
}

int ReachabilityAddChangeObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    const int token = g_NextObserver++;
    g_Observers->emplace(token, std::move(observer));
    return token;
}

void ReachabilityRemoveChangeObserver(int token)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Observers->erase(token);
}

void ReachabilitySetFake(std::optional<std::optional<std::uint32_t>> flags)
{
    std::map<int, std::function<void()>> observers;
    {
        std::lock_guard<std::mutex> guard(g_Lock);
        const bool changed = g_Fake != flags;
        g_Fake = std::move(flags);
        if (changed)
            observers = *g_Observers;
    }
    // Outside the lock: an observer reads the flags.
    for (auto& [token, observer] : observers)
        observer();
}
