/*
 * Keeps a camera's settings, derives its matrices from them on demand, and tracks its render
 * targets and its place in the render manager. Setters store values and mark matrices dirty; the
 * getters rebuild what is both dirty and implicit. A matrix set by hand turns its implicit flag
 * off and stays until the matching reset. Unless set by hand, the aspect follows the pixel
 * rectangle, so a change of viewport or target recomputes it and marks the projection. Depth and
 * target changes also take a managed camera out of the manager and add it again. Culling and
 * rendering themselves are handed to free functions.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CubemapPasses.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LODManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
// The culling mask's stored record: a "BitField" of one "m_Bits".
struct StoredBitField
{
    std::uint32_t m_Bits = 0;
};

// Written once when the class starts; the render loops read them.
std::int32_t s_CameraDepthTextureID = -1;
std::int32_t s_CameraDepthNormalsTextureID = -1;
std::int32_t s_LastCameraDepthTextureID = -1;
std::int32_t s_LastCameraDepthNormalsTextureID = -1;
std::int32_t s_ReflectionID = -1;
} // namespace

template <>
struct SerializeTraits<StoredBitField> : SerializeRecordTraits<StoredBitField>
{
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    static void Transfer(StoredBitField& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Bits, "m_Bits", 0x400001);
    }
};

namespace
{
void LogCameraError(const char* message, const Camera& camera)
{
    ReportLogEntry(message, 0, "", 0, kLogModeError, camera.GetInstanceID());
}

// Non-zero terms here make depth depend on x or y, which is how a tilted near plane shows in a
// projection.
bool HasObliqueTerms(const Matrix4x4f& projection)
{
    return projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
}

// A null surface matches nothing; otherwise it would equal each empty target handle.
bool SameSurface(RenderSurfaceHandle handle, const RenderSurfaceBase* surface)
{
    return surface != nullptr && handle.object == surface;
}
} // namespace

Camera::Camera(MemoryLabel label) : Behaviour(label)
{
    m_RenderEvents.Create(static_cast<int>(CameraCommandEvent::Count));
    m_RenderLoop = RenderLoop::Create();
    m_IntermediateRenderers = new (LabelledNew(sizeof(IntermediateRenderers), kMemRenderer, 16, __FILE__, __LINE__))
        IntermediateRenderers();
}

Camera::~Camera()
{
    RenderLoop::Destroy(m_RenderLoop);
    // Built by placement new in labelled memory, so destruction and freeing are two steps, with
    // the label used at allocation.
    m_IntermediateRenderers->~IntermediateRenderers();
    LabelledDelete(m_IntermediateRenderers, kMemRenderer);
    m_ShadowMapCache.Clear();
    m_RenderEvents.ClearAll();
    m_RenderEvents.Destroy();
}

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    // One function serves both reading and writing, so names, types and order are the saved
    // format: a key such as "near clip plane" must stay even though the member is called
    // m_NearClip.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    // The mask goes through a local record because it is stored nested. Writing sends the value
    // out; reading fills the record, and the assignment below brings it back.
    StoredBitField cullingMask{m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    m_CullingMask = cullingMask.m_Bits;
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

ORVAN_IMPLEMENT_SERIALIZE(Camera)

// ---------------------------------------------------------------------------
// Object operations

void Camera::Reset()
{
    Super::Reset();
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 5.0f;
    m_Depth = 0.0f;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_CullingMask = 0xFFFFFFFFu;
    m_EventMask = 0xFFFFFFFFu;
    m_RenderingPath = -1;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_HDR = false;
    m_OcclusionCulling = true;
    m_StereoSeparation = 0.022f;
    m_StereoConvergence = 10.0f;
    m_StereoMirrorMode = false;
    std::fill(std::begin(m_LayerCullDistances), std::end(m_LayerCullDistances), 0.0f);
    // The fields above were written directly and not through their setters, so the projection has
    // to be marked here.
    MarkProjectionDirty();
}

// The near plane is settled before the far plane, which is measured from it: a perspective camera
// with both at 0 ends with 0.01 and 0.02. An orthographic camera may keep a near plane of 0 or
// below.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    const int bits = static_cast<int>(mode);
    // A loaded depth may differ from the one the camera was sorted by.
    if ((bits & 1) == 0 && IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(*this);
        GetRenderManager().AddCamera(*this);
    }
    // Loading writes the fields without going through the setters, so everything derived is
    // marked. Matrices set by hand survive, as the getters also test the implicit flags.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_DirtySkyboxProjectionMatrix = true;
    // The aspect is not saved; it follows from the viewport and target just loaded.
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::CleanupBeforeDestroy()
{
    m_RenderEvents.ClearAll();
    if (RenderTexture* target = GetTargetTexture())
        target->Release();
    RenderBufferManager* pool = GetRenderBufferManager();
    // Each pointer is cleared even when the pool is already gone, so neither texture can be used
    // or given back twice.
    for (RenderTexture** depth : {&m_DepthTexture, &m_DepthNormalsTexture})
    {
        if (*depth != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(*depth);
        *depth = nullptr;
    }
    if (!GetStereoEnabled())
        m_ShadowMapCache.Clear();
    RemoveCameraLODData(*this);
    // The pool of temporary buffers is the main thread's, and the destructor
    // may run on the batch deleter's: what the render loop and a stereo
    // camera's shadow maps hold of it goes back now.
    if (m_RenderLoop != nullptr)
        RenderLoop::Cleanup(*m_RenderLoop);
    m_ShadowMapCache.Clear();
    Super::CleanupBeforeDestroy();
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(*this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the present position and matrices keeps the first frame from showing a jump
    // from where the camera was before it was added.
    m_LastPosition = GetWorldPosition();
    m_Velocity = Vector3f::zero;
    UpdatePreviousViewProjectionMatrix();
}

void Camera::RemoveFromManager()
{
    ClearIntermediateRenderers();
    GetRenderManager().RemoveCamera(*this);
}

// ---------------------------------------------------------------------------
// Matrices

Vector3f Camera::GetWorldPosition() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

// The culling matrix needs no flag here, since GetCullingMatrix copies the clip matrix anew on
// each call while it is implicit.
void Camera::MarkProjectionDirty()
{
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_DirtySkyboxProjectionMatrix = true;
}

Matrix4x4f Camera::MakeImplicitProjection() const
{
    return CalculateProjectionMatrix(m_NearClip, m_FarClip, GetFov(), GetAspect());
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        const GameObject* gameObject = GetGameObjectPtr();
        const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
        // Local space looks along +Z and view space along -Z, so z is negated after the
        // world-to-local step: a point 5 units ahead gets view z -5. Leaving out scale keeps view
        // distances in world units.
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        m_WorldToCameraMatrix = transform != nullptr ? flipZ * transform->GetWorldToLocalMatrixNoScale() : flipZ;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

// With a matrix set by hand the stored one is returned whatever the dirty flag says, so changes to
// field of view, clip planes or aspect have no effect on it until ResetProjectionMatrix.
const Matrix4x4f& Camera::GetProjectionMatrix()
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        m_ProjectionMatrix = MakeImplicitProjection();
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

// The view applies first, hence projection times view. The product is cached, so whatever changes
// either factor must also set this flag, or a stale matrix is returned.
const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    if (m_DirtyWorldToClipMatrix)
    {
        const Matrix4x4f projection = GetProjectionMatrix();
        m_WorldToClipMatrix = projection * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix()
{
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_ImplicitCullingMatrix = true;
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

Matrix4x4f Camera::GetSkyboxProjectionMatrix(float zNear)
{
    if (m_ImplicitSkyboxProjectionMatrix && m_DirtySkyboxProjectionMatrix)
    {
        m_SkyboxProjectionMatrix = MakeImplicitProjection();
        m_DirtySkyboxProjectionMatrix = false;
    }
    Matrix4x4f result = m_SkyboxProjectionMatrix;
    // Adjusts a copy, so the cached matrix keeps the camera's own near plane and calls with
    // different zNear do not add up.
    result.AdjustDepthRange(m_NearClip, zNear, m_FarClip);
    return result;
}

Matrix4x4f Camera::CalculateProjectionMatrix(float zNear, float zFar, float fieldOfView, float aspect) const
{
    Matrix4x4f matrix;
    // Orthographic bounds come from the size and the stored aspect; fieldOfView and the aspect
    // argument count only for perspective. Size 5 with a stored aspect of 2 spans -10 to 10 across
    // and -5 to 5 up.
    if (m_Orthographic)
    {
        const float halfWidth = m_OrthographicSize * m_Aspect;
        matrix.SetOrtho(-halfWidth, halfWidth, -m_OrthographicSize, m_OrthographicSize, zNear, zFar);
    }
    else
        matrix.SetPerspective(fieldOfView, aspect, zNear, zFar);
    return matrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    // A tilted near plane is not passed to the skybox, which keeps the projection it had; a matrix
    // without one is taken over for both.
    if (!HasObliqueTerms(matrix))
    {
        m_SkyboxProjectionMatrix = matrix;
        m_ImplicitSkyboxProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    m_ImplicitSkyboxProjectionMatrix = true;
    MarkProjectionDirty();
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

namespace
{
// Whether the upper-left 3x3 block has a non-zero element off its diagonal.
bool HasOffDiagonalTerms(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
        }
    }
    return false;
}

// The length of the xyz part of row 3 plus (or minus) row 2.
float RowCombinationLength(const Matrix4x4f& m, float sign)
{
    return Magnitude(Vector3f(m.Get(3, 0) + sign * m.Get(2, 0), m.Get(3, 1) + sign * m.Get(2, 1),
                              m.Get(3, 2) + sign * m.Get(2, 2)));
}
} // namespace

float Camera::GetProjectionNear()
{
    if (m_ImplicitProjectionMatrix)
        return m_NearClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    // The formula below needs a centred frustum. An off-centre one already has terms in the third
    // column and falls back to the stored clip distance.
    if (HasOffDiagonalTerms(m))
        return m_NearClip;
    // Row 3 plus row 2 is the near clipping plane; its constant over the length of its normal
    // gives the distance. For near 1 and far 3, the last two columns hold -2 and -3 in row 2 and
    // -1 and 0 in row 3: 3 / 3 gives 1.
    return -(m.Get(3, 3) + m.Get(2, 3)) / RowCombinationLength(m, 1.0f);
}

float Camera::GetProjectionFar()
{
    if (m_ImplicitProjectionMatrix)
        return m_FarClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    if (HasOffDiagonalTerms(m))
        return m_FarClip;
    // The same with the difference of the rows: for near 1 and far 3 it is (0 + 3) / |-1 + 2| = 3.
    return (m.Get(3, 3) - m.Get(2, 3)) / RowCombinationLength(m, -1.0f);
}

// Leaves out the culling matrix and the non-jittered projection, which a caller that changes them
// must put back itself.
void Camera::SaveMatrixState(MatrixState& state) const
{
    state.worldToCamera = m_WorldToCameraMatrix;
    state.projection = m_ProjectionMatrix;
    state.skyboxProjection = m_SkyboxProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCameraMatrix;
    state.implicitProjection = m_ImplicitProjectionMatrix;
    state.implicitSkyboxProjection = m_ImplicitSkyboxProjectionMatrix;
}

void Camera::RestoreMatrixState(const MatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_SkyboxProjectionMatrix = state.skyboxProjection;
    m_ImplicitWorldToCameraMatrix = state.implicitWorldToCamera;
    m_ImplicitProjectionMatrix = state.implicitProjection;
    m_ImplicitSkyboxProjectionMatrix = state.implicitSkyboxProjection;
    // Dirty flags are not saved, so all are set: implicit matrices are computed from the present
    // settings, explicit ones come back as saved.
    m_DirtyWorldToCameraMatrix = true;
    MarkProjectionDirty();
}

Matrix4x4f Camera::GetNonJitteredProjectionMatrix()
{
    return m_HasNonJitteredProjectionMatrix ? m_NonJitteredProjectionMatrix : GetProjectionMatrix();
}

void Camera::SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix)
{
    m_NonJitteredProjectionMatrix = matrix;
    // Holds only until the next UpdatePreviousViewProjectionMatrix, which clears the flag; a
    // caller who wants it for longer must set it again.
    m_HasNonJitteredProjectionMatrix = true;
}

void Camera::UpdatePreviousViewProjectionMatrix()
{
    Matrix4x4f projection = GetProjectionMatrix();
    if (const GfxDevice* device = GetGfxDevice())
    {
        const bool clipDepth = GetGraphicsCaps().usesMinusOneToOneClipDepth;
        // Converts the local copy to the device's conventions, so the camera's own projection
        // stays as it is. Without a device the plain projection is used.
        device->CalculateDeviceProjectionMatrix(projection, clipDepth, !clipDepth);
    }
    m_PreviousViewProjectionMatrix = projection * GetWorldToCameraMatrix();
    m_HasNonJitteredProjectionMatrix = false;
}

// Without a stereo display interface the stored per-eye matrices are what
// callers set; nothing refreshes them.
const Matrix4x4f& Camera::GetStereoViewMatrix(int eye)
{
    // Masking keeps any eye number inside the two entries; 2 reads entry 0.
    return m_StereoViewMatrices[eye & 1];
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(int eye)
{
    return m_StereoProjectionMatrices[eye & 1];
}

const Matrix4x4f& Camera::GetStereoWorldToClipMatrix(int eye)
{
    const int index = eye & 1;
    // Multiplied on every call, as no flag tells when either stored matrix changed. The returned
    // reference points to the entry, which the next call for that eye overwrites.
    m_StereoWorldToClipMatrices[index] = GetStereoProjectionMatrix(index) * GetStereoViewMatrix(index);
    return m_StereoWorldToClipMatrices[index];
}

// No stereo display interface is registered and the screen is never
// stereoscopic here.
bool Camera::GetStereoEnabled() const
{
    return false;
}

// ---------------------------------------------------------------------------
// Viewport and aspect

Rectf Camera::GetPixelRect() const
{
    float width = 0.0f;
    float height = 0.0f;
    if (const RenderTexture* target = GetTargetTexture())
    {
        width = float(target->GetDataWidth());
        height = float(target->GetDataHeight());
    }
    else if (const RenderSurfaceBase* surface = m_TargetColorBuffers[0].object)
    {
        width = float(surface->width);
        height = float(surface->height);
    }
    // Only display 0 exists on this platform, so a camera of another
    // display sizes itself by the screen like every other.
    else if (const ScreenManager* screen = GetScreenManager())
    {
        width = float(screen->GetWidth());
        height = float(screen->GetHeight());
    }
    // Edges are computed first and then clipped to the target, so a rectangle hanging out on the
    // left loses width: x -0.25 and width 0.5 on 100 pixels give edges -25 and 25, hence x 0 and
    // width 25. With no target, surface or screen the size is 0.
    const Rectf& viewport = m_NormalizedViewPortRect;
    const float left = viewport.x * width;
    const float bottom = viewport.y * height;
    const float right = left + viewport.width * width;
    const float top = bottom + viewport.height * height;
    const float x = std::max(left, 0.0f);
    const float y = std::max(bottom, 0.0f);
    return Rectf(x, y, std::max(std::min(right, width) - x, 0.0f), std::max(std::min(top, height) - y, 0.0f));
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    // With an aspect set by hand, the projection does not depend on the rectangle and stays valid.
    if (m_ImplicitAspect)
        ResetAspect();
}

Rectf Camera::GetRenderRectangle() const
{
    // While the camera draws into a texture that is neither its target nor its first target
    // buffer, the viewport does not apply and the whole texture is used.
    const RenderTexture* current = m_CurrentTargetTexture;
    if (current != nullptr && current != GetTargetTexture() && current != m_TargetBufferTextures[0])
        return Rectf(0.0f, 0.0f, float(current->GetDataWidth()), float(current->GetDataHeight()));
    return GetPixelRect();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    // A rectangle of no height gives 1 instead of a division by zero. The rectangle is already
    // clipped to the target, so a viewport partly outside it gets the aspect of its visible part.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

void Camera::SetFov(float degrees)
{
    m_ImplicitFieldOfView = false;
    m_FieldOfView = degrees;
    MarkProjectionDirty();
}

// Stored as given: the limits are applied by CheckConsistency, and IsValidToRender turns down a
// far plane that is not beyond the near one.
void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

bool Camera::IsValidToRender() const
{
    const Rectf& viewport = m_NormalizedViewPortRect;
    if (viewport.width <= 0.00001f || viewport.height <= 0.00001f)
        return false;
    if (viewport.x >= 1.0f || viewport.x + viewport.width <= 0.0f)
        return false;
    if (viewport.y >= 1.0f || viewport.y + viewport.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    if (!m_Orthographic && m_NearClip <= 0.0f)
        return false;
    const float size = m_Orthographic ? m_OrthographicSize : m_FieldOfView;
    return std::fabs(size) >= 0.000001f;
}

// ---------------------------------------------------------------------------
// Points and rays

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* succeeded)
{
    Vector3f out;
    // A point is returned even when the projection fails, so callers who care must pass succeeded.
    const bool ok =
        CameraProject(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetScreenViewportRectInt(), out);
    if (succeeded != nullptr)
        *succeeded = ok;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point)
{
    const Vector3f screen = WorldToScreenPoint(point);
    // The rectangle needs a size, as it is the divisor. With x 100 and width 200, screen x 150
    // becomes 0.25.
    const Rectf rect = GetPixelRect();
    return Vector3f((screen.x - rect.x) / rect.width, (screen.y - rect.y) / rect.height, screen.z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, bool* succeeded)
{
    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert(GetWorldToClipMatrix(), clipToWorld);
    Vector3f out;
    const bool ok = CameraUnProject(point, GetCameraToWorldMatrix(), clipToWorld, GetScreenViewportRectInt(), out);
    if (succeeded != nullptr)
        *succeeded = ok;
    return out;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point)
{
    const Rectf rect = GetPixelRect();
    return ScreenToWorldPoint(Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetPixelRect();
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

// Takes the point under the pixel on the near plane as origin. In perspective a second point 1000
// units further gives the direction; orthographic rays are parallel and follow the camera's
// negative Z axis, which is forward. If either conversion fails, the ray starts at the camera and
// runs along world +Z.
Ray Camera::ScreenPointToRay(const Vector3f& point)
{
    Ray ray;
    bool ok = false;
    ray.origin = ScreenToWorldPoint(Vector3f(point.x, point.y, m_NearClip), &ok);
    if (ok)
    {
        if (m_Orthographic)
            ray.direction = NormalizeSafe(-GetCameraToWorldMatrix().GetAxisZ());
        else
        {
            const Vector3f far = ScreenToWorldPoint(Vector3f(point.x, point.y, m_NearClip + 1000.0f), &ok);
            ray.direction = NormalizeSafe(far - ray.origin);
        }
    }
    if (!ok)
    {
        ray.origin = GetWorldPosition();
        ray.direction = Vector3f(0.0f, 0.0f, 1.0f);
    }
    return ray;
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point)
{
    const float u = 2.0f * point.x - 1.0f;
    const float v = 2.0f * point.y - 1.0f;
    const float t = 2.0f * ((point.z - m_NearClip) / m_FarClip) - 1.0f;
    Matrix4x4f inverse;
    Matrix4x4f::Invert(GetProjectionMatrix(), inverse);
    const Vector4f result = inverse.MultiplyVector4(Vector4f(u, v, t, 1.0f));
    // For w near 0 there is no finite point, and x and y become 0. The returned z is the depth
    // passed in, not the one the inverse yields.
    if (std::fabs(result.w) > 1e-7f)
        return Vector3f(result.x / result.w, result.y / result.w, point.z);
    return Vector3f(0.0f, 0.0f, point.z);
}

// ---------------------------------------------------------------------------
// Targets

RenderTexture* Camera::GetTargetTexture() const
{
    // Resolved from the id on each call, so null covers both no target and an id that no longer
    // leads to a render texture.
    return dynamic_cast<RenderTexture*>(DereferenceInstanceID(m_TargetTexture.GetInstanceID()));
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    if (texture != nullptr)
    {
        color.object = texture->GetColorSurface();
        depth.object = texture->GetDepthSurface();
    }
    else if (GfxDevice* device = GetGfxDevice())
    {
        color.object = device->GetBackBufferColorSurface();
        depth.object = device->GetBackBufferDepthSurface();
    }
    // The count is 1 for the back buffer as well; a null in the texture slot is what tells it from
    // a texture target.
    SetTargetBuffers(texture, 1, &color, depth, &texture);
}

void Camera::SetTargetBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                              RenderSurfaceHandle depth, RenderTexture* const* textures)
{
    if (count < 0 || count > kMaxColorRenderTargets)
    {
        const std::string message =
            Format("Camera: cannot set %i color buffers; a camera takes 0 to %i.", count, kMaxColorRenderTargets);
        LogCameraError(message.c_str(), *this);
        return;
    }
    const int id = texture != nullptr ? texture->GetInstanceID() : 0;
    // The same texture ends the call at once, whatever buffers came with it. With no texture the
    // id is 0 on both sides, so the buffers decide whether anything changed.
    if (id == m_TargetTexture.GetInstanceID())
    {
        if (texture != nullptr)
            return;
        bool same = count == m_TargetColorBufferCount && depth.object == m_TargetDepthBuffer.object;
        for (int i = 0; same && i < count; ++i)
            same = colors[i].object == m_TargetColorBuffers[i].object;
        if (same)
            return;
    }

    RenderManager& manager = GetRenderManager();
    // Both facts must be read before the fields and the manager change below.
    const bool wasCurrent = manager.GetCurrentCameraID() == GetInstanceID();
    const bool hadTarget = GetTargetTexture() != nullptr || m_TargetBufferTextures[0] != nullptr;

    m_TargetTexture = PPtr<RenderTexture>(id);
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colors[i] : RenderSurfaceHandle();
        m_TargetBufferTextures[i] = i < count ? textures[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;

    if (m_ImplicitAspect)
        ResetAspect();
    if (IsAddedToManager())
    {
        // Calls the manager directly, because RemoveFromManager and AddToManager would also clear
        // the intermediate renderers and reset the velocity.
        manager.RemoveCamera(*this);
        manager.AddCamera(*this);
    }
    const bool hasTarget = texture != nullptr || (count > 0 && textures[0] != nullptr);
    if (wasCurrent && hadTarget && hasTarget)
        manager.SetCurrentCamera(this);
}

void Camera::OnRenderBufferReleased(const RenderSurfaceBase* surface, const RenderTexture* texture)
{
    bool matched = SameSurface(m_TargetDepthBuffer, surface);
    for (int i = 0; i < m_TargetColorBufferCount && !matched; ++i)
        matched = SameSurface(m_TargetColorBuffers[i], surface);
    const bool isTarget = texture != nullptr && texture->GetInstanceID() == m_TargetTexture.GetInstanceID();
    if (!matched && !isTarget)
        return;
    // With empty handles and no target texture, GetPixelRect falls back to the screen size.
    m_TargetColorBuffers[0] = RenderSurfaceHandle();
    m_TargetDepthBuffer = RenderSurfaceHandle();
    m_TargetColorBufferCount = 1;
    // A target texture that still resolves is left to OnTargetTextureReleased, so only buffers set
    // without one are reported here.
    if (matched && GetTargetTexture() == nullptr)
        LogCameraError(
            "Releasing render texture whose render buffer is set as Camera's target buffer with "
            "Camera.SetTargetBuffers!",
            *this);
}

void Camera::OnTargetTextureReleased(const RenderTexture* texture)
{
    if (texture == nullptr || texture->GetInstanceID() != m_TargetTexture.GetInstanceID())
        return;
    SetTargetTexture(nullptr);
    LogCameraError("Releasing render texture that is set as Camera.targetTexture!", *this);
}

RenderTexture* Camera::GetCommandBufferTarget(int index) const
{
    // The render loop's built-in targets join when the render loops exist.
    return index == 2 ? m_CurrentTargetTexture : nullptr;
}

void Camera::AddImageEffect(const ImageFilter& filter)
{
    if (ICameraImageFilters* filters = GetCameraImageFilters())
        filters->AddImageFilter(*this, filter);
}

void Camera::RemoveImageEffect(const ImageFilter& filter)
{
    if (ICameraImageFilters* filters = GetCameraImageFilters())
        filters->RemoveImageFilter(*this, filter);
}

void Camera::GetShadowDistance(float& shadowDistance, float& farDistance) const
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    const float qualityDistance = quality != nullptr ? quality->GetShadowDistance() : m_FarClip;
    // Never beyond the far plane: far 1000 with a quality distance of 150 gives 150, far 100 gives
    // 100. Without quality settings the far plane decides.
    shadowDistance = std::min(m_FarClip, qualityDistance);
    farDistance = m_FarClip;
}

// ---------------------------------------------------------------------------
// Order and frames

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // Goes through the full removal and adding, which also clears the intermediate renderers and
    // resets the velocity and the previous view-projection matrix. Any other camera just keeps the
    // new depth.
    if (IsActive() && GetEnabled())
    {
        RemoveFromManager();
        AddToManager();
    }
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetWorldPosition();
    const TimeManager* time = GetTimeManager();
    const float inverseStep = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    // Meant for one call per time step: a second would measure no movement and give zero. Moving
    // 0.5 units at an inverse step of 60 gives 30 units per second.
    m_Velocity = (position - m_LastPosition) * inverseStep;
    m_LastPosition = position;
}

int Camera::GetRenderingPath()
{
    int path = m_RenderingPath;
    if (path == -1)
    {
        const GameManager* settings = GetPlayerSettingsRaw();
        path = settings != nullptr ? static_cast<const PlayerSettings*>(settings)->GetMobileRenderingPath() : 1;
    }
    // Only 2 and 3 have requirements, and 1 is the fallback for both. The oblique test reads the
    // current projection, so a matrix set by hand can change the result with no setting changed.
    if (path != 2 && path != 3)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool supported = path == 2 ? caps.hasPrePassRenderLoop : caps.hasDeferredShading;
    if (!supported || m_Orthographic || !caps.hasRenderToTexture)
        return 1;
    // An oblique near plane breaks the lighting passes' depth reconstruction.
    if (HasObliqueTerms(GetProjectionMatrix()))
        return 1;
    return path;
}

void Camera::ClearIntermediateRenderers()
{
    m_IntermediateRenderers->Clear(0);
}

void Camera::Cull(CullResults& results)
{
    ::Cull(*this, results, false);
}

void Camera::Render(CullResults& results, int renderFlags)
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        ::Render(*this, results, *context, nullptr, renderFlags);
}

void Camera::SetLayerCullDistances(const float distances[kCameraLayerCount])
{
    // Reads kCameraLayerCount entries, so the caller's array must hold at least that many.
    std::copy(distances, distances + kCameraLayerCount, m_LayerCullDistances);
}

Shader* Camera::GetReplacementShader() const
{
    return m_ReplacementShader;
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

// ---------------------------------------------------------------------------
// Class start-up

namespace
{
void OnCameraTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Camera*>(receiver)->OnTransformChanged();
}

void InitializeCameraClass()
{
    RegisterMessageHandler(Camera::kClassID, kOnTransformChanged, &OnCameraTransformChanged, kMessageArgInt);
    // Data saved under the first key is read into the field that Transfer calls "orthographic".
    RegisterFieldRename(Camera::kClassName, "is ortho graphic", "orthographic");
    ShaderKeywordMap::Create("SOFTPARTICLES_ON");
    ShaderKeywordMap::Create("ORVAN_COLORSPACE_GAMMA");
    // The ids stay -1 until these calls, so the render loops may read them only after class
    // start-up.
    ShaderPropertyID::Init(s_CameraDepthTextureID, "_CameraDepthTexture");
    ShaderPropertyID::Init(s_CameraDepthNormalsTextureID, "_CameraDepthNormalsTexture");
    ShaderPropertyID::Init(s_LastCameraDepthTextureID, "_LastCameraDepthTexture");
    ShaderPropertyID::Init(s_LastCameraDepthNormalsTextureID, "_LastCameraDepthNormalsTexture");
    ShaderPropertyID::Init(s_ReflectionID, "_Reflection");
    InitializeImageFilters();
    InitializeCubemapPasses();
}

void CleanupCameraClass()
{
    CleanupImageFilters();
}
} // namespace

void Camera::OnTransformChanged()
{
    // The projection does not depend on the transform and stays valid; the clip matrix contains
    // the view and does not.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void RegisterCameraClass()
{
    RegisterEngineClassCallbacks(Camera::kClassID, &ObjectClass<Camera>::RegisterRTTI, &InitializeCameraClass, nullptr,
                                 &CleanupCameraClass);
}
