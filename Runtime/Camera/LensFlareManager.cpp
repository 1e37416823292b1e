/*
 * Draws lens flares for the current camera and fades each one as it goes off screen or behind
 * geometry. Callers register flares under integer handles, and each added camera keeps one
 * brightness per flare slot, indexed by the same handle. RenderFlares first lets UpdateBrightness
 * move those values through visibility jobs, then gathers visible flares into batches, has
 * geometry jobs turn every element into a world-space quad, and draws runs that share a texture. A
 * camera must have been added before it renders, or nothing is drawn for it.
 */
#include "Runtime/Camera/LensFlareManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr std::uint32_t kFlareChannels = 13;  // position, colour, first texture coordinates
constexpr int kHiddenHideFlags = 61;
constexpr int kFlaresPerVisibilityJob = 10;
// How far a directional flare's occlusion ray reaches.
constexpr float kDirectionalRayLength = 10000.0f;

LensFlareManager* s_Manager = nullptr;
// By id: the hidden material dies with the other objects when the object
// model stops.
std::int32_t s_FlareMaterialID = 0;

// Looks the material up by id each time, so one that was destroyed meanwhile comes back null
// instead of as a dangling pointer. The id is stored again after preparation so the next render
// finds the material now in the slot; with no material it returns to 0.
Material* PrepareFlareMaterial(const BuiltinShaderSettings& entry)
{
    Object* slot = s_FlareMaterialID != 0 ? dynamic_cast<Material*>(DereferenceInstanceID(s_FlareMaterialID)) : nullptr;
    PrepareBuiltinShaderMaterial(entry, slot, 1, kHiddenHideFlags);
    s_FlareMaterialID = slot != nullptr ? slot->GetInstanceID() : 0;
    return dynamic_cast<Material*>(slot);
}
FlareAssetLookup s_AssetLookup = nullptr;
StaticVertexFormat s_FlareVertexFormat;

// The variable exists for its initialiser: running it at static initialisation registers the
// cleanup callback.
[[maybe_unused]] int s_Registered =
    RegisterInitCleanupStatic(0, nullptr, [](void*) { CleanupLensFlareManager(); }, 0, nullptr);

// One flare's input for a visibility job, copied up front so that the job reads neither the flare
// entries nor the camera.
struct FlareVisibilityItem
{
    Vector3f position;  // or direction
    // Points at this flare's own float in the camera's array. Each item writes a different float,
    // so jobs need no lock, but the array must not be resized while they run.
    float* brightness;
    Vector3f viewportPoint;
    std::uint32_t ignoreLayers;
    float fadeSpeed;
    bool directional;
};

struct FlareVisibilityJob
{
    float farClip;
    Vector3f cameraPosition;
    float deltaTime;
    IRaycast* raycast;
    int count;
    FlareVisibilityItem items[kFlaresPerVisibilityJob];
};

// One element of one flare with everything needed to build its quad. Values of the flare as a
// whole, such as intensity and view position, are repeated in each of its elements.
struct FlareElementJob
{
    FlareElement element;
    float intensity;
    ColorRGBAf lightColor;
    std::int32_t layout;
    Vector3f viewPosition;
    float halfTexelX;
    float halfTexelY;
};

// The input of one geometry job. It holds its elements by value, so a worker needs no access to
// the manager.
struct FlareGeometryBatch
{
    Matrix4x4f cameraToWorld;
    Vector3f cameraPosition;
    bool linearColorSpace;
    int count;
    FlareElementJob elements[kFlareElementsPerJob];
};

// A flare that draws this frame, in entry order.
struct DrawnFlare
{
    Texture* texture;
    int elementCount;
};

// Casts a ray from the camera towards the flare and reports whether something blocks it. Without a
// raycast interface nothing can block a flare, so only the viewport test decides.
bool IsHidden(const FlareVisibilityJob& job, const FlareVisibilityItem& item)
{
    if (job.raycast == nullptr)
        return false;
    Ray ray;
    ray.origin = job.cameraPosition;
    float distance = kDirectionalRayLength;
    // The stored vector of a directional flare is reversed to get the ray towards its source, and
    // the ray keeps the fixed length since there is no end point.
    if (item.directional)
        ray.direction = -item.position;
    else
    {
        ray.direction = item.position - job.cameraPosition;
        distance = Magnitude(ray.direction);
        // A flare exactly at the camera has no direction to cast along; returning here also avoids
        // the division by zero below.
        if (distance <= 0.0f)
            return false;
        ray.direction = ray.direction / distance;
    }
    RaycastHit hit;
    // The ray mask is the complement of the ignored layers. A new entry ignores all of them,
    // giving mask 0, until UpdateFlare sets its own value.
    return job.raycast->Raycast(ray, int(~item.ignoreLayers), 0, hit, distance);
}

// Moves each brightness one step towards 1 when the flare is visible and towards 0 when it is not.
// The ray is cast only for flares that pass the cheaper screen test.
void FlareVisibilityJobFunc(void* userData, unsigned index)
{
    const FlareVisibilityJob& job = static_cast<const FlareVisibilityJob*>(userData)[index];
    for (int i = 0; i < job.count; ++i)
    {
        const FlareVisibilityItem& item = job.items[i];
        const Vector3f& v = item.viewportPoint;
        // The viewport's own edges count as off screen.
        const bool onScreen =
            (item.directional || v.z < job.farClip) && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
        const float target = onScreen && !IsHidden(job, item) ? 1.0f : 0.0f;
        const float step = item.fadeSpeed * job.deltaTime;
        // Fading out runs at half the speed of fading in. With fade speed 3 and a 0.1 s frame, a
        // visible flare gains 0.3 and a hidden one loses 0.15; the clamps keep the value within 0
        // to 1.
        float& value = *item.brightness;
        if (target > value)
            value = std::min(value + step, 1.0f);
        else if (target < value)
            value = std::max(value - step * 0.5f, 0.0f);
    }
}

// Flares in a scene without render settings are not fogged.
float CalculateFogFactor(float distance)
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    return settings != nullptr ? settings->CalculateFogFactor(distance) : 0.0f;
}

// Edges as fractions of the texture, with top and bottom measured downwards from the upper edge.
// WriteElement flips them into texture coordinates.
struct TextureRect
{
    float left, right, top, bottom;
};

// Finds an image's rectangle in the flare texture for the given layout. The half-texel insets hx
// and hy keep filtering from picking up the neighbouring image.
TextureRect ElementRect(int layout, std::uint32_t image, float hx, float hy)
{
    // Clamped before the cast, because a larger index would turn negative and give negative rows
    // and columns.
    const int k = int(std::min<std::uint32_t>(image, 0x7FFFFFFFu));
    if (layout == 0)
    {
        if (k == 0)
            return {hx, 1.0f - hx, hy, 0.5f - hy};
        // Below the large image lie two columns of quarter-height rows, odd images on the left.
        // Image 3 gives row 1 and the left column, so it spans 0.75 to 1 downwards and 0 to 0.5
        // across.
        const float row = float((k - 1) >> 1);
        const bool even = (k & 1) == 0;
        return {even ? 0.5f + hx : hx, even ? 1.0f - hx : 0.5f - hx, 0.5f + 0.25f * row + hy,
                0.75f + 0.25f * row - hy};
    }
    if (layout == 1)
    {
        if (k == 0)
            return {0.0f, 1.0f - hx, 0.0f, 0.5f - hy};
        if (k == 1)
            return {0.0f, 0.5f - hx, 0.5f, 0.75f - hy};
        if (k == 2)
            return {0.0f, 0.5f - hx, 0.75f, 1.0f - hy};
        // From image 3 on, the lower right quarter is split into two columns of rows 0.125 high.
        // Image 6 gives row 1 and the right column: 0.75 to 1 across, 0.625 to 0.75 downwards.
        const float row = float((k - 3) >> 1);
        const bool even = (k & 1) == 0;
        return {even ? 0.75f + hx : 0.5f + hx, even ? 1.0f - hx : 0.75f - hx, 0.5f + 0.125f * row + hy,
                0.625f + 0.125f * row - hy};
    }
    // Grids of n x n images; an unknown layout reads as one image.
    const int n = layout >= 2 && layout <= 5 ? layout - 1 : 1;
    // Images are numbered row by row. Layout 4 has n = 3, so image 5 falls in column 2, row 1,
    // with its left edge at 2/3 and its top at 1/3 before the insets.
    const float cell = 1.0f / float(n);
    const float column = float(k % n);
    const float row = float(k / n);
    return {column * cell + hx, (column + 1.0f) * cell - hx, row * cell + hy, (row + 1.0f) * cell - hy};
}

// Builds the four vertices of one element: a camera-facing square on the line from the flare
// through the screen centre.
void WriteElement(const FlareGeometryBatch& batch, const FlareElementJob& job, FlareVertex* out)
{
    const FlareElement& element = job.element;
    const Vector3f& p = job.viewPosition;
    const float planar = std::sqrt(p.x * p.x + p.y * p.y);
    // Direction from the screen centre to the flare. Close to the centre it is undefined, so it
    // falls back to the x axis instead of dividing by almost zero.
    const float dx = planar > 0.00001f ? p.x / planar : 1.0f;
    const float dy = planar > 0.00001f ? p.y / planar : 0.0f;
    const TextureRect rect = ElementRect(job.layout, element.imageIndex, job.halfTexelX, job.halfTexelY);

    // Half the side length. Scaling by depth cancels the perspective division, so an element keeps
    // its size on screen whatever the flare's distance; with zoom set it also grows and shrinks
    // with the intensity.
    float s = element.size * p.z * (element.zoom != 0 ? job.intensity * 0.01f : 0.01f);
    float a = s;
    if (element.rotate != 0)
    {
        // Turns the square so that corners 0 and 2 lie on the line through the screen centre. The
        // factor 1.4 is close to the square root of 2, the ratio of half diagonal to half side, so
        // a turned element stays about as large as an unturned one.
        a = dy * s * 1.4f;
        s = dx * s * 1.4f;
    }

    const float encoded = LinearToGammaSpace(job.intensity);
    ColorRGBAf color = element.color * encoded;
    // The fade flag counts only together with the light colour: without the light colour the
    // intensity is applied regardless, and with it but without fade the intensity leaves the
    // colour unscaled.
    if (element.useLightColor != 0)
        color = element.color * job.lightColor * (element.fade != 0 ? encoded : 1.0f);
    ColorRGBA32 packed = ConvertToColorRGBA32(color);
    if (batch.linearColorSpace)
    {
        const ColorRGBAf gamma = packed.ToColorRGBAf();
        // Alpha is not a colour channel, so its byte is carried over unchanged while red, green
        // and blue are converted.
        const std::uint8_t alpha = packed.a;
        packed = ConvertToColorRGBA32(ColorRGBAf(GammaToLinearSpace(gamma.r), GammaToLinearSpace(gamma.g),
                                                 GammaToLinearSpace(gamma.b), gamma.a));
        packed.a = alpha;
    }

    // Position 0 puts the element on the flare, 1 on the screen centre and larger values on the
    // opposite side. With p.x = 4 and position 1.5, along is -0.5 and x becomes -2; the depth
    // stays the same.
    const float along = 1.0f - element.position;
    const Vector3f centre = batch.cameraToWorld.MultiplyPoint3(Vector3f(along * p.x, along * p.y, p.z));
    Matrix3x3 basis;
    const Vector3f toCamera = batch.cameraPosition - centre;
    // The look direction gives no basis when it is parallel to the up vector, as for an element
    // straight above or below the camera, so the x axis then serves as up.
    if (!MatrixFromLookDirection(toCamera, Vector3f(0.0f, 1.0f, 0.0f), basis))
        MatrixFromLookDirection(toCamera, Vector3f(1.0f, 0.0f, 0.0f), basis);
    const Vector3f r = basis.GetColumn(0);
    const Vector3f u = basis.GetColumn(1);

    // With a equal to s this is an upright square. With a turned one, say dx = 1 and dy = 0, a is
    // 0 and the corners lie left, below, right and above. The order matches uvs below.
    const Vector3f corners[4] = {centre - r * s - u * a, centre + r * a - u * s, centre + r * s + u * a,
                                 centre - r * a + u * s};
    const float uvs[4][2] = {{rect.left, 1.0f - rect.top},
                             {rect.right, 1.0f - rect.top},
                             {rect.right, 1.0f - rect.bottom},
                             {rect.left, 1.0f - rect.bottom}};
    for (int i = 0; i < 4; ++i)
    {
        out[i].position = corners[i];
        out[i].color = packed;
        out[i].uv[0] = uvs[i][0];
        out[i].uv[1] = uvs[i][1];
    }
}

// At the default fade speed of 3, a one-second step takes a flare fully on or off in a single
// render, so no fade is seen outside play mode. Without a time manager the step is 0 and
// brightness stands still.
float FrameDeltaTime()
{
    // Outside play mode every render steps a whole second.
    if (!IsPlaying())
        return 1.0f;
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}
} // namespace

// Fills one record's share of the vertex buffer, four vertices per element in batch order. This
// must agree with the vertexCount that RenderFlares requests.
void FlareGeometryJob(GeometryJobData* record)
{
    const auto& batch = *static_cast<const FlareGeometryBatch*>(record->jobData);
    auto* out = static_cast<FlareVertex*>(record->output->vertexPointer);
    // Without vertex memory there is nowhere to write, so the record is skipped.
    if (out == nullptr)
        return;
    for (int i = 0; i < batch.count; ++i)
        WriteElement(batch, batch.elements[i], out + std::ptrdiff_t(i) * 4);
}

void SetFlareAssetLookup(FlareAssetLookup lookup)
{
    s_AssetLookup = lookup;
}

LensFlareManager::LensFlareManager() : m_Flares(kMemRenderer)
{
}

LensFlareManager::~LensFlareManager() = default;

// Returns the index of the first free slot, or of a new one at the end. Each camera's array has to
// stay as long as the flare list, so a new slot is appended to both.
int LensFlareManager::AddFlare()
{
    for (std::size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].inUse != 0)
            continue;
        m_Flares[i].inUse = 1;
        // Clears what the slot's former flare left behind, so that the new one fades in from dark
        // in every camera.
        for (auto& [camera, values] : m_CameraBrightness)
            values[i] = 0.0f;
        return int(i);
    }
    LensFlareEntry entry{};
    entry.color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    entry.layerMask = 0xFFFFFFFFu;
    entry.ignoreLayers = 0xFFFFFFFFu;
    entry.fadeSpeed = 3.0f;
    entry.inUse = 1;
    m_Flares.push_back(entry);
    for (auto& [camera, values] : m_CameraBrightness)
        values.push_back(0.0f);
    return int(m_Flares.size()) - 1;
}

// Overwrites all settings of a slot except its use flag. An out-of-range handle, such as -1, is
// ignored.
void LensFlareManager::UpdateFlare(int handle, std::int32_t flare, const Vector3f& positionOrDirection,
                                   bool directional, const ColorRGBAf& color, std::uint32_t layerMask,
                                   std::uint32_t ignoreLayers, float brightness, float fadeSpeed)
{
    if (handle < 0 || std::size_t(handle) >= m_Flares.size())
        return;
    LensFlareEntry& entry = m_Flares[std::size_t(handle)];
    entry.flare = flare;
    entry.position = positionOrDirection;
    entry.directional = directional ? 1 : 0;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
    entry.brightness = brightness;
    entry.fadeSpeed = fadeSpeed;
}

// Only marks the slot as free. Erasing it would shift later entries and break the handles and
// brightness indices that refer to them.
void LensFlareManager::RemoveFlare(int handle)
{
    if (handle >= 0 && std::size_t(handle) < m_Flares.size())
        m_Flares[std::size_t(handle)].inUse = 0;
}

// Gives the camera one dark value per existing slot. Adding a camera again keeps its array but
// resets it, so all its flares fade in anew.
void LensFlareManager::AddCamera(const Camera& camera)
{
    dynamic_array<float>& values =
        m_CameraBrightness.try_emplace(camera.GetInstanceID(), dynamic_array<float>(kMemRenderer)).first->second;
    values.resize_initialized(m_Flares.size(), 0.0f);
    std::fill(values.begin(), values.end(), 0.0f);
}

void LensFlareManager::RemoveCamera(const Camera& camera)
{
    m_CameraBrightness.erase(camera.GetInstanceID());
}

// Null for a camera that was not added. The array belongs to the manager and goes away with
// RemoveCamera.
const dynamic_array<float>* LensFlareManager::GetCameraBrightness(const Camera& camera) const
{
    auto it = m_CameraBrightness.find(camera.GetInstanceID());
    return it != m_CameraBrightness.end() ? &it->second : nullptr;
}

// Packs the flares in use into visibility jobs of up to ten, runs them and returns once brightness
// is up to date. With 23 flares in use the jobs hold 10, 10 and 3.
void LensFlareManager::UpdateBrightness(Camera& camera, dynamic_array<float>& brightness)
{
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    dynamic_array<FlareVisibilityJob> jobs(kMemTempJobAlloc);
    for (std::size_t k = 0; k < m_Flares.size() && k < brightness.size(); ++k)
    {
        const LensFlareEntry& entry = m_Flares[k];
        if (entry.inUse == 0)
            continue;
        if (jobs.empty() || jobs.back().count == kFlaresPerVisibilityJob)
        {
            FlareVisibilityJob& job = jobs.push_back();
            job.farClip = camera.GetFar();
            job.cameraPosition = cameraToWorld.GetPosition();
            job.deltaTime = FrameDeltaTime();
            job.raycast = GetIRaycast();
            job.count = 0;
        }
        // Fetched again on each pass, because adding a job can move the earlier ones. The item
        // pointers survive that, as they point into brightness and not into jobs.
        FlareVisibilityJob& job = jobs.back();
        FlareVisibilityItem& item = job.items[job.count++];
        item.position = entry.position;
        item.brightness = &brightness[k];
        item.directional = entry.directional != 0;
        item.viewportPoint = camera.WorldToViewportPoint(item.directional ? job.cameraPosition + entry.position
                                                                          : entry.position);
        item.ignoreLayers = entry.ignoreLayers;
        item.fadeSpeed = entry.fadeSpeed;
    }
    if (jobs.empty())
        return;
    // Without a job queue the same function runs inline, with the same result.
    if (GetJobQueue() == nullptr)
    {
        for (std::size_t i = 0; i < jobs.size(); ++i)
            FlareVisibilityJobFunc(jobs.data(), unsigned(i));
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &FlareVisibilityJobFunc, jobs.data(), int(jobs.size()), nullptr);
    // The wait is required: jobs is a local array the workers read, and RenderFlares uses the
    // brightness values straight afterwards.
    SyncFence(fence);
}

// Fades advance here, once per call, so a camera that does not render keeps its brightness values.
// The drawn list and the batches are filled in the same order, which lets the draw loop find each
// flare's quads by counting elements alone.
void LensFlareManager::RenderFlares(ShaderPassContext& shaderState, const Matrix4x4f& worldToCamera)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPointer();
    GfxDevice* device = GetGfxDevice();
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (settings == nullptr || settings->m_LensFlare.m_Mode == 0 || device == nullptr || camera == nullptr)
        return;
    Material* material = PrepareFlareMaterial(settings->m_LensFlare);
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    auto values = m_CameraBrightness.find(camera->GetInstanceID());
    if (shader == nullptr || values == m_CameraBrightness.end())
        return;
    UpdateBrightness(*camera, values->second);
    const dynamic_array<float>& brightness = values->second;

    Matrix4x4f cameraToWorld;
    Matrix4x4f::Invert(worldToCamera, cameraToWorld);
    const float nearClip = camera->GetNear();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;

    dynamic_array<FlareGeometryBatch> batches(kMemTempJobAlloc);
    dynamic_array<DrawnFlare> drawn(kMemTempAlloc);
    for (std::size_t k = 0; k < m_Flares.size() && k < brightness.size(); ++k)
    {
        const LensFlareEntry& entry = m_Flares[k];
        FlareAssetData asset;
        // Written as a negated comparison so that a NaN brightness is skipped too.
        if (entry.inUse == 0 || !(brightness[k] > 0.0f) || s_AssetLookup == nullptr ||
            !s_AssetLookup(entry.flare, asset))
            continue;
        auto* texture = dynamic_cast<Texture*>(DereferenceInstanceID(asset.texture));
        if (texture == nullptr || asset.elements == nullptr || asset.elementCount <= 0)
            continue;
        // A directional flare is only rotated into view space, then reversed and placed two
        // near-plane distances away: a unit direction with near 0.3 gives a vector 0.6 long. The
        // short distance does not change its size on screen, since elements scale with depth.
        const Vector3f view = entry.directional != 0
                                  ? worldToCamera.MultiplyVector3(entry.position) * (-2.0f * nearClip)
                                  : worldToCamera.MultiplyPoint3(entry.position);
        float intensity = brightness[k] * entry.brightness;
        if (asset.useFog)
            intensity *= 1.0f - CalculateFogFactor(view.z);

        // A flare's elements share one record when they fit; a flare of more
        // than a record's worth fills as many as it needs.
        const bool fitsCurrent = !batches.empty() && batches.back().count + asset.elementCount <= kFlareElementsPerJob;
        for (int e = 0; e < asset.elementCount; ++e)
        {
            if (batches.empty() || (e == 0 && !fitsCurrent) || batches.back().count == kFlareElementsPerJob)
            {
                FlareGeometryBatch& batch = batches.push_back();
                batch.cameraToWorld = cameraToWorld;
                batch.cameraPosition = cameraToWorld.GetPosition();
                batch.linearColorSpace = linear;
                batch.count = 0;
            }
            FlareGeometryBatch& batch = batches.back();
            FlareElementJob& job = batch.elements[batch.count++];
            job.element = asset.elements[e];
            job.intensity = intensity;
            job.lightColor = entry.color;
            job.layout = asset.textureLayout;
            job.viewPosition = view;
            job.halfTexelX = texture->GetTexelSizeX() * 0.5f;
            job.halfTexelY = texture->GetTexelSizeY() * 0.5f;
        }
        drawn.push_back(DrawnFlare{texture, asset.elementCount});
    }
    if (batches.empty())
        return;

    dynamic_array<GeometryJobData> records(batches.size(), kMemTempAlloc);
    dynamic_array<GeometryJobOutput> outputs(batches.size(), kMemTempAlloc);
    const GeometryJobFenceID fence = device->AllocateGeometryJobFence();
    // Records keep pointers into batches and outputs, so neither array may grow from here on.
    for (std::size_t i = 0; i < batches.size(); ++i)
    {
        records[i].fence = fence;
        records[i].output = &outputs[i];
        records[i].jobData = &batches[i];
        records[i].vertexStride = sizeof(FlareVertex);
        records[i].vertexCount = std::uint32_t(batches[i].count * 4);
    }
    DynamicVBOChunkHandle chunk;
    device->ScheduleDynamicVBOGeometryJobs(&FlareGeometryJob, records.data(), int(records.size()), kPrimitiveQuads,
                                           &chunk);
    device->EndGeometryJob(fence);

    DynamicVBO* vbo = device->GetDynamicVBO();
    if (vbo == nullptr || s_FlareVertexFormat.format == nullptr)
        return;
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    // The vertices are already in world space, so the world matrix must be identity for these
    // draws; the saved one is put back at the end.
    device->SetWorldMatrix(Matrix4x4f());
    const int subShaderIndex = shader->GetActiveSubShaderIndex();
    const std::int32_t textureProperty = ShaderPropertyID::Lookup("_FlareTexture");
    const ChannelAssignments* channels = nullptr;
    const Texture* runTexture = nullptr;
    std::uint32_t runElements = 0;
    std::uint32_t offsetBytes = 0;
    // Draws the elements gathered since the last texture change as one range. Three elements make
    // 12 vertices and, at two triangles per quad, 18 indices.
    auto drawRun = [&]() {
        if (runElements == 0)
            return;
        const std::uint32_t vertices = runElements * 4;
        if (channels != nullptr)
        {
            const ChunkDrawRange range{sizeof(FlareVertex), offsetBytes, vertices, 0, vertices / 4 * 6};
            vbo->DrawChunk(chunk, channels, kFlareChannels,
                           s_FlareVertexFormat.format->GetVertexDeclaration(channels->m_SourceMask), &range, 1);
        }
        // Advances even when the pass gave no channels and nothing was drawn; otherwise later runs
        // would start at the wrong vertices.
        offsetBytes += vertices * std::uint32_t(sizeof(FlareVertex));
        runElements = 0;
    };
    for (const DrawnFlare& flare : drawn)
    {
        if (flare.texture != runTexture)
        {
            // The pending run has to be drawn before the texture and pass change, as it relies on
            // the ones still set. Only neighbouring flares with the same texture share a draw,
            // which keeps entry order.
            drawRun();
            runTexture = flare.texture;
            shaderState.properties.SetTexture(textureProperty, flare.texture);
            channels = material->SetPass(0, shaderState, subShaderIndex);
        }
        runElements += std::uint32_t(flare.elementCount);
    }
    // The loop draws a run only when the texture changes, so the last one is still pending here.
    drawRun();
    device->SetWorldMatrix(savedWorld);
}

// Creates the manager on first use, in memory taken under the renderer label.
LensFlareManager& GetLensFlareManager()
{
    if (s_Manager == nullptr)
    {
        void* memory = LabelledNew(sizeof(LensFlareManager), kMemRenderer, 16, __FILE__, __LINE__);
        s_Manager = new (memory) LensFlareManager();
    }
    return *s_Manager;
}

void CleanupLensFlareManager()
{
    if (s_Manager != nullptr)
    {
        // Placement new made the object, so the destructor is called by hand and the memory is
        // returned under the same label. Clearing the pointer lets a later access build a fresh
        // manager.
        s_Manager->~LensFlareManager();
        LabelledDelete(s_Manager, kMemRenderer);
        s_Manager = nullptr;
    }
    // The material is a hidden runtime object; the object registry frees it.
    s_FlareMaterialID = 0;
}

StaticVertexFormat& GetFlareVertexFormat()
{
    return s_FlareVertexFormat;
}

// Registers the static format with the same channel mask that the draw calls pass, so the two must
// change together. RenderFlares draws nothing while the format is null.
void RegisterFlareVertexFormat()
{
    StaticObjectRegistry::Register(&s_FlareVertexFormat, kFlareChannels);
}
