/*
 * Builds orthographic matrices for pixel-space drawing, loads them into the device, and converts
 * points between world and viewport pixels. The half-texel shift depends on the viewport or the
 * active colour surface, so the target has to be set before a matrix is made. The two guards
 * bracket such temporary changes and end by recomputing the frustum planes from the restored
 * matrices.
 */
#include "Runtime/Camera/DeviceMatrices.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <cmath>

namespace
{
constexpr float kProjectEpsilon = 1e-7f;

Matrix4x4f Identity()
{
    return Matrix4x4f();
}

// Without a colour surface the answer is false, so the offset is the one for a texture target.
bool ActiveColorIsBackBuffer(const GfxDevice& device)
{
    const RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->backBuffer != 0;
}

// x + 0.5 rounded toward minus infinity for the values a viewport holds.
int RoundEdge(float value)
{
    float t = value + 0.5f;
    // The cast truncates toward zero, so a negative value is first moved down by almost 1: -2.25
    // gives t = -1.75, then about -2.75, and the result is -2.
    if (t < 0.0f)
        t += -0.99999994f;
    return int(t);
}

// A far edge: truncated, never below 0.
int RoundFarEdge(float value)
{
    const float t = value + 0.5f;
    return t > 0.0f ? int(static_cast<unsigned>(t)) : 0;
}

float Row(const Matrix4x4f& m, int row, const Vector3f& p, float w)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3) * w;
}
} // namespace

DeviceMatricesState::DeviceMatricesState(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

// The planes come last because they are computed from the projection and view the device holds at
// that moment.
DeviceMatricesState::~DeviceMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    UpdateDeviceFrustumPlanes(m_Device);
}

DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    UpdateDeviceFrustumPlanes(m_Device);
}

void MakeRectOrthoMatrix(const Rectf& rect, Matrix4x4f& matrix)
{
    matrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

// Expects a matrix whose units are pixels. Elements 0 and 5 are its scales and 12 and 13 its
// translations, so for a 200-pixel width the scale is 0.01 and element 12 drops by 0.005, half a
// pixel in clip space. The y direction reverses for the back buffer and again for flipY.
void ApplyHalfTexelOffset(bool flipY, Matrix4x4f& matrix, bool targetIsBackBuffer)
{
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    if (GetGraphicsCaps().needsHalfTexelOffset)
    {
        offsetX = 0.5f;
        offsetY = targetIsBackBuffer ? -0.5f : 0.5f;
        if (flipY)
            offsetY = -offsetY;
    }
    matrix[12] -= offsetX * matrix[0];
    matrix[13] -= offsetY * matrix[5];
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flipY)
{
    Matrix4x4f matrix;
    MakeRectOrthoMatrix(rect, matrix);
    ApplyHalfTexelOffset(flipY, matrix, ActiveColorIsBackBuffer(device));
    device.SetProjectionMatrix(matrix);
    if (setIdentityView)
        device.SetViewMatrix(Identity());
}

void MakeFullScreenOrthoMatrix(Matrix4x4f& matrix, bool skipHalfTexel, GfxDevice& device, float zNear, float zFar)
{
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    if (GetGraphicsCaps().needsHalfTexelOffset && !skipHalfTexel)
    {
        const RectInt viewport = device.GetViewport();
        // One unit spans the whole viewport here, so half a pixel of a 200-pixel width is 0.0025.
        // An empty side gets no offset, which avoids a division by zero.
        offsetX = viewport.width != 0 ? 0.5f / float(viewport.width) : 0.0f;
        offsetY = viewport.height != 0 ? 0.5f / float(viewport.height) : 0.0f;
        if (ActiveColorIsBackBuffer(device))
            offsetY = -offsetY;
    }
    matrix.SetOrtho(offsetX, offsetX + 1.0f, offsetY, offsetY + 1.0f, zNear, zFar);
}

void SetPixelSpaceMatrices(bool skipHalfTexel, GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    MakeFullScreenOrthoMatrix(projection, skipHalfTexel, device, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Identity());
}

void LoadFullScreenPixelMatrix()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const ScreenManager* screen = GetScreenManager();
    const float width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const Rectf rect(0.0f, 0.0f, width, height);
    device->SetViewport(RoundRectToPixels(rect));
    LoadPixelMatrix(rect, *device, true, false);
}

RectInt RoundRectToPixels(const Rectf& rect)
{
    const int x = RoundEdge(rect.x);
    const int y = RoundEdge(rect.y);
    return RectInt{x, y, RoundFarEdge(rect.x + rect.width) - x, RoundFarEdge(rect.y + rect.height) - y};
}

void SetViewportFromRect(const Rectf& rect)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetViewport(RoundRectToPixels(rect));
}

bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& viewport, Vector3f& out)
{
    const float w = Row(worldToClip, 3, point, 1.0f);
    // Only a w near zero is refused. A point behind a perspective camera still succeeds, with a
    // negative z, so callers have to check the sign.
    if (std::fabs(w) <= kProjectEpsilon)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const float clipX = Row(worldToClip, 0, point, 1.0f);
    const float clipY = Row(worldToClip, 1, point, 1.0f);
    out.x = float(viewport.x) + (clipX / w + 1.0f) * float(viewport.width) * 0.5f;
    out.y = float(viewport.y) + (clipY / w + 1.0f) * float(viewport.height) * 0.5f;
    out.z = -Dot(point - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    return true;
}

bool CameraUnProject(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& viewport, Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    // An empty viewport has no pixels to go through.
    if (viewport.width == 0 || viewport.height == 0)
        return false;
    // Inverts the mapping of CameraProject: pixel 150 of a 200-pixel viewport starting at 0
    // becomes 0.5.
    const float nx = (screenPoint.x - float(viewport.x)) * 2.0f / float(viewport.width) - 1.0f;
    const float ny = (screenPoint.y - float(viewport.y)) * 2.0f / float(viewport.height) - 1.0f;
    // The depth only picks some point on the line through the pixel; the result is moved to the
    // requested distance afterwards.
    const Vector3f clip(nx, ny, 0.95f);
    const float w = Row(clipToWorld, 3, clip, 1.0f);
    if (std::fabs(w) <= kProjectEpsilon)
        return false;
    const Vector3f onPlane(Row(clipToWorld, 0, clip, 1.0f) / w, Row(clipToWorld, 1, clip, 1.0f) / w,
                           Row(clipToWorld, 2, clip, 1.0f) / w);
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f axisZ = cameraToWorld.GetAxisZ();
    const float distance = -Dot(onPlane - position, axisZ);
    if (std::fabs(distance) < 1e-6f)
        return false;
    // A last row of 0, 0, 0, 1 means no perspective divide, so the lines through the pixels are
    // parallel.
    const bool orthographic = clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f &&
                              clipToWorld.Get(3, 2) == 0.0f && clipToWorld.Get(3, 3) == 1.0f;
    // Slides along the view axis: with the point 95 in front and 10 requested, it moves 85 back
    // toward the camera. The perspective case scales the offset from the camera by 10 / 95
    // instead.
    if (orthographic)
        out = onPlane + axisZ * (distance - screenPoint.z);
    else
        out = position + (onPlane - position) * (screenPoint.z / distance);
    return true;
}

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6])
{
    const Vector4f row0 = matrix.GetRow(0);
    const Vector4f row1 = matrix.GetRow(1);
    const Vector4f row2 = matrix.GetRow(2);
    const Vector4f row3 = matrix.GetRow(3);
    // Clip space keeps -w <= x <= w, so row3 + row0 is not negative inside the left plane; normals
    // therefore point inward. With row0 (0.01, 0, 0, -1) and row3 (0, 0, 0, 1), the left plane
    // becomes x >= 0 and the right one, after scaling, normal (-1, 0, 0) with distance 200, so x
    // <= 200.
    const Vector4f rows[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (int i = 0; i < 6; ++i)
    {
        const Vector3f normal(rows[i].x, rows[i].y, rows[i].z);
        const float length = Magnitude(normal);
        const float scale = length > 0.0f ? 1.0f / length : 1.0f;
        planes[i].normal = normal * scale;
        planes[i].distance = rows[i].w * scale;
    }
}

// Projection times view gives planes in world space. The cache is a plain copy, so it has to be
// refreshed after either matrix changes.
void UpdateDeviceFrustumPlanes(GfxDevice& device)
{
    const Matrix4x4f viewProjection = device.GetDeviceProjectionMatrix() * device.GetViewMatrix();
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    float(&cached)[6][4] = device.GetState().frustumPlanes;
    for (int i = 0; i < 6; ++i)
    {
        cached[i][0] = planes[i].normal.x;
        cached[i][1] = planes[i].normal.y;
        cached[i][2] = planes[i].normal.z;
        cached[i][3] = planes[i].distance;
    }
}
