#include "Runtime/Web/Connect/LifecycleEvents.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Web/Connect/DeviceFacts.h"
#include "Runtime/Web/Connect/OrvanConnectClient.h"
#include "Runtime/Web/Connect/Tests/ConnectTestSupport.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
using namespace OrvanEngine::Connect;
using OrvanEngine::CloudWebService::CloudServiceContext;

TEST(DeviceFactsTest, PackedFieldsFollowTheCaps)
{
    GraphicsCaps caps;
    for (bool& supported : caps.supportsTextureFormat)
        supported = false;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = false;
    caps.supportsTextureFormat[33] = true;  // bit 2
    caps.supportsTextureFormat[57] = true;  // bit 6
    caps.supportsTextureFormat[18] = true;  // bit 9
    caps.supportsTextureFormat[30] = true;  // not reported
    EXPECT_EQ(PackTextureSupport(caps), 1u | 4u | 64u | 512u);

    caps.supportsRenderTextureFormat[1] = true;   // bit 1
    caps.supportsRenderTextureFormat[11] = true;  // bit 4
    caps.supportsRenderTextureFormat[13] = true;  // bit 7
    EXPECT_EQ(PackRenderTextureSupport(caps), 1u | 2u | 16u | 128u);

    caps.npot = 1;
    caps.hasComputeShaders = true;
    caps.hasInstancing = false;
    caps.featureFlagF = true;
    caps.hasShadowSamplers = false;
    caps.hasSparseTextures = 1;
    caps.hasHalfVertexComponents = false;
    caps.featureFlagD = false;
    caps.featureFlagA = true;
    caps.featureFlagE = false;
    caps.baseFeatureFlag = true;
    caps.hasTimerQuery = false;
    caps.has3DTexture = true;
    const std::uint32_t expected = 1u | (1u << 2) | (1u << 4) | (1u << 6) | (1u << 9) | (1u << 11) | (1u << 13) |
                                   (1u << 14);
    EXPECT_EQ(PackGraphicsFlags(caps, false), expected);
    caps.npot = 2;
    EXPECT_EQ(PackGraphicsFlags(caps, true), expected | 2u | (1u << 15));

    EXPECT_EQ(PackFlags(caps, 0x13u), 0x3u | 0x840u | (1u << 24) | 0xC0000000u);
    caps.hasShadowSamplers = true;
    caps.supportsRenderTextureFormat[1] = false;
    EXPECT_EQ(PackFlags(caps, 0), 0x840u | (1u << 25) | 0xC0000000u);

    SensorFacts sensors;
    EXPECT_EQ(PackSensors(sensors), 6u);
    sensors.model = "iPhone7,2";
    sensors.gyroscope = true;
    sensors.touchPressure = true;
    EXPECT_EQ(PackSensors(sensors), 6u | 1u | 32u | 64u);
    sensors.model = "iPad6,3";
    sensors.heading = sensors.multipleTouch = true;
    EXPECT_EQ(PackSensors(sensors), 6u | 1u | 8u | 16u | 64u);
}

TEST(DeviceFactsTest, DriverTextLeavesTheVersionFromIndexTwoOn)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* stripped;
    };
    const Case cases[] = {
        {"OpenGL ES 3.0 D1", "D1", "OpenGL ES 3.0"},
        {"D1 OpenGL", "D1", "D1 OpenGL"},
        {"xD1 OpenGL", "D1", "xD1 OpenGL"},
        {"x D1 OpenGL", "D1", "x OpenGL"},
        {"OpenGL", "D9", "OpenGL"},
        {"OpenGL", "", "OpenGL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripDriverText(c.version, c.driver), c.stripped) << c.version;
}

TEST(DeviceFactsTest, InstallModeAndGraphicsApiWithoutADevice)
{
    const char* expected[] = {"", "store", "dev_release", "adhoc", "enterprise", "editor", ""};
    for (int mode = 0; mode <= 6; ++mode)
        EXPECT_STREQ(InstallModeText(mode), expected[mode]);
    EXPECT_FALSE(HasGraphicsDevice());
    EXPECT_EQ(GetGraphicsApi(), 0);
    EXPECT_EQ(GetPlatformId(), 8);
    EXPECT_STREQ(GetPlatformName(), "iPhonePlayer");
}

TEST(DeviceFactsTest, LocalTimeOffsetIsNegativeEastOfGreenwich)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TZ", "<+02>-2", 1);
    ::tzset();
    EXPECT_EQ(LocalTimeOffsetMs(1700000000), -7200000);
    ::setenv("TZ", "<-05>5", 1);
    ::tzset();
    EXPECT_EQ(LocalTimeOffsetMs(1700000000), 18000000);
    if (old != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// A client without a context: what it queues stays in its pending list.
class LifecycleClient : public BaseOrvanConnectClient
{
public:
    LifecycleClient() : BaseOrvanConnectClient("analytics", persistent) {}

    using BaseOrvanConnectClient::CheckDeviceInfo;
    using BaseOrvanConnectClient::QueueSessionEvents;
    using BaseOrvanConnectClient::QueueStopEvent;
    using BaseOrvanConnectClient::SendAppRunning;
    void SetElapsed(std::uint64_t ms) { sessionElapsedMs = ms; }

    // The queued messages, and the pending list emptied.
    std::vector<rapidjson::Document> Take()
    {
        std::vector<rapidjson::Document> messages;
        std::lock_guard<std::mutex> lock(queueMutex);
        for (auto* record : pending)
        {
            messages.emplace_back().Parse(record->text.c_str());
            record->Release();
        }
        pending.clear();
        return messages;
    }
    std::vector<std::string> Types()
    {
        std::vector<std::string> types;
        for (const rapidjson::Document& message : Take())
            types.push_back(message["type"].GetString());
        return types;
    }

    PersistentValues persistent;

protected:
    CloudServiceContext* CreateServiceContext() override { return nullptr; }
};

using Types = std::vector<std::string>;

class LifecycleEventsTest : public ConnectTests::ConnectTest
{
};

TEST_F(LifecycleEventsTest, FirstRunThenUpdateThenUnchanged)
{
    PersistentValues stored;
    {
        LifecycleClient client;
        client.QueueSessionEvents(true);
        std::vector<rapidjson::Document> messages = client.Take();
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_STREQ(messages[0]["type"].GetString(), "appStart");
        EXPECT_STREQ(messages[1]["type"].GetString(), "appInstall");
        EXPECT_EQ(messages[1]["orvan_ver"].GetString(), GetEngineVersion());
        const rapidjson::Document& info = messages[2];
        EXPECT_STREQ(info["type"].GetString(), "deviceInfo");
        EXPECT_EQ(info.MemberCount(), 1u + 37u + 1u) << "type, the 37 members and the stamp";
        EXPECT_TRUE(info.HasMember("gf_xrt"));
        EXPECT_FALSE(info.HasMember("gfx_rt"));
        EXPECT_EQ(info["gfx_api"].GetUint(), 0u);
        EXPECT_EQ(info["device_info_hash"].GetUint(), client.persistent.app_info_hash);
        EXPECT_TRUE(client.persistent.app_installed);
        EXPECT_EQ(client.persistent.engine_ver, GetEngineVersion());
        EXPECT_EQ(client.persistent.app_ver, GetAppVersion());

        // A later entry in the same run finds the device unchanged.
        client.QueueSessionEvents(false);
        EXPECT_EQ(client.Types(), Types{});
        stored = client.persistent;
    }
    {
        // The app was updated, the engine was not.
        LifecycleClient client;
        client.persistent = stored;
        client.persistent.app_ver = "0.9-old";
        client.persistent.app_info_hash = stored.app_info_hash + 1;
        client.QueueSessionEvents(true);
        std::vector<rapidjson::Document> messages = client.Take();
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_STREQ(messages[0]["type"].GetString(), "appStart");
        EXPECT_STREQ(messages[1]["type"].GetString(), "appUpdate");
        EXPECT_FALSE(messages[1].HasMember("orvan_ver"));
        EXPECT_EQ(messages[1]["app_ver"].GetString(), GetAppVersion());
        EXPECT_STREQ(messages[2]["type"].GetString(), "deviceInfo");
        EXPECT_EQ(client.persistent.app_ver, GetAppVersion());
        EXPECT_EQ(client.persistent.app_info_hash, stored.app_info_hash);
    }
    {
        LifecycleClient client;
        client.persistent = stored;
        client.QueueSessionEvents(true);
        EXPECT_EQ(client.Types(), Types{"appStart"});
        client.QueueStopEvent();
        EXPECT_EQ(client.Types(), Types{"appStop"});
    }
}

TEST_F(LifecycleEventsTest, RunningTimeInWholeSeconds)
{
    LifecycleClient client;
    client.SetElapsed(999);
    client.SendAppRunning();
    EXPECT_EQ(client.Types(), Types{});
    client.SetElapsed(2500);
    client.SendAppRunning();
    std::vector<rapidjson::Document> messages = client.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_STREQ(messages[0]["type"].GetString(), "appRunning");
    EXPECT_EQ(messages[0]["duration"].GetUint(), 2u);
    EXPECT_TRUE(messages[0]["local_time_offset"].IsInt());
}

TEST_F(LifecycleEventsTest, AdvertisingIdReportOnlyWithoutAnError)
{
    OrvanConnectClient client;
    client.OnAdsIdReceived("ads", true, "failed");
    EXPECT_EQ(client.GetPendingCount(), 0u);
    client.OnAdsIdReceived("ads", false, "");
    EXPECT_EQ(client.GetPendingCount(), 1u);
}
} // namespace
