/*
 * Checks how a camera derives its rectangles, aspect, matrices and rays, how the render manager
 * orders and walks cameras, and how camera state survives serialization. The fixture installs a
 * 200 by 100 screen and starts the object model before each test, so a camera made by its helper
 * joins the manager's on-screen list at once. Tests then change the camera through its setters and
 * read the result from the camera or from the manager's two lists of instance IDs. The screen
 * size, graphics capabilities and graphics device are process-wide state, so a test that changes
 * capabilities puts them back, while the fixture resets the screen size and device.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// Lets the tests hold a walk open, as a script running inside culling would.
class RenderManagerTestAccess
{
public:
    // Sets the flag the manager reads to decide whether a camera edit is applied at once or
    // queued. No walk is started, so a caller has to lower the flag and apply the queued edits
    // itself.
    static void SetInsideRenderLoop(RenderManager& manager, bool inside) { manager.m_InsideRenderLoop = inside; }
    static void ApplyPendingChanges(RenderManager& manager) { manager.ApplyPendingChanges(); }
};

namespace
{
// The size is static so that a test can resize the screen without holding the instance, which the
// creator function allocates and the fixture never sees.
class SizedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return s_Width; }
    int GetHeight() const override { return s_Height; }
    static inline int s_Width = 200;
    static inline int s_Height = 100;
};

class CameraTest : public testing::Test
{
protected:
    // The statics outlive a test, so the size is set back to 200 by 100 first. The screen manager
    // has to exist before any camera is made, because a camera's implicit aspect is taken from the
    // screen size.
    void SetUp() override
    {
        SizedScreen::s_Width = 200;
        SizedScreen::s_Height = 100;
        SetScreenManagerCreator([]() -> ScreenManager* { return new SizedScreen(); });
        CreateScreenManager();
        StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine);
    }
    // Goes in the reverse order of the setup: objects stop while the screen and the device are
    // still there, and the device pointer is cleared before the member it may point to is
    // destroyed.
    void TearDown() override
    {
        StopObjectModel();
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
        SetGfxDevice(nullptr);
    }

    // The camera belongs to its game object and stays valid until that object is destroyed or the
    // object model stops. The result is dereferenced unchecked, so CameraClasses must be
    // registered first, as SetUp does.
    static Camera& MakeCamera(const char* name = "Camera")
    {
        GameObject& gameObject = CreateGameObject(name, {"Transform", "Camera"});
        return *gameObject.QueryComponent<Camera>();
    }
    static Transform& TransformOf(Camera& camera) { return *camera.GetGameObject().QueryTransform(); }

    // Sets only the size. The object belongs to the object model, so tests hold a plain reference
    // and do not delete it.
    static RenderTexture& MakeTexture(int width, int height)
    {
        RenderTexture* texture = ProduceObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        return *texture;
    }

    // Copies the list into a vector so that one comparison covers both the members and their
    // order, and a failure prints the IDs.
    static std::vector<int> Ids(const RenderManager::CameraList& list) { return {list.begin(), list.end()}; }

    // Outlives the objects, which may still reach it when they go.
    GfxDeviceNull m_Device;
};

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

// The tolerance is absolute and applies to each element, so large elements get no extra room.
// Passing 0 asks for equal values.
void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}
} // namespace

TEST_F(CameraTest, ANewCameraHasTheDefaultsAndJoinsTheManager)
{
    Camera& camera = MakeCamera();
    // Serialized data that lacks a field leaves these values in place, so a changed default here
    // can change how such data behaves.
    EXPECT_EQ(1u, camera.GetClearFlags());
    EXPECT_FLOAT_EQ(49.0f / 255.0f, camera.GetBackgroundColor().r);
    EXPECT_FLOAT_EQ(77.0f / 255.0f, camera.GetBackgroundColor().g);
    EXPECT_FLOAT_EQ(121.0f / 255.0f, camera.GetBackgroundColor().b);
    EXPECT_EQ(0.0f, camera.GetBackgroundColor().a);
    ExpectRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNormalizedViewportRect());
    EXPECT_FLOAT_EQ(0.3f, camera.GetNear());
    EXPECT_EQ(1000.0f, camera.GetFar());
    EXPECT_EQ(60.0f, camera.GetFov());
    EXPECT_EQ(5.0f, camera.GetOrthographicSize());
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_EQ(0.0f, camera.GetDepth());
    EXPECT_EQ(0xFFFFFFFFu, camera.GetCullingMask());
    EXPECT_EQ(0xFFFFFFFFu, camera.GetEventMask());
    EXPECT_EQ(-1, camera.GetStoredRenderingPath());
    EXPECT_EQ(3, camera.GetTargetEye());
    EXPECT_TRUE(camera.GetOcclusionCulling());
    EXPECT_FALSE(camera.GetHDR());
    EXPECT_FLOAT_EQ(0.022f, camera.GetStereoSeparation());
    EXPECT_EQ(10.0f, camera.GetStereoConvergence());
    EXPECT_EQ(1, camera.GetTargetColorBufferCount());
    EXPECT_FALSE(camera.GetStereoEnabled());
    // Joining the manager sizes the implicit aspect by the 200 x 100 screen.
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());
    EXPECT_EQ(std::vector<int>{camera.GetInstanceID()}, Ids(GetRenderManager().GetOnscreenCameras()));
}

// Drives one camera through all the cases, so each case sets all four inputs and nothing carries
// over from the one before.
TEST_F(CameraTest, ConsistencyClampsPlanesAndPaths)
{
    struct Case
    {
        bool orthographic;
        float zNear;
        float zFar;
        int path;
        float expectedNear;
        float expectedFar;
        int expectedPath;
    };
    // A perspective near plane of 0 is raised to 0.01, while an orthographic one may stay at -5. A
    // far plane equal to the near plane is pushed 0.01 past it, giving -4.99 and 1.01. Paths are
    // clamped to the range -1 to 3, so 7 becomes 3, -4 becomes -1 and 2 is left alone.
    const Case cases[] = {
        {false, 0.0f, 1000.0f, 7, 0.01f, 1000.0f, 3},
        {true, -5.0f, -5.0f, -4, -5.0f, -4.99f, -1},
        {false, 1.0f, 1.0f, 2, 1.0f, 1.01f, 2},
    };
    Camera& camera = MakeCamera();
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.zNear);
        camera.SetFar(c.zFar);
        camera.SetRenderingPath(c.path);
        camera.CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedNear, camera.GetNear()) << c.zNear;
        EXPECT_FLOAT_EQ(c.expectedFar, camera.GetFar()) << c.zFar;
        EXPECT_EQ(c.expectedPath, camera.GetStoredRenderingPath()) << c.path;
    }
}

TEST_F(CameraTest, ThePixelRectIsTheViewportClippedToItsTarget)
{
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1.0f, 1.0f));
    // On the 200 by 100 screen the viewport spans x 100 to 300 and y 50 to 150. Clipping at 200
    // and 100 leaves 100 by 50 pixels.
    ExpectRect(Rectf(100.0f, 50.0f, 100.0f, 50.0f), camera.GetPixelRect());
    camera.SetNormalizedViewportRect(Rectf(-0.5f, 0.0f, 1.0f, 1.0f));
    // Here the viewport spans x -100 to 100. The clip moves the left edge to 0 and shortens the
    // width to 100, rather than shifting the whole rect.
    ExpectRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f), camera.GetPixelRect());
    EXPECT_EQ(100, camera.GetScreenViewportRectInt().width);
    // Wholly outside: empty, never negative.
    camera.SetNormalizedViewportRect(Rectf(1.5f, 0.0f, 1.0f, 1.0f));
    // The left edge stays at 1.5 * 200 = 300 and only the width collapses to 0. Code that tests
    // for an empty rect therefore has to look at the size, not the position.
    ExpectRect(Rectf(300.0f, 0.0f, 0.0f, 100.0f), camera.GetPixelRect());

    // A target texture sizes the rect instead of the screen; explicit buffers
    // without a texture take their surface's size.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    RenderTexture& texture = MakeTexture(64, 32);
    camera.SetTargetTexture(&texture);
    // Half of the texture's 64 pixels gives a width of 32, and the full height is 32.
    ExpectRect(Rectf(0.0f, 0.0f, 32.0f, 32.0f), camera.GetPixelRect());
    RenderSurfaceBase surface{};
    surface.width = 40;
    surface.height = 10;
    const RenderSurfaceHandle color{&surface};
    RenderTexture* none = nullptr;
    // The texture array holds one null entry, so the surface alone supplies the size: half of 40
    // is 20, by 10. This call also replaces the texture target set above.
    camera.SetTargetBuffers(nullptr, 1, &color, RenderSurfaceHandle(), &none);
    ExpectRect(Rectf(0.0f, 0.0f, 20.0f, 10.0f), camera.GetPixelRect());
}

TEST_F(CameraTest, InvalidCamerasAreRefusedInOrder)
{
    Camera& camera = MakeCamera();
    EXPECT_TRUE(camera.IsValidToRender());
    struct Case
    {
        Rectf viewport;
        bool orthographic;
        float zNear;
        float zFar;
        // Holds the orthographic size for an orthographic case and the field of view for a
        // perspective one.
        float size;
        bool valid;
    };
    // The first three viewports are too thin, start at the right edge, or end exactly at the
    // bottom edge, so none covers any of the target. Next come near equal to far and a perspective
    // near plane of 0. An orthographic near plane of -1 is accepted, and the last two fail on a
    // size and a field of view of 0.
    const Case cases[] = {
        {Rectf(0.0f, 0.0f, 0.000005f, 1.0f), false, 0.3f, 1000.0f, 60.0f, false},
        {Rectf(1.0f, 0.0f, 1.0f, 1.0f), false, 0.3f, 1000.0f, 60.0f, false},
        {Rectf(0.0f, -1.0f, 1.0f, 1.0f), false, 0.3f, 1000.0f, 60.0f, false},
        {Rectf(0.0f, 0.0f, 1.0f, 1.0f), false, 5.0f, 5.0f, 60.0f, false},
        {Rectf(0.0f, 0.0f, 1.0f, 1.0f), false, 0.0f, 1000.0f, 60.0f, false},
        {Rectf(0.0f, 0.0f, 1.0f, 1.0f), true, -1.0f, 10.0f, 5.0f, true},
        {Rectf(0.0f, 0.0f, 1.0f, 1.0f), true, 0.3f, 10.0f, 0.0f, false},
        {Rectf(0.0f, 0.0f, 1.0f, 1.0f), false, 0.3f, 10.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.zNear);
        camera.SetFar(c.zFar);
        // The projection value that is not under test gets a usable number, so a refusal can only
        // come from the value the case names.
        camera.SetOrthographicSize(c.orthographic ? c.size : 5.0f);
        camera.SetFov(c.orthographic ? 60.0f : c.size);
        EXPECT_EQ(c.valid, camera.IsValidToRender()) << c.viewport.x << " " << c.zNear << " " << c.size;
    }
}

TEST_F(CameraTest, AnImplicitAspectFollowsTheViewportUntilSet)
{
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    // Half the width of the 200 by 100 screen is 100 by 100 pixels, which makes the aspect 1.
    EXPECT_FLOAT_EQ(1.0f, camera.GetAspect());
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    ExpectMatrixNear(expected, camera.GetProjectionMatrix());

    // An aspect set by the caller wins over the viewport: the full rect assigned next would give
    // 2, yet 3 stays and also shapes the projection.
    camera.SetAspect(3.0f);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(3.0f, camera.GetAspect());
    expected.SetPerspective(60.0f, 3.0f, 0.3f, 1000.0f);
    ExpectMatrixNear(expected, camera.GetProjectionMatrix());

    camera.ResetAspect();
    // Dropping the explicit value computes the aspect again from the current viewport, which is
    // 200 by 100, without waiting for another change.
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());
    // A screen change reaches implicit aspects through the manager.
    SizedScreen::s_Width = 100;
    GetRenderManager().UpdateCameraAspects();
    EXPECT_FLOAT_EQ(1.0f, camera.GetAspect());
}

TEST_F(CameraTest, CustomProjectionsDecideTheSkyboxAndThePath)
{
    // This refers to the shared capabilities, so an edit below is seen by the camera's next query.
    // The copy on the next line is what gets written back at the end.
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.hasDeferredShading = true;
    caps.hasPrePassRenderLoop = true;
    caps.hasRenderToTexture = true;
    Camera& camera = MakeCamera();
    camera.SetAspect(1.0f);
    // Recorded while the projection is still implicit, as the reference that both the oblique
    // matrix and the later reset are compared with.
    const Matrix4x4f implicitSkybox = camera.GetSkyboxProjectionMatrix(camera.GetNear());
    for (int path : {2, 3})
    {
        camera.SetRenderingPath(path);
        // GetRenderingPath gives the path that can actually be used, which may differ from the
        // stored one. With the capabilities on and a plain projection the two agree.
        EXPECT_EQ(path, camera.GetRenderingPath());
    }

    // Oblique: the skybox keeps its implicit projection, deferred paths
    // fall back to forward.
    Matrix4x4f oblique;
    oblique.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    // Row 2, column 0 is zero in an ordinary perspective matrix. A value there makes depth depend
    // on x, which tilts the near plane; that is what marks the matrix as oblique.
    oblique.Get(2, 0) = 0.25f;
    camera.SetProjectionMatrix(oblique);
    ExpectMatrixNear(implicitSkybox, camera.GetSkyboxProjectionMatrix(camera.GetNear()));
    for (int path : {2, 3})
    {
        camera.SetRenderingPath(path);
        // Only the answer changes. The stored path is still 2 or 3, so a later matrix without
        // oblique terms brings the deferred path back.
        EXPECT_EQ(1, camera.GetRenderingPath());
    }

    // Off-centre without oblique terms: the skybox follows it.
    Matrix4x4f offCentre;
    // The horizontal bounds -0.1 and 0.3 are centred on 0.1 instead of 0. That shift lands in
    // column 2 of the first row, so the depth row keeps its zeros and the matrix does not count as
    // oblique.
    offCentre.SetFrustum(-0.1f, 0.3f, 0.2f, -0.2f, 0.3f, 1000.0f);
    camera.SetProjectionMatrix(offCentre);
    ExpectMatrixNear(offCentre, camera.GetSkyboxProjectionMatrix(camera.GetNear()), 1e-4f);
    // The loop above left path 3 stored, and it takes effect again with no further call.
    EXPECT_EQ(3, camera.GetRenderingPath());
    camera.ResetProjectionMatrix();
    ExpectMatrixNear(implicitSkybox, camera.GetSkyboxProjectionMatrix(camera.GetNear()));

    // Without the capability, or orthographic, forward.
    caps.hasDeferredShading = false;
    EXPECT_EQ(1, camera.GetRenderingPath());
    caps.hasDeferredShading = true;
    camera.SetOrthographic(true);
    EXPECT_EQ(1, camera.GetRenderingPath());
    caps = saved;
}

TEST_F(CameraTest, NearAndFarComeFromACustomMatrixRows)
{
    Camera& camera = MakeCamera();
    // With no custom matrix the value comes straight from the near field.
    EXPECT_FLOAT_EQ(0.3f, camera.GetProjectionNear());
    Matrix4x4f custom;
    custom.SetPerspective(50.0f, 1.5f, 2.0f, 40.0f);
    camera.SetProjectionMatrix(custom);
    // Worked back from the depth row. Near 2 and far 40 give the terms -42/38 and -160/38;
    // dividing the second by the first minus one yields 2, and by the first plus one yields 40.
    // The far plane divides by a small difference, about -0.105, so rounding weighs more there and
    // its tolerance is wider.
    EXPECT_NEAR(2.0f, camera.GetProjectionNear(), 1e-3f);
    EXPECT_NEAR(40.0f, camera.GetProjectionFar(), 1e-2f);
    custom.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 3.0f, 9.0f);
    camera.SetProjectionMatrix(custom);
    // An orthographic matrix has a different depth row, so the planes need a different formula.
    // Feeding the perspective one with this matrix would not give 3 and 9.
    EXPECT_NEAR(3.0f, camera.GetProjectionNear(), 1e-4f);
    EXPECT_NEAR(9.0f, camera.GetProjectionFar(), 1e-4f);

    // The skybox of an orthographic camera moves its near plane only.
    camera.ResetProjectionMatrix();
    camera.SetOrthographic(true);
    camera.SetFar(100.0f);
    const Matrix4x4f skybox = camera.GetSkyboxProjectionMatrix(1.0f);
    // Elements are stored by column, so 10 and 14 are the depth scale and offset. With near moved
    // to 1 and far at 100 they are -2/99 and -(100 + 1)/99.
    EXPECT_FLOAT_EQ(-2.0f / 99.0f, skybox[10]);
    EXPECT_FLOAT_EQ(-101.0f / 99.0f, skybox[14]);
    EXPECT_FLOAT_EQ(camera.GetProjectionMatrix()[0], skybox[0]);
    // Back to a perspective camera with the custom matrix, so that the saved state holds a
    // caller's projection and not an implicit one.
    camera.SetOrthographic(false);
    camera.SetFar(1000.0f);
    camera.SetProjectionMatrix(custom);

    // A saved state comes back whole.
    Camera::MatrixState saved;
    camera.SaveMatrixState(saved);
    camera.ResetProjectionMatrix();
    // Both matrices are changed between saving and restoring, so a restore that handled only one
    // of them would fail below.
    camera.SetWorldToCameraMatrix(Matrix4x4f().SetTranslate(Vector3f(0.0f, 0.0f, 4.0f)));
    camera.RestoreMatrixState(saved);
    ExpectMatrixNear(custom, camera.GetProjectionMatrix());
    // The planes are checked as well as the matrix, since they too must match the restored
    // projection and not the 1000 in the far field.
    EXPECT_NEAR(9.0f, camera.GetProjectionFar(), 1e-4f);
    // The transform sits at the origin unrotated, so its view matrix is only the z flip: camera
    // space looks down negative z.
    ExpectMatrixNear(Matrix4x4f().SetScale(Vector3f(1.0f, 1.0f, -1.0f)), camera.GetWorldToCameraMatrix());
}

TEST_F(CameraTest, ScreenAndWorldConversionsInvertEachOther)
{
    Camera& camera = MakeCamera();
    Transform& transform = TransformOf(camera);
    transform.SetPosition(Vector3f(1.0f, 2.0f, -3.0f));
    transform.SetRotation(EulerToQuaternion(Vector3f(0.3f, -0.5f, 0.1f)));
    // A fixed seed repeats the same points on each run of a given standard library, so a failure
    // can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> screenX(0.0f, 200.0f);
    std::uniform_real_distribution<float> screenY(0.0f, 100.0f);
    std::uniform_real_distribution<float> distance(1.0f, 100.0f);
    for (bool orthographic : {false, true})
    {
        camera.SetOrthographic(orthographic);
        for (int i = 0; i < 50; ++i)
        {
            // The z of a screen point is its distance from the camera along the view direction,
            // not a depth buffer value.
            const Vector3f screen(screenX(random), screenY(random), distance(random));
            bool ok = false;
            const Vector3f world = camera.ScreenToWorldPoint(screen, &ok);
            ASSERT_TRUE(ok);
            const Vector3f back = camera.WorldToScreenPoint(world, &ok);
            ASSERT_TRUE(ok);
            // In perspective one pixel covers more of the world as distance grows, and rounding
            // grows with it, so the allowance scales with z: 0.002 pixels at distance 1 and 0.2 at
            // 100. An orthographic pixel has the same size at any distance.
            EXPECT_NEAR(screen.x, back.x, 2e-3f * (orthographic ? 1.0f : screen.z));
            EXPECT_NEAR(screen.y, back.y, 2e-3f * (orthographic ? 1.0f : screen.z));
            EXPECT_NEAR(screen.z, back.z, 1e-3f * screen.z);
            const Vector3f viewport = camera.WorldToViewportPoint(world);
            // The viewport fills the 200 by 100 screen, so a viewport coordinate is the pixel
            // coordinate divided by the screen size.
            EXPECT_NEAR(screen.x / 200.0f, viewport.x, 1e-4f * screen.z);
        }
    }
    // A point in the camera's plane has no screen position.
    camera.SetOrthographic(false);
    transform.SetRotation(Quaternionf::identity);
    // Starts as true so that the check below proves the call itself reported the failure.
    bool ok = true;
    // Unrotated, the camera at (1, 2, -3) looks along z, so a point with z -3 has distance 0 from
    // it and the perspective divide has nothing to divide by. The result is then a zero vector,
    // and only the flag tells it apart from a real position.
    const Vector3f beside(6.0f, 3.0f, -3.0f);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), camera.WorldToScreenPoint(beside, &ok));
    EXPECT_FALSE(ok);
}

TEST_F(CameraTest, RaysStartOnTheNearPlaneOrFallBackToTheCameraPosition)
{
    Camera& camera = MakeCamera();
    TransformOf(camera).SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    // Pixel (100, 50) is the middle of the screen, so the ray runs straight ahead from -10 + 0.3 =
    // -9.7 on z.
    const Ray centre = camera.ScreenPointToRay(Vector3f(100.0f, 50.0f, 0.0f));
    EXPECT_NEAR(-10.0f + 0.3f, centre.origin.z, 1e-4f);
    EXPECT_NEAR(1.0f, centre.direction.z, 1e-5f);
    camera.SetOrthographic(true);
    const Ray side = camera.ScreenPointToRay(Vector3f(0.0f, 0.0f, 0.0f));
    // The orthographic size 5 is half the height, and with an aspect of 2 half the width is 10.
    // Pixel 0 therefore starts at x -10. The direction stays parallel to the view, unlike a
    // perspective ray through the same corner.
    EXPECT_NEAR(-10.0f, side.origin.x, 1e-3f);
    EXPECT_NEAR(1.0f, side.direction.z, 1e-5f);

    // An empty viewport has no pixels: the fallback ray.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 1.0f));
    const Ray fallback = camera.ScreenPointToRay(Vector3f(10.0f, 10.0f, 0.0f));
    // The fallback starts at the camera itself, not 0.3 ahead of it, and points along the
    // transform's forward axis. The caller gets a usable ray but no failure flag.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, -10.0f), fallback.origin);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), fallback.direction);
}

TEST_F(CameraTest, ViewportPointsGoToCameraSpace)
{
    Camera& camera = MakeCamera();
    camera.SetAspect(1.0f);
    const Vector3f centre = camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 7.0f));
    EXPECT_NEAR(0.0f, centre.x, 1e-5f);
    EXPECT_NEAR(0.0f, centre.y, 1e-5f);
    // The distance is passed through unchanged, hence the exact comparison, and it is positive in
    // front of the camera although the view matrix looks down negative z.
    EXPECT_EQ(7.0f, centre.z);
    const Vector3f corner = camera.ViewportToCameraPoint(Vector3f(1.0f, 1.0f, 0.3f));
    EXPECT_GT(corner.x, 0.0f);
    // The aspect was set to 1, so the top right corner is equally far from the centre on both
    // axes. With the screen's own aspect of 2, x would be twice y.
    EXPECT_NEAR(corner.x, corner.y, 1e-5f);
}

TEST_F(CameraTest, TheViewFollowsTheTransform)
{
    Camera& camera = MakeCamera();
    TransformOf(camera).SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    // The view maps world z to 5 - z, so the translation element is +5 and not -5, because the z
    // axis is flipped.
    EXPECT_NEAR(5.0f, camera.GetWorldToCameraMatrix().Get(2, 3), 1e-5f);
    // Read before the move, so that a clip matrix kept from this call would show up as stale after
    // it.
    const Matrix4x4f clip = camera.GetWorldToClipMatrix();
    TransformOf(camera).SetPosition(Vector3f(0.0f, 0.0f, 8.0f));
    EXPECT_NEAR(8.0f, camera.GetWorldToCameraMatrix().Get(2, 3), 1e-5f);
    EXPECT_NE(clip.Get(3, 3), camera.GetWorldToClipMatrix().Get(3, 3));
    // A caller's view ignores the transform until reset.
    camera.SetWorldToCameraMatrix(Matrix4x4f());
    TransformOf(camera).SetPosition(Vector3f(0.0f, 0.0f, 1.0f));
    // The tolerance of 0 demands that the caller's matrix comes back untouched, with nothing from
    // the moved transform mixed in.
    ExpectMatrixNear(Matrix4x4f(), camera.GetWorldToCameraMatrix(), 0.0f);
}

TEST_F(CameraTest, VelocityIsTheMovementSinceTheLastUpdate)
{
    Camera& camera = MakeCamera();
    EXPECT_EQ(Vector3f::zero, camera.GetVelocity());
    TransformOf(camera).SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    camera.UpdateVelocity();
    // Only the sign is checked, so the test does not depend on the length of a frame. The second
    // update sees no movement since the first and must give zero, which shows that the first one
    // stored the new position.
    EXPECT_GT(camera.GetVelocity().x, 0.0f);
    camera.UpdateVelocity();
    EXPECT_EQ(Vector3f::zero, camera.GetVelocity());
}

TEST_F(CameraTest, TargetBufferCountsOutsideTheArraysAreRefused)
{
    Camera& camera = MakeCamera();
    // One more surface than the eight slots a camera has, so that a count of 9 still describes
    // real entries in the caller's arrays.
    RenderSurfaceBase surfaces[9] = {};
    RenderSurfaceHandle colors[9];
    RenderTexture* textures[9] = {};
    for (int i = 0; i < 9; ++i)
        colors[i].object = &surfaces[i];
    for (int count : {-1, 9})
    {
        // A fresh capture for each count keeps the expected number of messages at one.
        ScopedLogCapture log;
        camera.SetTargetBuffers(nullptr, count, colors, RenderSurfaceHandle(), textures);
        EXPECT_EQ(1u, log.GetEntries().size()) << count;
        // A refused call leaves the camera's earlier targets as they were: one slot, with no
        // surface in it.
        EXPECT_EQ(1, camera.GetTargetColorBufferCount());
        EXPECT_EQ(nullptr, camera.GetTargetColorBuffer(0).object);
    }
    camera.SetTargetBuffers(nullptr, 8, colors, RenderSurfaceHandle(), textures);
    EXPECT_EQ(8, camera.GetTargetColorBufferCount());
    EXPECT_EQ(&surfaces[7], camera.GetTargetColorBuffer(7).object);
    camera.SetTargetBuffers(nullptr, 2, colors, RenderSurfaceHandle(), textures);
    // Going from eight buffers to two also clears the slots beyond the new count, so no pointer to
    // a surface the caller may free stays behind.
    EXPECT_EQ(nullptr, camera.GetTargetColorBuffer(2).object);
}

TEST_F(CameraTest, ReleasingATargetLogsAndFallsBackToTheBackBuffer)
{
    GfxDeviceNull& device = m_Device;
    // The device has to be set before the texture goes, because the camera then takes its back
    // buffer surfaces from it.
    SetGfxDevice(&device);
    Camera& camera = MakeCamera();
    RenderTexture& texture = MakeTexture(32, 32);
    camera.SetTargetTexture(&texture);
    ASSERT_EQ(&texture, camera.GetTargetTexture());
    {
        ScopedLogCapture log;
        // The camera is not told directly. Destroying the texture releases its buffers, and the
        // manager passes that on to the cameras that use them.
        DestroyObjectHighLevel(&texture);
        EXPECT_TRUE(log.Contains("Releasing render texture that is set as Camera.targetTexture!"));
    }
    EXPECT_EQ(nullptr, camera.GetTargetTexture());
    EXPECT_EQ(device.GetBackBufferColorSurface(), camera.GetTargetColorBuffer(0).object);
    EXPECT_EQ(device.GetBackBufferDepthSurface(), camera.GetTargetDepthBuffer().object);
    // Losing the texture also moves the camera from the off-screen list back to the on-screen one,
    // so it is still rendered.
    EXPECT_EQ(std::vector<int>{camera.GetInstanceID()}, Ids(GetRenderManager().GetOnscreenCameras()));

    // Explicit buffers whose surface goes: the second message, back to none.
    RenderSurfaceBase surface{};
    const RenderSurfaceHandle color{&surface};
    RenderTexture* none = nullptr;
    camera.SetTargetBuffers(nullptr, 1, &color, RenderSurfaceHandle(), &none);
    ScopedLogCapture log;
    // The surface is a local with no texture behind it, so the release is reported by hand.
    GetRenderManager().OnRenderBufferReleased(&surface, nullptr);
    EXPECT_TRUE(log.Contains("Camera.SetTargetBuffers!"));
    EXPECT_EQ(nullptr, camera.GetTargetColorBuffer(0).object);
    log.Clear();
    // The first report already cleared the slot, so a repeat matches no camera and logs nothing.
    GetRenderManager().OnRenderBufferReleased(&surface, nullptr);
    EXPECT_TRUE(log.GetEntries().empty());
}

TEST_F(CameraTest, CamerasSortByDepthWithTheLatestLastAmongEquals)
{
    Camera& a = MakeCamera("a");
    Camera& b = MakeCamera("b");
    Camera& c = MakeCamera("c");
    Camera& d = MakeCamera("d");
    a.SetDepth(1.0f);
    b.SetDepth(0.0f);
    c.SetDepth(1.0f);
    d.SetDepth(-1.0f);
    const RenderManager& manager = GetRenderManager();
    // Depths run -1, 0, 1, 1. Of the two at depth 1, a was set before c, so a comes first.
    EXPECT_EQ((std::vector<int>{d.GetInstanceID(), b.GetInstanceID(), a.GetInstanceID(), c.GetInstanceID()}),
              Ids(manager.GetOnscreenCameras()));
    // Re-sorting an equal depth moves the camera behind the others.
    a.SetDepth(1.0f);
    EXPECT_EQ(a.GetInstanceID(), Ids(manager.GetOnscreenCameras()).back());
    // A disabled camera leaves; re-enabled it joins in order again.
    b.SetEnabled(false);
    EXPECT_EQ(3u, manager.GetOnscreenCameras().size());
    b.SetEnabled(true);
    // With depth 0 it goes back between d at -1 and the two at 1, which is index 1, and not to the
    // end of the list.
    EXPECT_EQ(b.GetInstanceID(), Ids(manager.GetOnscreenCameras())[1]);
}

TEST_F(CameraTest, FinishingALoadOtherThanFromAFileResortsTheCamera)
{
    Camera& a = MakeCamera("a");
    Camera& b = MakeCamera("b");
    b.SetDepth(1.0f);
    // A depth written straight into the field, as a read would.
    Camera* stored = ProduceObject<Camera>();
    stored->SetDepth(5.0f);
    const Bytes bytes = WriteToBytes(*stored, kSkipComponentLinksTransferFlag);
    // The read writes depth 5 into a without going through SetDepth, so the manager still has a
    // placed by its old depth of 0.
    ReadFromBytes<StreamReadTransfer>(bytes, a, kSkipComponentLinksTransferFlag);
    const RenderManager& manager = GetRenderManager();
    // After a load from a file the order is left alone, so a stays ahead of b even though its
    // depth is now 5. The default mode below places it again, behind b at depth 1.
    a.FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_EQ((std::vector<int>{a.GetInstanceID(), b.GetInstanceID()}), Ids(manager.GetOnscreenCameras()));
    a.FinishLoad(AwakeFromLoadMode::Default);
    EXPECT_EQ((std::vector<int>{b.GetInstanceID(), a.GetInstanceID()}), Ids(manager.GetOnscreenCameras()));
}

TEST_F(CameraTest, EditsDuringAWalkWaitAndRemovalsGoFirst)
{
    Camera& a = MakeCamera("a");
    Camera& b = MakeCamera("b");
    b.SetDepth(2.0f);
    RenderManager& manager = GetRenderManager();
    RenderManagerTestAccess::SetInsideRenderLoop(manager, true);
    // The last request for a camera decides. For a that is an addition and for b a removal.
    // Removals have to be applied before additions: the other way round, a would be added and then
    // taken out again.
    manager.RemoveCamera(a);
    manager.AddCamera(a);
    manager.RemoveCamera(b);
    manager.AddCamera(b);
    manager.RemoveCamera(b);
    // Nothing moves while the walk runs.
    EXPECT_EQ((std::vector<int>{a.GetInstanceID(), b.GetInstanceID()}), Ids(manager.GetOnscreenCameras()));
    RenderManagerTestAccess::SetInsideRenderLoop(manager, false);
    RenderManagerTestAccess::ApplyPendingChanges(manager);
    EXPECT_EQ(std::vector<int>{a.GetInstanceID()}, Ids(manager.GetOnscreenCameras()));
    manager.AddCamera(b);
    // a is already listed. Adding it again places it anew by depth instead of listing it twice.
    manager.AddCamera(a);
    EXPECT_EQ((std::vector<int>{a.GetInstanceID(), b.GetInstanceID()}), Ids(manager.GetOnscreenCameras()));
}

TEST_F(CameraTest, WalksRenderOffscreenCamerasFirstAndOnlyDisplayZero)
{
    Camera& onScreen = MakeCamera("screen");
    Camera& otherDisplay = MakeCamera("display 1");
    Camera& offScreen = MakeCamera("texture");
    otherDisplay.SetTargetDisplay(1);
    otherDisplay.SetDepth(5.0f);
    RenderTexture& texture = MakeTexture(16, 16);
    offScreen.SetTargetDisplay(0);
    offScreen.SetDepth(10.0f);
    offScreen.SetTargetTexture(&texture);
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ(std::vector<int>{offScreen.GetInstanceID()}, Ids(manager.GetOffscreenCameras()));
    // The on-screen list holds cameras of all displays; the display is only considered when the
    // list is walked.
    EXPECT_EQ((std::vector<int>{onScreen.GetInstanceID(), otherDisplay.GetInstanceID()}),
              Ids(manager.GetOnscreenCameras()));

    // The walk leaves the last camera it rendered current.
    manager.SetCurrentCamera(nullptr);
    manager.RenderOffscreenCameras();
    EXPECT_EQ(&offScreen, manager.GetCurrentCamera());
    manager.RenderCameras(0);
    // The camera on display 1 has depth 5 and would come last, so finding this one current shows
    // that the other was passed over.
    EXPECT_EQ(&onScreen, manager.GetCurrentCamera());
    manager.SetCurrentCamera(nullptr);
    manager.RenderCameras(1);
    // Nothing is rendered for display 1, although a camera targets it, and the current camera
    // stays as it was.
    EXPECT_EQ(nullptr, manager.GetCurrentCamera());

    // Removing the current camera makes the first on-screen camera current.
    manager.SetCurrentCamera(&offScreen);
    offScreen.SetEnabled(false);
    // Depth 0 puts this camera ahead of the one at 5, whatever display they target.
    EXPECT_EQ(&onScreen, manager.GetCurrentCamera());
    onScreen.SetEnabled(false);
    manager.SetCurrentCamera(&otherDisplay);
    otherDisplay.SetEnabled(false);
    // No on-screen camera is left to take over, so the current camera becomes null instead of
    // pointing at a disabled one.
    EXPECT_EQ(nullptr, manager.GetCurrentCamera());
}

TEST_F(CameraTest, ATargetTextureMovesTheCameraAndKeepsItCurrent)
{
    Camera& camera = MakeCamera();
    RenderTexture& texture = MakeTexture(16, 16);
    RenderTexture& other = MakeTexture(8, 8);
    RenderManager& manager = GetRenderManager();
    camera.SetTargetTexture(&texture);
    EXPECT_EQ(std::vector<int>{camera.GetInstanceID()}, Ids(manager.GetOffscreenCameras()));
    EXPECT_TRUE(manager.GetOnscreenCameras().empty());
    // The implicit aspect follows the new target: 16 by 16 gives 1, where the screen gave 2.
    EXPECT_FLOAT_EQ(1.0f, camera.GetAspect());
    // The same texture again changes nothing.
    camera.SetTargetTexture(&texture);
    EXPECT_EQ(&texture, camera.GetTargetBufferTexture(0));

    manager.SetCurrentCamera(&camera);
    camera.SetTargetTexture(&other);
    // Taking the camera out of a list would hand the role to the first on-screen camera, and there
    // is none here. Changing the target must therefore keep the camera current across the move.
    EXPECT_EQ(&camera, manager.GetCurrentCamera());
    camera.SetTargetTexture(nullptr);
    EXPECT_EQ(std::vector<int>{camera.GetInstanceID()}, Ids(manager.GetOnscreenCameras()));
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());
}

TEST_F(CameraTest, EnumerationListsOnScreenThenOffScreenCameras)
{
    Camera& first = MakeCamera("first");
    Camera& offScreen = MakeCamera("off");
    RenderTexture& texture = MakeTexture(16, 16);
    offScreen.SetTargetTexture(&texture);
    Camera& second = MakeCamera("second");
    const RenderManager& manager = GetRenderManager();
    EXPECT_EQ(3, manager.GetCameraCount());
    // Filled with a real pointer so that slots left untouched can be told from slots set to null.
    Camera* cameras[5] = {&first, &first, &first, &first, &first};
    int count = 0;
    // Room for two is too little for three cameras. The call fails but still reports the number
    // needed, so a caller can retry with a larger array, and the slot past the given size is not
    // written.
    EXPECT_FALSE(manager.GetAllCameras(cameras, 2, count));
    EXPECT_EQ(3, count);
    EXPECT_EQ(&first, cameras[2]);
    ASSERT_TRUE(manager.GetAllCameras(cameras, 5, count));
    EXPECT_EQ(3, count);
    // The off-screen camera was created second but is listed last, and the two spare slots are set
    // to null.
    const std::vector<Camera*> expected = {&first, &second, &offScreen, nullptr, nullptr};
    EXPECT_EQ(expected, std::vector<Camera*>(cameras, cameras + 5));
}

TEST_F(CameraTest, MotionVectorsAreWantedByAnEnabledCameraOnly)
{
    Camera& camera = MakeCamera();
    RenderManager& manager = GetRenderManager();
    EXPECT_FALSE(manager.AnyCameraWantsMotionVectors());
    // Two flags are combined, so the query has to test the motion vector bit and not compare the
    // whole mode.
    camera.SetDepthTextureMode(kDepthTextureModeDepth | kDepthTextureModeMotionVectors);
    EXPECT_TRUE(manager.AnyCameraWantsMotionVectors());
    camera.SetEnabled(false);
    EXPECT_FALSE(manager.AnyCameraWantsMotionVectors());
}

TEST_F(CameraTest, OnRenderObjectBehavioursRejoinBeforeTheirCall)
{
    RenderManager& manager = GetRenderManager();
    // Static so that the callback below can reach them without capturing anything. They outlive
    // the test, which is why the list is cleared before use.
    static std::vector<Behaviour*> s_Called;
    static BehaviourListNode* s_Late = nullptr;
    s_Called.clear();
    Camera& first = MakeCamera("first");
    Camera& second = MakeCamera("second");
    BehaviourListNode firstNode(&first);
    BehaviourListNode secondNode(&second);
    // Shares its behaviour with the first node, so a call made through it would appear as an extra
    // entry for the first camera.
    BehaviourListNode lateNode(&first);
    s_Late = &lateNode;
    manager.AddOnRenderObject(firstNode);
    manager.AddOnRenderObject(secondNode);
    SetOnRenderObjectInvoker([](Behaviour& behaviour) {
        s_Called.push_back(&behaviour);
        // A behaviour joining during the calls is not called this time.
        if (!s_Late->IsLinked())
            GetRenderManager().AddOnRenderObject(*s_Late);
    });
    manager.InvokeOnRenderObject();
    // The callback uses a pointer to a local node, so it is taken out before that node is gone.
    SetOnRenderObjectInvoker(nullptr);
    EXPECT_EQ((std::vector<Behaviour*>{&first, &second}), s_Called);
    // All three are in the manager's list: each called one went back before
    // its call, the late one joined during the first call.
    BehaviourListNode& head = manager.GetOnRenderObjectList();
    // The order shows how the calls run: the first node goes back, its call adds the late node
    // behind it, and only then does the second node go back.
    EXPECT_EQ(&firstNode, head.next);
    EXPECT_EQ(&lateNode, head.next->next);
    EXPECT_EQ(&secondNode, head.next->next->next);
    // The nodes are locals linked into the manager's list, so they leave it before the test ends;
    // otherwise the list would point at dead stack memory.
    lateNode.Unlink();
    secondNode.Unlink();
    firstNode.Unlink();
}

TEST_F(CameraTest, SerializedFormRoundTripsInEveryReaderAndByteOrder)
{
    Camera& camera = MakeCamera();
    RenderTexture& texture = MakeTexture(16, 16);
    // The values from here on differ from the defaults, so a field that a reader skips shows up as
    // a default in the copy.
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    camera.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    camera.SetNear(0.5f);
    camera.SetFar(250.0f);
    camera.SetFov(45.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7.5f);
    camera.SetDepth(3.0f);
    camera.SetCullingMask(0x1234u);
    camera.SetRenderingPath(3);
    camera.SetTargetTexture(&texture);
    camera.SetTargetDisplay(2);
    camera.SetHDR(true);

    // Checks only that the writer accepts a camera in both byte orders and produces data. The
    // contents are compared further down.
    for (bool bigEndian : {false, true})
    {
        SerializedWriterOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(camera, 1));
        EXPECT_FALSE(writer.Build().empty());
    }

    const TransferInstructionFlags flags = kSkipComponentLinksTransferFlag;
    TypeTree tree;
    {
        // The builder has a scope of its own, so it is finished before the tree is used for
        // reading.
        TypeTreeBuildTransfer build(tree, flags);
        camera.TransferTypeTree(build);
    }
    Bytes bytes = WriteToBytes(camera, flags);
    auto expectCopy = [&](Camera& copy) {
        EXPECT_EQ(kCameraClearSolidColor, copy.GetClearFlags());
        EXPECT_EQ(0.75f, copy.GetBackgroundColor().b);
        ExpectRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f), copy.GetNormalizedViewportRect());
        EXPECT_EQ(0.5f, copy.GetNear());
        EXPECT_EQ(250.0f, copy.GetFar());
        EXPECT_EQ(45.0f, copy.GetFov());
        EXPECT_TRUE(copy.GetOrthographic());
        EXPECT_EQ(7.5f, copy.GetOrthographicSize());
        EXPECT_EQ(3.0f, copy.GetDepth());
        EXPECT_EQ(0x1234u, copy.GetCullingMask());
        EXPECT_EQ(3, copy.GetStoredRenderingPath());
        // Compares the stored ID, so the check does not depend on the reference being resolved to
        // an object.
        EXPECT_EQ(texture.GetInstanceID(), copy.GetTargetTextureInstanceID());
        EXPECT_EQ(2, copy.GetTargetDisplay());
        EXPECT_TRUE(copy.GetHDR());
        // The test does not set this one; it shows that a default of true also survives the trip.
        EXPECT_TRUE(copy.GetOcclusionCulling());
    };
    Camera* streamed = ProduceObject<Camera>();
    // Ending exactly at the size proves that reading and writing agree on the layout. A field read
    // too short or too long would move the position even if the values checked above happened to
    // match.
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamReadTransfer>(bytes, *streamed, flags).position);
    expectCopy(*streamed);
    Camera* safe = ProduceObject<Camera>();
    // This reader finds fields through the tree instead of relying on a fixed order.
    SafeReadBytes(tree, bytes, *safe, flags);
    expectCopy(*safe);

    // The conversion changes its buffer in place, so it works on a copy.
    std::vector<std::uint8_t> big(bytes.begin(), bytes.end());
    ASSERT_TRUE(ConvertObjectDataByTypeTree(tree, big, true, true));
    Camera* swapped = ProduceObject<Camera>();
    EXPECT_EQ(big.size(), ReadFromBytes<StreamReadSwapTransfer>(big, *swapped, flags).position);
    expectCopy(*swapped);
    Camera* safeSwapped = ProduceObject<Camera>();
    // The tree describes the layout but not the byte order, so the flag has to say that the data
    // is swapped.
    SafeReadBytes(tree, big, *safeSwapped, flags | kSwapEndianess);
    expectCopy(*safeSwapped);
}

TEST_F(CameraTest, TheOldOrthographicNameReadsIntoOrthographic)
{
    Camera& camera = MakeCamera();
    // Differs from the default of false, so the copy can only become true by reading the renamed
    // field.
    camera.SetOrthographic(true);
    const TransferInstructionFlags flags = kSkipComponentLinksTransferFlag;
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, flags);
        camera.TransferTypeTree(build);
    }
    const Bytes bytes = WriteToBytes(camera, flags);
    const TypeTreeIterator field = FindNodeByPath(tree.Root(), "orthographic");
    ASSERT_FALSE(field.IsNull());
    // Only the tree is renamed. The bytes hold values without names, so they now look like data
    // written under the old name.
    tree.SetName(field, "is ortho graphic");
    Camera* copy = ProduceObject<Camera>();
    // Needs the reader that matches by name. A streamed read goes by position and would succeed
    // whatever the field is called.
    SafeReadBytes(tree, bytes, *copy, flags);
    EXPECT_TRUE(copy->GetOrthographic());
}

TEST_F(CameraTest, TheShadowMapCacheKeepsTheFirstEntryAndGivesEachMapBackOnce)
{
    GfxDeviceNull& device = m_Device;
    SetGfxDevice(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.hasRenderToTexture = true;
    caps.maxRenderTextureSize = 4096;
    caps.npotRT = 2;
    // Allows all formats with one sample, so that the pool's requests do not depend on what the
    // null device reports.
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
    {
        caps.supportsRenderTextureFormat[format] = true;
        caps.renderTextureSampleMasks[0][format] = SampleCountBit(1);
    }
    RenderBufferManager* pool = GetRenderBufferManager();
    ASSERT_NE(nullptr, pool);
    ShadowMapCache& cache = MakeCamera().GetShadowMapCache();
    cache.Clear();
    EXPECT_TRUE(cache.IsEmpty());

    CachedShadowData first;
    first.shadowMap = pool->GetTempBuffer(64, 64, 2, 0, 0, 0, 0, 1);
    ASSERT_NE(nullptr, first.shadowMap);
    first.cascadeCount = 2;
    first.splitDistances[4] = 9.0f;
    // On success the cache takes over the map, and from here only Clear gives it back to the pool.
    ASSERT_TRUE(cache.Insert(first, 5));
    CachedShadowData second;
    second.shadowMap = pool->GetTempBuffer(32, 32, 2, 0, 0, 0, 0, 1);
    second.cascadeCount = 4;
    // Refused: the caller still owns its map.
    ASSERT_FALSE(cache.Insert(second, 5));
    // Inserting under a key already in use does not replace the entry, so this map goes back by
    // hand. It is the first of the two free maps counted below.
    pool->ReleaseTempBuffer(second.shadowMap);
    ASSERT_NE(nullptr, cache.Find(5));
    EXPECT_EQ(first.shadowMap, cache.Find(5)->shadowMap);
    EXPECT_EQ(9.0f, cache.Find(5)->splitDistances[4]);
    EXPECT_EQ(nullptr, cache.Find(6));
    CachedShadowData empty;
    // An entry to which no map was assigned is accepted as well, so Clear has to cope with it.
    ASSERT_TRUE(cache.Insert(empty, 7));

    // Only the first entry's map is still out; the second was returned and the third entry took
    // none.
    EXPECT_EQ(1, pool->GetTakenCount());
    cache.Clear();
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_EQ(0, pool->GetTakenCount());
    EXPECT_EQ(2, pool->GetFreeCount());
    // Clearing again must not return the same map twice, so the free count stays at 2.
    cache.Clear();
    EXPECT_EQ(2, pool->GetFreeCount());
    // Empties the pool while the device that the test installed is still set, so no map is carried
    // over into the next test.
    pool->ReleaseAll();
    caps = saved;
}
