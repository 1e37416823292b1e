#pragma once
// Pixel-space drawing helpers shared by every screen-space pass: orthographic
// matrices for a rectangle or the unit square, the half-texel correction some
// devices need, whole-pixel rectangles, projection of points between world
// and screen for a camera, frustum planes of a matrix, and two guards that
// save the device's transform matrices and put them back.
//
// Stateless: all state lives in the graphics device. Main thread, on the
// device given (or the current one).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"

class GfxDevice;
struct Plane;

// Saves the world, view and projection matrices of the device; restores
// projection, view and world (in that order) and the device's frustum planes
// when it goes, on every way out of the scope.
class DeviceMatricesState
{
public:
    explicit DeviceMatricesState(GfxDevice& device);
    ~DeviceMatricesState();
    DeviceMatricesState(const DeviceMatricesState&) = delete;
    DeviceMatricesState& operator=(const DeviceMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// The same for the view and projection matrices only.
class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(GfxDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Orthographic over the rectangle, near -1 and far 100.
void MakeRectOrthoMatrix(const Rectf& rect, Matrix4x4f& matrix);
// Moves the matrix's x and y translation by half a pixel where the device
// samples texel corners (GraphicsCaps::needsHalfTexelOffset); else nothing.
void ApplyHalfTexelOffset(bool flipY, Matrix4x4f& matrix, bool targetIsBackBuffer);
// The rectangle's orthographic matrix with the half-texel offset as the
// device's projection; with setIdentityView also an identity view.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flipY);
// The unit square (0 to 1 on both axes) over the whole viewport, moved by
// half a pixel of the viewport unless skipHalfTexel.
void MakeFullScreenOrthoMatrix(Matrix4x4f& matrix, bool skipHalfTexel, GfxDevice& device, float zNear, float zFar);
// MakeFullScreenOrthoMatrix as the projection, with an identity view.
void SetPixelSpaceMatrices(bool skipHalfTexel, GfxDevice& device, float zNear, float zFar);
// The screen's pixels as viewport and projection of the current device,
// with an identity view. Nothing without a device.
void LoadFullScreenPixelMatrix();

// Whole pixels of a rectangle: each edge moves to the nearest pixel edge;
// far edges below -0.5 clamp at 0.
RectInt RoundRectToPixels(const Rectf& rect);
// The whole-pixel viewport of the rectangle on the current device.
void SetViewportFromRect(const Rectf& rect);

// World point to pixels of the viewport, with the distance in front of the
// camera as z. False with (0, 0, 0) for a point in the camera's plane.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& viewport, Vector3f& out);
// Pixels and a distance in front of the camera to a world point. False with
// (0, 0, 0) where the projection is degenerate, or the viewport empty.
bool CameraUnProject(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& viewport, Vector3f& out);

// Left, right, bottom, top, near, far planes of a projection (or
// projection x view) matrix, normalised; a zero-length normal stays as it
// is rather than becoming infinite.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);
// The device's cached frustum planes from its device projection and view.
void UpdateDeviceFrustumPlanes(GfxDevice& device);
