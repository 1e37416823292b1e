/*
 * Tests lights from their stored data to the list made for a camera. LightTest starts the object
 * model, the managers and a null device, and serves the tests of shared records, list order, main
 * light choice and older files. LightBindingTest adds a recording animation module that drives a
 * light by attribute name. LightCullingTest adds a job queue and a one-plane camera; its tests
 * place lights, call Cull and inspect m_Active, whose records hold references to the lights'
 * shared data. Screen rectangles are compared with a separate calculation, face by face, and the
 * scissor test needs just a device.
 */
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightShaderSetup.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Camera/LightPropertyBinding.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
int s_ColorSpace = kGammaColorSpace;
// Reports whatever s_ColorSpace holds, so a test can switch between gamma and linear while it
// runs. SetUp puts the variable back to gamma, which keeps a test that chose linear from affecting
// the next one.
bool TestColorSpace(int& out)
{
    out = s_ColorSpace;
    return true;
}
bool AnySupported(int)
{
    return true;
}

class LightTest : public testing::Test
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
        s_ColorSpace = kGammaColorSpace;
        SetColorSpaceSource(&TestColorSpace, &AnySupported);
    }
    void TearDown() override
    {
        // Objects a test left behind go first, while the managers, the texture id map and the
        // device they were made under still exist. Tests can therefore create lights, textures and
        // settings without destroying them.
        dynamic_array<Object*> remaining(kMemTempAlloc);
        FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
        for (Object* object : remaining)
            DestroyObjectHighLevel(object);
        CleanupPersistentManager();
        StopObjectModel();
        TextureIdMap::Uninitialize();
        SetColorSpaceSource(nullptr, nullptr);
        SetGfxDevice(nullptr);
    }

    static Light& MakeLight(const char* name = "Light")
    {
        // The returned reference belongs to the new game object, and destroying that object ends
        // the light too. The Transform is there so that tests can move and turn the light.
        GameObject& gameObject = CreateGameObject(name, {"Transform", "Light"});
        return *gameObject.QueryComponent<Light>();
    }
    static std::vector<Light*> ManagerOrder()
    {
        std::vector<Light*> lights;
        GetLightManager()->ForEach([&](Light& light) { lights.push_back(&light); });
        // The culling's array of the lights follows every change of the list.
        const dynamic_array<Light*>& array = GetLightManager()->GetLights();
        EXPECT_EQ(std::vector<Light*>(array.begin(), array.end()), lights);
        return lights;
    }

    GfxDeviceNull m_Device;
};

// The stored form of older files, with the fields the conversions read.
struct OldBitField
{
    std::uint32_t bits = 0;
};
} // namespace

template <>
struct SerializeTraits<OldBitField> : SerializeRecordTraits<OldBitField>
{
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    static void Transfer(OldBitField& data, TransferFunction& transfer)
    {
        // The current light stores m_CullingMask as version 2, so version 1 is what marks this
        // mask as an older one.
        transfer.SetVersion(1);
        transfer.Transfer(data.bits, "m_Bits");
    }
};

namespace
{
struct OldLight
{
    // The type string has to be that of the real class, so that the tree built from this struct
    // passes for one written by a light.
    static const char* GetTypeString() { return "Light"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the tree and selects the conversions made on reading. Up to
        // version 6 the layout also has the m_ActuallyLightmapped flag, a bool, so Align pads the
        // stream before the mask that follows.
        transfer.SetVersion(version);
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        transfer.Transfer(cookieSize, "m_CookieSize");
        if (version <= 6)
        {
            transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
            transfer.Align();
        }
        transfer.Transfer(mask, "m_CullingMask");
        transfer.Transfer(indirect, "m_IndirectIntensity");
    }
    int version = 7;
    float intensity = 1.0f;
    float spotAngle = 40.0f;
    float cookieSize = 3.0f;
    bool lightmapped = true;
    OldBitField mask{0x21u};
    float indirect = 1.5f;
};

Light* ReadOld(OldLight& stored)
{
    // Builds a tree from the struct's own Transfer, writes the struct to bytes and reads those
    // into a new Light by way of the tree. Going out of bounds would mean that tree and bytes
    // disagree. The light is left for TearDown to destroy.
    TypeTree tree;
    BuildTree(stored, tree);
    Light* light = ProduceObject<Light>();
    EXPECT_FALSE(SafeReadBytes(tree, WriteToBytes(stored), *light).outOfBounds);
    return light;
}
} // namespace

TEST_F(LightTest, SettersCopyARecordSomeoneHolds)
{
    Light& light = MakeLight();
    const SharedLightData* held = &light.GetSharedData();
    // The light holds one reference and this adds a second, so the setter may not write into the
    // record. SetColor moves the light to a copy: held falls back to one reference and stays
    // white, and the copy starts with a count of one.
    held->AddRef();
    light.SetColor(ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(held->m_Color, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(held->GetRefCount(), 1);
    ASSERT_NE(&light.GetSharedData(), held);
    EXPECT_EQ(light.GetSharedData().GetRefCount(), 1);
    EXPECT_EQ(light.GetColor(), ColorRGBAf(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(light.GetSharedData().m_ColorLinear.r, 1.0f);
    held->ReleaseRecord();

    // A record nobody else holds is written in place.
    const SharedLightData* own = &light.GetSharedData();
    // Intensity is limited to the range 0 to 8, so 9 is stored as 8 and, below, -1 as 0.
    light.SetIntensity(9.0f);
    EXPECT_EQ(&light.GetSharedData(), own);
    EXPECT_EQ(light.GetIntensity(), 8.0f);
    light.SetIntensity(-1.0f);
    EXPECT_EQ(light.GetIntensity(), 0.0f);
}

TEST_F(LightTest, CookiesTheTypeCannotUseAreDropped)
{
    Light& light = MakeLight();
    auto* wide = ProduceObject<Texture2D>();
    ASSERT_TRUE(wide->InitTexture(256, 128, TextureFormat::ARGB32, 0, 1, 1, nullptr));
    // Type and cookie are written past the setters, so they stay unchecked until CheckConsistency
    // runs. The 256 by 128 texture is not square, so the cookie ID becomes 0 and one message is
    // logged with the light's instance ID.
    light.GetWritableSharedData().m_Type = kLightSpot;
    light.GetWritableSharedData().m_Cookie = wide->GetInstanceID();
    {
        ScopedLogCapture log;
        light.CheckConsistency();
        ASSERT_EQ(log.GetEntries().size(), 1u);
        EXPECT_EQ(log.GetEntries()[0].message, "Spotlight cookies must be square (width and height must be equal)");
        EXPECT_EQ(log.GetEntries()[0].instanceID, light.GetInstanceID());
    }
    EXPECT_EQ(light.GetSharedData().m_Cookie, 0);

    // A point light takes only cube cookies.
    auto* cube = ProduceObject<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(16, 16, TextureFormat::ARGB32, 0, 6, 1, nullptr));
    light.GetWritableSharedData().m_Type = kLightPoint;
    light.GetWritableSharedData().m_Cookie = cube->GetInstanceID();
    light.CheckConsistency();
    EXPECT_EQ(light.GetSharedData().m_Cookie, cube->GetInstanceID());
    light.GetWritableSharedData().m_Cookie = wide->GetInstanceID();
    light.CheckConsistency();
    EXPECT_EQ(light.GetSharedData().m_Cookie, 0);
}

TEST_F(LightTest, ManagerKeepsEnabledLightsInAddingOrder)
{
    Light& first = MakeLight("first");
    Light& second = MakeLight("second");
    EXPECT_EQ(ManagerOrder(), (std::vector<Light*>{&first, &second}));
    // Disabling takes the light out of the list and enabling appends it again, so first comes back
    // behind second and not in its old place.
    first.SetEnabled(false);
    EXPECT_FALSE(first.IsInLightManager());
    EXPECT_EQ(ManagerOrder(), (std::vector<Light*>{&second}));
    first.SetEnabled(true);
    EXPECT_EQ(ManagerOrder(), (std::vector<Light*>{&second, &first}));
    DestroyGameObject(second.GetGameObject());
    EXPECT_EQ(ManagerOrder(), (std::vector<Light*>{&first}));
}

TEST_F(LightTest, MainLightRule)
{
    EXPECT_EQ(FindMainLight(false), nullptr);
    Light& point = MakeLight("point");
    Light& first = MakeLight("first");
    Light& second = MakeLight("second");
    for (Light* light : {&first, &second})
        light->GetWritableSharedData().m_Type = kLightDirectional;
    // Equal weights: the first added wins; points never count.
    EXPECT_EQ(FindMainLight(false), &first);

    // Weight 15 without shadows loses to weight 1 with them.
    first.SetIntensity(1.0f);
    second.SetIntensity(1.0f);
    // The first light now weighs 15 * 1 and the second 1 * 1, yet the second wins once it has
    // shadows.
    first.GetWritableSharedData().m_Color = ColorRGBAf(15, 15, 15, 1);
    second.GetWritableSharedData().m_Shadows.m_Type = 1;
    EXPECT_EQ(FindMainLight(false), &second);
    // Render mode 2 takes the second light out of the choice in spite of its shadows. When the
    // first one's culling mask is 0 as well, the point light is all that is left, and the answer
    // is null.
    second.GetWritableSharedData().m_RenderMode = 2;
    EXPECT_EQ(FindMainLight(false), &first);
    // Not visible to any layer.
    first.GetWritableSharedData().m_CullingMask = 0;
    EXPECT_EQ(FindMainLight(true), nullptr);
    (void)point;
}

TEST_F(LightTest, OlderFilesAreConverted)
{
    // In a version 2 file the stored cookie size of 3 is not kept: the result is 80, twice the
    // stored spot angle of 40.
    OldLight v2;
    v2.version = 2;
    EXPECT_FLOAT_EQ(ReadOld(v2)->GetSharedData().m_CookieSize, 80.0f);

    OldLight v6;
    // For version 6 the stored flag decides the baked index, -2 when it is clear and -1 when it is
    // set.
    v6.version = 6;
    v6.lightmapped = false;
    EXPECT_EQ(ReadOld(v6)->GetSharedData().m_BakedIndex, -2);
    v6.lightmapped = true;
    EXPECT_EQ(ReadOld(v6)->GetSharedData().m_BakedIndex, -1);

    OldLight v5;
    // Version 5 intensities come out doubled in gamma space, 0.25 as 0.5.
    v5.version = 5;
    v5.intensity = 0.25f;
    Light* gamma = ReadOld(v5);
    EXPECT_FLOAT_EQ(gamma->GetIntensity(), 0.5f);
    // Old masks with the "everything" bit reach the upper layers; the old
    // name of the bounce intensity still reads.
    EXPECT_EQ(gamma->GetSharedData().m_CullingMask, 0xFFFF0021u);
    EXPECT_FLOAT_EQ(gamma->m_BounceIntensity, 1.5f);
    // The conversion depends on the color space active while the file is read, so the space is
    // switched and its source set again before the next read. In linear space the doubled value
    // also follows the sRGB curve: 0.5 becomes 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354, and 1.0 stays
    // 1.0.
    s_ColorSpace = kLinearColorSpace;
    SetColorSpaceSource(&TestColorSpace, &AnySupported);
    EXPECT_NEAR(ReadOld(v5)->GetIntensity(), 0.7354f, 1e-4f);
    v5.intensity = 0.5f;
    EXPECT_FLOAT_EQ(ReadOld(v5)->GetIntensity(), 1.0f);

    // At version 7 cookie size and intensity arrive as stored, even though linear space is still
    // active from the reads above.
    OldLight current;
    current.mask.bits = 0x20u;
    Light* kept = ReadOld(current);
    EXPECT_FLOAT_EQ(kept->GetSharedData().m_CookieSize, 3.0f);
    EXPECT_FLOAT_EQ(kept->GetIntensity(), 1.0f);
}

TEST_F(LightTest, StoredFormAndRoundTrip)
{
    Light* source = ProduceObject<Light>();
    TypeTree tree;
    BuildTree(*source, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 7);
    const std::vector<std::string> names = ChildNames(root);
    // The light's own 16 fields are the last ones in the tree, so they are cut from the end. The
    // size is asserted first because names.end() - 16 would otherwise point before the start.
    ASSERT_GE(names.size(), 16u);
    const std::vector<std::string> own(names.end() - 16, names.end());
    EXPECT_EQ(own.front(), "m_Type");
    EXPECT_EQ(own[7], "m_Cookie");
    EXPECT_EQ(own[10], "m_Flare");
    EXPECT_EQ(own.back(), "m_BounceIntensity");
    EXPECT_STREQ(ChildNamed(root, "m_Cookie").Type(), "PPtr<Texture>");
    EXPECT_STREQ(ChildNamed(root, "m_Flare").Type(), "PPtr<Flare>");
    EXPECT_EQ(ChildNamed(root, "m_CullingMask").GetNode().m_Version, 2);

    // Differing values across the record let a lost or swapped field show up when the bytes are
    // compared.
    SharedLightData& data = source->GetWritableSharedData();
    data.m_Type = kLightSpot;
    data.m_Color = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    data.m_SpotAngle = 55.0f;
    data.m_Shadows.m_Bias = 0.3f;
    data.m_CullingMask = 0x12345678u;
    data.m_AreaSize = Vector2f(2.0f, 3.0f);
    data.m_BakedIndex = 7;
    source->m_BounceIntensity = 0.25f;
    for (const WriterLayout& layout : kWriterLayouts)
    {
        Light* copy = WriteAndReadBack(*source, layout);
        ASSERT_NE(copy, nullptr) << layout.name;
        // Storing both lights again and comparing the bytes also covers the fields that were not
        // set above.
        EXPECT_EQ(StoredBytes(*copy), StoredBytes(*source)) << layout.name;
        EXPECT_EQ(copy->GetSharedData().m_CullingMask, 0x12345678u) << layout.name;
        DestroyObjectHighLevel(copy);
    }
}

TEST_F(LightTest, RenderSettingsSunFallsBackToTheMainLight)
{
    auto* settings = ProduceObject<RenderSettings>();
    EXPECT_EQ(settings->GetSunLight(), nullptr);
    Light& sun = MakeLight("sun");
    sun.GetWritableSharedData().m_Type = kLightDirectional;
    EXPECT_EQ(settings->GetSunLight(), &sun);
    Light& chosen = MakeLight("chosen");
    // A light named in m_Sun wins over the main light rule, even one like chosen, whose type was
    // not made directional.
    settings->m_Sun = PPtr<Object>(chosen.GetInstanceID());
    EXPECT_EQ(settings->GetSunLight(), &chosen);
}

namespace
{
// Records the bindings the light class registers.
class RecordingAnimation final : public IAnimation
{
public:
    void RegisterBinding(int classID, int customType, IAnimationBinding* binding) override
    {
        // Bindings of other classes are passed over, so the count of one expected below is about
        // Light alone. The pointer is noted, not owned.
        if (classID != Light::kClassID)
            return;
        ++registrations;
        registeredType = customType;
        registered = binding;
    }
    int registrations = 0;
    int registeredType = 0;
    IAnimationBinding* registered = nullptr;
};

class LightBindingTest : public LightTest
{
protected:
    void SetUp() override
    {
        // The module has to be in place before the object model starts, because the light
        // registers its binding during that start. TearDown goes the other way round and stops the
        // model before the module is taken away.
        SetIAnimation(&m_Animation);
        LightTest::SetUp();
    }
    void TearDown() override
    {
        LightTest::TearDown();
        SetIAnimation(nullptr);
    }

    // Binds the attribute on the light; the value kind.
    int Bind(Light& light, const char* attribute, BoundCurve& bound)
    {
        // GenerateBinding turns the attribute name into a GenericBinding, and BindValue resolves
        // that for this light and returns the value kind, or -1 on refusal. The target and the
        // binding object are filled in as well, since SetFloatValue and GetFloatValue get nothing
        // but bound to find the light by.
        GenericBinding binding;
        m_Animation.registered->GenerateBinding(attribute, false, binding);
        bound.targetObject = &light;
        bound.customBinding = m_Animation.registered;
        return m_Animation.registered->BindValue(light, binding, bound);
    }
    void Animate(Light& light, const char* attribute, float value)
    {
        BoundCurve bound;
        ASSERT_NE(Bind(light, attribute, bound), -1) << attribute;
        m_Animation.registered->SetFloatValue(bound, value);
    }
    float Read(Light& light, const char* attribute)
    {
        BoundCurve bound;
        // EXPECT instead of the ASSERT used in Animate: ASSERT leaves the function without a
        // value, which does not compile in one that returns a float.
        EXPECT_NE(Bind(light, attribute, bound), -1) << attribute;
        return m_Animation.registered->GetFloatValue(bound);
    }

    RecordingAnimation m_Animation;
};
} // namespace

TEST_F(LightTest, NoAnimationModuleNoBinding)
{
    EXPECT_EQ(GetLightPropertyBinding(), nullptr);
}

TEST_F(LightBindingTest, AnimatedValuesGoThroughTheLight)
{
    ASSERT_NE(m_Animation.registered, nullptr);
    EXPECT_EQ(m_Animation.registrations, 1);
    EXPECT_EQ(m_Animation.registered, GetLightPropertyBinding());
    EXPECT_EQ(m_Animation.registeredType, 25);
    Light& light = MakeLight();

    struct Case
    {
        const char* attribute;
        float value;
        float stored;
    };
    const Case cases[] = {
        {"m_Intensity", 10.0f, 8.0f},   {"m_Range", -3.0f, 0.0f},          {"m_SpotAngle", 200.0f, 179.0f},
        {"m_SpotAngle", 0.5f, 1.0f},    {"m_DrawHalo", 0.2f, 1.0f},        {"m_Shadows.m_Bias", 20.0f, 20.0f},
        {"m_Color.g", 0.25f, 0.25f},    {"m_CookieSize", -2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Values are written and read back through the binding, so the third column shows the
        // limits: intensity stops at 8, range and cookie size at 0, the spot angle stays within 1
        // to 179, and the flag turns 0.2 into 1. A shadow bias of 20 passes unchanged.
        Animate(light, c.attribute, c.value);
        EXPECT_FLOAT_EQ(Read(light, c.attribute), c.stored) << c.attribute << " " << c.value;
    }
    // Animating the green channel must leave the other three at 1.
    EXPECT_EQ(light.GetColor(), ColorRGBAf(1.0f, 0.25f, 1.0f, 1.0f));

    // An area light reads its reach as its range.
    light.GetWritableSharedData().m_Type = kLightArea;
    // The type was written straight into the record, so Precalc is called by hand before the area
    // range is compared.
    light.Precalc();
    EXPECT_FLOAT_EQ(Read(light, "m_Range"), light.GetSharedData().m_AreaRange);

    BoundCurve bound;
    EXPECT_EQ(Bind(light, "m_DrawHalo", bound), kBindTypeBool);
    EXPECT_EQ(Bind(light, "m_Intensity", bound), kBindTypeFloat);
    GenericBinding unknown;
    // For an unknown name GenerateBinding returns false yet still fills in the attribute, and
    // BindValue then refuses the binding with -1. Marking a binding as an object reference has the
    // same effect below, even for an attribute that exists.
    EXPECT_FALSE(m_Animation.registered->GenerateBinding("m_Color.x", false, unknown));
    EXPECT_NE(unknown.attribute, 0u);
    EXPECT_EQ(m_Animation.registered->BindValue(light, unknown, bound), -1);
    GenericBinding reference;
    EXPECT_TRUE(m_Animation.registered->GenerateBinding("m_Intensity", true, reference));
    reference.isPPtrCurve = 1;
    EXPECT_EQ(m_Animation.registered->BindValue(light, reference, bound), -1);
}

namespace
{
class LightCullingTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        CreateJobQueue(2);
        // Looking down +z from the origin; clip space is world space.
        m_Plane.normal = Vector3f(0.0f, 0.0f, 1.0f);
        // A single plane through the origin leaves z >= 0 as the visible half, so a light's
        // distance outside is simply -z. Tests that need a whole frustum or box point
        // m_Camera.planes at their own array.
        m_Plane.distance = 0.0f;
        m_Camera.planes = &m_Plane;
        m_Camera.planeCount = 1;
        m_Camera.nearPlanePoint = Vector3f(0.0f, 0.0f, 0.3f);
        m_Camera.shadowDistance = 100.0f;
        m_Camera.shadowsInRange = true;
    }
    void TearDown() override
    {
        // The list gives back its references to the shared records before LightTest::TearDown
        // destroys the lights they belong to, and the job queue ends before the managers do.
        ReleaseActiveLights(m_Active);
        DestroyJobQueue();
        LightTest::TearDown();
    }

    Light& MakeLocal(int type, const Vector3f& position, float range)
    {
        Light& light = MakeLight();
        light.GetGameObject().QueryTransform()->SetPosition(position);
        SharedLightData& data = light.GetWritableSharedData();
        data.m_Type = type;
        data.m_Range = range;
        // Position, type and range were set directly, so this call comes last and lets the light
        // take up its new place. A test that turns the light afterwards has to call it again.
        light.OnTransformChanged();
        return light;
    }
    void Cull() { CullLightsForCamera(m_Camera, m_Active); }

    Plane m_Plane;
    LightCullingCamera m_Camera;
    ActiveLights m_Active;
};
} // namespace

TEST_F(LightCullingTest, NearLightsFadeByTheirDistanceOutside)
{
    Cull();
    EXPECT_EQ(m_Active.GetTotalCount(), 0);
    EXPECT_FALSE(m_Active.hasMainLight);

    Light& inside = MakeLocal(kLightPoint, Vector3f(0, 0, 5), 1.0f);
    // Fade falls from 1 to 0 over the second radius outside the plane: at z = -15 with range 10 it
    // is 1 - (15 - 10) / 10 = 0.5. The next light, at 2.5 radii, is past that band and gets no
    // record.
    MakeLocal(kLightPoint, Vector3f(0, 0, -15), 10.0f);  // 1.5 radii out
    MakeLocal(kLightPoint, Vector3f(0, 0, -25), 10.0f);  // 2.5 radii out
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), 2);
    EXPECT_EQ(m_Active.counts[kActivePointLights], 1);
    EXPECT_EQ(m_Active.counts[kActiveOffScreenPointLights], 1);
    const ActiveLight& onScreen = m_Active.lights[0];
    EXPECT_EQ(onScreen.light, &inside.GetSharedData());
    EXPECT_TRUE(onScreen.onScreen);
    // The light's box runs from -1 to 1 in x, which is already clip space here, so the rectangle
    // starts at (-1 + 1) / 2 = 0 and is 1 wide. The light off screen keeps an empty rectangle.
    EXPECT_FLOAT_EQ(onScreen.screenRects[0].x, 0.0f);
    EXPECT_FLOAT_EQ(onScreen.screenRects[0].width, 1.0f);
    const ActiveLight& nearby = m_Active.lights[1];
    EXPECT_FALSE(nearby.onScreen);
    EXPECT_EQ(nearby.nearOnly, 1);
    EXPECT_FLOAT_EQ(nearby.fade, 0.5f);
    EXPECT_EQ(nearby.screenRects[0].width, 0.0f);

    // The records hold the lights' data: a change copies it.
    EXPECT_EQ(inside.GetSharedData().GetRefCount(), 2);
    const SharedLightData* held = onScreen.light;
    inside.SetIntensity(2.0f);
    EXPECT_NE(&inside.GetSharedData(), held);
    EXPECT_EQ(held->m_Intensity, 1.0f);
}

// A record describes its light's cookie for the shaders; a light without one
// describes nothing.
TEST_F(LightCullingTest, RecordsDescribeTheCookieOfTheirLight)
{
    auto* cookie = ProduceObject<Texture2D>();
    ASSERT_TRUE(cookie->InitTexture(64, 64, TextureFormat::ARGB32, 0, 1, 1, nullptr));
    Light& withCookie = MakeLocal(kLightSpot, Vector3f(0, 0, 5), 1.0f);
    withCookie.GetWritableSharedData().m_Cookie = cookie->GetInstanceID();
    // The cookie was put into the record without a setter, so Precalc runs by hand before the cull
    // describes it.
    withCookie.Precalc();
    MakeLocal(kLightPoint, Vector3f(0, 0, 6), 1.0f);
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), 2);
    const ActiveLight& spot = m_Active.lights[0];
    ASSERT_TRUE(spot.hasCookie);
    EXPECT_EQ(spot.cookie.textureID, cookie->GetTextureID());
    EXPECT_EQ(spot.cookie.dimension, cookie->GetDimension());
    EXPECT_EQ(spot.cookie.size[0], 64.0f);
    EXPECT_EQ(spot.cookie.size[1], 64.0f);
    EXPECT_FLOAT_EQ(spot.cookie.texelSize[0], 1.0f / 64.0f);
    EXPECT_EQ(spot.cookie.decode[0], 1.0f);
    EXPECT_FALSE(m_Active.lights[1].hasCookie);
    EXPECT_EQ(m_Active.lights[1].cookie.textureID, 0u);
    EXPECT_EQ(m_Active.lights[1].cookie.size[0], 0.0f);
}

// Under a spherical shadow range a spot light whose sphere reaches the range
// but whose cone's bounds do not loses its shadows.
TEST_F(LightCullingTest, ASpotConeOutsideTheShadowRangeCastsNoShadows)
{
    ShadowCullingState range;
    range.useSphericalShadowRange = 1;
    range.shadowRangeSphere = Sphere{Vector3f(0, 0, 10), 3.0f};
    range.shadowRangeSqrRadius = 9.0f;
    // The camera carries the range twice: as a plain sphere to test the light's sphere against,
    // and as a culling volume for the bounds of the cone. The squared radius above has to match
    // the radius, 3 * 3 = 9.
    m_Camera.hasShadowCullSphere = true;
    m_Camera.shadowCullCentre = range.shadowRangeSphere.center;
    m_Camera.shadowCullRadius = 3.0f;
    m_Camera.shadowCulling = &range;
    // The shadow range spans z from 7 to 13. Both lights sit at z = 1 with range 10, so their
    // spheres reach z = 11 and touch it. The first cone looks along +z and reaches it too; the
    // second, turned half round about y, extends towards -z and does not.
    Light& ahead = MakeLocal(kLightSpot, Vector3f(0, 0, 1), 10.0f);
    Light& behind = MakeLocal(kLightSpot, Vector3f(0, 0, 1), 10.0f);
    behind.GetGameObject().QueryTransform()->SetRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    behind.OnTransformChanged();
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), 2);
    for (const ActiveLight& record : m_Active.lights)
        EXPECT_EQ(record.castsShadows, record.light == &ahead.GetSharedData()) << record.lightIndex;
    // Without the volume only the spheres count: both reach the range.
    m_Camera.shadowCulling = nullptr;
    // The references are given back before the list is replaced by an empty one, so the second
    // cull starts without an earlier list to take over.
    ReleaseActiveLights(m_Active);
    m_Active = ActiveLights();
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), 2);
    EXPECT_TRUE(m_Active.lights[0].castsShadows);
    EXPECT_TRUE(m_Active.lights[1].castsShadows);
}

TEST_F(LightCullingTest, GatheringSkipsLightsThatCannotReachTheCamera)
{
    // Three lights, each with its own reason to be skipped: a mask of 0x2 against the camera's
    // 0x1, an intensity of 0.0005, and a baked light with m_Lightmapping at 2. They sit where a
    // light of this size is visible, so their place cannot be the cause.
    Light& masked = MakeLocal(kLightPoint, Vector3f(0, 0, 5), 1.0f);
    masked.GetWritableSharedData().m_CullingMask = 0x2u;
    m_Camera.cullingMask = 0x1u;
    Light& dim = MakeLocal(kLightPoint, Vector3f(0, 0, 5), 1.0f);
    dim.SetIntensity(0.0005f);
    Light& baked = MakeLocal(kLightPoint, Vector3f(0, 0, 5), 1.0f);
    baked.GetWritableSharedData().m_BakedIndex = 3;
    baked.GetWritableSharedData().m_Lightmapping = 2;
    Cull();
    EXPECT_EQ(m_Active.GetTotalCount(), 0);

    // Mixed lights are gathered; without shadows they are never on screen.
    baked.GetWritableSharedData().m_Lightmapping = 1;
    // With shadows out of range the mixed light gets a record but stays off screen. The light
    // itself does not change between this cull and the next; the camera's flag alone brings it on
    // screen and gives it shadows.
    m_Camera.shadowsInRange = false;
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), 1);
    EXPECT_EQ(m_Active.lights[0].bakeKind, 1);
    EXPECT_FALSE(m_Active.lights[0].onScreen);
    EXPECT_FALSE(m_Active.lights[0].castsShadows);
    m_Camera.shadowsInRange = true;
    Cull();
    EXPECT_TRUE(m_Active.lights[0].onScreen);
    EXPECT_TRUE(m_Active.lights[0].castsShadows);
}

TEST_F(LightCullingTest, DirectionalLightsComeFirstMainLightAtTheHead)
{
    // Created in the order dim, spot, bright. The list puts both directional lights before the
    // spot and moves bright, with more intensity and with shadows, ahead of dim.
    Light& dim = MakeLocal(kLightDirectional, Vector3f(), 1.0f);
    MakeLocal(kLightSpot, Vector3f(0, 0, 5), 3.0f);
    Light& bright = MakeLocal(kLightDirectional, Vector3f(), 1.0f);
    bright.SetIntensity(2.0f);
    bright.GetWritableSharedData().m_Shadows.m_Type = 1;
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), 3);
    EXPECT_TRUE(m_Active.hasMainLight);
    EXPECT_TRUE(m_Active.anyDirectionalShadows);
    EXPECT_EQ(m_Active.counts[kActiveDirectionalLights], 2);
    EXPECT_EQ(m_Active.counts[kActiveSpotLights], 1);
    EXPECT_EQ(m_Active.lights[0].light, &bright.GetSharedData());
    EXPECT_EQ(m_Active.lights[1].light, &dim.GetSharedData());
    EXPECT_EQ(m_Active.lights[2].type, kLightSpot);
    EXPECT_GT(m_Active.lights[2].screenRects[0].width, 0.0f);
}

TEST_F(LightCullingTest, ManyLightsKeepTheirOrderAcrossJobs)
{
    // More lights than the jobs take at a time.
    std::vector<const SharedLightData*> expected;
    // These lights are all in front of the plane, so none is dropped and record i must belong to
    // light i. The collected pointers stay good because no light is changed before the comparison,
    // and a change could move it to a new record.
    for (int i = 0; i < 150; ++i)
    {
        Light& light = MakeLocal(kLightPoint, Vector3f(float(i % 5), 0.0f, 5.0f + float(i)), 1.0f);
        expected.push_back(&light.GetSharedData());
    }
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), 150);
    for (int i = 0; i < 150; ++i)
    {
        EXPECT_EQ(m_Active.lights[std::size_t(i)].light, expected[std::size_t(i)]) << i;
        EXPECT_EQ(m_Active.lights[std::size_t(i)].lightIndex, i);
    }
}

// The violated plane nearest the centre decides, whichever group of four
// planes it falls in and however many planes the camera has.
TEST_F(LightCullingTest, TheViolatedPlaneNearestTheCentreDecidesAcrossEveryPlane)
{
    // The box [0, 10] on each axis, the far z plane last.
    Plane box[6];
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int p = 0; p < 6; ++p)
    {
        // Even entries bound an axis at 0 and odd ones at 10, as in x >= 0 and 10 - x >= 0. In
        // groups of four, the two z planes fall into the second group, apart from the x planes.
        box[p].normal = normals[p];
        box[p].distance = p % 2 == 0 ? 0.0f : 10.0f;
    }
    m_Camera.planes = box;
    m_Camera.planeCount = 6;
    MakeLocal(kLightPoint, Vector3f(-3, 5, 11), 2.0f);    // 3 and 1 out: visible
    // Up to one radius outside the deciding plane a light is visible, up to two it is near, and
    // beyond that it is dropped. Here 2.5 is less than 3, so the far z plane decides and fade is 1
    // - (2.5 - 2) / 2 = 0.75. The next light is 4.5 out, more than 2 * 2.
    MakeLocal(kLightPoint, Vector3f(-3, 5, 12.5f), 2.0f); // 3 and 2.5 out: near
    MakeLocal(kLightPoint, Vector3f(-4.5f, 5, 5), 2.0f);  // 4.5 out: dropped
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), 2);
    EXPECT_EQ(m_Active.lights[0].nearOnly, 0);
    EXPECT_EQ(m_Active.lights[1].nearOnly, 1);
    EXPECT_FLOAT_EQ(m_Active.lights[1].fade, 0.75f);

    // Without the far z plane only the first plane is violated.
    m_Camera.planeCount = 5;
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), 2);
    // Both lights are now judged by x alone, 3 outside with radius 2, so the one that was visible
    // becomes near and the two fade alike.
    EXPECT_EQ(m_Active.lights[0].nearOnly, 1);
    EXPECT_FLOAT_EQ(m_Active.lights[0].fade, 1.0f - 1.0f / 2.0f);
    EXPECT_EQ(m_Active.lights[1].nearOnly, 1);
    EXPECT_FLOAT_EQ(m_Active.lights[1].fade, 0.5f);
}

namespace
{
// A camera at the origin looking down +z, 90 degrees, as a player's camera
// gives the light step its planes and view-projections.
struct PerspectiveView
{
    PerspectiveView()
    {
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, 0.3f, 100.0f);
        Matrix4x4f view;
        // SetPerspective expects a view that looks down -z, so the view matrix mirrors z to make
        // +z the viewing direction. The planes are taken from the combined matrix and thus lie in
        // world space.
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        MultiplyMatrices4x4(projection, view, viewProjection);
        ExtractProjectionPlanes(viewProjection, planes);
    }
    Matrix4x4f viewProjection;
    Plane planes[6];
};

// The rectangle by clipping every face of the light's hull by the pushed near
// plane and projecting what is left of each face.
bool ScreenRectByClippedFaces(const SharedLightData& light, const LightCullingCamera& camera,
                              const Matrix4x4f& viewProjection, Rectf& rect)
{
    const float b = Dot(camera.forward, camera.nearPlanePoint);
    Plane clip;
    clip.normal = camera.forward;
    // The near plane is pushed forward by a small share of the range and of its own distance: with
    // b = 0.3 and range 2 it moves to 0.3 + 0.0001 * 2.3 = 0.30023. Results are compared to the
    // bit, so this must agree with the plane CalculateLightScreenRect clips by.
    clip.distance = -(b + 0.0001f * (light.m_Range + std::fabs(b)));
    std::vector<std::vector<Vector3f>> faces;
    if (light.m_Type == kLightPoint)
    {
        const Vector3f c = light.m_LocalToWorld.GetPosition();
        const float s = light.m_Range;
        // A point light's hull is the cube around its sphere. Bits 0, 1 and 2 of i choose the sign
        // on x, y and z, so k[5] lies at +s, -s, +s; the face lists go round the sides of the cube
        // by these indices.
        Vector3f k[8];
        for (int i = 0; i < 8; ++i)
            k[i] = c + Vector3f((i & 1) ? s : -s, (i & 2) ? s : -s, (i & 4) ? s : -s);
        faces = {{k[0], k[1], k[3], k[2]}, {k[4], k[6], k[7], k[5]}, {k[0], k[4], k[5], k[1]},
                 {k[2], k[3], k[7], k[6]}, {k[0], k[2], k[6], k[4]}, {k[1], k[5], k[7], k[3]}};
    }
    else
    {
        Vector3f p[5];
        // The faces take p[0] as the apex and p[1] to p[4] as the corners of the base, which makes
        // one four-sided face and four triangles.
        GetSpotLightPyramidPoints(light.m_LocalToWorld, p, light.m_Range, light.m_CotanHalfSpotAngle);
        faces = {{p[1], p[2], p[3], p[4]},
                 {p[0], p[1], p[2]},
                 {p[0], p[2], p[3]},
                 {p[0], p[3], p[4]},
                 {p[0], p[4], p[1]}};
    }
    // With the limits starting at reversed infinities, the first projected point sets all four. If
    // nothing survives the clipping, minX < maxX fails and the result is an empty rectangle and
    // false.
    float minX = std::numeric_limits<float>::infinity();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    for (const std::vector<Vector3f>& face : faces)
    {
        Vector3f clipped[16];
        Vector3f added[16];
        std::uint8_t clippedCount = 0;
        std::uint8_t addedCount = 0;
        // Clipping comes before projecting, because a point behind the camera has a negative w and
        // the division would mirror it to the wrong side of the screen.
        ClipPolygonByPlane(std::uint8_t(face.size()), face.data(), clip, clippedCount, clipped, addedCount, added);
        for (int i = 0; i < clippedCount; ++i)
        {
            const Vector4f h = viewProjection.MultiplyVector4(Vector4f(clipped[i].x, clipped[i].y, clipped[i].z, 1.0f));
            if (std::fabs(h.w) <= 1e-7f)
                continue;
            minX = std::min(minX, h.x / h.w);
            maxX = std::max(maxX, h.x / h.w);
            minY = std::min(minY, h.y / h.w);
            maxY = std::max(maxY, h.y / h.w);
        }
    }
    if (!(minX < maxX && minY < maxY))
    {
        rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        return false;
    }
    // Maps the clip range of -1 to 1 onto 0 to 1: limits of -0.5 and 0.5 give a start of 0.25 and
    // a width of 0.5.
    rect = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return true;
}

std::vector<float> RectValues(const Rectf& rect)
{
    // As a vector of floats a rectangle is compared exactly, without a tolerance, and its values
    // are printed when a check fails.
    return {rect.x, rect.y, rect.width, rect.height};
}
} // namespace

// A hull wholly in front of the pushed near plane or wholly behind it is
// not clipped; its rectangle is still the one the clipped faces give, to the
// bit, as is that of a hull across the plane.
TEST_F(LightCullingTest, AScreenRectangleIsThatOfTheClippedFacesOnEitherSideOfTheNearPlane)
{
    const PerspectiveView view;
    // Half a turn about y, which makes a spot light look along -z.
    const Quaternionf away(0.0f, 1.0f, 0.0f, 0.0f);
    const Quaternionf tilted = Normalize(Quaternionf(0.3f, -0.2f, 0.1f, 1.0f));
    struct Case
    {
        const char* name;
        int type;
        Vector3f position;
        Quaternionf rotation;
        float range;
        bool onScreen;
    };
    const Case cases[] = {
        // Wholly in front.
        {"point ahead", kLightPoint, {0, 0, 10}, Quaternionf::identity, 2.0f, true},
        {"point ahead, off the axis", kLightPoint, {5, -3, 20}, Quaternionf::identity, 4.0f, true},
        {"point beside the camera", kLightPoint, {30, 1, 6}, Quaternionf::identity, 5.0f, true},
        {"spot ahead", kLightSpot, {0, 0, 2}, Quaternionf::identity, 5.0f, true},
        {"spot tilted", kLightSpot, {-2, 1, 4}, tilted, 6.0f, true},
        // Across.
        {"point across", kLightPoint, {0, 0, 0.5f}, Quaternionf::identity, 2.0f, true},
        {"point across, off the axis", kLightPoint, {3, 2, -1}, Quaternionf::identity, 3.0f, true},
        {"spot across", kLightSpot, {0, 0, -1}, Quaternionf::identity, 5.0f, true},
        {"spot behind, turned to the camera's back", kLightSpot, {0, 0, 3}, away, 5.0f, true},
        // Wholly behind.
        {"point behind", kLightPoint, {0, 0, -10}, Quaternionf::identity, 2.0f, false},
        {"spot behind, facing away", kLightSpot, {0, 0, -2}, away, 5.0f, false},
    };
    // The camera turned, its near plane moved: other clip planes, the same
    // view-projection.
    const Vector3f forwards[] = {{0, 0, 1}, Normalize(Vector3f(0.3f, 0.2f, 0.9f))};
    m_Camera.viewProjection[0] = view.viewProjection;
    for (const Case& c : cases)
    {
        Light& light = MakeLocal(c.type, c.position, c.range);
        light.GetGameObject().QueryTransform()->SetRotation(c.rotation);
        light.OnTransformChanged();
        for (const Vector3f& forward : forwards)
            for (const float nearDistance : {0.3f, 1.5f})
            {
                m_Camera.forward = forward;
                // The forwards have unit length, so the near plane lies nearDistance from the
                // origin whichever way the camera is turned.
                m_Camera.nearPlanePoint = forward * nearDistance;
                Rectf rect;
                Rectf expected;
                const SharedLightData& data = light.GetSharedData();
                const bool onScreen = CalculateLightScreenRect(data, m_Camera, view.viewProjection, rect);
                EXPECT_EQ(onScreen, ScreenRectByClippedFaces(data, m_Camera, view.viewProjection, expected))
                    << c.name << " near " << nearDistance;
                EXPECT_EQ(RectValues(rect), RectValues(expected)) << c.name << " near " << nearDistance;
                // The onScreen column is written for a camera looking straight along +z. For the
                // turned camera the two calculations are compared just with each other.
                if (forward.z == 1.0f)
                {
                    EXPECT_EQ(onScreen, c.onScreen) << c.name << " near " << nearDistance;
                }
            }
    }
}

// The step works out visible point lights' rectangles four at a time; every
// light, in a batch or one of those left over, across the near plane or
// behind it, gets the rectangles the light alone gets, for each eye.
TEST_F(LightCullingTest, PointLightsInBatchesGetTheRectanglesOfEachLightAlone)
{
    const PerspectiveView view;
    m_Camera.planes = view.planes;
    m_Camera.planeCount = 6;
    m_Camera.stereo = true;
    m_Camera.viewProjection[0] = view.viewProjection;
    Matrix4x4f eyeOffset;
    // The second eye's matrix first shifts the world by -0.06 in x and then applies the first
    // eye's view-projection, so the eyes get different rectangles.
    eyeOffset.SetTranslate(Vector3f(-0.06f, 0.0f, 0.0f));
    MultiplyMatrices4x4(view.viewProjection, eyeOffset, m_Camera.viewProjection[1]);
    std::vector<Light*> lights;
    // 29 is seven batches of four and one over. Lights 3, 10, 17 and 24 cross the near plane, and
    // 5, 14 and 23 lie behind it, which is where the 3 off-screen lights come from.
    for (int i = 0; i < 29; ++i)
    {
        const float x = float(i % 5) - 2.0f;
        const float y = float(i % 3) - 1.0f;
        Vector3f position(x, y, 4.0f + 2.0f * float(i));  // in front
        if (i % 7 == 3)
            position = Vector3f(x * 0.1f, y * 0.1f, 0.5f);  // across the near plane
        if (i % 9 == 5)
            position = Vector3f(x * 0.1f, y * 0.1f, -3.0f);  // behind it, still reaching the frustum's sides
        // At z = -3 the frustum's sides are the nearest violated planes, about 3 / sqrt(2) = 2.1
        // away, so range 3 lets the light pass as visible. Its cube ends at z = 0, short of the
        // near plane at 0.3, so no rectangle is left.
        lights.push_back(&MakeLocal(kLightPoint, position, i % 9 == 5 ? 3.0f : 1.0f));
    }
    // Twice: the second step drops the first list's references as it goes.
    Cull();
    Cull();
    ASSERT_EQ(m_Active.GetTotalCount(), int(lights.size()));
    int offScreen = 0;
    for (const ActiveLight& record : m_Active.lights)
    {
        // Records are matched to lights by the address of the shared record, since off-screen
        // lights are grouped apart and a record's place no longer follows the order of creation.
        const Light* const* light = std::find_if(lights.data(), lights.data() + lights.size(),
                                                 [&](const Light* l) { return &l->GetSharedData() == record.light; });
        ASSERT_NE(light, lights.data() + lights.size());
        // One reference is the light's own and one the list's; if the second cull kept those of
        // the first, this would be 3.
        EXPECT_EQ(record.light->GetRefCount(), 2);
        bool onScreen = false;
        for (int eye = 0; eye < 2; ++eye)
        {
            Rectf expected;
            // One eye that sees the light is enough to put it on screen, so the answer is gathered
            // over both before it is compared.
            onScreen |= CalculateLightScreenRect(*record.light, m_Camera, m_Camera.viewProjection[eye], expected);
            if (record.onScreen)
            {
                EXPECT_EQ(RectValues(record.screenRects[eye]), RectValues(expected))
                    << record.lightIndex << " eye " << eye;
            }
        }
        EXPECT_EQ(record.onScreen, onScreen) << record.lightIndex;
        offScreen += record.onScreen ? 0 : 1;
    }
    // The lights behind the near plane have no rectangle.
    EXPECT_EQ(offScreen, 3);
    EXPECT_EQ(m_Active.counts[kActiveOffScreenPointLights], offScreen);
}

// A record in the place of the last list's record of the same light takes
// over its reference; every other last reference is dropped once, whether
// the list shrinks, grows or its lights move between places.
TEST_F(LightCullingTest, EachListHoldsOneReferencePerLightWhileLightsComeAndGo)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 150; ++i)
        lights.push_back(&MakeLocal(kLightPoint, Vector3f(float(i % 5), 0.0f, 5.0f + float(i)), 1.0f));
    Light& directional = MakeLocal(kLightDirectional, Vector3f(), 1.0f);
    // Expects two references on a listed light's record, its own and the list's, and one on a
    // light that is not listed. A higher count means a reference was not given back, a lower one
    // that it was given back twice.
    auto expectReferences = [&](const char* step, int listed) {
        ASSERT_EQ(m_Active.GetTotalCount(), listed) << step;
        for (const Light* light : lights)
        {
            const bool inList = std::any_of(m_Active.lights.begin(), m_Active.lights.end(), [&](const ActiveLight& r) {
                return r.light == &light->GetSharedData();
            });
            EXPECT_EQ(light->GetSharedData().GetRefCount(), inList ? 2 : 1) << step;
        }
        EXPECT_EQ(directional.GetSharedData().GetRefCount(), 2) << step;
    };
    auto place = [&](int i, const Vector3f& position) {
        lights[std::size_t(i)]->GetGameObject().QueryTransform()->SetPosition(position);
        lights[std::size_t(i)]->OnTransformChanged();
    };
    Cull();
    Cull();
    expectReferences("again", 151);
    // The first light leaves: every later record moves up a place.
    place(0, Vector3f(0.0f, 0.0f, -50.0f));
    // At z = -50 with range 1 the light is far beyond two radii from the plane, so it loses its
    // record and the total falls to 150.
    Cull();
    expectReferences("one left", 150);
    // A light moves from the on-screen group to the near one.
    place(7, Vector3f(0.0f, 0.0f, -1.5f));
    // At 1.5 radii behind the plane the light keeps a record but changes group, so the total stays
    // the same while records shift places.
    Cull();
    expectReferences("one moved", 150);
    // A new light with the first coming back: the list grows by two.
    lights.push_back(&MakeLocal(kLightPoint, Vector3f(1.0f, 0.0f, 3.0f), 1.0f));
    place(0, Vector3f(0.0f, 0.0f, 5.0f));
    Cull();
    expectReferences("two came", 152);
    // A light's shared record replaced while a list holds the old one.
    const SharedLightData* held = &lights[3]->GetSharedData();
    // The light, the list and this test make three references. The setter moves the light to a
    // copy, which leaves two; the next cull takes up the copy and drops the old record, which
    // leaves the test's own.
    held->AddRef();
    lights[3]->SetIntensity(2.0f);
    EXPECT_EQ(held->GetRefCount(), 2);
    Cull();
    expectReferences("one changed", 152);
    EXPECT_EQ(held->GetRefCount(), 1);
    held->ReleaseRecord();
}

// A light's scissor is its rectangle in viewport pixels, offset by the
// viewport's origin unless relative, the right eye's rectangle only per eye
// on the right eye.
TEST(LightScissor, TheRectangleScalesToTheViewportAndFollowsTheEye)
{
    GfxDeviceNull device;
    const Rectf rects[2] = {Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(0.0f, 0.0f, 0.1f, 0.1f)};
    const RectInt viewport{10, 20, 200, 100};
    struct Case
    {
        bool perEye;
        bool rightEye;
        bool relative;
        RectInt expected;
    };
    // The first rectangle becomes x = 10 + 0.25 * 200 = 60, y = 20 + 0.5 * 100 = 70, 100 wide and
    // 25 high; relative leaves out the 10 and the 20. In the third case the right eye is current
    // but perEye is off, so the first rectangle still applies.
    for (const Case& c : {Case{false, false, false, {60, 70, 100, 25}}, Case{false, false, true, {50, 50, 100, 25}},
                          Case{false, true, false, {60, 70, 100, 25}}, Case{true, true, false, {10, 20, 20, 10}}})
    {
        device.SetStereoTarget(c.rightEye);
        SetScissorFromLightRect(rects, c.perEye, viewport, c.relative, device);
        ASSERT_TRUE(device.IsScissorEnabled());
        const RectInt r = device.GetScissorRect();
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
                  (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}));
    }
    // The loop leaves the scissor enabled, so this call has something to turn off. Turning it on
    // again takes the viewport itself as the rectangle, 200 wide.
    SetOrDisableScissor(false, viewport, device);
    EXPECT_FALSE(device.IsScissorEnabled());
    SetOrDisableScissor(true, viewport, device);
    EXPECT_EQ(device.GetScissorRect().width, 200);
}
