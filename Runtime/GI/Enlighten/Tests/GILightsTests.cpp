/*
 * Checks how scene lights are collected, hashed and handed to the GI kit. A light's hash also
 * serves as its id there: a test computes it, passes it to SendGILightUpdate and looks the light
 * up in the kit's worker by the same 16 bytes. Any change that alters the hash therefore leads to
 * a different id, which is why the quantization tests matter. The manager runs without a command
 * queue, so a sent light can be inspected as soon as the call returns.
 */
#include "Runtime/GI/Enlighten/GIKitCommands.h"
#include "Runtime/GI/Enlighten/GILights.h"

#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr float kPi = 3.14159265358979f;

class GILightsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::StandIn, TextureClasses::Engine,
                         ShaderClasses::StandIn, CameraClasses::Engine);
        CreateAsyncReadManager();
        CreatePersistentManager();
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
        InstallGIKitAllocator();
        GIKit::UpdateManagerProperties properties;
        // Commands take effect during the call, so Sent can look into the worker without an Update
        // or Flush.
        properties.queueCommands = false;
        m_Manager = GIKit::New<GIKit::MultithreadCpuUpdateManager>(properties);
    }
    void TearDown() override
    {
        // The manager and the falloff table are released while the kit's allocator is still
        // installed, as it was when the manager was created.
        m_Manager->Release();
        ReleaseGILightFalloffTable();
        RemoveGIKitAllocator();
        dynamic_array<Object*> remaining(kMemTempAlloc);
        FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
        for (Object* object : remaining)
            DestroyObjectHighLevel(object);
        CleanupPersistentManager();
        StopObjectModel();
        TextureIdMap::Uninitialize();
        SetGfxDevice(nullptr);
    }

    // The type is written straight into the shared data. The tests use 0 for spot, 1 for
    // directional, 2 for point and 3 for area. The reference stays valid until TearDown destroys
    // the remaining objects.
    static Light& MakeLight(int type, const char* name = "Light")
    {
        GameObject& gameObject = CreateGameObject(name, {"Transform", "Light"});
        Light& light = *gameObject.QueryComponent<Light>();
        light.GetWritableSharedData().m_Type = type;
        return light;
    }
    static Transform& TransformOf(Light& light) { return *light.GetGameObject().QueryComponent<Transform>(); }
    // Returns null for an id the worker does not hold. Otherwise the pointer refers to the
    // worker's own entry, not a copy.
    const GIKit::LightData* Sent(const Hash128& id) const
    {
        GIKit::Guid guid;
        // The hash bytes are copied unchanged into the id's words, so both have to be 16 bytes
        // long.
        std::memcpy(guid.words, id.bytes, 16);
        const auto& lights = m_Manager->GetWorker().GetLights();
        auto it = lights.find(guid);
        return it != lights.end() ? &it->second : nullptr;
    }

    GfxDeviceNull m_Device;
    GIKit::MultithreadCpuUpdateManager* m_Manager = nullptr;
};

TEST_F(GILightsTest, DirectionalHashIgnoresPositionButNotRotation)
{
    Light& light = MakeLight(1);
    const Hash128 start = ComputeGILightHash(light);
    TransformOf(light).SetLocalPosition(Vector3f(5.0f, -2.0f, 8.0f));
    EXPECT_EQ(ComputeGILightHash(light), start);
    TransformOf(light).SetLocalRotation(EulerToQuaternion(Vector3f(0.3f, 0.0f, 0.0f)));
    EXPECT_NE(ComputeGILightHash(light), start);

    Light& point = MakeLight(2);
    const Hash128 pointStart = ComputeGILightHash(point);
    TransformOf(point).SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NE(ComputeGILightHash(point), pointStart);
    // Below the quantization step nothing changes.
    const Hash128 moved = ComputeGILightHash(point);
    // A move of 0.0001 stays within one quantization step, so slight jitter does not make the
    // light look changed.
    TransformOf(point).SetLocalPosition(Vector3f(0.0f, 1.0001f, 0.0f));
    EXPECT_EQ(ComputeGILightHash(point), moved);
    point.m_BounceIntensity = 2.0f;
    EXPECT_NE(ComputeGILightHash(point), moved);
}

TEST_F(GILightsTest, QuantizedDirectionHashesTruncatedThousandths)
{
    // Scaled by 1000, the first components are 123.4 and 123.49 here and 123.6 below. The edge
    // between steps lies between the last two, as rounding to nearest gives (123 against 124);
    // cutting off the digits would make all three equal.
    EXPECT_EQ(HashQuantizedDirection(Vector3f(0.1234f, 0.5f, -0.25f)), HashQuantizedDirection(Vector3f(0.12349f, 0.5f, -0.25f)));
    EXPECT_NE(HashQuantizedDirection(Vector3f(0.1234f, 0.5f, -0.25f)), HashQuantizedDirection(Vector3f(0.1236f, 0.5f, -0.25f)));
}

// Three separate reasons to refuse: no bounce, an area light, and no manager. Each returns false,
// and the final check shows that nothing reached the worker.
TEST_F(GILightsTest, NoBounceAreaLightsAndNoManagerSendNothing)
{
    Light& dark = MakeLight(2);
    dark.m_BounceIntensity = 0.0f;
    const Hash128 id = ComputeGILightHash(dark);
    EXPECT_FALSE(SendGILightUpdate(id, dark, m_Manager));
    Light& area = MakeLight(3);
    EXPECT_FALSE(SendGILightUpdate(ComputeGILightHash(area), area, m_Manager));
    Light& point = MakeLight(2);
    EXPECT_FALSE(SendGILightUpdate(ComputeGILightHash(point), point, nullptr));
    EXPECT_TRUE(m_Manager->GetWorker().GetLights().empty());
}

TEST_F(GILightsTest, SpotLightAnglesColourAndPlacementReachTheKit)
{
    Light& spot = MakeLight(0);
    SharedLightData& data = spot.GetWritableSharedData();
    data.m_SpotAngle = 90.0f;
    data.m_Range = 7.0f;
    data.m_Intensity = 0.5f;
    data.m_Color = ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    spot.m_BounceIntensity = 2.0f;
    TransformOf(spot).SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    const Hash128 id = ComputeGILightHash(spot);
    ASSERT_TRUE(SendGILightUpdate(id, spot, m_Manager));

    const GIKit::LightData* sent = Sent(id);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->kind, GIKit::kSpotLight);
    // The kit gets the full cone angle in radians, so 90 degrees becomes pi / 2.
    EXPECT_FLOAT_EQ(sent->outerAngle, kPi / 2.0f);
    // The tangent of the outer half angle, 45 degrees, is 1, and the inner cone takes 0.71875 of
    // it, which makes about 71.4 degrees in full.
    EXPECT_FLOAT_EQ(sent->innerAngle, 2.0f * std::atan(0.71875f));
    EXPECT_FLOAT_EQ(sent->range, 7.0f);
    EXPECT_FLOAT_EQ(sent->position.x, 1.0f);
    EXPECT_FLOAT_EQ(sent->position.w, 1.0f);
    EXPECT_FLOAT_EQ(sent->direction.z, 1.0f);
    EXPECT_FLOAT_EQ(sent->direction.w, 0.0f);
    // Intensity 0.5 times bounce 2 is 1, so red stays 1 and green shows only its conversion to
    // linear.
    EXPECT_FLOAT_EQ(sent->colour.x, 1.0f);
    EXPECT_FLOAT_EQ(sent->colour.y, GammaToLinearSpace(0.5f));
    EXPECT_FLOAT_EQ(sent->colour.w, 1.0f);
    EXPECT_TRUE(sent->record.enabled);
    EXPECT_FALSE(sent->record.castsShadows);
    // The falloff table: nothing at the range, the engine's attenuation inside.
    EXPECT_EQ(sent->falloff.header, 0);
    EXPECT_EQ(sent->falloff.samples[0], 0.0f);
    // The table runs inwards: sample 0 lies at the range and sample 14 has full strength. The
    // attenuation function takes the squared distance as a fraction of the range, hence the
    // product.
    EXPECT_FLOAT_EQ(sent->falloff.samples[1], LightAttenuateNormalized(0.68138516f * 0.68138516f));
    EXPECT_FLOAT_EQ(sent->falloff.samples[14], 1.0f);

    Light& point = MakeLight(2);
    const Hash128 pointId = ComputeGILightHash(point);
    ASSERT_TRUE(SendGILightUpdate(pointId, point, m_Manager));
    EXPECT_EQ(Sent(pointId)->kind, GIKit::kPointLight);
    // A point light has no direction, so the field stays zero even though the transform has a
    // forward axis.
    EXPECT_EQ(Sent(pointId)->direction.z, 0.0f);
}

TEST_F(GILightsTest, CollectKeepsEnabledActiveSceneLightsWithinTheMask)
{
    Light& baked = MakeLight(2, "Baked");
    // The values 2 and 4 act as bits: mask 4 matches only the second light, and mask 6 matches
    // both.
    baked.GetWritableSharedData().m_Lightmapping = 2;
    Light& realtime = MakeLight(2, "Realtime");
    realtime.GetWritableSharedData().m_Lightmapping = 4;
    Light& off = MakeLight(2, "Off");
    off.SetEnabled(false);
    Light& hidden = MakeLight(2, "Hidden");
    hidden.GetGameObject().SetActive(false);

    dynamic_array<Light*> lights(kMemTempAlloc);
    EXPECT_EQ(CollectGILights(lights, 4), 1);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0], &realtime);
    // Collecting appends to the array and returns just the number added: 2 more after the first 1
    // makes 3, with the second light listed twice. Callers who want a fresh list have to clear it.
    EXPECT_EQ(CollectGILights(lights, 6), 2);
    EXPECT_EQ(lights.size(), 3u);
    lights.clear();
    // Even without a mask, the disabled light and the one on an inactive object stay out.
    EXPECT_EQ(CollectAllGILights(lights), 2);
}
}  // namespace
