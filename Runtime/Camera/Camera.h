#pragma once
// Camera (class id 20): the component through which a scene is seen. It
// owns its view and projection (perspective or orthographic, implicit or set
// by the caller), its viewport on the screen or a render target, its clear
// settings, culling mask and per-layer cull distances, rendering path and
// HDR choice, its target texture or explicit target buffers, and the
// per-camera objects that rendering needs. It converts points between world,
// screen and viewport space and builds picking rays. The render manager
// keeps the enabled cameras in depth order.
//
// Cached matrices are read through their getters only: setters mark them
// dirty and a getter recomputes when dirty and implicit. No stereo display
// interface exists on this platform, so the stereo state is kept and
// serialized but never drives rendering.
//
// Main thread only.

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderLoops/CommandBuffers/RenderingCommandBuffer.h"

#include <cstdint>
#include <string>

class RenderTexture;
class Shader;
class Texture;
class IntermediateRenderers;
struct CullResults;
struct RenderLoop;
struct Ray;

// Clear flags of m_ClearFlags.
enum CameraClearFlags : std::uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

// Bits of m_DepthTextureMode.
constexpr std::int32_t kDepthTextureModeDepth = 1;
constexpr std::int32_t kDepthTextureModeDepthNormals = 2;
constexpr std::int32_t kDepthTextureModeMotionVectors = 4;

constexpr int kCameraLayerCount = 32;

class Camera : public Behaviour, public RenderCamera
{
    ORVAN_OBJECT_CLASS(Camera, Behaviour, 20, "Camera", false)
    // Version 2: after the behaviour part, the serialized fields in their
    // fixed order.
    ORVAN_DECLARE_SERIALIZE(Camera)

public:
    // What SaveMatrixState and RestoreMatrixState carry.
    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f skyboxProjection;
        bool implicitWorldToCamera = true;
        bool implicitProjection = true;
        bool implicitSkyboxProjection = true;
    };

    // Object operations.
    void Reset() override;
    void CheckConsistency() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix();
    const Matrix4x4f& GetProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    const Matrix4x4f& GetCullingMatrix();
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    // The skybox projection with its depth range moved to start at zNear.
    Matrix4x4f GetSkyboxProjectionMatrix(float zNear);
    Matrix4x4f CalculateProjectionMatrix(float zNear, float zFar, float fieldOfView, float aspect) const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    bool IsWorldToCameraImplicit() const { return m_ImplicitWorldToCameraMatrix; }
    void ResetWorldToCameraMatrix();
    float GetProjectionNear();
    float GetProjectionFar();
    void SaveMatrixState(MatrixState& state) const;
    void RestoreMatrixState(const MatrixState& state);
    Matrix4x4f GetNonJitteredProjectionMatrix();
    void SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix);
    void UpdatePreviousViewProjectionMatrix();
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }
    const Matrix4x4f& GetStereoViewMatrix(int eye);
    const Matrix4x4f& GetStereoProjectionMatrix(int eye);
    const Matrix4x4f& GetStereoWorldToClipMatrix(int eye);
    bool GetStereoEnabled() const;

    // Viewport and aspect.
    Rectf GetPixelRect() const override;
    RectInt GetScreenViewportRectInt() const { return RoundRectToPixels(GetPixelRect()); }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    Rectf GetRenderRectangle() const override;
    // Whether the render in progress draws in HDR.
    bool IsHDR() const override { return m_UsingHDR; }
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsAspectImplicit() const { return m_ImplicitAspect; }
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float degrees);
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    bool IsValidToRender() const;

    // Points and rays: screen space is pixels of the target, origin at the
    // bottom left; z is a distance along the viewing direction.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* succeeded = nullptr);
    Vector3f WorldToViewportPoint(const Vector3f& point);
    Vector3f ScreenToWorldPoint(const Vector3f& point, bool* succeeded = nullptr);
    Vector3f ViewportToWorldPoint(const Vector3f& point);
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(const Vector3f& point);
    Vector3f ViewportToCameraPoint(const Vector3f& point);

    // Targets.
    RenderTexture* GetTargetTexture() const;
    int GetTargetTextureInstanceID() const { return m_TargetTexture.GetInstanceID(); }
    void SetTargetTexture(RenderTexture* texture);
    // Explicit targets; a count below 0 or above 8 is refused with an error.
    void SetTargetBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                          RenderSurfaceHandle depth, RenderTexture* const* textures);
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceHandle GetTargetColorBuffer(int index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetBufferTexture(int index) const { return m_TargetBufferTextures[index]; }
    void OnRenderBufferReleased(const RenderSurfaceBase* surface, const RenderTexture* texture);
    void OnTargetTextureReleased(const RenderTexture* texture);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    RenderTexture* GetCommandBufferTarget(int index) const;
    bool IsRendering() const override { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    void AddImageEffect(const ImageFilter& filter);
    void RemoveImageEffect(const ImageFilter& filter);
    // (min(far, the quality level's shadow distance), far).
    void GetShadowDistance(float& shadowDistance, float& farDistance) const;

    // Order and frames.
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    void UpdateVelocity();
    // The handler of "OnTransformChanged": the view follows the transform.
    void OnTransformChanged();
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // The path actually used: the player's when -1, forward (1) where the
    // deferred paths cannot run.
    int GetRenderingPath();
    int GetStoredRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    void ClearIntermediateRenderers();
    // The camera manager's culling (stereo off) and rendering in the
    // global shader state.
    void Cull(CullResults& results);
    void Render(CullResults& results, int renderFlags);
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    IntermediateRenderers& GetIntermediateRenderers() { return *m_IntermediateRenderers; }

    // State the culling and rendering steps keep on the camera.
    void SetIsCulling(bool culling) { m_IsCulling = culling; }
    void SetIsRendering(bool rendering) { m_IsRendering = rendering; }
    void SetUsingHDR(bool hdr) { m_UsingHDR = hdr; }
    RenderTexture*& DepthTextureSlot() { return m_DepthTexture; }
    RenderTexture*& DepthNormalsTextureSlot() { return m_DepthNormalsTexture; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    void SetLayerCullDistances(const float distances[kCameraLayerCount]);
    Shader* GetReplacementShader() const;
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    void SetReplacementShader(Shader* shader, const std::string& tag);
    void SetOcclusionCulling(bool occlusionCulling) { m_OcclusionCulling = occlusionCulling; }
    ShadowMapCache& GetShadowMapCache() { return m_ShadowMapCache; }
    CommandBufferEventLists& GetRenderEvents() { return m_RenderEvents; }

    // Fields read and written directly by scripts and the render loops.
    std::uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(std::uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    std::uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(std::uint32_t mask) { m_CullingMask = mask; }
    std::uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(std::uint32_t mask) { m_EventMask = mask; }
    std::int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(std::int32_t display) { m_TargetDisplay = display; }
    std::int32_t GetTargetEye() const { return m_TargetEye; }
    std::int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(std::int32_t mode) { m_DepthTextureMode = mode; }
    std::int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(std::int32_t mode) { m_TransparencySortMode = mode; }
    std::int32_t GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    std::int32_t GetCameraKind() const { return m_CameraKind; }
    void SetCameraKind(std::int32_t kind) { m_CameraKind = kind; }

protected:
    explicit Camera(MemoryLabel label);
    ~Camera() override;

private:
    // Changes the field of view, aspect, target and path for the six faces
    // and puts them back.
    friend bool RenderToCubemap(Camera& camera, Texture* target, int faceMask);

    Matrix4x4f MakeImplicitProjection() const;
    void MarkProjectionDirty();
    Vector3f GetWorldPosition() const;

    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_SkyboxProjectionMatrix;
    float m_FieldOfView = 60.0f;
    Matrix4x4f m_StereoViewMatrices[2];
    Matrix4x4f m_StereoProjectionMatrices[2];
    Matrix4x4f m_StereoWorldToClipMatrices[2];
    Matrix4x4f m_CullingMatrix;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceHandle m_TargetColorBuffers[kMaxColorRenderTargets];
    std::int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceHandle m_TargetDepthBuffer;
    RenderTexture* m_TargetBufferTextures[kMaxColorRenderTargets] = {};
    std::int32_t m_TargetDisplay = 0;
    std::int32_t m_TargetEye = 3;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    std::uint32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    Rectf m_NormalizedViewPortRect{0.0f, 0.0f, 1.0f, 1.0f};
    std::uint32_t m_CullingMask = 0xFFFFFFFFu;
    std::uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity = Vector3f::zero;
    Vector3f m_LastPosition = Vector3f::zero;
    float m_OrthographicSize = 5.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    std::int32_t m_RenderingPath = -1;
    float m_LayerCullDistances[kCameraLayerCount] = {};
    float m_Aspect = 1.0f;
    std::int32_t m_OpaqueSortMode = 0;
    std::int32_t m_TransparencySortMode = 0;
    std::int32_t m_DepthTextureMode = 0;
    bool m_DirtyWorldToCameraMatrix = true;
    bool m_DirtyProjectionMatrix = true;
    bool m_DirtyWorldToClipMatrix = true;
    bool m_DirtySkyboxProjectionMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitSkyboxProjectionMatrix = true;
    bool m_ImplicitStereoViewMatrices = true;
    bool m_ImplicitStereoProjectionMatrices = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_ImplicitFieldOfView = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false;
    bool m_UsingHDR = false;
    bool m_ClearStencilAfterLightingPass = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    std::int32_t m_CameraKind = 1;
    bool m_StereoMirrorMode = false;
    bool m_IsRendering = false;
    bool m_IsRenderingStereo = false;
    bool m_IsCulling = false;
    bool m_HasNonJitteredProjectionMatrix = false;
    ShadowMapCache m_ShadowMapCache;
    CommandBufferEventLists m_RenderEvents;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    Matrix4x4f m_PreviousViewProjectionMatrix;
    Matrix4x4f m_NonJitteredProjectionMatrix;
    ImageFilters m_ImageFilters;
    IntermediateRenderers* m_IntermediateRenderers = nullptr;
    RenderLoop* m_RenderLoop = nullptr;
};

// Enters Camera into the class registration table: its class start-up
// registers the transform-change handler, the "is ortho graphic" rename and
// the camera's shader keywords.
void RegisterCameraClass();
