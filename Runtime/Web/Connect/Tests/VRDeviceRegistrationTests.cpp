#include "Runtime/Web/Connect/VRDeviceRegistration.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/BuildSettings.h"

#include <cstring>
#include <string>

namespace
{
using namespace OrvanEngine::Connect;

VRDeviceDefinition Definition(const char* name, std::uint8_t mark)
{
    VRDeviceDefinition definition{};
    std::strcpy(reinterpret_cast<char*>(definition.data()), name);
    definition.back() = mark;
    return definition;
}

std::string NameAt(std::size_t index)
{
    return reinterpret_cast<const char*>(GetRegisteredVRDevices()[index].data());
}

class VRDeviceRegistrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel();
        BuildSettings* build = ProduceObject<BuildSettings>(kMemManager);
        build->enabledVRDevices = {"Cardboard", "daydream"};
        SetGlobalManager(ManagerContext::kBuildSettings, build);
        ClearRegisteredVRDevices();
    }
    void TearDown() override
    {
        ClearRegisteredVRDevices();
        StopObjectModel();
    }
};

TEST_F(VRDeviceRegistrationTest, EnabledDevicesIgnoringCaseReplacedAtTheEnd)
{
    const IVRDeviceRegistration& table = GetVRDeviceRegistration();
    const VRDeviceDefinition first = Definition("CARDBOARD", 1);
    const VRDeviceDefinition other = Definition("DayDream", 2);
    const VRDeviceDefinition unknown = Definition("Oculus", 3);
    const VRDeviceDefinition second = Definition("cardboard", 4);
    table.RegisterVRDevice(first.data());
    table.RegisterVRDevice(other.data());
    table.RegisterVRDevice(unknown.data());
    ASSERT_EQ(GetRegisteredVRDevices().size(), 2u) << "a device the build does not enable is dropped";
    table.RegisterVRDevice(second.data());
    ASSERT_EQ(GetRegisteredVRDevices().size(), 2u);
    EXPECT_EQ(NameAt(0), "DayDream");
    EXPECT_EQ(NameAt(1), "cardboard");
    EXPECT_EQ(GetRegisteredVRDevices()[1].back(), 4) << "copied whole";
    EXPECT_EQ(table.QueryVRModule(), 0) << "no VR module";
}
} // namespace
