#include "Platform/Device/NetworkInterfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>

namespace
{
std::mutex g_Lock;
std::optional<std::vector<DeviceNetworkInterface>> g_Fake;

// The fixed list when there is one; nothing when the host's is to be read.
std::optional<std::vector<DeviceNetworkInterface>> FakeList()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    return g_Fake;
}
}  // namespace

unsigned DeviceInterfaceIndex(const std::string& name)
{
    if (const auto fake = FakeList())
    {
        for (std::size_t i = 0; i < fake->size(); ++i)
        {
            if ((*fake)[i].name == name)
                return unsigned(i + 1);
        }
        return 0;
    }
    return ::if_nametoindex(name.c_str());
}

std::optional<std::array<std::uint8_t, 6>> DeviceInterfaceLinkAddress(const std::string& name)
{
    if (const auto fake = FakeList())
    {
        for (const DeviceNetworkInterface& interface : *fake)
        {
            if (interface.name == name)
                return interface.linkAddress;
        }
        return std::nullopt;
    }
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<std::array<std::uint8_t, 6>> result;
    for (struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_name == nullptr || name != entry->ifa_name || entry->ifa_addr == nullptr ||
            entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen < 6)
            continue;
        std::array<std::uint8_t, 6> bytes{};
        std::memcpy(bytes.data(), link->sll_addr, bytes.size());
        result = bytes;
        break;
    }
    ::freeifaddrs(list);
    return result;
}

void DeviceSetNetworkInterfaces(std::optional<std::vector<DeviceNetworkInterface>> interfaces)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Fake = std::move(interfaces);
}
