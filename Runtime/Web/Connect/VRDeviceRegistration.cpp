#include "Runtime/Web/Connect/VRDeviceRegistration.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Player/BuildSettings.h"

#include <cstring>
#include <string>

namespace OrvanEngine::Connect
{
namespace
{
LabelledVector<VRDeviceDefinition, kMemVR>& Devices()
{
    static LabelledVector<VRDeviceDefinition, kMemVR> devices;
    return devices;
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The name ends at its terminator or at the end of the record.
std::string DefinitionName(const std::uint8_t* definition)
{
    const char* name = reinterpret_cast<const char*>(definition);
    return std::string(name, strnlen(name, kVRDeviceDefinitionSize));
}

void RegisterVRDevice(const void* definition)
{
    if (definition == nullptr)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(definition);
    const std::string name = LowerAscii(DefinitionName(bytes));
    if (GetBuildSettingsRaw() == nullptr)
        return;
    bool enabled = false;
    for (const std::string& device : GetBuildSettings().enabledVRDevices)
        enabled = enabled || LowerAscii(device) == name;
    if (!enabled)
        return;
    auto& devices = Devices();
    for (auto it = devices.begin(); it != devices.end(); ++it)
    {
        if (LowerAscii(DefinitionName(it->data())) == name)
        {
            devices.erase(it);
            break;
        }
    }
    VRDeviceDefinition copy;
    std::memcpy(copy.data(), bytes, kVRDeviceDefinitionSize);
    devices.push_back(copy);
}

// No VR module exists in this player; its interface is only named.
std::int32_t QueryVRModule() { return 0; }

IVRDeviceRegistration gInterface{};

void PublishInterface(void*)
{
    GetPluginInterfaces().RegisterInterface(kVRDeviceInterfaceGUID,
                                            const_cast<IVRDeviceRegistration*>(&GetVRDeviceRegistration()));
}

void Cleanup(void*) { ClearRegisteredVRDevices(); }

[[maybe_unused]] int gRegistered = [] {
    Devices().clear();
    return RegisterInitCleanupStatic(0, &PublishInterface, &Cleanup, 0, nullptr);
}();
} // namespace

const IVRDeviceRegistration& GetVRDeviceRegistration()
{
    gInterface.RegisterVRDevice = &RegisterVRDevice;
    gInterface.QueryVRModule = &QueryVRModule;
    return gInterface;
}

const LabelledVector<VRDeviceDefinition, kMemVR>& GetRegisteredVRDevices() { return Devices(); }

void ClearRegisteredVRDevices()
{
    Devices().clear();
    Devices().shrink_to_fit();
}
} // namespace OrvanEngine::Connect
