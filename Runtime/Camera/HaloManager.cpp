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
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The strip in 16-byte stores built in registers: the centre vertex then
// nine (centre, rim point) pairs of 48 bytes, closing on the first rim
// point, then the centre twice. Each rim point is the same sum as in the
// plain form, lane by lane, so the vertices are the same to the bit.
void WriteDisc(const Vector3f& position, const Vector3f& right, const Vector3f& up, const Vector3f& centre,
               ColorRGBA32 color, HaloVertex* out)
{
    std::int32_t colorBits;
    std::memcpy(&colorBits, &color, sizeof(colorBits));
    const __m128 colorLanes = _mm_castsi128_ps(_mm_set1_epi32(colorBits));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 p = _mm_setr_ps(position.x, position.y, position.z, 0.0f);
    const __m128 r = _mm_setr_ps(right.x, right.y, right.z, 0.0f);
    const __m128 u = _mm_setr_ps(up.x, up.y, up.z, 0.0f);
    const __m128 c = _mm_setr_ps(centre.x, centre.y, centre.z, 0.0f);
    const __m128 pMinusR = _mm_sub_ps(p, r);
    const __m128 pPlusR = _mm_add_ps(p, r);
    const __m128 rim[8] = {pMinusR,          _mm_sub_ps(pMinusR, u), _mm_sub_ps(p, u), _mm_sub_ps(pPlusR, u),
                           pPlusR,           _mm_add_ps(pPlusR, u),  _mm_add_ps(p, u), _mm_add_ps(pMinusR, u)};
    // u, v of each rim point in the low lanes.
    const __m128 uv[8] = {_mm_setr_ps(0.0f, 0.5f, 0.0f, 0.0f), _mm_setr_ps(0.0f, 0.0f, 0.0f, 0.0f),
                          _mm_setr_ps(0.5f, 0.0f, 0.0f, 0.0f), _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f),
                          _mm_setr_ps(1.0f, 0.5f, 0.0f, 0.0f), _mm_setr_ps(1.0f, 1.0f, 0.0f, 0.0f),
                          _mm_setr_ps(0.5f, 1.0f, 0.0f, 0.0f), _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f)};
    // x y z colour | u v x y | z colour u v: a vertex and the front of the
    // next, or the back of a vertex.
    const __m128 centreFront = _mm_movelh_ps(c, _mm_unpackhi_ps(c, colorLanes));
    auto* bytes = reinterpret_cast<float*>(out);
    _mm_storeu_ps(bytes, centreFront);
    _mm_storel_pi(reinterpret_cast<__m64*>(bytes + 4), half);
    bytes += 6;
    auto pair = [&](__m128 point, __m128 pointUV) {
        _mm_storeu_ps(bytes, centreFront);
        _mm_storeu_ps(bytes + 4, _mm_movelh_ps(half, point));
        _mm_storeu_ps(bytes + 8, _mm_movelh_ps(_mm_unpackhi_ps(point, colorLanes), pointUV));
        bytes += 12;
    };
    for (int i = 0; i < 8; ++i)
        pair(rim[i], uv[i]);
    pair(rim[0], uv[0]);
    pair(c, half);
}
#else
void WriteDisc(const Vector3f& p, const Vector3f& right, const Vector3f& up, const Vector3f& centre,
               ColorRGBA32 color, HaloVertex* out)
{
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
#endif

// What the discs of a batch are written from, by component: each halo's
// scaled basis, its centre and its colour. Plain arrays: nothing is cleared.
struct DiscFrames
{
    float rightX[kHalosPerJob];
    float rightY[kHalosPerJob];
    float rightZ[kHalosPerJob];
    float upX[kHalosPerJob];
    float upY[kHalosPerJob];
    float upZ[kHalosPerJob];
    float centreX[kHalosPerJob];
    float centreY[kHalosPerJob];
    float centreZ[kHalosPerJob];
    ColorRGBA32 colors[kHalosPerJob];
};

void FrameHalo(const HaloBatch& batch, int i, DiscFrames& frames)
{
    const Halo& halo = batch.halos[i];
    const Vector3f toCamera = batch.cameraPosition - halo.position;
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
    const Vector3f centre = halo.position - forward * (0.333f * s);
    frames.rightX[i] = right.x;
    frames.rightY[i] = right.y;
    frames.rightZ[i] = right.z;
    frames.upX[i] = up.x;
    frames.upY[i] = up.y;
    frames.upZ[i] = up.z;
    frames.centreX[i] = centre.x;
    frames.centreY[i] = centre.y;
    frames.centreZ[i] = centre.z;
}

#if defined(__SSE2__)
struct Lanes3
{
    __m128 x, y, z;
};

// The operations of the scalar Cross, lane by lane, zeros and ones included,
// so a NaN or a signed zero comes out as it does there.
inline Lanes3 CrossLanes(const Lanes3& a, const Lanes3& b)
{
    return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
            _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
            _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}

inline Lanes3 NormalisedLanes(const Lanes3& v, __m128 one, __m128& length)
{
    length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z)));
    const __m128 inverse = _mm_div_ps(one, length);
    return {_mm_mul_ps(v.x, inverse), _mm_mul_ps(v.y, inverse), _mm_mul_ps(v.z, inverse)};
}

// Four halos at a time, lane by lane the operations of FrameHalo in the same
// order, so the frames are the same to the bit; a lane whose basis fails
// goes through FrameHalo itself. The chains of square roots and divisions
// then cost a quarter.
void FrameHalos(const HaloBatch& batch, DiscFrames& frames)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 tiny = _mm_set1_ps(1e-5f);
    const __m128 third = _mm_set1_ps(0.333f);
    const __m128 cameraX = _mm_set1_ps(batch.cameraPosition.x);
    const __m128 cameraY = _mm_set1_ps(batch.cameraPosition.y);
    const __m128 cameraZ = _mm_set1_ps(batch.cameraPosition.z);
    for (int first = 0; first < batch.count; first += 4)
    {
        // Past the end the lanes repeat the last halo; their frames land in
        // unused slots.
        const Halo& h0 = batch.halos[first];
        const Halo& h1 = batch.halos[std::min(first + 1, batch.count - 1)];
        const Halo& h2 = batch.halos[std::min(first + 2, batch.count - 1)];
        const Halo& h3 = batch.halos[std::min(first + 3, batch.count - 1)];
        const __m128 px = _mm_setr_ps(h0.position.x, h1.position.x, h2.position.x, h3.position.x);
        const __m128 py = _mm_setr_ps(h0.position.y, h1.position.y, h2.position.y, h3.position.y);
        const __m128 pz = _mm_setr_ps(h0.position.z, h1.position.z, h2.position.z, h3.position.z);
        const __m128 size = _mm_setr_ps(h0.size, h1.size, h2.size, h3.size);
        // LookBasis towards the camera with the up hint (0, 1, 0).
        __m128 length;
        const Lanes3 f =
            NormalisedLanes({_mm_sub_ps(cameraX, px), _mm_sub_ps(cameraY, py), _mm_sub_ps(cameraZ, pz)}, one, length);
        __m128 sideLength;
        const Lanes3 r = NormalisedLanes(CrossLanes({zero, one, zero}, f), one, sideLength);
        const Lanes3 u = CrossLanes(f, r);
        const __m128 push = _mm_mul_ps(third, size);
        _mm_storeu_ps(frames.rightX + first, _mm_mul_ps(r.x, size));
        _mm_storeu_ps(frames.rightY + first, _mm_mul_ps(r.y, size));
        _mm_storeu_ps(frames.rightZ + first, _mm_mul_ps(r.z, size));
        _mm_storeu_ps(frames.upX + first, _mm_mul_ps(u.x, size));
        _mm_storeu_ps(frames.upY + first, _mm_mul_ps(u.y, size));
        _mm_storeu_ps(frames.upZ + first, _mm_mul_ps(u.z, size));
        _mm_storeu_ps(frames.centreX + first, _mm_sub_ps(px, _mm_mul_ps(f.x, push)));
        _mm_storeu_ps(frames.centreY + first, _mm_sub_ps(py, _mm_mul_ps(f.y, push)));
        _mm_storeu_ps(frames.centreZ + first, _mm_sub_ps(pz, _mm_mul_ps(f.z, push)));
        const int failed = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(length, tiny), _mm_cmplt_ps(sideLength, tiny)));
        for (int lane = 0; failed != 0 && lane < 4 && first + lane < batch.count; ++lane)
        {
            if ((failed & (1 << lane)) != 0)
                FrameHalo(batch, first + lane, frames);
        }
    }
}
#else
void FrameHalos(const HaloBatch& batch, DiscFrames& frames)
{
    for (int i = 0; i < batch.count; ++i)
        FrameHalo(batch, i, frames);
}
#endif

// Records stay in ascending handle order: a new one takes the last handle
// plus one and removal keeps the order. Null when none has the handle.
Halo* FindHalo(dynamic_array<Halo>& halos, int handle)
{
    Halo* it = std::lower_bound(halos.begin(), halos.end(), handle,
                                [](const Halo& halo, int wanted) { return halo.handle < wanted; });
    return it != halos.end() && it->handle == handle ? it : nullptr;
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
        // The frames first, in a pass of their own: each is a chain of square
        // roots and divisions, which the vertex stores would hold up.
        DiscFrames frames;
        FrameHalos(*batch, frames);
        for (int i = 0; i < batch->count; ++i)
            frames.colors[i] = FadeHalo(batch->halos[i].color, batch->depths[i], batch->halos[i].size,
                                        batch->linearColorSpace);
        for (int i = 0; i < batch->count; ++i)
        {
            WriteDisc(batch->halos[i].position, Vector3f(frames.rightX[i], frames.rightY[i], frames.rightZ[i]),
                      Vector3f(frames.upX[i], frames.upY[i], frames.upZ[i]),
                      Vector3f(frames.centreX[i], frames.centreY[i], frames.centreZ[i]), frames.colors[i],
                      out + std::ptrdiff_t(i) * kHaloVertexCount);
        }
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
    Halo* it = FindHalo(m_Halos, handle);
    if (it == nullptr)
        return;
    it->position = position;
    it->color = color;
    it->size = size;
    it->layerMask = layerMask;
}

void HaloManager::RemoveHalo(int handle)
{
    if (Halo* it = FindHalo(m_Halos, handle))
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
