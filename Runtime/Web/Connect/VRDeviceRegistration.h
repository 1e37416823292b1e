#pragma once
// The interface through which native plug-ins declare the VR devices they
// provide. A declaration stays only for a device the build enables; a later
// one of the same device replaces the earlier and moves to the end. The
// interface is published in the plug-in interface registry at start-up.
// Main thread (start-up and plug-in loading).

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace OrvanEngine::Connect
{
constexpr std::size_t kVRDeviceDefinitionSize = 304;
constexpr PluginInterfaceGUID kVRDeviceInterfaceGUID{0x3C1FEEFF22F14E65ull, 0x80CCBA4F19682DF3ull};

// A plug-in's definition: the device name, zero-terminated, at the start;
// the rest is the plug-in's own and copied whole.
using VRDeviceDefinition = std::array<std::uint8_t, kVRDeviceDefinitionSize>;

struct IVRDeviceRegistration
{
    void (*RegisterVRDevice)(const void* definition);
    // The VR module's answer; 0 while no VR module is registered.
    std::int32_t (*QueryVRModule)();
};

const IVRDeviceRegistration& GetVRDeviceRegistration();
const LabelledVector<VRDeviceDefinition, kMemVR>& GetRegisteredVRDevices();
void ClearRegisteredVRDevices();
} // namespace OrvanEngine::Connect
