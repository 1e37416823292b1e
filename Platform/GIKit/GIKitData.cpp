#include "Platform/GIKit/GIKitData.h"

#include "Platform/GIKit/GIKitMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GIKit
{
namespace
{
constexpr float kPi = 3.14159265358979f;

std::uint32_t ReadU32(const void* data, std::size_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(data) + offset, 4);
    return value;
}

std::uint32_t ReadBigU32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void AppendBigU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

template <class T>
void Append(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Lengths checked through 128-bit products: counts from the bytes may be
// large enough that a 64-bit product wraps to a matching length.
bool Holds(std::uint32_t length, std::uint64_t a, std::uint64_t b, std::uint64_t c = 1, std::uint64_t extra = 0)
{
    return (unsigned __int128)a * b * c + extra == length;
}

bool Finite(const float* values, std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Block data is kit memory (16-byte aligned), so typed views are aligned.
template <class T>
const T* View(const DataBlock& block, std::size_t offset)
{
    return reinterpret_cast<const T*>(static_cast<const std::uint8_t*>(block.data) + offset);
}

Float3 Sub(Float3 a, Float3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(Float3 a, Float3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
}  // namespace

bool MakeDataBlock(DataBlock& block, const void* bytes, std::uint32_t length)
{
    block = {};
    if (length == 0)
        return true;
    block.data = Allocate(length, 16);
    if (block.data == nullptr)
        return false;
    std::memcpy(block.data, bytes, length);
    block.length = length;
    return true;
}

void FreeDataBlock(DataBlock& block)
{
    Free(block.data);
    block = {};
}

void FreeBlocks(DataBlock* blocks, int count)
{
    for (int i = count - 1; i >= 0; --i)
        FreeDataBlock(blocks[i]);
}

bool InputWorkspace::Parse()
{
    if (blocks[0].length != 4)
        return false;
    const std::uint64_t n = ReadU32(blocks[0].data, 0);
    if (!Holds(blocks[1].length, n, 24) || !Holds(blocks[2].length, n, 4) || !Holds(blocks[3].length, n, 4))
        return false;
    clusterCount = std::uint32_t(n);
    centresAndNormals = n != 0 ? View<float>(blocks[1], 0) : nullptr;
    areas = n != 0 ? View<float>(blocks[2], 0) : nullptr;
    texelCounts = n != 0 ? View<std::uint32_t>(blocks[3], 0) : nullptr;
    if (!Finite(centresAndNormals, n * 6) || !Finite(areas, n))
        return false;
    for (std::uint64_t i = 0; i < n; ++i)
        if (areas[i] < 0.0f)
            return false;
    return true;
}

bool RadSystemCore::Parse()
{
    if (blocks[0].length != 12)
        return false;
    const std::uint64_t n = ReadU32(blocks[0].data, 0);
    const std::uint64_t w = ReadU32(blocks[0].data, 4);
    const std::uint64_t h = ReadU32(blocks[0].data, 8);
    if (!Holds(blocks[1].length, n, n, 4) || !Holds(blocks[2].length, w, h, 4))
        return false;
    clusterCount = std::uint32_t(n);
    outputWidth = std::uint32_t(w);
    outputHeight = std::uint32_t(h);
    formFactors = n != 0 ? View<float>(blocks[1], 0) : nullptr;
    texelClusters = w * h != 0 ? View<std::int32_t>(blocks[2], 0) : nullptr;
    if (!Finite(formFactors, n * n))
        return false;
    for (std::uint64_t i = 0; i < w * h; ++i)
        if (texelClusters[i] < -1 || texelClusters[i] >= std::int64_t(n))
            return false;
    return true;
}

bool ClusterAlbedoWorkspaceMaterialData::Parse()
{
    if (blocks[0].length < 4)
        return false;
    const std::uint64_t n = ReadU32(blocks[0].data, 0);
    // The header is padded to 16 bytes so the colours stay aligned.
    if (!Holds(blocks[0].length, n, 24, 1, 16) || !Holds(blocks[1].length, n, 4))
        return false;
    clusterCount = std::uint32_t(n);
    colours = n != 0 ? View<float>(blocks[0], 16) : nullptr;
    materialIds = n != 0 ? View<std::uint32_t>(blocks[1], 0) : nullptr;
    return Finite(colours, n * 6);
}

bool RadProbeSetCore::Parse()
{
    if (blocks[0].length != 24)
        return false;
    const std::uint64_t p = ReadU32(blocks[0].data, 0);
    const std::uint64_t n = ReadU32(blocks[0].data, 4);
    std::memcpy(system.words, static_cast<const std::uint8_t*>(blocks[0].data) + 8, 16);
    if (!Holds(blocks[1].length, p, n, 36))
        return false;
    probeCount = std::uint32_t(p);
    clusterCount = std::uint32_t(n);
    rows = p * n != 0 ? View<float>(blocks[1], 0) : nullptr;
    return Finite(rows, p * n * 9);
}

void RGBXTexture::Release()
{
    Free(pixels);
    Delete(this);
}

RGBXTexture* LoadRGBXTexture(const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (size < 12 || std::memcmp(p, "FORM", 4) != 0 || std::memcmp(p + 8, "RGBX", 4) != 0)
        return nullptr;
    const std::uint64_t formEnd = std::uint64_t(ReadBigU32(p + 4)) + 8;
    if (formEnd > size)
        return nullptr;
    std::uint64_t width = 0, height = 0;
    bool haveHeader = false;
    const std::uint8_t* body = nullptr;
    std::uint64_t bodyLength = 0;
    std::uint64_t at = 12;
    while (at + 8 <= formEnd)
    {
        const std::uint64_t length = ReadBigU32(p + at + 4);
        if (length > formEnd - at - 8)
            return nullptr;
        if (std::memcmp(p + at, "BMHD", 4) == 0 && length >= 8)
        {
            width = ReadBigU32(p + at + 8);
            height = ReadBigU32(p + at + 12);
            haveHeader = true;
        }
        else if (std::memcmp(p + at, "BODY", 4) == 0)
        {
            body = p + at + 8;
            bodyLength = length;
        }
        at += 8 + length + (length & 1);
    }
    if (!haveHeader || body == nullptr || (unsigned __int128)width * height * 4 != bodyLength)
        return nullptr;
    RGBXTexture* texture = New<RGBXTexture>();
    if (texture == nullptr)
        return nullptr;
    texture->width = std::uint32_t(width);
    texture->height = std::uint32_t(height);
    if (bodyLength != 0)
    {
        texture->pixels = static_cast<std::uint8_t*>(Allocate(bodyLength, 16));
        if (texture->pixels == nullptr)
        {
            Delete(texture);
            return nullptr;
        }
        std::memcpy(texture->pixels, body, bodyLength);
    }
    return texture;
}

std::vector<std::uint8_t> WriteRGBXTexture(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels)
{
    const std::uint32_t bodyLength = width * height * 4;
    std::vector<std::uint8_t> out;
    out.insert(out.end(), {'F', 'O', 'R', 'M'});
    AppendBigU32(out, 4 + 16 + 8 + bodyLength + (bodyLength & 1));
    out.insert(out.end(), {'R', 'G', 'B', 'X', 'B', 'M', 'H', 'D'});
    AppendBigU32(out, 8);
    AppendBigU32(out, width);
    AppendBigU32(out, height);
    out.insert(out.end(), {'B', 'O', 'D', 'Y'});
    AppendBigU32(out, bodyLength);
    if (bodyLength != 0)
        out.insert(out.end(), pixels, pixels + bodyLength);
    return out;
}

void GetTextureSize(const RadSystemCore& core, int kind, int& width, int& height)
{
    // Albedo, emission and output textures all cover the system's output
    // block; no other kind exists.
    (void)kind;
    width = int(core.outputWidth);
    height = int(core.outputHeight);
}

std::size_t CalcAlbedoBufferSize(const RadSystemCore& core)
{
    return 16 + std::size_t(core.clusterCount) * 16;
}
std::size_t CalcEmissiveBufferSize(const RadSystemCore& core)
{
    return 16 + std::size_t(core.clusterCount) * 16;
}

namespace
{
std::uint32_t MaterialCount(const ClusterAlbedoWorkspaceMaterialData& materials)
{
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < materials.clusterCount; ++i)
        if (materials.materialIds[i] >= count)
            count = materials.materialIds[i] + 1;
    return count;
}

void FillClusterColours(float* colours, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count * 4; ++i)
        colours[i] = (i % 4 == 3) ? 1.0f : 0.0f;
}

void UpdateColours(const ClusterAlbedoWorkspaceMaterialData& materials, const float* overrides,
                   std::uint32_t materialCount, int colourOffset, float* out)
{
    for (std::uint32_t i = 0; i < materials.clusterCount; ++i)
    {
        const std::uint32_t id = materials.materialIds[i];
        const float* stored = materials.colours + i * 6 + colourOffset;
        const float* over = id < materialCount && overrides[id * 4 + 3] >= 0.0f ? overrides + id * 4 : nullptr;
        for (int c = 0; c < 3; ++c)
            out[i * 4 + c] = over != nullptr ? over[c] : stored[c];
        out[i * 4 + 3] = 1.0f;
    }
}
}  // namespace

std::size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& materials)
{
    return 16 + std::size_t(MaterialCount(materials)) * 32;
}

AlbedoBuffer* CreateAlbedoBuffer(const RadSystemCore& core, void* memory)
{
    if (memory == nullptr)
        return nullptr;
    auto* buffer = new (memory) AlbedoBuffer;
    buffer->clusterCount = core.clusterCount;
    buffer->colours = reinterpret_cast<float*>(static_cast<std::uint8_t*>(memory) + 16);
    FillClusterColours(buffer->colours, core.clusterCount);
    return buffer;
}

EmissiveBuffer* CreateEmissiveBuffer(const RadSystemCore& core, void* memory)
{
    if (memory == nullptr)
        return nullptr;
    auto* buffer = new (memory) EmissiveBuffer;
    buffer->clusterCount = core.clusterCount;
    buffer->colours = reinterpret_cast<float*>(static_cast<std::uint8_t*>(memory) + 16);
    FillClusterColours(buffer->colours, core.clusterCount);
    for (std::uint32_t i = 0; i < core.clusterCount; ++i)
        buffer->colours[i * 4 + 3] = 0.0f;
    return buffer;
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData& materials, void* memory)
{
    if (memory == nullptr)
        return nullptr;
    auto* workspace = new (memory) DynamicMaterialWorkspace;
    workspace->materialCount = MaterialCount(materials);
    workspace->albedo = reinterpret_cast<float*>(static_cast<std::uint8_t*>(memory) + 16);
    workspace->emission = workspace->albedo + workspace->materialCount * 4;
    for (std::uint32_t i = 0; i < workspace->materialCount * 4; ++i)
        workspace->albedo[i] = workspace->emission[i] = -1.0f;
    return workspace;
}

void SetMaterialAlbedoColour(DynamicMaterialWorkspace& workspace, std::uint32_t materialId, Float3 colour)
{
    if (materialId >= workspace.materialCount)
        return;
    float* out = workspace.albedo + materialId * 4;
    out[0] = colour.x, out[1] = colour.y, out[2] = colour.z, out[3] = 1.0f;
}

void SetMaterialEmissionColour(DynamicMaterialWorkspace& workspace, std::uint32_t materialId, Float3 colour)
{
    if (materialId >= workspace.materialCount)
        return;
    float* out = workspace.emission + materialId * 4;
    out[0] = colour.x, out[1] = colour.y, out[2] = colour.z, out[3] = 1.0f;
}

bool UpdateAlbedoBuffer(const ClusterAlbedoWorkspaceMaterialData& materials, const DynamicMaterialWorkspace& workspace, AlbedoBuffer& buffer)
{
    if (buffer.clusterCount != materials.clusterCount || workspace.materialCount != MaterialCount(materials))
        return false;
    UpdateColours(materials, workspace.albedo, workspace.materialCount, 0, buffer.colours);
    return true;
}

bool UpdateEmissiveBuffer(const ClusterAlbedoWorkspaceMaterialData& materials, const DynamicMaterialWorkspace& workspace, EmissiveBuffer& buffer)
{
    if (buffer.clusterCount != materials.clusterCount || workspace.materialCount != MaterialCount(materials))
        return false;
    UpdateColours(materials, workspace.emission, workspace.materialCount, 3, buffer.colours);
    return true;
}

float PointToDiscFormFactor(const PrecomputeCluster& receiver, const PrecomputeCluster& sender)
{
    const Float3 d = Sub(sender.centre, receiver.centre);
    const float r2 = Dot(d, d);
    if (r2 <= 0.0f)
        return 0.0f;
    const float r = std::sqrt(r2);
    const float cosReceiver = Dot(receiver.normal, d) / r;
    const float cosSender = -Dot(sender.normal, d) / r;
    if (cosReceiver <= 0.0f || cosSender <= 0.0f)
        return 0.0f;
    return sender.area * cosReceiver * cosSender / (kPi * r2 + sender.area);
}

bool Precompute(const PrecomputeSystem& system, PrecomputedSystem& out)
{
    const std::uint32_t n = std::uint32_t(system.clusters.size());
    if (system.texelClusters.size() != std::size_t(system.outputWidth) * system.outputHeight)
        return false;
    std::vector<std::uint32_t> texelCounts(n, 0);
    for (std::int32_t cluster : system.texelClusters)
    {
        if (cluster < -1 || cluster >= std::int32_t(n))
            return false;
        if (cluster >= 0)
            ++texelCounts[cluster];
    }

    out = {};
    std::vector<std::uint8_t> header, geometry, areas, counts;
    Append(header, n);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const PrecomputeCluster& c = system.clusters[i];
        Append(geometry, c.centre);
        Append(geometry, c.normal);
        Append(areas, c.area);
        Append(counts, texelCounts[i]);
    }
    out.inputWorkspace.blocks = {header, geometry, areas, counts};

    std::vector<std::uint8_t> coreHeader, formFactors, map;
    Append(coreHeader, n);
    Append(coreHeader, system.outputWidth);
    Append(coreHeader, system.outputHeight);
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j < n; ++j)
            Append(formFactors, i == j ? 0.0f : PointToDiscFormFactor(system.clusters[i], system.clusters[j]));
    for (std::int32_t cluster : system.texelClusters)
        Append(map, cluster);
    out.core.blocks = {coreHeader, formFactors, map};

    std::vector<std::uint8_t> colours, ids;
    Append(colours, n);
    colours.resize(16, 0);
    for (const PrecomputeCluster& c : system.clusters)
    {
        Append(colours, c.albedo);
        Append(colours, c.emission);
        Append(ids, c.materialId);
    }
    out.materialData.blocks = {colours, ids};
    return true;
}

void EvaluateSHBasis(Float3 d, float out[9])
{
    out[0] = 0.282095f;
    out[1] = 0.488603f * d.y;
    out[2] = 0.488603f * d.z;
    out[3] = 0.488603f * d.x;
    out[4] = 1.092548f * d.x * d.y;
    out[5] = 1.092548f * d.y * d.z;
    out[6] = 0.315392f * (3.0f * d.z * d.z - 1.0f);
    out[7] = 1.092548f * d.x * d.z;
    out[8] = 0.546274f * (d.x * d.x - d.y * d.y);
}

PrecomputedBlocks PrecomputeProbeSet(const PrecomputeSystem& system, const Guid& systemGuid, const std::vector<Float3>& probePositions)
{
    const std::uint32_t n = std::uint32_t(system.clusters.size());
    const std::uint32_t p = std::uint32_t(probePositions.size());
    std::vector<std::uint8_t> header, rows;
    Append(header, p);
    Append(header, n);
    Append(header, systemGuid);
    for (const Float3& position : probePositions)
        for (const PrecomputeCluster& c : system.clusters)
        {
            // Radiance arrives from each cluster over the solid angle of a
            // disc of its area, foreshortened by its facing.
            const Float3 d = Sub(c.centre, position);
            const float r2 = Dot(d, d);
            float basis[9] = {};
            if (r2 > 0.0f)
            {
                const float r = std::sqrt(r2);
                const Float3 dir{d.x / r, d.y / r, d.z / r};
                const float facing = std::max(0.0f, -Dot(c.normal, dir));
                const float solidAngle = 2.0f * kPi * (1.0f - r / std::sqrt(r2 + c.area / kPi)) * facing;
                EvaluateSHBasis(dir, basis);
                for (float& b : basis)
                    b *= solidAngle;
            }
            for (float b : basis)
                Append(rows, b);
        }
    PrecomputedBlocks out;
    out.blocks = {header, rows, {}, {}, {}};
    return out;
}
}  // namespace GIKit
