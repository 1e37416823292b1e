// The camera's internal calls on the engine's camera component: parameters,
// conversions, the camera queries and the mouse-event ray tests against a
// recording raycast module.

#include "Runtime/Mono/InternalCallBindings.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <cmath>
#include <vector>

namespace
{
using MonoTests::Raised;

// A fixed 200 by 100 screen gives the pixel checks known numbers, whatever display the tests run
// on.
class SizedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 200; }
    int GetHeight() const override { return 100; }
};

// Records the rays it is asked to cast and answers with its game object.
class RecordingRaycast final : public IRaycast
{
public:
    int CastSegmentsClosest(const dynamic_array<CastSegment>&, dynamic_array<CastSegmentHit>&, int, bool, int, int,
                            bool) override
    {
        return 0;
    }
    void CastSegmentsAny(dynamic_array<CastSegmentAny>&, Collider* const*, int) override {}
    bool Raycast(const Ray& ray, int layerMask, int queryTriggerInteraction, RaycastHit&, float maxDistance) override
    {
        // Recorded before the answer is given, so a miss leaves a call as well. The RaycastHit
        // stays unfilled; callers get the object from GetHitGameObject, which ignores the hit.
        calls.push_back({ray, layerMask, queryTriggerInteraction, maxDistance});
        return hitObject != nullptr;
    }
    void RaycastAll(const Ray&, int, int, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) const override { return hitObject; }

    struct Call
    {
        Ray ray;
        int layerMask;
        int queryTriggerInteraction;
        float distance;
    };
    // Staying empty shows that a binding returned before it reached the module.
    std::vector<Call> calls;
    // Null makes every Raycast a miss. The recorder does not own the object.
    GameObject* hitObject = nullptr;
};

class CameraBindingsTest : public MonoManagerTest
{
protected:
    // Set in the constructor because SetUp runs after it, so the choice is in place before the
    // base class sets anything up.
    CameraBindingsTest() { m_CameraClasses = CameraClasses::Engine; }
    void SetUp() override
    {
        // The creator has to be installed before CreateScreenManager, and the screen exists before
        // the base set-up runs. TearDown undoes this in the opposite order.
        SetScreenManagerCreator([]() -> ScreenManager* { return new SizedScreen(); });
        CreateScreenManager();
        MonoManagerTest::SetUp();
    }
    void TearDown() override
    {
        // The recorder is a local of the test body and is already gone here, so the global pointer
        // to it is cleared before the base tear-down takes the objects down.
        SetIRaycast(nullptr);
        MonoManagerTest::TearDown();
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
        // Cleared last, once the objects are gone. m_Device itself lives until the fixture is
        // destroyed, which is after TearDown.
        SetGfxDevice(nullptr);
    }

    static Camera& MakeCamera(const char* name)
    {
        return *CreateGameObject(name, {"Transform", "Camera"}).QueryComponent<Camera>();
    }
    // The managed object that the bindings take as self. Tests compare these pointers to check
    // that a binding returned the very object expected.
    static ScriptingObjectPtr Wrapper(Object& object) { return object.GetCachedScriptingObject(); }
    // The elements are references, so the element size is that of a pointer and Element can read a
    // slot directly.
    static ScriptingArrayPtr NewObjectArray(int length)
    {
        return NewScriptingArray(MonoTests::GetEngineObjectClass(), sizeof(ScriptingObjectPtr), length);
    }
    static ScriptingObjectPtr Element(ScriptingArrayPtr array, int index)
    {
        return *ScriptingArrayElementAddressPtr(array, index);
    }

    // Outlives the objects, which may still reach it when they go.
    GfxDeviceNull m_Device;
};

TEST_F(CameraBindingsTest, ParametersReachTheCameraAndReadBack)
{
    Camera& camera = MakeCamera("camera");
    const ScriptingObjectPtr self = Wrapper(camera);

    // All setters run before the first getter and the numeric values differ, so a setter that
    // wrote to another property's field would show up when they are read back.
    Camera_set_fieldOfView(self, 45.0f);
    Camera_set_nearClipPlane(self, 0.5f);
    Camera_set_farClipPlane(self, 200.0f);
    Camera_set_orthographicSize(self, 3.0f);
    Camera_set_orthographic(self, 1);
    Camera_set_depth(self, 2.0f);
    Camera_set_cullingMask(self, 0x0F);
    Camera_set_eventMask(self, 0x3C);
    Camera_set_clearFlags(self, kCameraClearSolidColor);
    EXPECT_EQ(Camera_get_fieldOfView(self), 45.0f);
    EXPECT_EQ(Camera_get_nearClipPlane(self), 0.5f);
    EXPECT_EQ(Camera_get_farClipPlane(self), 200.0f);
    EXPECT_EQ(Camera_get_orthographicSize(self), 3.0f);
    EXPECT_EQ(Camera_get_orthographic(self), 1);
    EXPECT_EQ(Camera_get_depth(self), 2.0f);
    EXPECT_EQ(Camera_get_cullingMask(self), 0x0F);
    EXPECT_EQ(Camera_get_eventMask(self), 0x3C);
    EXPECT_EQ(Camera_get_clearFlags(self), std::int32_t(kCameraClearSolidColor));

    // Structs cross the boundary by address, for input and for output. Green differs from the
    // other channels, so reading the wrong channel would fail the check.
    ColorRGBAf background(0.25f, 0.5f, 0.75f, 1.0f);
    Camera_INTERNAL_set_backgroundColor(self, &background);
    EXPECT_EQ(camera.GetBackgroundColor().g, 0.5f);
    Rectf rect(0.5f, 0.0f, 0.5f, 1.0f);
    Camera_INTERNAL_set_rect(self, &rect);
    Rectf read;
    Camera_INTERNAL_get_rect(self, &read);
    EXPECT_EQ(read, rect);
    // The normalised rect is scaled by the screen: x and width are 0.5 * 200 = 100, y is 0 and
    // height is 1 * 100 = 100.
    Camera_INTERNAL_get_pixelRect(self, &read);
    EXPECT_EQ(read, Rectf(100.0f, 0.0f, 100.0f, 100.0f));

    // The sort mode is stored as it is: the matrices stay as they were.
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    Camera_set_transparencySortMode(self, 2);
    EXPECT_EQ(Camera_get_transparencySortMode(self), 2);
    EXPECT_EQ(camera.GetTransparencySortMode(), 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(camera.GetProjectionMatrix()[i], projection[i]) << "element " << i;

    EXPECT_EQ(Camera_get_targetTexture(self), nullptr);
    RenderTexture* texture = ProduceObject<RenderTexture>();
    // Set on the native side, so the getter has to find the wrapper belonging to the texture and
    // not merely return what a binding stored.
    camera.SetTargetTexture(texture);
    EXPECT_EQ(Camera_get_targetTexture(self), Wrapper(*texture));

    // The text is the exception type, a colon and the message. A null self gives an empty message,
    // while the null array in the all-cameras test gives "(null)".
    EXPECT_EQ(Raised([] { Camera_get_fieldOfView(nullptr); }), "NullReferenceException: ");
}

TEST_F(CameraBindingsTest, LightColourReadsAndWritesTheLight)
{
    Light& light = *CreateGameObject("light", {"Transform", "Light"}).QueryComponent<Light>();
    const ScriptingObjectPtr self = Wrapper(light);
    // The alpha differs from 1 and the whole colour is compared, so a dropped or defaulted alpha
    // would fail.
    ColorRGBAf colour(0.25f, 0.5f, 0.75f, 0.5f);
    Light_INTERNAL_set_color(self, &colour);
    EXPECT_EQ(light.GetColor(), colour);
    ColorRGBAf read;
    Light_INTERNAL_get_color(self, &read);
    EXPECT_EQ(read, colour);
    EXPECT_EQ(Raised([&] { Light_INTERNAL_get_color(nullptr, &read); }), "NullReferenceException: ");
}

TEST_F(CameraBindingsTest, ConversionsTravelByAddressAndRaysIgnoreDepth)
{
    Camera& camera = MakeCamera("camera");
    const ScriptingObjectPtr self = Wrapper(camera);
    Vector3f world(1.0f, 2.0f, 10.0f);
    Vector3f screen, back;
    Camera_INTERNAL_CALL_WorldToScreenPoint(self, &world, &screen);
    // Screen z is the distance along the view direction, not a depth in 0 to 1. The new camera has
    // not been moved, so world z 10 stays 10, and ScreenToWorldPoint needs that value to get back
    // to the same point.
    EXPECT_NEAR(screen.z, 10.0f, 1e-4f);
    Camera_INTERNAL_CALL_ScreenToWorldPoint(self, &screen, &back);
    EXPECT_NEAR(back.x, 1.0f, 1e-3f);
    EXPECT_NEAR(back.y, 2.0f, 1e-3f);
    Vector3f viewport;
    Camera_INTERNAL_CALL_WorldToViewportPoint(self, &world, &viewport);
    Camera_INTERNAL_CALL_ViewportToWorldPoint(self, &viewport, &back);
    EXPECT_NEAR(back.x, 1.0f, 1e-3f);
    Vector3f fromScreen;
    // Two routes to the same viewport point must agree: world to viewport directly, and world to
    // screen to viewport.
    Camera_INTERNAL_CALL_ScreenToViewportPoint(self, &screen, &fromScreen);
    EXPECT_NEAR(fromScreen.x, viewport.x, 1e-5f);
    EXPECT_NEAR(fromScreen.y, viewport.y, 1e-5f);

    // The same pixel with z 0 and z 500. The rays are compared exactly, without a tolerance,
    // because z must not enter the calculation at all.
    Vector3f shallow(50.0f, 40.0f, 0.0f), deep(50.0f, 40.0f, 500.0f);
    Ray first, second;
    Camera_INTERNAL_CALL_ScreenPointToRay(self, &shallow, &first);
    Camera_INTERNAL_CALL_ScreenPointToRay(self, &deep, &second);
    EXPECT_EQ(first.origin, second.origin);
    EXPECT_EQ(first.direction, second.direction);
}

TEST_F(CameraBindingsTest, AllCamerasFillAnArrayOfTheirCountOrRaise)
{
    Camera& first = MakeCamera("first");
    // Created between the two on-screen cameras but expected after both: cameras with a target
    // texture follow those without one, whatever the order of creation.
    Camera& offScreen = MakeCamera("off");
    offScreen.SetTargetTexture(ProduceObject<RenderTexture>());
    Camera& second = MakeCamera("second");
    ASSERT_EQ(Camera_get_allCamerasCount(), 3);

    ScriptingArrayPtr exact = NewObjectArray(3);
    EXPECT_EQ(Camera_GetAllCameras(exact), 3);
    EXPECT_EQ(Element(exact, 0), Wrapper(first));
    EXPECT_EQ(Element(exact, 1), Wrapper(second));
    EXPECT_EQ(Element(exact, 2), Wrapper(offScreen));

    ScriptingArrayPtr longer = NewObjectArray(5);
    // Every slot is filled beforehand, so the nulls expected in slots 3 and 4 show that the call
    // clears the surplus rather than leaving it alone.
    for (int i = 0; i < 5; ++i)
        ScriptingArraySetReference(longer, i, Wrapper(first));
    EXPECT_EQ(Camera_GetAllCameras(longer), 3);
    EXPECT_EQ(Element(longer, 2), Wrapper(offScreen));
    EXPECT_EQ(Element(longer, 3), nullptr);
    EXPECT_EQ(Element(longer, 4), nullptr);

    EXPECT_EQ(Raised([&] { Camera_GetAllCameras(NewObjectArray(2)); }),
              "ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. "
              "Use Camera.allCamerasCount to get the needed size.");
    EXPECT_EQ(Raised([] { Camera_GetAllCameras(nullptr); }), "NullReferenceException: (null)");
}

TEST_F(CameraBindingsTest, MainCameraIsTheFirstEnabledOneTaggedMainCamera)
{
    EXPECT_EQ(Camera_get_main(), nullptr);
    // This camera carries the same tag as the one found later, so being disabled is all that rules
    // it out.
    Camera& disabled = MakeCamera("disabled");
    disabled.SetEnabled(false);
    disabled.GetGameObject().SetTag(5);
    MakeCamera("untagged");
    EXPECT_EQ(Camera_get_main(), nullptr);
    Camera& tagged = MakeCamera("tagged");
    tagged.GetGameObject().SetTag(5);
    EXPECT_EQ(Camera_get_main(), Wrapper(tagged));

    // The current camera is whatever the render manager holds, independent of tags, and none set
    // comes back as null.
    GetRenderManager().SetCurrentCamera(nullptr);
    EXPECT_EQ(Camera_get_current(), nullptr);
    GetRenderManager().SetCurrentCamera(&tagged);
    EXPECT_EQ(Camera_get_current(), Wrapper(tagged));
}

TEST_F(CameraBindingsTest, MouseEventRaysTestTheCamerasLayersThroughTheModule)
{
    Camera& camera = MakeCamera("camera");
    // 0xFF & 0x1F is 0x1F, and taking out bit 2 (0x04) leaves 0x1B, the mask expected further
    // down.
    camera.SetCullingMask(0xFF);
    camera.SetEventMask(0x1F);
    const ScriptingObjectPtr self = Wrapper(camera);
    // The direction has length 4, so the check for (0, 0, 1) shows that the module receives it
    // normalised.
    Ray ray{Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 4.0f)};

    // Without the module nothing is hit.
    EXPECT_EQ(Camera_INTERNAL_CALL_RaycastTry(self, &ray, 10.0f, -1, 1), nullptr);
    EXPECT_EQ(Camera_INTERNAL_CALL_RaycastTry2D(self, &ray, 10.0f, -1), nullptr);

    // Installed only after the checks without a module. The module pointer refers to this local
    // until TearDown clears it.
    RecordingRaycast raycast;
    SetIRaycast(&raycast);
    GameObject& target = CreateGameObject("target", {"Transform"});
    raycast.hitObject = &target;
    // A zero direction cannot be normalised. With hitObject already set, a null result here and
    // for distance 0 can only come from returning before the cast, which the empty call list
    // confirms.
    Ray still{Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    EXPECT_EQ(Camera_INTERNAL_CALL_RaycastTry(self, &ray, 0.0f, -1, 1), nullptr);
    EXPECT_EQ(Camera_INTERNAL_CALL_RaycastTry(self, &still, 10.0f, -1, 1), nullptr);
    EXPECT_TRUE(raycast.calls.empty());

    // 0x100 shares no bit with the expected 0x1B, so a script mask that was used in any way would
    // change the recorded value.
    EXPECT_EQ(Camera_INTERNAL_CALL_RaycastTry(self, &ray, 10.0f, 0x100, 1), Wrapper(target));
    ASSERT_EQ(raycast.calls.size(), 1u);
    // A reference into the vector, which the next cast may reallocate, so it must not be read
    // after another RaycastTry.
    const RecordingRaycast::Call& call = raycast.calls[0];
    EXPECT_EQ(call.layerMask, 0x1B);  // culling AND event mask, layer 2 cleared; the script's mask unused
    EXPECT_EQ(call.queryTriggerInteraction, 1);
    EXPECT_EQ(call.distance, 10.0f);
    EXPECT_EQ(call.ray.origin, ray.origin);
    EXPECT_EQ(call.ray.direction, Vector3f(0.0f, 0.0f, 1.0f));

    // With the module present, a miss gives null too.
    raycast.hitObject = nullptr;
    EXPECT_EQ(Camera_INTERNAL_CALL_RaycastTry(self, &ray, 10.0f, -1, 0), nullptr);
}
} // namespace
