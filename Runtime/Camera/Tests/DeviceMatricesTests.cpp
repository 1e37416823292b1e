/*
 * Checks the matrices that 2D and pixel-space drawing puts on a device, the guards that restore
 * them, the frustum planes taken from them, and the mapping between world and screen points. The
 * PixelSpaceTest cases share a null device and the needsHalfTexelOffset capability, which the
 * fixture saves and puts back. The plane and projection tests need no device and work on matrices
 * they build themselves.
 */
#include "Runtime/Camera/DeviceMatrices.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
// A tolerance of 0 demands equal elements. It is used where a matrix should be copied or left
// alone, while the default allows for rounding where an offset has been computed.
void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance = 1e-6f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

class PixelSpaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedHalfTexel = GetGraphicsCaps().needsHalfTexelOffset;
        SetGfxDevice(&m_Device);
    }
    // The global pointer is cleared here, before the fixture destroys m_Device, so that it does
    // not outlive the device it points to.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGraphicsCaps().needsHalfTexelOffset = m_SavedHalfTexel;
    }

    GfxDeviceNull m_Device;
    bool m_SavedHalfTexel = false;
};
} // namespace

TEST(RoundRectToPixels, EdgesGoToTheNearestPixelAndFarEdgesClampAtZero)
{
    struct Case
    {
        Rectf rect;
        RectInt expected;
    };
    // The edges are rounded, not the size. In the first row x runs from -0.6 to 9.6, which round
    // to -1 and 10, so the width is 11 although 10.2 alone would give 10. The second row shows
    // halves going up: 0.5 to 1 and 1.5 to 2, leaving a width of 1.
    const Case cases[] = {
        {Rectf(-0.6f, 0.4f, 10.2f, 3.0f), RectInt{-1, 0, 11, 3}},
        {Rectf(0.5f, 0.5f, 1.0f, 1.0f), RectInt{1, 1, 1, 1}},
        {Rectf(10.4f, 20.0f, 99.8f, 50.0f), RectInt{10, 20, 100, 50}},
        // Far edges below -0.5 clamp at 0: the width is 0 - x.
        {Rectf(-5.0f, -4.0f, 1.0f, 2.0f), RectInt{-5, -4, 5, 4}},
    };
    for (const Case& c : cases)
    {
        const RectInt r = RoundRectToPixels(c.rect);
        EXPECT_EQ(c.expected.x, r.x) << c.rect.x;
        EXPECT_EQ(c.expected.y, r.y) << c.rect.y;
        EXPECT_EQ(c.expected.width, r.width) << c.rect.width;
        EXPECT_EQ(c.expected.height, r.height) << c.rect.height;
    }
}

TEST_F(PixelSpaceTest, TheUnitSquareMovesByHalfAPixelOnlyWhereTheDeviceAsks)
{
    m_Device.SetViewport(RectInt{0, 0, 200, 100});
    Matrix4x4f plain;
    plain.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);

    GetGraphicsCaps().needsHalfTexelOffset = false;
    SetPixelSpaceMatrices(false, m_Device, -1.0f, 100.0f);
    ExpectMatrixNear(plain, m_Device.GetProjectionMatrix(), 0.0f);
    ExpectMatrixNear(Matrix4x4f(), m_Device.GetViewMatrix(), 0.0f);

    // The null device draws into its back buffer: y moves down.
    GetGraphicsCaps().needsHalfTexelOffset = true;
    SetPixelSpaceMatrices(false, m_Device, -1.0f, 100.0f);
    Matrix4x4f offset;
    // Half a pixel of the 200x100 viewport is 0.5 / 200 = 0.0025 across and 0.5 / 100 = 0.005 down
    // in unit-square terms. Both bounds of an axis move together, so the scale stays the same.
    offset.SetOrtho(0.0025f, 1.0025f, -0.005f, 0.995f, -1.0f, 100.0f);
    ExpectMatrixNear(offset, m_Device.GetProjectionMatrix());

    Matrix4x4f skipped;
    // Passing true leaves the offset out even though the capability is still on, so the result
    // equals the plain matrix exactly.
    MakeFullScreenOrthoMatrix(skipped, true, m_Device, -1.0f, 100.0f);
    ExpectMatrixNear(plain, skipped, 0.0f);
}

TEST_F(PixelSpaceTest, PixelMatricesTakeTheHalfTexelOffsetInPixels)
{
    GetGraphicsCaps().needsHalfTexelOffset = true;
    const Rectf rect(0.0f, 0.0f, 200.0f, 100.0f);
    // A view other than the default goes in first, so the check at the end proves that
    // LoadPixelMatrix replaces the view as well as the projection.
    m_Device.SetViewMatrix(Translation(1.0f, 2.0f, 3.0f));
    LoadPixelMatrix(rect, m_Device, true, false);
    Matrix4x4f expected;
    MakeRectOrthoMatrix(rect, expected);
    // Half a pixel right, and half a pixel down on the back buffer.
    expected[12] -= 0.5f * expected[0];
    // Elements 0 and 5 are the clip-space size of one pixel in x and y, and 12 and 13 hold the
    // translation. Half of the former is therefore half a pixel of shift.
    expected[13] -= -0.5f * expected[5];
    ExpectMatrixNear(expected, m_Device.GetProjectionMatrix());
    ExpectMatrixNear(Matrix4x4f(), m_Device.GetViewMatrix(), 0.0f);

    // A flipped draw into a texture goes the same way as the back buffer.
    Matrix4x4f flipped;
    MakeRectOrthoMatrix(rect, flipped);
    Matrix4x4f backBuffer = flipped;
    // The two flags swap values between these calls, and the results must agree exactly.
    ApplyHalfTexelOffset(true, flipped, false);
    ApplyHalfTexelOffset(false, backBuffer, true);
    ExpectMatrixNear(backBuffer, flipped, 0.0f);
}

// The two guards are nested to show what each covers: the inner one brings back view and
// projection, the outer one the world matrix too. Since setting a view resets the world matrix, a
// restore has to put the view back before the world.
TEST_F(PixelSpaceTest, GuardsRestoreTheMatricesAndPlanesEvenWhenUnwinding)
{
    const Matrix4x4f world = Translation(1.0f, 0.0f, 0.0f);
    const Matrix4x4f view = Translation(0.0f, 2.0f, 0.0f);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 2.0f, 0.5f, 50.0f);
    // A new view resets the world matrix: the view goes first.
    m_Device.SetViewMatrix(view);
    m_Device.SetWorldMatrix(world);
    m_Device.SetProjectionMatrix(projection);
    try
    {
        DeviceMatricesState outer(m_Device);
        m_Device.SetWorldMatrix(Matrix4x4f());
        {
            DeviceViewProjMatricesState inner(m_Device);
            SetPixelSpaceMatrices(false, m_Device, -1.0f, 100.0f);
        }
        ExpectMatrixNear(view, m_Device.GetViewMatrix(), 0.0f);
        ExpectMatrixNear(Matrix4x4f(), m_Device.GetWorldMatrix(), 0.0f);
        LoadPixelMatrix(Rectf(0.0f, 0.0f, 8.0f, 8.0f), m_Device, true, false);
        // Leaving by exception means the outer guard's destructor does the restoring, with pixel
        // matrices still loaded on the device.
        throw std::runtime_error("unwind");
    }
    catch (const std::runtime_error&)
    {
    }
    ExpectMatrixNear(world, m_Device.GetWorldMatrix(), 0.0f);
    ExpectMatrixNear(view, m_Device.GetViewMatrix(), 0.0f);
    ExpectMatrixNear(projection, m_Device.GetProjectionMatrix(), 0.0f);

    Plane planes[6];
    // The cached planes must match the restored matrices, not the pixel projection loaded before
    // the throw. They come from the device form of the projection times the view, with the normal
    // in slots 0 to 2 and the distance in slot 3.
    ExtractProjectionPlanes(m_Device.GetDeviceProjectionMatrix() * view, planes);
    const float(&cached)[6][4] = m_Device.GetState().frustumPlanes;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(planes[i].normal.x, cached[i][0]) << i;
        EXPECT_FLOAT_EQ(planes[i].distance, cached[i][3]) << i;
    }
}

TEST(ExtractProjectionPlanes, PlanesBoundTheFrustumAndZeroNormalsStayFinite)
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    // A point on the axis in front is inside every plane; one behind the far
    // plane is outside the last.
    const Vector3f inside(0.0f, 0.0f, -5.0f);
    for (const Plane& plane : planes)
    {
        EXPECT_GT(plane.GetDistanceToPoint(inside), 0.0f);
        EXPECT_NEAR(1.0f, Magnitude(plane.normal), 1e-5f);
    }
    EXPECT_LT(planes[5].GetDistanceToPoint(Vector3f(0.0f, 0.0f, -11.0f)), 0.0f);
    // Plane 4 is the near plane at z = -1, so a point at z = -2 lies 1 unit inside it. The normals
    // have unit length, which is what makes this value a true distance.
    EXPECT_NEAR(1.0f, planes[4].GetDistanceToPoint(Vector3f(0.0f, 0.0f, -2.0f)), 1e-5f);

    Matrix4x4f zero;
    for (int i = 0; i < 16; ++i)
        zero[i] = 0.0f;
    // Planes from an all-zero matrix have normals of length zero, and normalising them must not
    // divide by that length and give NaN or infinity.
    ExtractProjectionPlanes(zero, planes);
    for (const Plane& plane : planes)
        EXPECT_TRUE(std::isfinite(plane.normal.x) && std::isfinite(plane.distance));
}

TEST(CameraProjection, PointsInTheCameraPlaneAndEmptyViewportsFail)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 2.0f, 0.3f, 100.0f);
    // A camera at the origin looking down world +z.
    Matrix4x4f flip;
    // Mirroring z is its own inverse, so the same matrix serves as camera-to-world here and as
    // world-to-camera inside worldToClip.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f cameraToWorld = flip;
    const Matrix4x4f worldToClip = projection * flip;
    Vector3f out(1.0f, 1.0f, 1.0f);
    // The point has z = 0, level with the camera, so its clip w is 0 and there is nothing to
    // divide by. The output starts at (1, 1, 1) to show that a failing call writes zeros to it.
    EXPECT_FALSE(CameraProject(Vector3f(3.0f, 1.0f, 0.0f), cameraToWorld, worldToClip, RectInt{0, 0, 200, 100}, out));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), out);

    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert(worldToClip, clipToWorld);
    out = Vector3f(1.0f, 1.0f, 1.0f);
    // A viewport of width 0 gives no way to turn a pixel x into a clip x, so the call fails and
    // zeroes the output as well.
    EXPECT_FALSE(CameraUnProject(Vector3f(10.0f, 10.0f, 5.0f), cameraToWorld, clipToWorld, RectInt{0, 0, 0, 100}, out));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), out);

    // The centre pixel at distance 5 lies on the view axis, 5 in front.
    ASSERT_TRUE(CameraUnProject(Vector3f(100.0f, 50.0f, 5.0f), cameraToWorld, clipToWorld, RectInt{0, 0, 200, 100}, out));
    EXPECT_NEAR(0.0f, out.x, 1e-4f);
    EXPECT_NEAR(0.0f, out.y, 1e-4f);
    EXPECT_NEAR(5.0f, out.z, 1e-4f);
}
