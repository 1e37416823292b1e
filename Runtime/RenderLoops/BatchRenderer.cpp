/*
 * Draws render nodes, gathers successive ones into batches and keeps per-object shader values in
 * step with them. Add collects batchable nodes that share draw functions, and Flush hands them to
 * one batch draw. A write through the renderer flushes first, since pending nodes must be drawn
 * with the old values, and then stages the new value on the sheet that the next Add sends to the
 * device. The lightmap, harmonics, probe and volume states record what was applied to avoid
 * needless flushes; their Init writes defaults straight to the device. The rest captures light
 * probe data and orders opaque objects.
 */
#include "Runtime/RenderLoops/BatchRenderer.h"

#include "Runtime/Camera/LightProbeProxyVolumes.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/TextureProperty.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The volume texture's dimension.
constexpr int kTexDimVolume = 3;

enum : std::uint8_t
{
    kPassAllowsBatching = 1,
    kPassMultiPass = 2,
};

// Built-in ids, looked up once per name.
struct BuiltinID
{
    explicit BuiltinID(const char* name)
    {
        // An id from the fallback need not be of the vector kind, which is why WriteDeviceVector
        // tests the kind.
        if (!FindBuiltinShaderPropertyID(name, id))
            id = ShaderPropertyID::Lookup(name);
    }
    std::int32_t id = -1;
};

std::int32_t IDOf(const char* name)
{
    return BuiltinID(name).id;
}

struct SHIDs
{
    std::int32_t ids[7];
    SHIDs()
    {
        // The order has to match the rows of ComputeSHVectors: three linear rows, three quadratic
        // rows and the shared last one, with red, green and blue in turn.
        static const char* const kNames[7] = {"orvan_SHAr", "orvan_SHAg", "orvan_SHAb", "orvan_SHBr",
                                              "orvan_SHBg", "orvan_SHBb", "orvan_SHC"};
        for (int i = 0; i < 7; ++i)
            ids[i] = IDOf(kNames[i]);
    }
};
const SHIDs& GetSHIDs()
{
    // Built at the first call and shared afterwards, so the names are looked up once.
    static const SHIDs s_IDs;
    return s_IDs;
}

void WriteDeviceVector(GfxDevice& device, std::int32_t id, const float value[4])
{
    // An id carries its kind in the masked bits and its slot in the others. Negative ids and other
    // kinds are ignored, because their slot would not be one of the vectors array.
    if (id < 0 || (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinVectorPropertyBit)
        return;
    std::memcpy(device.GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask], value,
                4 * sizeof(float));
}

} // namespace

// Batch renderer.

BatchRenderer::BatchRenderer(RenderNodeQueue& queue, bool dynamicBatching)
    : m_Builtins(nullptr), m_Device(GetGfxDevice()), m_Sheet(kMemTempAlloc), m_Batch(kMemTempAlloc),
      m_DynamicBatching(dynamicBatching), m_Queue(&queue)
{
    // Without a device m_Builtins stays null, and property writes reach the sheet alone.
    if (m_Device != nullptr)
        m_Builtins = &m_Device->GetState().builtins;
    m_Batch.reserve(128);
}

BatchRenderer::~BatchRenderer() = default;

const ChannelAssignments* BatchRenderer::SetPass(ShaderPassContext& context, const SharedMaterialData& material,
                                                 Shader* shader, int subShaderIndex, Quillmark::Pass& pass,
                                                 int passIndex, bool multiPass)
{
    (void)subShaderIndex;
    // Nothing is flushed here, so pending nodes have to be flushed before the pass changes;
    // otherwise they would be drawn with the new context. If the pass cannot be applied, the null
    // result makes Add ignore its nodes.
    m_Context = &context;
    m_AppliedPass = SharedMaterialData::SetPass(material, context, shader, pass, passIndex, nullptr, nullptr);
    const Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    m_PassFlags = 0;
    // A shader without runtime data does not forbid batching. Any non-zero disable value does, and
    // Add then draws node by node.
    if (m_AppliedPass != nullptr && (runtime == nullptr || runtime->GetDisableBatching() == 0))
        m_PassFlags |= kPassAllowsBatching;
    if (multiPass)
        m_PassFlags |= kPassMultiPass;
    return m_AppliedPass;
}

void BatchRenderer::FlushPerObjectProperties()
{
    if (!m_Sheet.HasDynamicValues())
        return;
    // The sheet is emptied after sending, so values are not sent twice. Without a device they are
    // dropped.
    if (m_Device != nullptr)
        m_Device->SetShaderPropertiesCopied(m_Sheet);
    m_Sheet.Clear(true);
}

void BatchRenderer::Add(int nodeIndex, int subsetIndex)
{
    if (m_AppliedPass == nullptr || m_Context == nullptr)
        return;
    // WriteVector and WriteMatrix flush before they stage a value, so values sent here cannot
    // change a node that was added before them.
    FlushPerObjectProperties();
    RenderNode& node = m_Queue->GetNode(nodeIndex);
    // Flush calls the first node's batch function for the whole list, so a batch must not mix draw
    // functions.
    if (node.DrawSingle() != m_DrawSingle || node.DrawBatch() != m_DrawBatch)
    {
        Flush();
        m_DrawSingle = node.DrawSingle();
        m_DrawBatch = node.DrawBatch();
    }
    if ((m_PassFlags & kPassAllowsBatching) != 0 && (node.nodeFlags & kRenderNodeBatchable) != 0 &&
        node.DrawBatch() != nullptr)
    {
        if (m_Batch.empty())
            m_PropertyHash = node.propertySheetHashes[0];
        m_Batch.push_back(RenderNodeBatchItem{nodeIndex, subsetIndex});
        return;
    }
    // A node that cannot be batched is drawn at once, so the pending ones must go first to keep
    // the order in which nodes were added.
    Flush();
    if (node.DrawSingle() == nullptr)
        return;
    ApplyNodeTransform(node.rendererData.transformInfo.worldMatrix, int(node.rendererData.transformInfo.transformType));
    node.draw->single(*m_Queue, nodeIndex, *m_Context, subsetIndex);
    m_PropertyHash = node.propertySheetHashes[0];
}

void BatchRenderer::Flush()
{
    if (m_Batch.empty())
        return;
    // A lone node takes the single draw, after its transform is applied. For two or more, no
    // transform is applied here and the batch function gets the whole item list.
    if (m_Batch.size() == 1)
    {
        const RenderNodeBatchItem item = m_Batch[0];
        RenderNode& node = m_Queue->GetNode(item.nodeIndex);
        if (node.DrawSingle() != nullptr && m_Context != nullptr)
        {
            ApplyNodeTransform(node.rendererData.transformInfo.worldMatrix,
                               int(node.rendererData.transformInfo.transformType));
            node.draw->single(*m_Queue, item.nodeIndex, *m_Context, item.subsetIndex);
        }
    }
    else if (m_Context != nullptr)
    {
        RenderNode& first = m_Queue->GetNode(m_Batch[0].nodeIndex);
        // A multi-pass pass rules out dynamic batching even if the renderer was built to allow it.
        const bool allowDynamic = m_DynamicBatching && (m_PassFlags & kPassMultiPass) == 0;
        first.draw->batch(*m_Queue, m_Batch.data(), int(m_Batch.size()), allowDynamic, *m_Context);
    }
    // The list is emptied even if there was no context to draw with, so old nodes cannot turn up
    // in a later batch.
    m_Batch.clear();
}

void BatchRenderer::DrawSingleNow(int nodeIndex, int subsetIndex, ShaderPassContext& context)
{
    // This neither flushes nor looks at the pass recorded by SetPass: the caller flushes first, as
    // DrawNodeWithPass does, and supplies the context.
    RenderNode& node = m_Queue->GetNode(nodeIndex);
    if (node.DrawSingle() == nullptr)
        return;
    ApplyNodeTransform(node.rendererData.transformInfo.worldMatrix, int(node.rendererData.transformInfo.transformType));
    node.draw->single(*m_Queue, nodeIndex, context, subsetIndex);
}

void BatchRenderer::WriteVector(std::int32_t builtinID, const float value[4])
{
    // Pending nodes are drawn before the device state changes. The value is then written to the
    // device at once and also staged for the next FlushPerObjectProperties.
    Flush();
    if (m_Device != nullptr)
        WriteDeviceVector(*m_Device, builtinID, value);
    m_Sheet.SetVector(builtinID, Vector4f(value[0], value[1], value[2], value[3]), 0);
}

void BatchRenderer::WriteMatrix(std::int32_t builtinID, const Matrix4x4f& value)
{
    Flush();
    // Unlike a vector, a matrix is only staged and reaches the device with the next
    // FlushPerObjectProperties.
    m_Sheet.SetMatrix(builtinID, value, 0);
}

bool CanNodesShareBatch(const RenderNode& a, const RenderNode& b)
{
    // Both nodes must be batchable, so one that is not cannot share a batch even with a node equal
    // to it.
    return a.DrawSingle() == b.DrawSingle() && a.DrawBatch() == b.DrawBatch() &&
           (a.nodeFlags & kRenderNodeBatchable) != 0 &&
           (b.nodeFlags & kRenderNodeBatchable) != 0 && a.propertySheetHashes[0] == b.propertySheetHashes[0];
}

void DrawNodeWithPass(BatchRenderer& renderer, ShaderPassContext& context, const SharedMaterialData& material,
                      Shader* shader, int subShaderIndex, int passIndex, int nodeIndex, int subsetIndex,
                      bool useAlternative)
{
    // Nodes gathered so far belong to the earlier pass and must be drawn before this one replaces
    // it.
    renderer.Flush();
    const Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return;
    Quillmark::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return;
    // The pass is set without the renderer's own SetPass, so its recorded pass and context stay as
    // they were. Set a pass on the renderer again before adding more nodes to it.
    const ChannelAssignments* applied =
        SharedMaterialData::SetPass(material, context, shader, *subShader.GetPass(passIndex), passIndex, nullptr, nullptr);
    // Runs before the test below, so staged values are used up even if the pass fails and do not
    // leak into a later draw.
    renderer.FlushPerObjectProperties();
    if (applied == nullptr)
        return;
    // The alternative draw of this system's nodes takes no arguments, so it
    // cannot stand in for a draw with a pass; the single draw serves both.
    (void)useAlternative;
    renderer.DrawSingleNow(nodeIndex, subsetIndex, context);
}

void SetWorldTransformSign(GfxDevice& device, bool negativeScale)
{
    static const std::int32_t id = IDOf("orvan_WorldTransformParams");
    if (id < 0 || (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinVectorPropertyBit)
        return;
    // Changes the fourth component and leaves the other three. The write takes effect at once and
    // without a flush, so pending nodes have to be drawn before it.
    device.GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask][3] = negativeScale ? -1.0f : 1.0f;
}

// Lightmap scale and offset.

void LightmapSTState::Init()
{
    static const std::int32_t st = IDOf("orvan_LightmapST");
    static const std::int32_t dynamicST = IDOf("orvan_DynamicLightmapST");
    // Scale 1 and offset 0 leave lightmap coordinates unchanged.
    const float identity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    if (GfxDevice* device = GetGfxDevice())
    {
        WriteDeviceVector(*device, st, identity);
        WriteDeviceVector(*device, dynamicST, identity);
    }
    isDefault = true;
}

void LightmapSTState::Apply(const RenderNode& node)
{
    static const std::int32_t st = IDOf("orvan_LightmapST");
    static const std::int32_t dynamicST = IDOf("orvan_DynamicLightmapST");
    // Indices 0xFFFE and 0xFFFF count as no lightmap, and both kinds must be missing: a node with
    // static index 2 and dynamic index 0xFFFF still gets its own values.
    const bool noLightmap =
        node.rendererData.lightmapIndex > 0xFFFD && node.rendererData.lightmapIndexDynamic > 0xFFFD;
    if (noLightmap || node.staticBatchMeshID != 0)
    {
        // Returning here saves the flush that WriteVector would cause, so a run of nodes without
        // lightmaps can stay in one batch.
        if (isDefault)
            return;
        const float identity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        renderer.WriteVector(st, identity);
        renderer.WriteVector(dynamicST, identity);
        isDefault = true;
        return;
    }
    // Nothing is compared on this path: each call writes both vectors and so ends the current
    // batch.
    isDefault = false;
    const Vector4f& a = node.rendererData.lightmapST;
    const Vector4f& b = node.rendererData.lightmapSTDynamic;
    const float staticST[4] = {a.x, a.y, a.z, a.w};
    const float realtimeST[4] = {b.x, b.y, b.z, b.w};
    renderer.WriteVector(st, staticST);
    renderer.WriteVector(dynamicST, realtimeST);
}

// Spherical harmonics.

void ComputeSHVectors(const float c[kSHCoefficientCount], float out[7][4])
{
    // The 27 coefficients lie as nine per channel. The term k[6] * (3zz - 1) is split: its -k[6]
    // joins the constant, and 3 * k[6] goes to the quadratic row. With k[0] = 0.5 and k[6] = 0.1
    // the constant is 0.4 and the zz factor 0.3, which gives 0.7 at z = 1, the same as 0.5 + 0.1 *
    // 2.
    for (int channel = 0; channel < 3; ++channel)
    {
        const float* k = c + channel * 9;
        // The linear terms are stored as y, z, x, so indices 3, 1, 2 put them in x, y, z order.
        out[channel][0] = k[3];
        out[channel][1] = k[1];
        out[channel][2] = k[2];
        out[channel][3] = k[0] - k[6];
        out[3 + channel][0] = k[4];
        out[3 + channel][1] = k[5];
        out[3 + channel][2] = 3.0f * k[6];
        out[3 + channel][3] = k[7];
    }
    // The ninth coefficient of each channel, at 8, 17 and 26, shares the last vector.
    out[6][0] = c[8];
    out[6][1] = c[17];
    out[6][2] = c[26];
    out[6][3] = 1.0f;
}

void WriteSHToSheet(GfxDevice& device, ShaderPropertySheet& sheet, const float coefficients[kSHCoefficientCount])
{
    float vectors[7][4];
    ComputeSHVectors(coefficients, vectors);
    const SHIDs& ids = GetSHIDs();
    sheet.Reserve(sheet.GetEntryCount() + 7);
    for (int i = 0; i < 7; ++i)
    {
        // No flush happens here and the device value changes at once, so the caller must have
        // drawn any batch that needs the old harmonics.
        WriteDeviceVector(device, ids.ids[i], vectors[i]);
        sheet.SetVector(ids.ids[i], Vector4f(vectors[i][0], vectors[i][1], vectors[i][2], vectors[i][3]), 0);
    }
}

void SHState::Init()
{
    // Zero coefficients are both recorded and written to the device, so the two agree and a first
    // Apply of all zeros can be skipped.
    std::memset(last, 0, sizeof(last));
    if (GfxDevice* device = GetGfxDevice())
    {
        float vectors[7][4];
        ComputeSHVectors(last, vectors);
        const SHIDs& ids = GetSHIDs();
        for (int i = 0; i < 7; ++i)
            WriteDeviceVector(*device, ids.ids[i], vectors[i]);
    }
}

void SHState::Apply(const float coefficients[kSHCoefficientCount])
{
    // Bytes are compared, so 0.0 against -0.0 costs a needless write, but no change is missed. The
    // size comes from last because the array parameter is really a pointer.
    if (std::memcmp(coefficients, last, sizeof(last)) == 0)
        return;
    std::memcpy(last, coefficients, sizeof(last));
    // Pending nodes are drawn before the sheet is touched; the flushes inside WriteVector then
    // find nothing to do.
    renderer.Flush();
    float vectors[7][4];
    ComputeSHVectors(coefficients, vectors);
    const SHIDs& ids = GetSHIDs();
    renderer.GetSheet().Reserve(renderer.GetSheet().GetEntryCount() + 7);
    for (int i = 0; i < 7; ++i)
        renderer.WriteVector(ids.ids[i], vectors[i]);
}

// Reflection probes.

namespace
{
void WriteReflectionProbes(BatchRenderer* renderer, const ReflectionProbeBlend& blend)
{
    // The order of the names has to match the values array below: decode, box maximum, box
    // minimum, position.
    static const char* const kNames[2][4] = {
        {"orvan_SpecCube0_HDR", "orvan_SpecCube0_BoxMax", "orvan_SpecCube0_BoxMin", "orvan_SpecCube0_ProbePosition"},
        {"orvan_SpecCube1_HDR", "orvan_SpecCube1_BoxMax", "orvan_SpecCube1_BoxMin", "orvan_SpecCube1_ProbePosition"}};
    static const char* const kCubes[2] = {"orvan_SpecCube0", "orvan_SpecCube1"};
    GfxDevice* device = GetGfxDevice();
    for (int p = 0; p < 2; ++p)
    {
        const ReflectionProbeShaderEntry& probe = blend.entries[p];
        // A center of 2 and an extent of 3 on one axis give a minimum of -1 and a maximum of 5.
        const Vector3f min = probe.boxCenter - probe.boxExtents;
        const Vector3f max = probe.boxCenter + probe.boxExtents;
        const float hdr[4] = {probe.decode.x, probe.decode.y, probe.decode.z, probe.decode.w};
        // The blend factor travels in the fourth component of the first probe's minimum; the
        // second probe gets 1 there.
        const float boxMin[4] = {min.x, min.y, min.z, p == 0 ? blend.blendFactor : 1.0f};
        const float boxMax[4] = {max.x, max.y, max.z, 1.0f};
        const float position[4] = {probe.probePosition.x, probe.probePosition.y, probe.probePosition.z,
                                   probe.boxProjection};
        const float* values[4] = {hdr, boxMax, boxMin, position};
        for (int v = 0; v < 4; ++v)
        {
            const std::int32_t id = IDOf(kNames[p][v]);
            // Init passes no renderer, so its vectors go straight to the device; with one,
            // WriteVector flushes pending nodes first and stages the value too.
            if (renderer != nullptr)
                renderer->WriteVector(id, values[v]);
            else if (device != nullptr)
                WriteDeviceVector(*device, id, values[v]);
        }
        // The texture goes to the sheet alone. It needs no flush of its own, as the WriteVector
        // calls above have emptied the batch.
        if (renderer != nullptr)
            renderer->GetSheet().SetTextureIDAndDimension(IDOf(kCubes[p]), TextureID(probe.textureID),
                                                          kTexDimCube);
    }
}
} // namespace

void ReflectionProbeState::Init(const ReflectionProbeBlend& defaultBlend)
{
    last = defaultBlend;
    WriteReflectionProbes(nullptr, last);
}

void ReflectionProbeState::Apply(const ReflectionProbeBlend& blend)
{
    if (std::memcmp(&blend, &last, sizeof(last)) == 0)
        return;
    last = blend;
    WriteReflectionProbes(&renderer, blend);
}

// Proxy volumes.

ProbeVolumeRecord GetDefaultProbeVolumeRecord()
{
    ProbeVolumeRecord record;
    record.textureID = 0;
    record.texelWidth = 1.0f;
    // With infinite extents the lower corner comes out as minus infinity. Init passes the record
    // as disabled, so the inverse size is 1 and is not derived from them.
    const float inf = std::numeric_limits<float>::infinity();
    record.gridBox = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(inf, inf, inf));
    record.worldToVolume.SetIdentity();
    record.localSpace = true;
    return record;
}

void GetProbeVolume(const dynamic_array<ProbeVolumeRecord>& records, int index, ProbeVolumeRecord& out)
{
    // An index out of range leaves out untouched, so the caller fills in a default first, as
    // ApplyIndex does.
    if (index >= 0 && std::size_t(index) < records.size())
        out = records[std::size_t(index)];
}

namespace
{
void ComputeProbeVolumeVectors(const ProbeVolumeRecord& record, bool enabled, float min[4], float sizeInv[4],
                               float params[4])
{
    const Vector3f lower = record.gridBox.m_Center - record.gridBox.m_Extent;
    min[0] = lower.x;
    min[1] = lower.y;
    min[2] = lower.z;
    min[3] = 0.0f;
    const Vector3f& e = record.gridBox.m_Extent;
    const float squared = e.x * e.x + e.y * e.y + e.z * e.z;
    // The inverse of the full size is 0.5 / extent: an extent of 4 means a size of 8 and gives
    // 0.125, which scales a position less the minimum to 0..1. When disabled, or when all extents
    // are close to zero, the factor is 1.
    if (enabled && squared > 1e-10f)
    {
        sizeInv[0] = 0.5f / e.x;
        sizeInv[1] = 0.5f / e.y;
        sizeInv[2] = 0.5f / e.z;
    }
    else
    {
        sizeInv[0] = sizeInv[1] = sizeInv[2] = 1.0f;
    }
    sizeInv[3] = 0.0f;
    params[0] = enabled ? 1.0f : 0.0f;
    params[1] = record.localSpace ? 1.0f : 0.0f;
    params[2] = record.texelWidth;
    params[3] = 0.0f;
}
} // namespace

void ProbeVolumeState::Init()
{
    // -1 names no record, which fits the default vectors written below.
    currentIndex = -1;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    float min[4], sizeInv[4], params[4];
    ComputeProbeVolumeVectors(GetDefaultProbeVolumeRecord(), false, min, sizeInv, params);
    WriteDeviceVector(*device, IDOf("orvan_ProbeVolumeMin"), min);
    WriteDeviceVector(*device, IDOf("orvan_ProbeVolumeSizeInv"), sizeInv);
    WriteDeviceVector(*device, IDOf("orvan_ProbeVolumeParams"), params);
}

void ProbeVolumeState::Apply(const ProbeVolumeRecord& record, bool enabled)
{
    float min[4], sizeInv[4], params[4];
    ComputeProbeVolumeVectors(record, enabled, min, sizeInv, params);
    renderer.WriteVector(IDOf("orvan_ProbeVolumeMin"), min);
    renderer.WriteVector(IDOf("orvan_ProbeVolumeSizeInv"), sizeInv);
    renderer.WriteVector(IDOf("orvan_ProbeVolumeParams"), params);
    renderer.WriteMatrix(IDOf("orvan_ProbeVolumeWorldToObject"), record.worldToVolume);
    // Staged after the writes above have flushed, so no pending node picks up the new texture.
    renderer.GetSheet().SetTextureIDAndDimension(IDOf("orvan_ProbeVolumeSH"), TextureID(record.textureID),
                                                 kTexDimVolume);
}

void ProbeVolumeState::ApplyIndex(const dynamic_array<ProbeVolumeRecord>& records, int index, bool enabled)
{
    // Only a change of index gets through, so successive nodes in the same volume cause no flush.
    if (index == currentIndex)
        return;
    currentIndex = std::int16_t(index);
    // The default is filled in first because GetProbeVolume leaves it in place for an index
    // outside the records.
    ProbeVolumeRecord record = GetDefaultProbeVolumeRecord();
    GetProbeVolume(records, index, record);
    Apply(record, enabled);
}

// Light probe snapshot.

void TakeLightProbeSnapshot(LightProbeSnapshot& out, const LightmapSettings* lightmapSettings,
                            const RenderSettings* renderSettings)
{
    // Reset first, so an early return leaves defaults in the fields not yet filled and nothing
    // from a former snapshot.
    out = LightProbeSnapshot();
    if (renderSettings != nullptr)
        std::memcpy(out.ambient, &renderSettings->GetActiveAmbientProbe(), sizeof(out.ambient));
    if (lightmapSettings == nullptr)
        return;
    out.indirectOutputScale = lightmapSettings->GetGISettings().m_IndirectOutputScale;
    const auto* probes = dynamic_cast<const LightProbes*>(lightmapSettings->GetLightProbes());
    if (probes == nullptr || probes->GetData().GetCount() == 0)
        return;
    // The snapshot keeps pointers into the probes' arrays and copies none of them, so it can be
    // used only while those arrays live and are not reallocated.
    out.probeData = &probes->GetData();
    out.bakedCoefficients = probes->GetBakedCoefficients().data();
    out.bakedCount = int(probes->GetBakedCoefficients().size());
    out.occlusion = probes->GetOcclusion().data();
    out.occlusionCount = int(probes->GetOcclusion().size());
    if (const dynamic_array<SphericalHarmonicsL2>* realtime = probes->GetRealtimeCoefficients())
    {
        out.realtimeCoefficients = realtime->data();
        out.realtimeCount = int(realtime->size());
    }
    out.flags = LightProbeSnapshot::kHasProbeData;
    // A separate flag, as there may be probes without tetrahedra.
    if (!probes->GetData().tetrahedra.empty())
        out.flags |= LightProbeSnapshot::kHasTetrahedra;
}

// Opaque order.

bool CompareRenderObjectsOpaque(const RenderObjectSortState& state, const RenderObject& a, const RenderObject& b)
{
    // The first key that differs decides, and objects equal in all of them answer false, as a sort
    // needs from a strict order.
    const RenderNode& na = state.queue->GetNode(int(a.nodeIndex));
    const RenderNode& nb = state.queue->GetNode(int(b.nodeIndex));
    if (na.rendererData.sortingKey != nb.rendererData.sortingKey)
        return na.rendererData.sortingKey < nb.rendererData.sortingKey;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (state.distanceSort)
    {
        // The top 8 bits are the sign and the upper seven exponent bits, so a band spans a factor
        // of four: 3 and 7 both give 0x40, while 8 gives 0x41. Objects in one band go on to the
        // keys below, which bring equal state together. The bits are compared as unsigned, so
        // negative distances also sort by smaller magnitude first.
        std::uint32_t da, db;
        std::memcpy(&da, &a.distance, 4);
        std::memcpy(&db, &b.distance, 4);
        if ((da >> 24) != (db >> 24))
            return (da >> 24) < (db >> 24);
    }
    // The dynamic index fills the high half and so weighs more: static 3 with dynamic 1 gives
    // 0x00010003.
    const std::uint32_t la =
        std::uint32_t(na.rendererData.lightmapIndex) | (std::uint32_t(na.rendererData.lightmapIndexDynamic) << 16);
    const std::uint32_t lb =
        std::uint32_t(nb.rendererData.lightmapIndex) | (std::uint32_t(nb.rendererData.lightmapIndexDynamic) << 16);
    if (la != lb)
        return la < lb;
    // Larger ids come first, so positive ones precede 0, the value LightmapSTState treats as no
    // static batch.
    if (na.staticBatchMeshID != nb.staticBatchMeshID)
        return na.staticBatchMeshID > nb.staticBatchMeshID;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID;
    if (a.geometryKey != b.geometryKey)
        return a.geometryKey > b.geometryKey;
    // The exact distance decides last, larger values first, whether or not distanceSort is set.
    return a.distance > b.distance;
}
