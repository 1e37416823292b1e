#include "Runtime/Camera/HaloManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr std::uint32_t kHaloChannels = 13;  // position, colour, first texture coordinates
constexpr int kHiddenHideFlags = 61;
// Instruction arrays up to this size stay on the stack.
constexpr std::size_t kStackInstructionBytes = 1999;

HaloManager* s_HaloManager = nullptr;
// By id: the hidden material dies with the other objects when the object
// model stops.
std::int32_t s_HaloMaterialID = 0;

Material* PrepareHaloMaterial(const BuiltinShaderSettings& entry)
{
    Object* slot = s_HaloMaterialID != 0 ? dynamic_cast<Material*>(DereferenceInstanceID(s_HaloMaterialID)) : nullptr;
    PrepareBuiltinShaderMaterial(entry, slot, 1, kHiddenHideFlags);
    s_HaloMaterialID = slot != nullptr ? slot->GetInstanceID() : 0;
    return dynamic_cast<Material*>(slot);
}
StaticVertexFormat s_HaloVertexFormat;

struct HaloBatch
{
    Halo halos[kHalosPerJob];
    float depths[kHalosPerJob];
    Vector3f cameraPosition;
    int count;
    // Read on the main thread: the colour space answer is main-thread only.
    bool linearColorSpace;
};

// A batch's job record and where the device tells it to write.
struct HaloInstructions
{
    GeometryJobData* records;
    GeometryJobOutput* outputs;
};

inline ColorRGBA32 FadeHalo(ColorRGBA32 color, float depth, float size, bool linear)
{
    if (!(depth <= -2.0f * size))
    {
        // From 1 at the near edge to 256 at twice the size away.
        float factor = std::floor(255.0f * (-depth / size - 1.0f) + 0.5f) + 1.0f;
        factor = factor >= 1.0f ? std::min(factor, 256.0f) : 1.0f;
        const std::uint32_t f = std::uint32_t(factor);
        color = ColorRGBA32(std::uint8_t((color.r * f) >> 8), std::uint8_t((color.g * f) >> 8),
                            std::uint8_t((color.b * f) >> 8), std::uint8_t((color.a * f) >> 8));
    }
    if (linear)
    {
        const ColorRGBAf gamma = color.ToColorRGBAf();
        const std::uint8_t alpha = color.a;
        color = ConvertToColorRGBA32(ColorRGBAf(GammaToLinearSpace(gamma.r), GammaToLinearSpace(gamma.g),
                                                GammaToLinearSpace(gamma.b), gamma.a));
        color.a = alpha;
    }
    return color;
}

// The look rotation's right, up and forward towards the camera; false when
// the direction is too short or parallel to the up hint (the rule of
// MatrixFromLookDirection, kept inline: it runs once per halo).
inline bool LookBasis(const Vector3f& direction, const Vector3f& upHint, Vector3f& right, Vector3f& up, Vector3f& forward)
{
    const float length = Magnitude(direction);
    if (length < 1e-5f)
        return false;
    forward = direction * (1.0f / length);
    const Vector3f side = Cross(upHint, forward);
    const float sideLength = Magnitude(side);
    if (sideLength < 1e-5f)
        return false;
    right = side * (1.0f / sideLength);
    up = Cross(forward, right);
    return true;
}

// The fallbacks, out of the common path.
[[gnu::noinline]] void LookAnyway(const Vector3f& toCamera, Vector3f& right, Vector3f& up, Vector3f& forward)
{
    if (LookBasis(toCamera, Vector3f(1.0f, 0.0f, 0.0f), right, up, forward))
        return;
    right = Vector3f(1.0f, 0.0f, 0.0f);
    up = Vector3f(0.0f, 1.0f, 0.0f);
    forward = Vector3f(0.0f, 0.0f, 1.0f);
}

void WriteHalo(const Halo& halo, float depth, const Vector3f& cameraPosition, bool linear, HaloVertex* out)
{
    const ColorRGBA32 color = FadeHalo(halo.color, depth, halo.size, linear);
    const Vector3f toCamera = cameraPosition - halo.position;
    Vector3f right(1.0f, 0.0f, 0.0f);
    Vector3f up(0.0f, 1.0f, 0.0f);
    Vector3f forward(0.0f, 0.0f, 1.0f);
    // A camera straight above or below looks along the up vector; with both
    // hints failing (the camera on the halo) the basis is the identity.
    if (!LookBasis(toCamera, Vector3f(0.0f, 1.0f, 0.0f), right, up, forward))
        LookAnyway(toCamera, right, up, forward);
    const float s = halo.size;
    right = right * s;
    up = up * s;
    // A copy: the vertex stores below could alias the batch's floats.
    const Vector3f p = halo.position;
    const Vector3f centre = p - forward * (0.333f * s);

    // Written straight through, without a table: this runs once per halo.
    auto put = [color, &out](const Vector3f& position, float u, float v) {
        out->position = position;
        out->color = color;
        out->uv[0] = u;
        out->uv[1] = v;
        ++out;
    };
    // C, C, then each rim point after a C, closing on the first rim point,
    // then C, C: eight triangles around C.
    const Vector3f rim0 = p - right;
    put(centre, 0.5f, 0.5f);
    put(centre, 0.5f, 0.5f);
    put(rim0, 0.0f, 0.5f);
    put(centre, 0.5f, 0.5f);
    put(p - right - up, 0.0f, 0.0f);
    put(centre, 0.5f, 0.5f);
    put(p - up, 0.5f, 0.0f);
    put(centre, 0.5f, 0.5f);
    put(p + right - up, 1.0f, 0.0f);
    put(centre, 0.5f, 0.5f);
    put(p + right, 1.0f, 0.5f);
    put(centre, 0.5f, 0.5f);
    put(p + right + up, 1.0f, 1.0f);
    put(centre, 0.5f, 0.5f);
    put(p + up, 0.5f, 1.0f);
    put(centre, 0.5f, 0.5f);
    put(p - right + up, 0.0f, 1.0f);
    put(centre, 0.5f, 0.5f);
    put(rim0, 0.0f, 0.5f);
    put(centre, 0.5f, 0.5f);
    put(centre, 0.5f, 0.5f);
}

HaloBatch* NewBatch(const Vector3f& cameraPosition, bool linear)
{
    void* memory = LabelledAlloc(sizeof(HaloBatch), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    auto* batch = static_cast<HaloBatch*>(memory);
    if (batch == nullptr)
        return nullptr;
    batch->cameraPosition = cameraPosition;
    batch->count = 0;
    batch->linearColorSpace = linear;
    return batch;
}
} // namespace

void HaloGeometryJob(GeometryJobData* record)
{
    auto* batch = static_cast<HaloBatch*>(record->jobData);
    auto* out = static_cast<HaloVertex*>(record->output->vertexPointer);
    // A null destination: the chunk could not be had; the batch still goes.
    if (out != nullptr)
    {
        for (int i = 0; i < batch->count; ++i)
            WriteHalo(batch->halos[i], batch->depths[i], batch->cameraPosition, batch->linearColorSpace,
                      out + std::ptrdiff_t(i) * kHaloVertexCount);
    }
    LabelledFree(batch, kMemTempJobAlloc);
}

HaloManager::HaloManager() : m_Halos(kMemRenderer)
{
}

HaloManager::~HaloManager() = default;

int HaloManager::AddHalo()
{
    Halo halo;
    halo.position = Vector3f(0.0f, 0.0f, 0.0f);
    halo.color = ColorRGBA32(0, 0, 0, 255);
    halo.size = 1.0f;
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    halo.layerMask = 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, std::int32_t layerMask,
                             const Object* light, float size)
{
    (void)light;
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    if (it == m_Halos.end())
        return;
    it->position = position;
    it->color = color;
    it->size = size;
    it->layerMask = layerMask;
}

void HaloManager::RemoveHalo(int handle)
{
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

void HaloManager::RenderHalos(const CullResults& cullResults, ShaderPassContext& shaderState,
                              const Matrix4x4f& worldToCamera)
{
    if (m_Halos.empty() || cullResults.replacementShader != nullptr)
        return;
    const GraphicsSettings* settings = GetGraphicsSettingsPointer();
    GfxDevice* device = GetGfxDevice();
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    if (settings == nullptr || settings->m_LightHalo.m_Mode == 0 || device == nullptr || camera == nullptr)
        return;
    Material* material = PrepareHaloMaterial(settings->m_LightHalo);
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr)
        return;
    const int subShaderIndex = shader->GetActiveSubShaderIndex();

    const std::size_t haloCount = m_Halos.size();
    const std::size_t batchCount = (haloCount + kHalosPerJob - 1) / kHalosPerJob;
    const std::size_t instructionBytes = batchCount * (sizeof(GeometryJobData) + sizeof(GeometryJobOutput));
    alignas(16) unsigned char stackInstructions[kStackInstructionBytes];
    void* instructionMemory = stackInstructions;
    if (instructionBytes + 15 > kStackInstructionBytes)
        instructionMemory =
            LabelledAlloc(instructionBytes, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    HaloInstructions instructions{static_cast<GeometryJobData*>(instructionMemory), nullptr};
    instructions.outputs = reinterpret_cast<GeometryJobOutput*>(instructions.records + batchCount);

    const std::uint32_t cullingMask = camera->GetCullingMask();
    Matrix4x4f cameraToWorld;
    Matrix4x4f::Invert(worldToCamera, cameraToWorld);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const GeometryJobFenceID fence = device->AllocateGeometryJobFence();

    int emitted = 0;
    std::uint32_t totalVertices = 0;
    HaloBatch* batch = nullptr;
    auto emit = [&]() {
        GeometryJobData& record = instructions.records[emitted];
        new (&record) GeometryJobData();
        new (&instructions.outputs[emitted]) GeometryJobOutput();
        record.fence = fence;
        record.output = &instructions.outputs[emitted];
        record.jobData = batch;
        record.vertexStride = sizeof(HaloVertex);
        record.vertexCount = std::uint32_t(batch->count * kHaloVertexCount);
        totalVertices += record.vertexCount;
        ++emitted;
        batch = nullptr;
    };
    for (const Halo& halo : m_Halos)
    {
        const Vector3f& p = halo.position;
        const float depth = worldToCamera[2] * p.x + worldToCamera[6] * p.y + worldToCamera[10] * p.z +
                            worldToCamera[14];
        // The near edge must be in front of the camera.
        if (depth > -halo.size || (std::uint32_t(halo.layerMask) & cullingMask) == 0)
            continue;
        if (batch == nullptr && (batch = NewBatch(cameraPosition, linear)) == nullptr)
            break;
        batch->halos[batch->count] = halo;
        batch->depths[batch->count] = depth;
        if (++batch->count == kHalosPerJob)
            emit();
    }
    if (batch != nullptr)
        emit();

    DynamicVBOChunkHandle chunk;
    if (emitted > 0)
        device->ScheduleDynamicVBOGeometryJobs(&HaloGeometryJob, instructions.records, emitted,
                                               kPrimitiveTriangleStrip, &chunk);
    // Waits for the jobs and releases the chunk; with no job it only frees
    // the handle.
    device->EndGeometryJob(fence);

    DynamicVBO* vbo = device->GetDynamicVBO();
    if (emitted > 0 && vbo != nullptr && s_HaloVertexFormat.format != nullptr)
    {
        const Matrix4x4f savedWorld = device->GetWorldMatrix();
        device->SetWorldMatrix(Matrix4x4f());
        if (const ChannelAssignments* channels = material->SetPass(0, shaderState, subShaderIndex))
        {
            const ChunkDrawRange range{sizeof(HaloVertex), 0, totalVertices, 0, 0};
            vbo->DrawChunk(chunk, channels, kHaloChannels,
                           s_HaloVertexFormat.format->GetVertexDeclaration(channels->m_SourceMask), &range, 1);
        }
        device->SetWorldMatrix(savedWorld);
    }
    if (instructionMemory != stackInstructions)
        LabelledFree(instructionMemory, kMemTempAlloc);
}

HaloManager* GetHaloManager()
{
    return s_HaloManager;
}

void CreateHaloManager()
{
    if (s_HaloManager != nullptr)
        return;
    void* memory = LabelledNew(sizeof(HaloManager), kMemRenderer, 16, __FILE__, __LINE__);
    s_HaloManager = new (memory) HaloManager();
}

void DestroyHaloManager()
{
    if (s_HaloManager != nullptr)
    {
        s_HaloManager->~HaloManager();
        LabelledDelete(s_HaloManager, kMemRenderer);
        s_HaloManager = nullptr;
    }
    // The material is a hidden runtime object; the object registry frees it.
    s_HaloMaterialID = 0;
}

StaticVertexFormat& GetHaloVertexFormat()
{
    return s_HaloVertexFormat;
}

void RegisterHaloVertexFormat()
{
    StaticObjectRegistry::Register(&s_HaloVertexFormat, kHaloChannels);
}
