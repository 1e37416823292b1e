#pragma once
// An interface's index and link-layer (MAC) address by name, in place of the
// routing sysctl the device is asked: the host's interfaces (getifaddrs),
// or a list a test fixes. The host's interfaces have host names, so the
// device's "en0" exists only when a test adds it. Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DeviceNetworkInterface
{
    std::string name;
    std::array<std::uint8_t, 6> linkAddress{};
};

// if_nametoindex: 0 when there is no such interface.
unsigned DeviceInterfaceIndex(const std::string& name);
// The six address bytes of the interface's link-level address; nothing when
// the interface is unknown or has none.
std::optional<std::array<std::uint8_t, 6>> DeviceInterfaceLinkAddress(const std::string& name);
// Test control: a fixed interface list (indices from 1 in list order);
// nothing returns to the host's.
void DeviceSetNetworkInterfaces(std::optional<std::vector<DeviceNetworkInterface>> interfaces);
