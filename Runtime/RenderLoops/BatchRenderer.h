#pragma once
// The draw helper of every loop: a pass is applied, then node after node is
// added; consecutive nodes that share callbacks, the applied pass and their
// per-object state go to one batched draw, the others to single draws.
// Around it, the per-object built-in values that change from node to node,
// each written only on change into the device's built-in block and into the
// per-object sheet handed to the device with the next draw. Also the light
// probe snapshot a render takes once and the opaque order of render objects.
//
// One batch renderer per loop chunk, on the chunk's thread.

#include "Runtime/Camera/LightProbeProxyVolumes.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/RenderLoops/Culling/LODFade.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class GfxDevice;
class LightmapSettings;
class RenderSettings;
class Shader;
class SharedMaterialData;
struct LightProbeData;
struct LightProbeOcclusion;
struct SphericalHarmonicsL2;
struct BuiltinShaderParams;
struct ChannelAssignments;
struct RenderObject;
namespace Quillmark
{
class Pass;
}

constexpr int kSHCoefficientCount = 27;

// A property sheet whose entries single draws append while drawing.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(MemoryLabel label) : ShaderPropertySheet(label) {}
    bool HasDynamicValues() const { return GetEntryCount() > 0; }
};

class BatchRenderer final : public LODFadeBatchTarget
{
public:
    BatchRenderer(RenderNodeQueue& queue, bool dynamicBatching);
    ~BatchRenderer() override;
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Null when the pass could not be applied; the material's keywords join
    // the context for this call only.
    const ChannelAssignments* SetPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader,
                                      int subShaderIndex, Quillmark::Pass& pass, int passIndex, bool multiPass);
    void Add(int nodeIndex, int subsetIndex);
    void Flush() override;
    bool HasPendingDraws() const override { return !m_Batch.empty(); }
    ShaderPropertySheet& GetDynamicProperties() override { return m_Sheet; }
    // Hands the per-object sheet to the device and empties it.
    void FlushPerObjectProperties();

    // Draws one node now with the pass applied on context, outside the batch.
    void DrawSingleNow(int nodeIndex, int subsetIndex, ShaderPassContext& context);
    RenderNodeQueue& GetQueue() { return *m_Queue; }

    // Writes a built-in vector to the device block and the sheet.
    void WriteVector(std::int32_t builtinID, const float value[4]);
    void WriteMatrix(std::int32_t builtinID, const Matrix4x4f& value);

    GfxDevice& GetDevice() { return *m_Device; }
    DynamicPropertySheet& GetSheet() { return m_Sheet; }
    int GetPendingCount() const { return int(m_Batch.size()); }
    std::int32_t GetBatchPropertyHash() const { return m_PropertyHash; }

private:
    BuiltinShaderParams* m_Builtins;
    GfxDevice* m_Device;
    DynamicPropertySheet m_Sheet;
    dynamic_array<RenderNodeBatchItem> m_Batch;
    bool m_DynamicBatching;
    RenderNodeQueue* m_Queue;
    RenderNodeDrawSingle* m_DrawSingle = nullptr;
    RenderNodeDrawBatch* m_DrawBatch = nullptr;
    const ChannelAssignments* m_AppliedPass = nullptr;
    ShaderPassContext* m_Context = nullptr;
    std::uint8_t m_PassFlags = 0;
    std::int32_t m_PropertyHash = 0;
};

// Whether node b may join a batch that node a started: same callbacks, both
// batchable and the same property-block hash.
bool CanNodesShareBatch(const RenderNode& a, const RenderNode& b);

// Applies the pass and draws one node at once, outside any batch.
void DrawNodeWithPass(BatchRenderer& renderer, ShaderPassContext& context, const SharedMaterialData& material,
                      Shader* shader, int subShaderIndex, int passIndex, int nodeIndex, int subsetIndex,
                      bool useAlternative);

// "orvan_WorldTransformParams".w = -1 for a negatively scaled node, else 1.
void SetWorldTransformSign(GfxDevice& device, bool negativeScale);

struct LightmapSTState
{
    explicit LightmapSTState(BatchRenderer& renderer) : renderer(renderer) {}
    void Init();
    void Apply(const RenderNode& node);

    BatchRenderer& renderer;
    bool isDefault = true;
};

struct SHState
{
    explicit SHState(BatchRenderer& renderer) : renderer(renderer) {}
    void Init();
    // Written only when the coefficients differ from the last ones.
    void Apply(const float coefficients[kSHCoefficientCount]);

    BatchRenderer& renderer;
    float last[kSHCoefficientCount] = {};
};
// The seven SH vectors to the sheet and the device, without a batch flush.
void WriteSHToSheet(GfxDevice& device, ShaderPropertySheet& sheet, const float coefficients[kSHCoefficientCount]);
// SHA, SHB per channel and SHC from channel-major coefficients: rows
// SHAr, SHAg, SHAb, SHBr, SHBg, SHBb, SHC.
void ComputeSHVectors(const float coefficients[kSHCoefficientCount], float out[7][4]);

struct ReflectionProbeState
{
    explicit ReflectionProbeState(BatchRenderer& renderer) : renderer(renderer) {}
    // Writes the scene's default blend to the device.
    void Init(const ReflectionProbeBlend& defaultBlend);
    // Written only when it differs bytewise from the last.
    void Apply(const ReflectionProbeBlend& blend);

    BatchRenderer& renderer;
    ReflectionProbeBlend last{};
};

// One light probe proxy volume of the scene snapshot: its SH volume
// texture, texel width, grid box, world-to-volume matrix and local-space
// flag.
using ProbeVolumeRecord = VolumeRenderData;
ProbeVolumeRecord GetDefaultProbeVolumeRecord();
// Copies record index; nothing for -1 or an index out of range.
void GetProbeVolume(const dynamic_array<ProbeVolumeRecord>& records, int index, ProbeVolumeRecord& out);

struct ProbeVolumeState
{
    explicit ProbeVolumeState(BatchRenderer& renderer) : renderer(renderer) {}
    void Init();
    void Apply(const ProbeVolumeRecord& record, bool enabled);
    // Writes only when the index changes.
    void ApplyIndex(const dynamic_array<ProbeVolumeRecord>& records, int index, bool enabled);

    BatchRenderer& renderer;
    std::int16_t currentIndex = -1;
};

// The scene's light probes as one render reads them: the ambient probe, the
// indirect output scale and the probe data of the light probe asset with
// its coefficients and occlusion (all null without data).
struct LightProbeSnapshot
{
    enum : std::uint8_t
    {
        kHasProbeData = 1,
        kHasTetrahedra = 2,
    };

    float ambient[kSHCoefficientCount] = {};
    float indirectOutputScale = 1.0f;
    const LightProbeData* probeData = nullptr;
    const SphericalHarmonicsL2* bakedCoefficients = nullptr;
    int bakedCount = 0;
    const LightProbeOcclusion* occlusion = nullptr;
    int occlusionCount = 0;
    const SphericalHarmonicsL2* realtimeCoefficients = nullptr;
    int realtimeCount = 0;
    std::uint8_t flags = 0;
};

void TakeLightProbeSnapshot(LightProbeSnapshot& out, const LightmapSettings* lightmapSettings,
                            const RenderSettings* renderSettings);

struct RenderObjectSortState
{
    bool distanceSort = false;
    const RenderNodeQueue* queue = nullptr;
};
// The deferred loop's order: true when a draws before b.
bool CompareRenderObjectsOpaque(const RenderObjectSortState& state, const RenderObject& a, const RenderObject& b);
