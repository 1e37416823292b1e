/*
 * Turns light probes into per-volume 3D textures that renderers can sample, and one render record
 * per volume. UpdateAllLightProbeProxyVolumes is the entry point: it resets the manager's records,
 * then for each volume refreshes the box and the resolution, recomputes the coefficients if
 * needed, and appends its record. The steps must keep that order, since the resolution is read
 * from the box, and the textures and the cell grid from the resolution. A volume owns two textures
 * and switches between them at each recompute. The dirty flag links the parts: box, resolution or
 * probe changes set it for volumes with refreshMode 0, and a finished update clears it.
 */
#include "Runtime/Camera/LightProbeProxyVolumes.h"

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kHiddenHideFlags = 61;
constexpr int kTextureFormatFloat4 = 6;
constexpr int kTextureFormatRGBAFloat = 20;
// Compared with a squared length, so it stands for an extent about 0.00035 units long.
constexpr float kMinRendererExtentSquared = 1.1920929e-7f;

// Null before initialization and after cleanup; users of GetLightProbeProxyVolumeManager have to
// allow for that.
LightProbeProxyVolumeManager* s_Manager = nullptr;

Transform* TransformOf(const LightProbeProxyVolume& volume)
{
    return volume.gameObject != nullptr ? volume.gameObject->QueryComponent<Transform>() : nullptr;
}

// Every renderer lit through a proxy volume on the volume's game object and
// below it, depth first.
template <class Visit>
void ForEachVolumeRenderer(Transform* transform, Visit&& visit)
{
    if (transform == nullptr)
        return;
    GameObject* gameObject = transform->GetGameObjectPtr();
    // An inactive object contributes nothing itself, but the walk still goes on to its children,
    // which are each tested in turn. It does not stop at a nested volume either, so renderers
    // below one count for the outer volume too.
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
    {
        for (std::size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            auto* renderer = dynamic_cast<Renderer*>(&gameObject->GetComponentAtIndex(i));
            if (renderer != nullptr && renderer->GetData().GetLightProbeUsage() == kLightProbeUsageProxyVolume)
                visit(*renderer);
        }
    }
    for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
        ForEachVolumeRenderer(transform->GetChild(i), visit);
}

// The first point seeds both corners, so lo and hi need no starting values; they mean nothing
// while any is false.
void Merge(bool& any, Vector3f& lo, Vector3f& hi, const Vector3f& point)
{
    if (!any)
    {
        lo = hi = point;
        any = true;
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = std::min(lo[i], point[i]);
        hi[i] = std::max(hi[i], point[i]);
    }
}

// Leaves out untouched and returns false when no renderer counts, so the caller supplies the
// fallback box.
bool RendererWorldBounds(const LightProbeProxyVolume& volume, AABB& out)
{
    bool any = false;
    Vector3f lo, hi;
    ForEachVolumeRenderer(TransformOf(volume), [&](Renderer& renderer) {
        AABB bounds;
        renderer.GetTransformInfo(bounds);
        // Keeps renderers with practically no size from stretching the box to wherever they stand.
        // A flat one still counts: extent (1, 1, 0) has squared length 2.
        if (SqrMagnitude(bounds.m_Extent) <= kMinRendererExtentSquared)
            return;
        Merge(any, lo, hi, bounds.GetMin());
        Merge(any, lo, hi, bounds.GetMax());
    });
    if (any)
        out = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    return any;
}

// Fits the box in the space of the volume's transform. Like RendererWorldBounds it writes out only
// on success; UpdateVolumeBounds relies on this when it presets a default and ignores the result.
bool RendererLocalBounds(const LightProbeProxyVolume& volume, AABB& out)
{
    Transform* transform = TransformOf(volume);
    if (transform == nullptr)
        return false;
    const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
    bool any = false;
    Vector3f lo, hi;
    ForEachVolumeRenderer(transform, [&](Renderer& renderer) {
        AABB world;
        renderer.GetTransformInfo(world);
        const TransformInfo& info = renderer.GetTransformInfoExpectUpToDate();
        // Going straight from renderer space to volume space gives a tighter fit than transforming
        // the world box, which has already grown around a rotated renderer.
        const Matrix4x4f toVolume = worldToLocal * info.worldMatrix;
        const Vector3f cmin = info.localAABB.GetMin();
        const Vector3f cmax = info.localAABB.GetMax();
        for (int corner = 0; corner < 8; ++corner)
        {
            // Each bit of corner picks min or max on one axis: corner 5 (binary 101) is max x, min
            // y, max z.
            const Vector3f p((corner & 1) ? cmax.x : cmin.x, (corner & 2) ? cmax.y : cmin.y,
                             (corner & 4) ? cmax.z : cmin.z);
            Merge(any, lo, hi, toVolume.MultiplyPoint3(p));
        }
    });
    if (any)
        out = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    return any;
}

bool SameBounds(const AABB& a, const AABB& b)
{
    return a.m_Center == b.m_Center && a.m_Extent == b.m_Extent;
}

// Ties go up: 5 becomes 4, but 6, equally far from 4 and 8, becomes 8. 0 and 1 both give 1.
std::uint32_t NearestPowerOfTwo(std::uint32_t value)
{
    if (value <= 1)
        return 1;
    std::uint32_t lower = 1;
    // Comparing with value / 2 keeps the doubling from overflowing for large values.
    while (lower <= value / 2)
        lower *= 2;
    if (lower == value)
        return value;
    // Needs 64 bits, because above 2^31 the next power is 2^32; the result is then capped at
    // UINT32_MAX.
    const std::uint64_t upper = std::uint64_t(lower) * 2;
    // The lower one only when strictly nearer.
    return (value - lower) < (upper - value) ? lower : std::uint32_t(std::min<std::uint64_t>(upper, UINT32_MAX));
}

bool DeviceHasFloat4Format()
{
    return GetGraphicsCaps().supportsTextureFormat[kTextureFormatFloat4];
}

// Input shared by all jobs of one volume, which only read it. It lives on the stack of
// ComputeVolumeCoefficients, so it must outlast the last job.
struct CellJob
{
    const LightProbes* probes;
    float indirectScale;
    bool nativeOrder;
    int resolution[3];
    AABB gridBox;
    // Set when gridBox is in the volume's local space; cell centres then go through volumeToWorld
    // before the probes are looked up.
    bool toWorld;
    Matrix4x4f volumeToWorld;
    std::int32_t startTetrahedron;
    int cellCount;
    float* texels;
};

// Fills the cells of one job. Jobs take separate cell ranges and so write separate texels, which
// is why they need no lock.
void ComputeCellRange(void* userData, unsigned jobIndex)
{
    const CellJob& job = *static_cast<const CellJob*>(userData);
    const int rx = job.resolution[0];
    const int ry = job.resolution[1];
    const int first = int(jobIndex) * kProxyVolumeCellsPerJob;
    const int last = std::min(first + kProxyVolumeCellsPerJob, job.cellCount);
    // Each job starts from the same tetrahedron and then carries the hint from cell to cell, so
    // neighbouring cells begin their search close by.
    std::int32_t hint = job.startTetrahedron;
    const Vector3f lo = job.gridBox.GetMin();
    const Vector3f step(2.0f * job.gridBox.m_Extent.x / float(rx), 2.0f * job.gridBox.m_Extent.y / float(ry),
                        2.0f * job.gridBox.m_Extent.z / float(job.resolution[2]));
    const LightProbeData& data = job.probes->GetData();
    for (int cell = first; cell < last; ++cell)
    {
        // Cells are numbered x first, then y, then z. With rx = 4 and ry = 2, cell 13 is x = 1, y
        // = 1, z = 1.
        const int x = cell % rx;
        const int y = (cell / rx) % ry;
        const int z = cell / (rx * ry);
        // The half step samples at the cell's centre, not its corner.
        Vector3f position(lo.x + (float(x) + 0.5f) * step.x, lo.y + (float(y) + 0.5f) * step.y,
                          lo.z + (float(z) + 0.5f) * step.z);
        if (job.toWorld)
            position = job.volumeToWorld.MultiplyPoint3(position);
        float weights[4] = {0, 0, 0, 0};
        float t = 0.0f;
        GetLightProbeInterpolationWeights(data, position, hint, weights, t);
        SphericalHarmonicsL2 sh;
        // Without tetrahedra the hint names nothing usable, so -1 is passed instead.
        EvaluateLightProbeHarmonics(*job.probes, data.tetrahedra.empty() ? -1 : hint, weights, job.indirectScale,
                                    sh);
        // Index in texels, with rows 4 * rx wide. Each row holds blocks of rx texels: red first,
        // then green, then blue. With rx = 4, cell (1, 2, 0) gives p = 33, so red starts at float
        // 132, green at 148 and blue at 164.
        const std::size_t p = std::size_t(z) * std::size_t(4 * rx * ry) + std::size_t(y) * std::size_t(4 * rx) +
                              std::size_t(x);
        float* base = job.texels;
        WriteVolumeCellTexels(sh.m_Coefficients, job.nativeOrder, base + p * 4, base + (p + std::size_t(rx)) * 4,
                              base + (p + 2 * std::size_t(rx)) * 4);
    }
}

std::int32_t FindStartTetrahedron(const LightProbeProxyVolume& volume)
{
    std::int32_t start = -1;
    bool found = false;
    ForEachVolumeRenderer(TransformOf(volume), [&](Renderer& renderer) {
        // The walk has no early exit, so the flag makes it ignore everything after the first
        // renderer. With no renderer the result stays -1.
        if (!found)
        {
            start = renderer.GetData().lightProbeHint;
            found = true;
        }
    });
    return start;
}

Texture3D* CurrentTexture(const LightProbeProxyVolume& volume)
{
    // The mask keeps the index within the two textures. An id that resolves to no Texture3D gives
    // null, which callers check.
    return dynamic_cast<Texture3D*>(DereferenceInstanceID(volume.textures[volume.currentTexture & 1]));
}

// Makes both textures match the current resolution, not just the one in use, so the switch in
// ComputeVolumeCoefficients lands on one of the right size. A failed creation leaves id 0.
void EnsureVolumeTextures(LightProbeProxyVolume& volume)
{
    const int width = 4 * volume.resolution[0];
    for (std::int32_t& id : volume.textures)
    {
        Texture3D* texture = dynamic_cast<Texture3D*>(DereferenceInstanceID(id));
        if (texture != nullptr && (texture->GetDataWidth() != width || texture->GetDataHeight() != volume.resolution[1] ||
                                   texture->GetDepth() != volume.resolution[2]))
        {
            DestroyObjectHighLevel(texture);
            texture = nullptr;
            id = 0;
        }
        if (texture == nullptr)
        {
            texture = CreateVolumeTexture(volume, "LPPV_SHCoefficients");
            id = texture != nullptr ? texture->GetInstanceID() : 0;
        }
    }
}

void OnLightProbesChanged()
{
    MarkAutomaticVolumesDirty();
}
} // namespace

std::uint32_t SaturatingToUnsigned(double value)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(value > 0.0))
        return 0;
    // Converting a double that does not fit is undefined behaviour, so large values and infinity
    // are capped before the cast.
    if (value >= double(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(value);
}

// Reduces nine coefficients per channel to four: the three linear terms k[1] to k[3], and a
// constant k[0] - k[6]. The other second-order terms are dropped. nativeOrder puts the constant
// last; otherwise it comes first.
void WriteVolumeCellTexels(const float coefficients[27], bool nativeOrder, float* red, float* green, float* blue)
{
    float* texels[3] = {red, green, blue};
    for (int channel = 0; channel < 3; ++channel)
    {
        const float* k = coefficients + channel * 9;
        float* out = texels[channel];
        if (nativeOrder)
        {
            out[0] = k[3];
            out[1] = k[1];
            out[2] = k[2];
            out[3] = k[0] - k[6];
        }
        else
        {
            out[0] = k[0] - k[6];
            out[1] = k[3];
            out[2] = k[1];
            out[3] = k[2];
        }
    }
}

// ---------------------------------------------------------------------------

void LightProbeProxyVolumeManager::AddVolume(LightProbeProxyVolume& volume)
{
    // Adding a volume twice has no effect. The list holds plain pointers that the update and the
    // probe callback dereference, so a volume must be removed before it is destroyed.
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

void LightProbeProxyVolumeManager::RemoveVolume(LightProbeProxyVolume& volume)
{
    auto it = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    if (it != m_Volumes.end())
        m_Volumes.erase(it);
}

// Also decides support for this round, so it must run before any volume is updated.
void LightProbeProxyVolumeManager::ResetProbeVolumeRecords()
{
    m_RenderData.clear();
    const LightProbes* probes = GetLightProbes();
    m_Supported = probes != nullptr && probes->GetData().GetCount() > 0 && IsLightProbeProxyVolumeSupported();
}

// Use the returned reference before the next append, which may move the records.
VolumeRenderData& LightProbeProxyVolumeManager::AppendRenderData()
{
    return m_RenderData.push_back(VolumeRenderData());
}

void InitializeLightProbeProxyVolumeManager()
{
    if (s_Manager != nullptr)
        return;
    // Memory and object are made separately here, so cleanup has to call the destructor by hand
    // and free with the same label.
    void* memory = LabelledNew(sizeof(LightProbeProxyVolumeManager), kMemDefault, 16, __FILE__, __LINE__);
    s_Manager = new (memory) LightProbeProxyVolumeManager();
    GlobalCallbacks::Get().lightProbesChanged.Register(&OnLightProbesChanged);
}

void CleanupLightProbeProxyVolumeManager()
{
    GlobalCallbacks::Get().lightProbesChanged.Unregister(&OnLightProbesChanged);
    if (s_Manager == nullptr)
        return;
    s_Manager->~LightProbeProxyVolumeManager();
    LabelledDelete(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    return s_Manager;
}

// Touches only refreshMode 0. Mode 1 recomputes at every update anyway, and other modes wait until
// something else sets their flag.
void MarkAutomaticVolumesDirty()
{
    if (s_Manager == nullptr)
        return;
    for (LightProbeProxyVolume* volume : s_Manager->GetVolumes())
        if (volume->refreshMode == 0)
            volume->dirty = true;
}

bool IsLightProbeProxyVolumeSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.has3DTexture &&
           (caps.supportsTextureFormat[kTextureFormatFloat4] || caps.supportsTextureFormat[kTextureFormatRGBAFloat]) &&
           caps.shaderLevel >= 40;
}

void UpdateAllLightProbeProxyVolumes(LightProbeProxyVolumeManager& manager)
{
    if (manager.GetVolumes().empty())
        return;
    manager.ResetProbeVolumeRecords();
    const dynamic_array<LightProbeProxyVolume*>& volumes = manager.GetVolumes();
    for (std::size_t i = 0; i < volumes.size(); ++i)
    {
        UpdateLightProbeProxyVolume(manager, *volumes[i], int(i));
        // Appended even when the volume was not recomputed, so record i belongs to list entry i,
        // the number stored in volume.index.
        FillVolumeRenderData(*volumes[i], manager.AppendRenderData());
    }
}

void UpdateLightProbeProxyVolume(LightProbeProxyVolumeManager& manager, LightProbeProxyVolume& volume, int index)
{
    volume.index = std::int16_t(index);
    UpdateVolumeBounds(volume);
    UpdateVolumeResolution(volume);
    // Box and resolution are already up to date here, even without support. A dirty flag then
    // stays set, and the work is done once support returns.
    if (!manager.IsSupported() || !(volume.refreshMode == 1 || volume.dirty))
        return;
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    EnsureVolumeTextures(volume);
    ComputeVolumeCoefficients(volume, *probes);
    UploadVolumeTexture(volume);
    volume.dirty = false;
}

void UploadVolumeTexture(LightProbeProxyVolume& volume)
{
    // Volume textures have a single level: nothing to rebuild below it.
    if (Texture3D* texture = CurrentTexture(volume))
        texture->Apply(false);
}

void UpdateVolumeBounds(LightProbeProxyVolume& volume)
{
    const Vector3f& size = volume.customSize;
    const float infinity = std::numeric_limits<float>::infinity();
    // An infinite size on all three axes asks for a fit to the renderers. It is done once: the
    // finite result replaces the infinity, so later updates keep it. Without renderers it becomes
    // a unit cube.
    if (volume.boundingBoxMode == 2 && size.x == infinity && size.y == infinity && size.z == infinity)
    {
        AABB local(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        RendererLocalBounds(volume, local);
        volume.customSize = local.GetSize();
        volume.customCenter = local.m_Center;
    }
    AABB box;
    switch (volume.boundingBoxMode)
    {
    case 2:
        // Centred on the origin because GetVolumeToWorldMatrix adds customCenter; putting it in
        // the box as well would count it twice.
        box = AABB(Vector3f(0, 0, 0), volume.customSize * 0.5f);
        break;
    case 1:
        // This mode's box is in world space, so its fallback is a unit cube around the transform's
        // position rather than the origin.
        if (!RendererWorldBounds(volume, box))
        {
            const Transform* transform = TransformOf(volume);
            box = AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0),
                       Vector3f(0.5f, 0.5f, 0.5f));
        }
        break;
    case 0:
        if (!RendererLocalBounds(volume, box))
            box = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        break;
    default:
        box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        break;
    }
    volume.box = box;
    AABB world;
    TransformAABB(box, GetVolumeToWorldMatrix(volume), world);
    // Comparing world bounds also catches a volume whose transform moved while its local box
    // stayed the same.
    if (volume.refreshMode == 0 && !SameBounds(world, volume.worldBounds))
        volume.dirty = true;
    volume.worldBounds = world;
}

void UpdateVolumeResolution(LightProbeProxyVolume& volume)
{
    Vector3f size = volume.box.m_Extent * 2.0f;
    // Boxes in local space are scaled to approximate world size, so probeDensity means probes per
    // world unit. Mode 1 is in world space already.
    if (volume.boundingBoxMode == 0 || volume.boundingBoxMode == 2)
    {
        const Transform* transform = TransformOf(volume);
        const Vector3f scale = transform != nullptr ? transform->GetLocalScale() : Vector3f(1, 1, 1);
        size = Vector3f(size.x * scale.x, size.y * scale.y, size.z * scale.z);
    }
    // A negative scale would otherwise give a negative size and a single probe on that axis.
    size = Vector3f(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z));
    std::uint32_t values[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        if (volume.resolutionMode != 0)
        {
            const std::uint32_t custom = std::uint32_t(volume.customResolution[axis]);
            values[axis] = custom > 1 ? custom : 1;
        }
        else
        {
            const float density = std::clamp(volume.probeDensity, 0.01f, 1.0f);
            // Rounds to a whole count, then to a power of two: size 12 at density 0.5 gives 6.5,
            // cut to 6, then 8; size 10 gives 5, then 4.
            values[axis] = NearestPowerOfTwo(SaturatingToUnsigned(double(size[axis]) * density + 0.5));
        }
        values[axis] = std::min<std::uint32_t>(values[axis], kMaxProxyVolumeResolution);
    }
    bool changed = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Compared before the next line overwrites the old value.
        changed = changed || std::int32_t(values[axis]) != volume.resolution[axis];
        volume.resolution[axis] = std::int32_t(values[axis]);
    }
    if (volume.refreshMode == 0 && changed)
        volume.dirty = true;
}

Texture3D* CreateVolumeTexture(const LightProbeProxyVolume& volume, const char* name)
{
    auto* texture =
        static_cast<Texture3D*>(Produce(Texture3D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->FinishLoad(AwakeFromLoadMode::Created);
    texture->SetHideFlags(kHiddenHideFlags);
    texture->SetName(name);
    // The width is four blocks of resolution[0] texels, the row layout that ComputeCellRange
    // writes and EnsureVolumeTextures checks.
    texture->InitTexture(4 * volume.resolution[0], volume.resolution[1], volume.resolution[2],
                         TextureFormat(kTextureFormatFloat4), false);
    texture->SetFilterMode(1);
    texture->SetAnisoLevel(0);
    texture->SetWrapMode(1);
    return texture;
}

// Widens the box so that the first and last cell centres fall on its faces. With extent 1.5 and 4
// cells the extent becomes 2 and the step 1, so centres run from -1.5 to 1.5.
AABB GetVolumeGridBox(const LightProbeProxyVolume& volume)
{
    AABB grid = volume.box;
    if (volume.boxIsGridExtent)
        return grid;
    for (int axis = 0; axis < 3; ++axis)
    {
        const int n = volume.resolution[axis];
        // A single cell sits in the middle and needs no widening; the factor would divide by zero.
        if (n > 1)
            grid.m_Extent[axis] *= float(n) / float(n - 1);
    }
    return grid;
}

Matrix4x4f GetVolumeToWorldMatrix(const LightProbeProxyVolume& volume)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const Transform* transform = TransformOf(volume);
    if (volume.boundingBoxMode != 0 && volume.boundingBoxMode != 2)
        return matrix;
    if (transform != nullptr)
        matrix = transform->GetLocalToWorldMatrix();
    if (volume.boundingBoxMode == 2)
    {
        Matrix4x4f translation;
        translation.SetTranslate(volume.customCenter);
        // The translation stands on the right, so the custom centre is applied first, in local
        // space, and is rotated and scaled with the transform.
        matrix = matrix * translation;
    }
    return matrix;
}

// Undoes GetVolumeToWorldMatrix in modes 0 and 2, with the steps in reverse order. In mode 1 the
// two are not inverses: this returns the transform's matrix, the other identity.
Matrix4x4f GetWorldToVolumeMatrix(const LightProbeProxyVolume& volume)
{
    Matrix4x4f worldToLocal;
    worldToLocal.SetIdentity();
    if (const Transform* transform = TransformOf(volume))
        worldToLocal = transform->GetWorldToLocalMatrix();
    if (volume.boundingBoxMode != 2)
        return worldToLocal;
    Matrix4x4f translation;
    translation.SetTranslate(-volume.customCenter);
    return translation * worldToLocal;
}

void ComputeVolumeCoefficients(LightProbeProxyVolume& volume, const LightProbes& probes)
{
    // The other texture may still be read by render work of the last frame.
    volume.currentTexture = std::uint8_t((volume.currentTexture + 1) & 1);
    Texture3D* texture = CurrentTexture(volume);
    if (texture == nullptr || texture->GetData() == nullptr)
        return;
    CellJob job;
    job.probes = &probes;
    const LightmapSettings* settings = GetLightmapSettingsOrNull();
    job.indirectScale = settings != nullptr ? settings->GetGISettings().m_IndirectOutputScale : 1.0f;
    job.nativeOrder = DeviceHasFloat4Format();
    for (int axis = 0; axis < 3; ++axis)
        job.resolution[axis] = volume.resolution[axis];
    job.gridBox = GetVolumeGridBox(volume);
    job.toWorld = volume.boundingBoxMode == 0 || volume.boundingBoxMode == 2;
    job.volumeToWorld = GetVolumeToWorldMatrix(volume);
    job.startTetrahedron = FindStartTetrahedron(volume);
    job.cellCount = volume.resolution[0] * volume.resolution[1] * volume.resolution[2];
    job.texels = reinterpret_cast<float*>(texture->GetData());
    // Rounds up, so a last partial batch gets its own job; ComputeCellRange stops that one at
    // cellCount.
    const int jobCount = (job.cellCount + kProxyVolumeCellsPerJob - 1) / kProxyVolumeCellsPerJob;
    JobFence fence;
    ScheduleJobForEach(fence, &ComputeCellRange, &job, jobCount, nullptr);
    // The wait is required: the jobs read the local job struct, and UploadVolumeTexture expects
    // finished texels.
    SyncFence(fence);
}

void FillVolumeRenderData(const LightProbeProxyVolume& volume, VolumeRenderData& entry)
{
    const Texture3D* texture = CurrentTexture(volume);
    // A volume without a texture still gets an empty record, which keeps later records at their
    // index.
    if (texture == nullptr)
    {
        entry = VolumeRenderData();
        return;
    }
    entry.textureID = std::int32_t(texture->GetTextureID());
    entry.texelWidth = 1.0f / float(std::max(texture->GetDataWidth(), 1));
    entry.gridBox = GetVolumeGridBox(volume);
    entry.localSpace = volume.boundingBoxMode == 0 || volume.boundingBoxMode == 2;
    entry.worldToVolume = GetWorldToVolumeMatrix(volume);
}
