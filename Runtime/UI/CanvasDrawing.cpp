// Drawing canvases: overlay canvases directly after the cameras of their
// display, camera and world-space canvases through intermediate renderers
// that the cameras draw.

#include "Runtime/UI/Canvas.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasDisplays.h"
#include "Runtime/UI/CanvasManager.h"

#include <cmath>

namespace
{
// DrawOverlayCanvases sets this mode; the three Prepare passes set kCameraZTestMode.
constexpr float kOverlayZTestMode = 8.0f;
constexpr float kCameraZTestMode = 4.0f;

// Writes into the properties of the one global pass context, so the value stays until the next
// call. Every drawing pass therefore sets its own mode before it touches a canvas. Without a
// context nothing happens.
void SetGUIZTestMode(float mode)
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        context->properties.SetFloat(ShaderPropertyID::Lookup("orvan_GUIZTestMode"), 0, mode);
}

void SetScreenParams(GfxDevice& device, float width, float height)
{
    // The id carries its kind in the bits of kBuiltinPropertyKindMask and its slot in the rest.
    // Only a vector property may index the vectors array, so any other kind returns first. A size
    // of 200 x 100 stores (200, 100, 1.005, 1.01).
    std::int32_t id = -1;
    if (!FindBuiltinShaderPropertyID("_ScreenParams", id) ||
        (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinVectorPropertyBit)
        return;
    float* v = device.GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask];
    v[0] = width;
    v[1] = height;
    v[2] = 1.0f + 1.0f / width;
    v[3] = 1.0f + 1.0f / height;
}

// The root's transform serves nested canvases too, because element matrices lead to the root
// canvas's local space, not to that of the nested canvas. Without a usable transform that space
// counts as world space.
Matrix4x4f RootLocalToWorld(const UI::Canvas& canvas)
{
    const Transform* transform = canvas.GetRootCanvas()->GetTransform();
    if (transform != nullptr && transform->HasHierarchy())
        return transform->GetLocalToWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

Camera* ResolveCamera(std::int32_t id)
{
    // The cast also gives null when the id names an object that is not a camera.
    return dynamic_cast<Camera*>(DereferenceInstanceID(id));
}

// One corner wholly at its starting infinity is enough to count as empty. CreateBatchRenderer has
// to ask before it takes the centre: adding +infinity and -infinity would give NaN.
bool IsEmptyEverywhere(const MinMaxAABB& bounds)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const Vector3f& lo = bounds.m_Min;
    const Vector3f& hi = bounds.m_Max;
    return (lo.x == kInfinity && lo.y == kInfinity && lo.z == kInfinity) ||
           (hi.x == -kInfinity && hi.y == -kInfinity && hi.z == -kInfinity);
}
} // namespace

void GetCanvasDisplayRenderingSize(int displayIndex, float& width, float& height)
{
    if (displayIndex >= 1 && displayIndex < ShellDisplayCount())
    {
        int w = 0;
        int h = 0;
        // When the display cannot tell its size, control falls through to the screen manager, so
        // both outputs are set on every path.
        if (ShellDisplayRenderingResolutionAt(displayIndex, &w, &h))
        {
            width = float(w);
            height = float(h);
            return;
        }
    }
    const ScreenManager* screen = GetScreenManager();
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

namespace UI
{
void Canvas::DrawOverlay()
{
    // Must precede the first read of m_BatchData, which the geometry jobs fill on workers.
    CompleteGeometryWrite();
    if (m_BatchData.groups.empty())
    {
        // Without groups there are no placeholders to fix the nested canvases' places, so they are
        // drawn in list order. The loop runs over a copy, so a change to the list during the
        // recursion cannot disturb it.
        for (Canvas* nested : dynamic_array<Canvas*>(m_NestedCanvases))
            nested->DrawOverlay();
        return;
    }
    GfxDevice* device = GetGfxDevice();
    std::size_t child = 0;
    const dynamic_array<CanvasBatchGroup> groups(m_BatchData.groups);
    for (const CanvasBatchGroup& group : groups)
    {
        if (group.nested != 0)
        {
            // Placeholders and nested canvases are paired by position: groups (own, nested, own)
            // draw the first own group, then nested canvas 0, then the second own group. A
            // placeholder beyond the list is skipped.
            if (child < m_NestedCanvases.size())
                m_NestedCanvases[child++]->DrawOverlay();
            continue;
        }
        // Skips just this group, so later placeholders still reach their nested canvases.
        if (device == nullptr)
            continue;
        float width = 0.0f;
        float height = 0.0f;
        // The matrices are set again for each group because a nested canvas drawn in between sets
        // its own. One world unit is one pixel with the origin in a corner: at width 800, x = 400
        // lands in the middle.
        GetCanvasDisplayRenderingSize(GetTargetDisplay(), width, height);
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, width, 0.0f, height, -1000.0f, 1000.0f);
        Matrix4x4f identity;
        identity.SetIdentity();
        // The whole path from root-local space to clip space sits in the projection, which is why
        // view and world are identity.
        device->SetProjectionMatrix(ortho * RootLocalToWorld(*this));
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        if (m_BatchData.vertexBuffer != nullptr && m_BatchData.indexBuffer != nullptr)
            DrawBatchGroup(group);
    }
}

// The caller has checked that both buffers exist; they are dereferenced here unchecked. A material
// id that no longer resolves drops the whole group.
void Canvas::DrawBatchGroup(const CanvasBatchGroup& group)
{
    Material* material = dynamic_cast<Material*>(DereferenceInstanceID(group.materialID));
    ShaderPassContext* context = GetGlobalShaderPassContext();
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || context == nullptr || device == nullptr)
        return;
    const Shader* shader = material->GetShader();
    const Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int subShader = runtime != nullptr ? runtime->GetActiveSubShaderIndex() : 0;
    const GfxVertexStream stream{m_BatchData.vertexBuffer->GetBuffer(), m_BatchData.vertexStride};
    GfxBuffer* indices = m_BatchData.indexBuffer->GetBuffer();
    const int passCount = material->GetPassCount();
    // Passes are the outer loop, so the material is set once per pass for all batches of the
    // group. With two passes and batches 5 to 7, pass 0 draws 5, 6, 7 before pass 1 starts.
    for (int pass = 0; pass < passCount; ++pass)
    {
        const ChannelAssignments* channels = material->SetPass(pass, *context, subShader);
        if (channels == nullptr)
            continue;
        for (std::int32_t b = group.firstBatch; b < group.firstBatch + group.batchCount; ++b)
        {
            const CanvasBatch& batch = m_BatchData.batches[std::size_t(b)];
            // Batches of a group share the material, so what differs between them comes from their
            // own sheets, applied after SetPass.
            if (batch.properties != nullptr)
                device->SetShaderPropertiesShared(*batch.properties);
            device->DrawBuffers(indices, &stream, 1, &batch.range, 1, m_BatchData.vertexDeclaration, channels);
        }
    }
}

// The running number is passed by reference through nested canvases, so it follows drawing order
// across the whole tree. Mode 0 drops a null, inactive or disabled camera; mode 1 takes the camera
// as given.
void Canvas::AddIntermediateRenderers(Camera* camera, std::uint16_t& running, int mode)
{
    CompleteGeometryWrite();
    if (mode == 0 && (camera == nullptr || !camera->IsActive() || !camera->GetEnabled()))
        return;
    if (m_BatchData.groups.empty())
    {
        for (Canvas* nested : dynamic_array<Canvas*>(m_NestedCanvases))
            nested->AddIntermediateRenderers(camera, running, mode);
        return;
    }
    std::size_t child = 0;
    const dynamic_array<CanvasBatchGroup> groups(m_BatchData.groups);
    for (const CanvasBatchGroup& group : groups)
    {
        if (group.nested != 0)
        {
            if (child < m_NestedCanvases.size())
                m_NestedCanvases[child++]->AddIntermediateRenderers(camera, running, mode);
            continue;
        }
        // Counted before the renderer is made, so the first group gets 1, and a group that yields
        // no renderer still uses up its number.
        ++running;
        CreateBatchRenderer(group, camera, running);
    }
}

void Canvas::CreateBatchRenderer(const CanvasBatchGroup& group, Camera* camera, std::uint16_t running)
{
    const MinMaxAABB bounds = GetBoundsRecursive();
    if (IsEmptyEverywhere(bounds) || m_BatchData.vertexBuffer == nullptr || m_BatchData.indexBuffer == nullptr)
        return;
    // Centre and half size: corners (0, 0, 0) and (100, 50, 0) give (50, 25, 0) for both. Each
    // group of the canvas gets this same box.
    const AABB localBounds((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    const GameObject* gameObject = GetGameObjectPtr();
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        &m_IntermediateRenderers, m_BatchData.vertexBuffer, m_BatchData.vertexDeclaration, m_BatchData.vertexStride,
        m_BatchData.indexBuffer, RootLocalToWorld(*this), running, localBounds, group.materialID,
        gameObject != nullptr ? int(gameObject->GetLayer()) : 0, 0, 0, camera);
    // Read unsigned, the word orders by layer value, then by sorting order,
    // both signed.
    const Canvas* sortingRoot = GetSortingRoot();
    // Flipping the sign bit maps -1 to 0x7FFF, 0 to 0x8000 and 1 to 0x8001; adding 32768 does the
    // same for the order. Layer 1 with order -1 gives 0x80017FFF.
    const std::uint32_t layer = std::uint16_t(sortingRoot->GetSortingLayerValue()) ^ 0x8000u;
    const std::uint32_t order = std::uint16_t(std::int32_t(std::int16_t(sortingRoot->GetStoredSortingOrder())) + 32768);
    renderer->SetSortingKey((layer << 16) | order);
    for (std::int32_t b = group.firstBatch; b < group.firstBatch + group.batchCount; ++b)
    {
        const CanvasBatch& batch = m_BatchData.batches[std::size_t(b)];
        renderer->AddSubDraw(batch.range, batch.properties);
    }
}

void Canvas::ReleaseIntermediateRenderers()
{
    // The head is read afresh each round. Unlinking comes before the release, so the list shrinks
    // and the loop ends.
    while (!m_IntermediateRenderers.IsEmptyHead())
    {
        CanvasBatchIntermediateRenderer::SourceNode* node = m_IntermediateRenderers.next;
        node->Unlink();
        node->owner->ReleaseSourceData();
    }
}
} // namespace UI

// The manager's drawing passes -----------------------------------------------------------

void CanvasManager::DrawOverlayCanvases(int displayIndex)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    float width = 0.0f;
    float height = 0.0f;
    GetCanvasDisplayRenderingSize(displayIndex, width, height);
    // The viewport and _ScreenParams use the rounded size, while DrawOverlay builds its projection
    // from the unrounded one.
    const RectInt viewport = RoundRectToPixels(Rectf(0.0f, 0.0f, width, height));
    device->SetViewport(viewport);
    SetScreenParams(*device, float(viewport.width), float(viewport.height));
    SetGUIZTestMode(kOverlayZTestMode);
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_RootCanvases))
        if (canvas->GetTargetDisplay() == displayIndex && canvas->GetRenderMode() == UI::Canvas::kScreenSpaceOverlay)
            canvas->DrawOverlay();
}

void CanvasManager::PrepareWorldCanvases()
{
    SetGUIZTestMode(kCameraZTestMode);
    RenderManager* renderManager = GetRenderManagerPtr();
    if (renderManager == nullptr)
        return;
    const RenderManager::CameraList offscreen = renderManager->GetOffscreenCameras();
    const RenderManager::CameraList onscreen = renderManager->GetOnscreenCameras();
    // One count runs over all canvases and cameras. A canvas with two groups and two enabled
    // cameras takes 1 and 2 for the first camera, 3 and 4 for the second, and the next canvas
    // starts at 5.
    std::uint16_t running = 0;
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_RootCanvases))
    {
        if (canvas->GetRenderMode() != UI::Canvas::kWorldSpace)
            continue;
        // No stereo rendering exists here, so no camera is skipped for it.
        for (const RenderManager::CameraList* list : {&offscreen, &onscreen})
            for (std::int32_t id : *list)
                if (Camera* camera = ResolveCamera(id))
                    canvas->AddIntermediateRenderers(camera, running, 0);
    }
}

void CanvasManager::PrepareCameraCanvases()
{
    SetGUIZTestMode(kCameraZTestMode);
    std::uint16_t running = 0;
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_RootCanvases))
        if (canvas->GetRenderMode() == UI::Canvas::kScreenSpaceCamera)
            canvas->AddIntermediateRenderers(canvas->GetCamera(), running, 0);
}

void CanvasManager::PrepareCanvasesForCamera(Camera& camera)
{
    SetGUIZTestMode(kCameraZTestMode);
    std::uint16_t running = 0;
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_RootCanvases))
    {
        // World-space canvases go to whichever camera is passed, camera canvases only to the one
        // their root names. Mode 1 skips the active and enabled test, so a disabled camera gets
        // its canvases too.
        const int mode = canvas->GetRenderMode();
        if (mode == UI::Canvas::kWorldSpace ||
            (mode == UI::Canvas::kScreenSpaceCamera && canvas->GetRootCameraID() == camera.GetInstanceID()))
            canvas->AddIntermediateRenderers(&camera, running, 1);
    }
}
