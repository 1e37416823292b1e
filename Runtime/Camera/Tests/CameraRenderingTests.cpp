// Culling, rendering, image filters and on-demand renders of cameras on the
// null device: what reaches the culling parameters, the clears, the depth
// textures, re-entrant renders and culls, the filter chain's ping-pong and
// the cube-map renders' checks and camera state.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SkyboxComponent.h"
#include "Runtime/Camera/StandaloneRender.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/RenderLoops/Culling/CullingGroup.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Stands in for the screen with a fixed square of 64 by 64, so a camera that fills it has an
// aspect ratio of 1.
class SquareScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 64; }
    int GetHeight() const override { return 64; }
};

// Keeps the clears it is asked for.
class ClearRecordingDevice final : public GfxDeviceNull
{
public:
    void Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil) override
    {
        // The flags and all four colour channels are copied into the record, since the caller's
        // array may be gone by the time a test looks. The null device still gets the call
        // afterwards.
        clears.push_back({clearFlags, {color[0], color[1], color[2], color[3]}});
        GfxDeviceNull::Clear(clearFlags, color, depth, stencil);
    }
    struct Call
    {
        std::uint32_t flags;
        float color[4];
    };
    std::vector<Call> clears;
};

// Counts messages, not occurrences: a message that holds the text twice still adds one. A plain
// "contains" check could not tell a single warning from a repeated one.
int CountMessages(const ScopedLogCapture& log, const std::string& text)
{
    int count = 0;
    for (const std::string& message : log.GetMessages())
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The colour space that the next function reports. It outlives a test, so SetUp puts it back to
// gamma.
int s_ColorSpace = kGammaColorSpace;
bool TestColorSpace(int& out)
{
    out = s_ColorSpace;
    return true;
}
bool AnySupported(int)
{
    return true;
}

// "OnWillRenderObject" reaches the camera's game object through the camera
// class here; the hook says what a script would do with it.
void (*s_WillRenderHook)(Camera& camera) = nullptr;
// The handler is registered for the camera class alone, which is what makes the cast of the
// receiver valid. With no hook set the message has no effect.
void CameraWillRender(Object* receiver, int, MessageData&)
{
    if (s_WillRenderHook != nullptr)
        s_WillRenderHook(*static_cast<Camera*>(receiver));
}

// A scene renderer owned by a component, in front of a camera at the
// origin; counts its extractions.
class OwnedRenderer final : public BaseRenderer
{
public:
    // A renderer type no engine class registers an extractor for.
    static constexpr int kType = 7;
    // The owner's instance ID is how the scene's renderer leads back to a component; these tests
    // pass the camera itself, so the message arrives at CameraWillRender.
    explicit OwnedRenderer(std::int32_t owner) : BaseRenderer(kType), m_Owner(owner) {}
    std::uint32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    std::int32_t GetMaterial(int) const override { return 0; }
    std::int32_t GetOwnerInstanceID() const override { return m_Owner; }
    // The box is given as centre and half sizes, so it spans z from 9 to 11. A camera at the
    // origin sees it, and one moved to z = 20 has it behind. With an identity world matrix the
    // local and the world box are the same.
    void UpdateTransformInfo() override
    {
        m_Data.transformInfo.worldMatrix.SetIdentity();
        m_Data.transformInfo.worldAABB = AABB(Vector3f(0.0f, 0.0f, 10.0f), Vector3f(1.0f, 1.0f, 1.0f));
        m_Data.transformInfo.localAABB = m_Data.transformInfo.worldAABB;
    }
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override
    {
        // Counts and then does the normal extraction, so a test can tell whether a scene was
        // extracted again or reused.
        ++flattened;
        return BaseRenderer::FlattenToRenderNode(nodes, request);
    }
    int flattened = 0;

private:
    std::int32_t m_Owner;
};

// Brings up the object model, a recording null device, a job queue and a small screen for each
// test, and takes them down again. What a test changes in globals, such as hooks, device caps or
// the colour space, is reset here so that it can't reach the next test.
class CameraRenderingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The creator must be set before CreateScreenManager, which uses it to make the screen.
        SetScreenManagerCreator([]() -> ScreenManager* { return new SquareScreen(); });
        CreateScreenManager();
        // The class sets are chosen at this point. A derived fixture that wants other shader
        // classes therefore has to set m_ShaderClasses in its constructor, which runs before
        // SetUp.
        StartObjectModel(
            [] { RegisterMessageHandler(Camera::kClassID, kOnWillRenderObject, &CameraWillRender, 0); },
            CoreClasses::Engine, CameraClasses::Engine, m_ShaderClasses, TextureClasses::Engine);
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
        CreateJobQueue(2);
        // The caps are saved before the first change, so TearDown can put back the whole
        // structure, including what single tests switch on later.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.npotRT = 2;
        caps.hasCubeRenderTexture = true;
        // The loop variable is a reference; a copy would leave the caps as they were.
        for (bool& format : caps.supportsRenderTextureFormat)
            format = true;
        // A context that already exists is used and left in place. The flag records whether
        // TearDown has one to destroy.
        if (GetGlobalShaderPassContext() == nullptr)
        {
            CreateGlobalShaderPassContext();
            m_MadeContext = true;
        }
        s_ColorSpace = kGammaColorSpace;
        SetColorSpaceSource(&TestColorSpace, &AnySupported);
    }
    void TearDown() override
    {
        // Script hooks go first, so that nothing taken down below can call back into a test that
        // is over.
        SetCameraScriptEventInvoker(nullptr);
        s_WillRenderHook = nullptr;
        RendererScene& scene = GetRendererScene();
        // Goes from the last handle to the first, so that a removal does not disturb the handles
        // still to be visited. The scene holds plain pointers, so the renderers must leave it
        // before the next statement frees them.
        for (int i = scene.GetRendererCount() - 1; i >= 0; --i)
            scene.RemoveRenderer(SceneHandle(i));
        m_Renderers.clear();
        StopObjectModel();
        DestroyJobQueue();
        TextureIdMap::Uninitialize();
        if (m_MadeContext)
            DestroyGlobalShaderPassContext();
        GetGraphicsCaps() = m_SavedCaps;
        SetColorSpaceSource(nullptr, nullptr);
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
        // The device is a member of the fixture and dies with it, so the global pointer must be
        // cleared by then.
        SetGfxDevice(nullptr);
    }

    static Camera& MakeCamera(const char* name = "Camera")
    {
        GameObject& gameObject = CreateGameObject(name, {"Transform", "Camera"});
        return *gameObject.QueryComponent<Camera>();
    }
    // The stand-in by default; tests that need real materials take the engine's.
    ShaderClasses m_ShaderClasses = ShaderClasses::StandIn;
    static ShaderPassContext& Context() { return *GetGlobalShaderPassContext(); }

    // A renderer of the scene that the component owns; its entry asks for
    // "OnWillRenderObject" when willRender is set.
    OwnedRenderer& AddOwnedRenderer(Object& owner, bool willRender)
    {
        // The vector owns the renderers through pointers. Growing it moves the pointers but not
        // the renderers, so the address given to the scene and the reference returned stay valid
        // until TearDown.
        m_Renderers.push_back(std::make_unique<OwnedRenderer>(owner.GetInstanceID()));
        const SceneHandle handle = GetRendererScene().AddRenderer(m_Renderers.back().get());
        GetRendererScene().SetWillRender(handle, willRender);
        return *m_Renderers.back();
    }

    ClearRecordingDevice m_Device;
    std::vector<std::unique_ptr<OwnedRenderer>> m_Renderers;
    GraphicsCaps m_SavedCaps;
    bool m_MadeContext = false;
};

// ---------------------------------------------------------------------------
// Culling

TEST_F(CameraRenderingTest, LayerDistancesInBothModes)
{
    // The camera stands at z = 5, not at the origin, so that a plane's distance and a distance
    // from the camera can't be mistaken for each other.
    Camera& camera = MakeCamera();
    camera.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    float distances[kCameraLayerCount] = {};
    // One layer has a distance of its own; the others stay 0, which means no limit nearer than the
    // far plane.
    distances[3] = 7.0f;
    camera.SetLayerCullDistances(distances);

    {
        CullResults results;
        StandaloneCull(camera, nullptr, std::string(), results);
        ASSERT_TRUE(results.culled);
        const SceneCullingParameters& p = results.parameters;
        EXPECT_EQ(p.layerCull, kLayerCullPlanar);
        // A zero distance culls at the far plane itself.
        EXPECT_NEAR(p.layerFarCullDistances[0], p.cullingPlanes[5].distance, 1e-3f);
        // In planar mode a layer's entry is a plane distance, the far plane's moved in by far - 7.
        // With the camera at z = 5 the far plane has the distance 5 + far, so layer 3 ends up at 5
        // + 7 = 12.
        EXPECT_NEAR(p.layerFarCullDistances[0] - p.layerFarCullDistances[3], camera.GetFar() - 7.0f, 1e-3f);
        // The near plane is rebuilt exactly at the near clip distance.
        EXPECT_NEAR(p.cullingPlanes[4].GetDistanceToPoint(Vector3f(0.0f, 0.0f, 5.0f)), -camera.GetNear(), 1e-4f);
        EXPECT_EQ(p.cullingPlaneCount, 6);
        EXPECT_TRUE(p.cameraPass);
        EXPECT_TRUE(p.cullLights);
    }
    camera.SetLayerCullSpherical(true);
    {
        CullResults results;
        StandaloneCull(camera, nullptr, std::string(), results);
        const SceneCullingParameters& p = results.parameters;
        EXPECT_EQ(p.layerCull, kLayerCullSpherical);
        // In spherical mode the distances pass through as they were set: 0 stays 0 and is not
        // replaced by the far distance, and 7 stays 7.
        EXPECT_EQ(p.layerFarCullDistances[0], 0.0f);
        EXPECT_EQ(p.layerFarCullDistances[3], 7.0f);
    }
}

// Cull respects the enabled flag and leaves the results marked as not culled; StandaloneCull goes
// ahead regardless, as an on-demand render needs.
TEST_F(CameraRenderingTest, ADisabledCameraCullsOnlyStandAlone)
{
    Camera& camera = MakeCamera();
    camera.SetEnabled(false);
    CullResults managed;
    Cull(camera, managed, false);
    EXPECT_FALSE(managed.culled);
    CullResults standalone;
    StandaloneCull(camera, nullptr, std::string(), standalone);
    EXPECT_TRUE(standalone.culled);
    // No light exists: no main light, no shadows.
    EXPECT_FALSE(standalone.activeLights.hasMainLight);
    EXPECT_FALSE(standalone.activeLights.hasShadows);
}

// A light with shadows gets its caster lists scheduled while the camera
// culls, and the render loops find them through the light's record.
TEST_F(CameraRenderingTest, AShadowedLightGetsCasterListsWhileTheCameraCulls)
{
    // The light manager may already exist; it is cleaned up at the end only if this test made it.
    const bool madeLights = GetLightManager() == nullptr;
    if (madeLights)
        InitializeLightManager();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasShadowSamplers = true;
    caps.npot = 2;
    QualitySettings* quality = ProduceObject<QualitySettings>();
    quality->Reset();
    // Shadows are set on every quality level, so it does not matter which one is current. A
    // distance of 50 easily takes in the casters, which lie 9 to 11 units ahead.
    for (QualitySetting& level : quality->GetLevels())
    {
        level.shadows = 1;
        level.shadowDistance = 50.0f;
    }
    SetGlobalManager(ManagerContext::kQualitySettings, quality);

    Camera& camera = MakeCamera();
    Light& light = *CreateGameObject("Light", {"Transform", "Light"}).QueryComponent<Light>();
    SharedLightData& data = light.GetWritableSharedData();
    data.m_Type = kLightDirectional;
    data.m_Shadows.m_Type = 1;
    // The light's shared data was written directly, so the transform and the precalculated values
    // are brought up to date by hand before a cull reads them.
    light.OnTransformChanged();
    light.Precalc();
    BaseRendererData& caster = AddOwnedRenderer(camera, false).GetData();
    // The cast-shadows setting is a field of several bits: it is cleared first and then given the
    // value 1, so no old bits mix in. The second renderer only has it cleared, which leaves one
    // caster out of two.
    caster.SetFlags((caster.GetFlags() & ~kCastShadowsMask) | (1u << kCastShadowsShift));
    BaseRendererData& other = AddOwnedRenderer(camera, false).GetData();
    other.SetFlags(other.GetFlags() & ~kCastShadowsMask);

    {
        CullResults results;
        Cull(camera, results, false);
        ASSERT_EQ(results.shadowCasterEntryCount, 1);
        ASSERT_EQ(results.activeLights.lights.size(), 1u);
        // The index leads from the light to its entry in shadowCasterEntries; 0 is the first
        // entry, and -1 below says that the light has none.
        EXPECT_EQ(results.activeLights.lights[0].shadowedLightIndex, 0);
        ShadowCasterCullEntry& entry = results.shadowCasterEntries[0];
        // The caster lists are filled by jobs. Their sizes mean nothing until the fence has been
        // waited for.
        SyncFence(entry.fence);
        int casters = 0;
        // The casters may be spread over several lists, so the sizes are added up; the total is 1
        // because the other renderer casts nothing.
        for (const CullingIndexList& list : entry.casterLists)
            casters += list.size;
        EXPECT_EQ(casters, 1);
    }
    // The light stays active but loses its shadows, so the next cull must still list it, with no
    // caster entry.
    data.m_Shadows.m_Type = 0;
    {
        CullResults results;
        Cull(camera, results, false);
        EXPECT_EQ(results.shadowCasterEntryCount, 0);
        EXPECT_EQ(results.activeLights.lights[0].shadowedLightIndex, -1);
    }
    SetGlobalManager(ManagerContext::kQualitySettings, nullptr);
    if (madeLights)
        CleanupLightManager();
}

int s_InnerCulls = 0;
bool s_SceneRefusedRenderers = false;
// Runs in the middle of the outer cull, from the message. It notes whether the scene counts as
// rendering at that moment, then tries to cull the same camera again; the inner results must come
// back not culled.
void CullAgain(Camera& camera)
{
    s_SceneRefusedRenderers = GetRendererScene().IsRendering();
    ++s_InnerCulls;
    CullResults inner;
    StandaloneCull(camera, nullptr, std::string(), inner);
    EXPECT_FALSE(inner.culled);
}

TEST_F(CameraRenderingTest, CullingItselfFromOnWillRenderObjectLogsOnce)
{
    Camera& camera = MakeCamera();
    // Only the renderer whose entry asks for the message brings it.
    AddOwnedRenderer(camera, true);
    AddOwnedRenderer(camera, false);
    // These are globals shared with the hook, so the count starts from 0 before the hook is
    // installed.
    s_InnerCulls = 0;
    s_WillRenderHook = &CullAgain;
    ScopedLogCapture log;
    CullResults results;
    StandaloneCull(camera, nullptr, std::string(), results);
    EXPECT_TRUE(results.culled);
    // Both renderers are visible, but only one is on the list for the message, so the hook runs
    // once and the text is logged once. The refused inner cull must not spoil the outer one, whose
    // results are still marked as culled.
    EXPECT_EQ(results.visibleLists[1].size, 2);
    EXPECT_EQ(results.willRenderRenderers.size(), 1u);
    EXPECT_EQ(s_InnerCulls, 1);
    EXPECT_TRUE(s_SceneRefusedRenderers);
    // Both flags must be down again afterwards. If either stayed up, later culls of this camera or
    // changes to the scene could be taken for re-entrant ones.
    EXPECT_FALSE(camera.IsCulling());
    EXPECT_FALSE(GetRendererScene().IsRendering());
    EXPECT_EQ(CountMessages(log, "Recursive culling with the same camera is not possible."), 1);
}

std::vector<int>* s_TypeCallbackCounts = nullptr;
// Stores the size of each call, so the vector tells both how often the callback ran and how many
// renderers it was given.
void CountTypeCallback(BaseRenderer* const*, int count, Camera*, const Matrix4x4f&)
{
    s_TypeCallbackCounts->push_back(count);
}

TEST_F(CameraRenderingTest, TypeCallbacksGetTheVisibleRenderersOfTheirType)
{
    Camera& camera = MakeCamera();
    for (int i = 0; i < 3; ++i)
        AddOwnedRenderer(camera, false);
    std::vector<int> counts;
    s_TypeCallbackCounts = &counts;
    // The callback is registered under the renderer type. It does not depend on the will-render
    // list, which stays empty here.
    GlobalCallbacks::Get().rendererTypeVisible[OwnedRenderer::kType].Register(&CountTypeCallback);
    {
        CullResults results;
        StandaloneCull(camera, nullptr, std::string(), results);
        EXPECT_TRUE(results.willRenderRenderers.empty());
    }
    // Behind the camera nothing is visible and nothing is called.
    camera.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 20.0f));
    {
        CullResults results;
        StandaloneCull(camera, nullptr, std::string(), results);
    }
    // The callback writes through a pointer to a local vector, so it is unregistered and the
    // pointer cleared before the test ends.
    GlobalCallbacks::Get().rendererTypeVisible[OwnedRenderer::kType].Unregister(&CountTypeCallback);
    s_TypeCallbackCounts = nullptr;
    // The braces make a vector with the single element 3: one call with three renderers from the
    // first cull and no call from the second, not even one with a count of 0.
    EXPECT_EQ(counts, std::vector<int>{3});
}

int s_GroupEvents = 0;
// Several events can arrive in one call, so the count is added instead of counting calls.
void CountGroupEvents(CullingGroup&, const CullingGroupEvent*, int count)
{
    s_GroupEvents += count;
}

TEST_F(CameraRenderingTest, CullingGroupsOfTheCameraLearnWhatItSees)
{
    InitializeCullingGroupManager();
    GetCullingGroupManager()->SetEventSink(&CountGroupEvents);
    Camera& camera = MakeCamera();
    // One sphere lies ahead of the camera and one behind it. The array is declared before the
    // group, so it lives longer than the group that is given it.
    BoundingSphere spheres[2] = {{Vector3f(0.0f, 0.0f, 10.0f), 1.0f}, {Vector3f(0.0f, 0.0f, -10.0f), 1.0f}};
    CullingGroup group;
    // The group names its camera by instance ID; a cull by this camera is what updates it.
    group.m_TargetCamera = camera.GetInstanceID();
    group.SetBoundingSpheres(spheres, 2);
    GetCullingGroupManager()->Add(group);
    // Reset after the group is added, so that the count covers the cull alone.
    s_GroupEvents = 0;
    {
        CullResults results;
        Cull(camera, results, false);
    }
    EXPECT_EQ(group.m_States[0], kCullingGroupVisibleBit);
    EXPECT_EQ(group.m_States[1], 0);
    // Only the sphere ahead changes its state, from not visible to visible. The one behind stays
    // at 0 and sends no event.
    EXPECT_EQ(s_GroupEvents, 1);
    // The group is a local variable and must leave the manager before either of them goes away.
    GetCullingGroupManager()->Remove(group);
    CleanupCullingGroupManager();
}

// The first request builds the scene from the cull results and later ones return the same object.
// The reference count of 1 shows that asking again adds no reference, and the renderer's own
// counter shows that it was extracted just once.
TEST_F(CameraRenderingTest, TheSharedSceneIsMadeOnce)
{
    Camera& camera = MakeCamera();
    OwnedRenderer& renderer = AddOwnedRenderer(camera, false);
    CullResults results;
    StandaloneCull(camera, nullptr, std::string(), results);
    SharedRendererScene& first = GetSharedRendererScene(results);
    EXPECT_EQ(&GetSharedRendererScene(results), &first);
    EXPECT_EQ(first.GetRefCount(), 1);
    EXPECT_EQ(first.renderNodes.GetNodeCount(), 1);
    EXPECT_EQ(renderer.flattened, 1);
}

// ---------------------------------------------------------------------------
// Rendering

TEST_F(CameraRenderingTest, ClearsWithTheBackgroundColour)
{
    // A row sets a colour space and clear flags and names the mask and red value the device should
    // receive. In the mask, colour is 1, and depth and stencil together are 6, so 7 is everything.
    struct Case
    {
        const char* name;
        int colorSpace;
        std::uint32_t clearFlags;
        bool colorOnly;
        std::uint32_t mask;
        float red;
    };
    // The background is 0.5 in each channel. Linear space turns the red into about 0.214, while
    // alpha stays 0.5 in every row. The depth-only row still passes the colour along, but its mask
    // keeps it from being written.
    const Case cases[] = {
        {"skybox without a material clears everything", kGammaColorSpace, kCameraClearSkybox, false, 7, 0.5f},
        {"linear space converts rgb, keeps alpha", kLinearColorSpace, kCameraClearSolidColor, false, 7, 0.214f},
        {"depth only", kGammaColorSpace, kCameraClearDepth, false, 6, 0.5f},
        {"colour only drops depth and stencil", kGammaColorSpace, kCameraClearSolidColor, true, 1, 0.5f},
    };
    Camera& camera = MakeCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    for (const Case& c : cases)
    {
        s_ColorSpace = c.colorSpace;
        // The source is installed again after the value changes, so that the new colour space is
        // in force for this row.
        SetColorSpaceSource(&TestColorSpace, &AnySupported);
        camera.SetClearFlags(c.clearFlags);
        m_Device.clears.clear();
        ClearCamera(camera, c.colorOnly);
        ASSERT_EQ(m_Device.clears.size(), 1u) << c.name;
        EXPECT_EQ(m_Device.clears[0].flags, c.mask) << c.name;
        EXPECT_NEAR(m_Device.clears[0].color[0], c.red, 0.001f) << c.name;
        EXPECT_EQ(m_Device.clears[0].color[3], 0.5f) << c.name;
    }
    // Clearing nothing means no call to the device at all, not a call with an empty mask.
    camera.SetClearFlags(kCameraClearNothing);
    m_Device.clears.clear();
    ClearCamera(camera, false);
    EXPECT_TRUE(m_Device.clears.empty());
}

// The camera's own enabled sky box wins over the render settings' (which
// name none here): the colour is then left to the sky.
class CameraSkyboxTest : public CameraRenderingTest
{
protected:
    // Set in the constructor because SetUp, which runs afterwards, already starts the object model
    // with it.
    CameraSkyboxTest() { m_ShaderClasses = ShaderClasses::Engine; }
};

TEST_F(CameraSkyboxTest, AnEnabledSkyboxComponentWithAMaterialKeepsTheColour)
{
    Camera& camera = MakeCamera();
    camera.SetClearFlags(kCameraClearSkybox);
    GameObject& gameObject = camera.GetGameObject();
    AddComponent(gameObject, Skybox::kClassID);
    auto* skybox = dynamic_cast<Skybox*>(gameObject.QueryComponentByClassID(Skybox::kClassID));
    ASSERT_NE(skybox, nullptr);
    Material* material = ProduceObject<Material>();
    struct Case
    {
        const char* name;
        bool enabled;
        Material* material;
        std::uint32_t mask;
    };
    // A mask of 6 leaves the colour to the sky. It takes both an enabled component and a material;
    // if either is missing, the mask is 7 and the background colour is cleared as usual.
    const Case cases[] = {
        {"enabled with a material", true, material, 6},
        {"disabled", false, material, 7},
        {"enabled without a material", true, nullptr, 7},
    };
    for (const Case& c : cases)
    {
        skybox->SetEnabled(c.enabled);
        skybox->SetMaterial(c.material);
        m_Device.clears.clear();
        ClearCamera(camera, false);
        ASSERT_EQ(m_Device.clears.size(), 1u) << c.name;
        EXPECT_EQ(m_Device.clears[0].flags, c.mask) << c.name;
    }
    // The component lets go of the material before the material is destroyed, so it is not left
    // naming a dead object.
    skybox->SetMaterial(nullptr);
    DestroyObjectHighLevel(material);
}

TEST_F(CameraRenderingTest, ADeferredCameraGetsADepthTextureButNoDepthNormalsPass)
{
    // These caps let path 3 count as deferred, on a device that does not supply the deferred depth
    // itself.
    GetGraphicsCaps().hasDeferredShading = true;
    GetGraphicsCaps().providesDeferredDepthTexture = false;
    Camera& camera = MakeCamera();
    camera.SetRenderingPath(3);
    camera.SetDepthTextureMode(kDepthTextureModeDepthNormals);
    // Makes sure the camera really uses the path it was given; with a fallback to another path the
    // checks below would test something else.
    ASSERT_EQ(camera.GetRenderingPath(), 3);
    CullResults results;
    StandaloneCull(camera, nullptr, std::string(), results);
    RenderDepthTextures(camera, results, Context());
    ASSERT_NE(camera.DepthTextureSlot(), nullptr);
    EXPECT_STREQ(camera.DepthTextureSlot()->GetName(), "Camera DepthTexture");
    // The camera asked for depth and normals, yet the slot stays empty: on the deferred path just
    // the depth texture is made.
    EXPECT_EQ(camera.DepthNormalsTextureSlot(), nullptr);
    // Releasing empties the slot. Without this the check after the second run would find the first
    // run's texture.
    ReleaseTemporaryRenderTextures(camera, &results);
    EXPECT_EQ(camera.DepthTextureSlot(), nullptr);

    // A device that keeps the deferred depth itself needs no pass.
    GetGraphicsCaps().providesDeferredDepthTexture = true;
    RenderDepthTextures(camera, results, Context());
    EXPECT_EQ(camera.DepthTextureSlot(), nullptr);
}

Camera* s_Rerender = nullptr;
CullResults* s_RerenderResults = nullptr;
int s_RenderStarts = 0;
void CountRenderStart(Camera&)
{
    ++s_RenderStarts;
}
// Renders the camera again from inside its own render, using the same cull results. The test for
// the camera matters because the invoker is called for whichever camera sends an event.
void RenderFromPostRender(Camera& camera, int event)
{
    if (event == 2 && &camera == s_Rerender)
        Render(camera, *s_RerenderResults, *GetGlobalShaderPassContext(), nullptr, kRenderFlagStandalone);
}

TEST_F(CameraRenderingTest, RenderingFromItsOwnPostRenderWarnsAndTheOuterRenderCompletes)
{
    Camera& camera = MakeCamera();
    CullResults results;
    StandaloneCull(camera, nullptr, std::string(), results);
    // The invoker takes no user data, so the camera and its results reach it through globals. The
    // results are local to the test, which is why s_Rerender is cleared again after the render.
    s_Rerender = &camera;
    s_RerenderResults = &results;
    s_RenderStarts = 0;
    SetCameraScriptEventInvoker(&RenderFromPostRender);
    GlobalCallbacks::Get().cameraRenderStarting.Register(&CountRenderStart);
    ScopedLogCapture log;
    Render(camera, results, Context(), nullptr, kRenderFlagStandalone | kRenderFlagSetTarget);
    GlobalCallbacks::Get().cameraRenderStarting.Unregister(&CountRenderStart);
    s_Rerender = nullptr;
    EXPECT_EQ(CountMessages(log, "Attempting to render from a camera that is currently rendering. Create a copy of the "
                        "camera (Camera.CopyFrom) if you wish to do this."),
              1);
    // The inner attempt is turned away before the render-start callback, so just the outer render
    // is counted. The outer one must still finish and lower the camera's rendering flag.
    EXPECT_EQ(s_RenderStarts, 1);
    EXPECT_FALSE(camera.IsRendering());
}

// Fresh results are not marked as culled, so Render returns before it announces a start.
TEST_F(CameraRenderingTest, UnculledResultsRenderNothing)
{
    Camera& camera = MakeCamera();
    CullResults results;
    s_RenderStarts = 0;
    GlobalCallbacks::Get().cameraRenderStarting.Register(&CountRenderStart);
    Render(camera, results, Context(), nullptr, kRenderFlagStandalone);
    GlobalCallbacks::Get().cameraRenderStarting.Unregister(&CountRenderStart);
    EXPECT_EQ(s_RenderStarts, 0);
}

// ---------------------------------------------------------------------------
// Image filters

std::vector<std::pair<Object*, Object*>>* s_FilterCalls = nullptr;
std::vector<Object*>* s_FilterOrder = nullptr;
// Takes the place of a script's image filter: it draws nothing and notes which source and
// destination it was handed. A null pointer switches the recording off.
void RecordFilter(Object* component, Object* source, Object* destination)
{
    if (s_FilterOrder != nullptr)
        s_FilterOrder->push_back(component);
    if (s_FilterCalls != nullptr)
        s_FilterCalls->emplace_back(source, destination);
}
// Does the same as RecordFilter but has its own address, so the same component can carry a second,
// different filter.
void OtherFilter(Object* component, Object* source, Object* destination)
{
    RecordFilter(component, source, destination);
}

TEST_F(CameraRenderingTest, FiltersRunInComponentOrderOnceEach)
{
    Camera& camera = MakeCamera();
    Object* transform = camera.GetGameObject().QueryComponent<Transform>();
    ImageFilters filters;
    // The camera's filter is added before the transform's and then once more. The repeated pair of
    // component and function is dropped, and the list is sorted by the components' order on the
    // game object, so the transform comes first.
    filters.AddImageFilter(ImageFilter{&camera, &RecordFilter, false, false});
    filters.AddImageFilter(ImageFilter{transform, &RecordFilter, false, false});
    filters.AddImageFilter(ImageFilter{&camera, &RecordFilter, false, false});
    // The last flag sends a filter to the after-opaque list, which is kept apart from the main
    // one.
    filters.AddImageFilter(ImageFilter{&camera, &OtherFilter, false, true});
    ASSERT_EQ(filters.GetFilters().size(), 2u);
    EXPECT_EQ(filters.GetFilters()[0].component, transform);
    EXPECT_EQ(filters.GetFilters()[1].component, &camera);
    ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
    // Removal needs both the component and the function to match, so the camera's other filter in
    // the after-opaque list stays.
    filters.RemoveImageFilter(&camera, &RecordFilter);
    EXPECT_EQ(filters.GetFilters().size(), 1u);
    EXPECT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
}

// Three filters need just two temporaries. The first reads the source and writes a temporary, the
// second goes back from there into the source, and the third reads the source and writes the
// destination.
TEST_F(CameraRenderingTest, AChainOfThreePingPongsIntoTheDestination)
{
    Camera& camera = MakeCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    Object* transform = camera.GetGameObject().QueryComponent<Transform>();
    GameObject& other = CreateGameObject("Other", {"Transform"});
    ImageFilters filters;
    filters.AddImageFilter(ImageFilter{transform, &RecordFilter, false, false});
    filters.AddImageFilter(ImageFilter{&camera, &RecordFilter, false, false});
    filters.AddImageFilter(ImageFilter{other.QueryComponent<Transform>(), &OtherFilter, false, false});
    RenderTexture* destination = ProduceObject<RenderTexture>();
    destination->SetWidth(64);
    destination->SetHeight(64);

    // Prepare makes the texture that the camera's image would be rendered into; it must come
    // before DoRender, which starts the chain from it.
    filters.Prepare(false, false, 1);
    RenderTexture* source = filters.GetFirstTempTexture();
    ASSERT_NE(source, nullptr);
    std::vector<std::pair<Object*, Object*>> calls;
    s_FilterCalls = &calls;
    filters.DoRender(Context(), destination, false, false, false, false);
    s_FilterCalls = nullptr;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, source);
    Object* temporary = calls[0].second;
    EXPECT_NE(temporary, source);
    EXPECT_EQ(calls[1], std::make_pair(temporary, static_cast<Object*>(source)));
    EXPECT_EQ(calls[2], std::make_pair(static_cast<Object*>(source), static_cast<Object*>(destination)));
    EXPECT_EQ(filters.GetResultTexture(), destination);
    // The chain hands back its first temporary once it is done, so the pointer must be null again.
    EXPECT_EQ(filters.GetFirstTempTexture(), nullptr);
}

// ---------------------------------------------------------------------------
// Cube-map renders

std::vector<int>* s_Paths = nullptr;
// Notes the path stored on the camera as each render starts, which shows the setting in force
// while a face is being drawn.
void RecordPath(Camera& camera)
{
    if (s_Paths != nullptr)
        s_Paths->push_back(camera.GetStoredRenderingPath());
}

TEST_F(CameraRenderingTest, CubemapTargetsAreChecked)
{
    Camera& camera = MakeCamera();
    // The path differs from the one the faces use, and the field of view is remembered, so a
    // change left behind by a failed render would show.
    camera.SetRenderingPath(3);
    const float fov = camera.GetFov();
    RenderTexture* flat = ProduceObject<RenderTexture>();
    auto* locked = ProduceObject<Cubemap>();
    ASSERT_TRUE(locked->InitTexture(16, 16, TextureFormat::ARGB32, 0, 6, 1, nullptr));
    locked->SetIsReadable(false);
    auto* alpha = ProduceObject<Cubemap>();
    ASSERT_TRUE(alpha->InitTexture(16, 16, TextureFormat::Alpha8, 0, 6, 1, nullptr));
    RenderTexture* cube = ProduceObject<RenderTexture>();
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(kRTDimensionCube);
    struct Case
    {
        const char* name;
        Texture* target;
        bool withoutPool;
        const char* message;
    };
    // The rows fail one check each, from a missing target to a valid cube for which no temporary
    // can be had. The messages are compared as they are spelled, including the missing space
    // before 'Readable'.
    const Case cases[] = {
        {"none", nullptr, false, "A valid Cubemap texture or render texture must be provided"},
        {"flat render texture", flat, false, "Render texture must be a cubemap"},
        {"cube map not readable", locked, false, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {"cube map format", alpha, false, "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {"no temporary texture", cube, true, "Error while rendering to cubemap - failed to get temporary render texture"},
    };
    for (const Case& c : cases)
    {
        // Taking the render buffer manager away makes the request for a temporary fail. It is
        // brought back right after the call, so that the rest of the test and TearDown find it in
        // place.
        if (c.withoutPool)
            CleanupRenderBufferManager();
        // The capture belongs to one row, so a message from an earlier row can't satisfy a later
        // one.
        ScopedLogCapture log;
        EXPECT_FALSE(RenderToCubemap(camera, c.target, 63)) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        if (c.withoutPool)
            InitializeRenderBufferManager();
        // Nothing of the camera changed.
        EXPECT_EQ(camera.GetStoredRenderingPath(), 3) << c.name;
        EXPECT_EQ(camera.GetFov(), fov) << c.name;
        EXPECT_EQ(camera.GetTargetTexture(), nullptr) << c.name;
    }
}

TEST_F(CameraRenderingTest, CubemapFacesRenderForwardAndTheCameraIsPutBack)
{
    GetGraphicsCaps().hasDeferredShading = true;
    Camera& camera = MakeCamera();
    camera.SetRenderingPath(3);
    const float fov = camera.GetFov();
    RenderTexture* cube = ProduceObject<RenderTexture>();
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(kRTDimensionCube);

    // No "Hidden/BlitCopy" here: the faces render but are not copied.
    ScopedLogCapture log;
    // A face mask of 0 still takes and gives back the temporary.
    EXPECT_TRUE(RenderToCubemap(camera, cube, 0));

    std::vector<int> paths;
    s_Paths = &paths;
    // Registered after the render with the empty mask, so the recorded paths come from the six
    // faces alone.
    GlobalCallbacks::Get().cameraRenderStarting.Register(&RecordPath);
    EXPECT_TRUE(RenderToCubemap(camera, cube, 0x3F));
    GlobalCallbacks::Get().cameraRenderStarting.Unregister(&RecordPath);
    s_Paths = nullptr;
    // Round brackets give six elements of value 1: one render per face, each on the forward path,
    // although the camera itself is set to 3.
    EXPECT_EQ(paths, std::vector<int>(6, 1));
    EXPECT_EQ(camera.GetStoredRenderingPath(), 3);
    EXPECT_EQ(camera.GetFov(), fov);
    EXPECT_EQ(camera.GetTargetTexture(), nullptr);
    // The faces are drawn with view matrices of their own. Afterwards the camera must follow its
    // transform again, not keep the last face's matrix.
    EXPECT_TRUE(camera.IsWorldToCameraImplicit());
    EXPECT_TRUE(log.Contains("Unable to use Blit. Shader is not yet initialized!"));
}

TEST_F(CameraRenderingTest, FaceBasesLookAlongTheCubeAxes)
{
    // Each face's third basis row is the direction it looks down, negated
    // by the camera's flipped z.
    const Vector3f looks[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        const Matrix4x4f basis = GetCubemapFaceBasis(face);
        // The third row is read across the columns. For face 0, which looks along +x, it must be
        // (-1, 0, 0).
        const Vector3f third(basis.Get(2, 0), basis.Get(2, 1), basis.Get(2, 2));
        // The comparison is exact because the entries are 0, 1 or -1. Negating a 0 gives -0, which
        // compares equal to 0.
        EXPECT_EQ(third.x, -looks[face].x) << face;
        EXPECT_EQ(third.y, -looks[face].y) << face;
        EXPECT_EQ(third.z, -looks[face].z) << face;
    }
}
} // namespace
