#pragma once
// The GI kit's precomputed objects, the per-system buffers it lights from,
// and the precompute that makes the objects. Layouts are in README.md.
//
// Every object is a list of data blocks whose bytes it owns (kit memory).
// Parse checks each block's length against the counts it carries before any
// read, and refuses inconsistent counts, so an object that parsed can be
// solved without further checks. Any thread; objects are not shared while
// being built.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace GIKit
{
struct Guid
{
    std::uint32_t words[4] = {};
    friend bool operator==(const Guid& a, const Guid& b)
    {
        return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] && a.words[3] == b.words[3];
    }
    friend bool operator!=(const Guid& a, const Guid& b) { return !(a == b); }
    friend bool operator<(const Guid& a, const Guid& b)
    {
        for (int i = 0; i < 4; ++i)
            if (a.words[i] != b.words[i])
                return a.words[i] < b.words[i];
        return false;
    }
};

struct Float3
{
    float x = 0, y = 0, z = 0;
};

// Kit memory; a length-0 block has no buffer. Type and platform are kept
// as the file gives them.
struct DataBlock
{
    void* data = nullptr;
    std::int32_t length = 0;
    std::uint16_t type = 0;
    std::uint16_t platform = 0;
};

// Copies length bytes into a new block; false when the kit has no memory.
bool MakeDataBlock(DataBlock& block, const void* bytes, std::uint32_t length);
void FreeDataBlock(DataBlock& block);

constexpr std::uint32_t kObjectMagic = 0xAD105174u;
constexpr std::uint32_t kObjectVersion = 1;

// Geometry of a system's clusters: centres and normals, areas, texel
// counts.
struct InputWorkspace
{
    static constexpr int kBlockCount = 4;
    static constexpr int kHeaderSize = 16;  // the system id
    std::uint8_t header[kHeaderSize] = {};
    DataBlock blocks[kBlockCount];

    std::uint32_t clusterCount = 0;
    const float* centresAndNormals = nullptr;  // 6 floats per cluster
    const float* areas = nullptr;
    const std::uint32_t* texelCounts = nullptr;

    bool Parse();
};

// Form factors and the output map of a system.
struct RadSystemCore
{
    static constexpr int kBlockCount = 3;
    // System id, output width and height (int32), cluster count (u32).
    static constexpr int kHeaderSize = 48;
    std::uint8_t header[kHeaderSize] = {};
    DataBlock blocks[kBlockCount];

    std::uint32_t clusterCount = 0;
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    const float* formFactors = nullptr;   // row i: what cluster i receives from each cluster
    const std::int32_t* texelClusters = nullptr;  // -1: no cluster
    // Block 2 (per-texel values the solve does not need) may be absent.

    bool Parse();
};

// Stored cluster albedo and emission (linear RGB) and material ids.
struct ClusterAlbedoWorkspaceMaterialData
{
    static constexpr int kBlockCount = 2;
    static constexpr int kHeaderSize = 16;  // the system id
    std::uint8_t header[kHeaderSize] = {};
    DataBlock blocks[kBlockCount];

    std::uint32_t clusterCount = 0;
    const float* colours = nullptr;  // albedo RGB then emission RGB per cluster
    const std::uint32_t* materialIds = nullptr;

    bool Parse();
};

// The transfer from every cluster of one system to the SH L2 of each probe.
struct RadProbeSetCore
{
    static constexpr int kBlockCount = 5;
    // Probe count, cluster count (u32 each), the lighting system's GUID.
    static constexpr int kHeaderSize = 128;
    std::uint8_t header[kHeaderSize] = {};
    DataBlock blocks[kBlockCount];

    std::uint32_t probeCount = 0;
    std::uint32_t clusterCount = 0;
    Guid system;  // whose clusters light the probes
    const float* rows = nullptr;  // probe, cluster, 9 basis weights

    bool Parse();
};

void FreeBlocks(DataBlock* blocks, int count);

// An 8-bit RGBX image (the directionality seed of a system's atlas block).
class RGBXTexture
{
public:
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t* pixels = nullptr;  // width x height x 4, kit memory

    // Destroys and frees the object through the kit.
    void Release();
};

// What the kit reads its files through. ReadRemaining reads what is left
// of the stream, in pieces, stopping at the first short read, so it ends on
// any stream; BytesLeft bounds sizes a file claims (unknown: the maximum).
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    virtual std::size_t Write(const void* source, std::size_t size, std::size_t count) = 0;
    // Whole elements read.
    virtual std::size_t Read(void* destination, std::size_t size, std::size_t count) = 0;
    virtual std::vector<std::uint8_t> ReadRemaining();
    virtual std::uint64_t GetPosition() const = 0;
    virtual bool SetPosition(std::uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
    virtual std::uint64_t BytesLeft() const { return UINT64_MAX; }
};

// The kit's messages; level 16 is an error. Without a handler they go to
// standard error.
using MessageHandler = void (*)(int level, const char* text);
void SetMessageHandler(MessageHandler handler);
void ReportMessage(int level, const char* text);
constexpr int kMessageError = 16;

// Reads the IFF form "RTEX" (chunks "VERS" with a 32-bit version, "BODY"
// with width, height, two spare words and the texels; lengths and values
// little-endian). Null for a malformed form or no kit memory.
RGBXTexture* LoadRGBXTexture(const void* bytes, std::size_t size);
// The same form from a stream, its sizes bounded by the bytes left.
RGBXTexture* LoadRGBXTexture(IGeoStream& stream);
std::vector<std::uint8_t> WriteRGBXTexture(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels);

// Texture kinds of GetTextureSize.
constexpr int kTextureKindAlbedo = 1;
void GetTextureSize(const RadSystemCore& core, int kind, int& width, int& height);

// Per-cluster albedo and emission as the solve reads them (linear RGB and
// a spare fourth float).
// Both keep, after the colours, the per-cluster base a texture gave them
// (w < 0: none, the stored colour stands) and the core's texel map.
struct AlbedoBuffer
{
    std::uint32_t clusterCount = 0;
    float* colours = nullptr;  // 4 floats per cluster, after the header
    float* base = nullptr;     // likewise
    const std::int32_t* texelClusters = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct EmissiveBuffer
{
    std::uint32_t clusterCount = 0;
    float* colours = nullptr;
    float* base = nullptr;
    const std::int32_t* texelClusters = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// RGBA8 texels covering a system's output block, rows at the pitch.
struct TextureDescription
{
    const std::uint8_t* data = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rowPitch = 0;
};
constexpr int kTextureModeRGBA8 = 1;
// Per-material overrides of the stored colours.
struct DynamicMaterialWorkspace
{
    std::uint32_t materialCount = 0;
    float* albedo = nullptr;    // 4 floats per material, w < 0: stored colour
    float* emission = nullptr;  // likewise
};

std::size_t CalcAlbedoBufferSize(const RadSystemCore& core);
std::size_t CalcEmissiveBufferSize(const RadSystemCore& core);
std::size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& materials);
// Build in caller memory of the calculated size (16-byte aligned); the
// buffers start from the stored colours of materials when it matches.
AlbedoBuffer* CreateAlbedoBuffer(const RadSystemCore& core, void* memory);
EmissiveBuffer* CreateEmissiveBuffer(const RadSystemCore& core, void* memory);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData& materials, void* memory);

// Overrides one material's colour (linear RGB); ids outside the workspace
// are ignored.
void SetMaterialAlbedoColour(DynamicMaterialWorkspace& workspace, std::uint32_t materialId, Float3 colour);
void SetMaterialEmissionColour(DynamicMaterialWorkspace& workspace, std::uint32_t materialId, Float3 colour);
// Rewrites the buffers from the stored colours and the overrides. False
// when the counts of the three do not match.
bool UpdateAlbedoBuffer(const ClusterAlbedoWorkspaceMaterialData& materials, const DynamicMaterialWorkspace& workspace, AlbedoBuffer& buffer);
bool UpdateEmissiveBuffer(const ClusterAlbedoWorkspaceMaterialData& materials, const DynamicMaterialWorkspace& workspace, EmissiveBuffer& buffer);

// The base colour of each cluster from the drawn texels (alpha above 0)
// the core maps to it: albedo as RGB / 255 (linear), emission as RGBM with
// alpha times maximum as the range; a cluster with none keeps its stored
// colour. Then the buffer is rewritten as by the updates.
// False for another size or mode than the buffer's.
bool InitialiseAlbedoBufferFromTexture(const DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materials,
                                       const TextureDescription& texture, int mode, AlbedoBuffer& buffer);
bool InitialiseEmissiveBufferFromTexture(const DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materials,
                                         const TextureDescription& texture, int mode, EmissiveBuffer& buffer, float maximum);

// Material GUIDs: a material's is its id in the first word, the other three
// words 0; a GUID with every bit set matches any. The lookup workspace is
// caller memory of the calculated size.
std::size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& materials);
// Marks the materials of the instance as emissive with their own colour
// from now on; false when none matches.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materials,
                                         const Guid& instance, const Guid& mesh, const Guid& material, void* lookup);
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materials,
                               const Guid& instance, const Guid& mesh, const Guid& material, Float3 colour, void* lookup);

// What the precompute makes objects from.
struct PrecomputeCluster
{
    Float3 centre;
    Float3 normal;  // unit length
    float area = 1.0f;
    Float3 albedo;
    Float3 emission;
    std::uint32_t materialId = 0;
};
struct PrecomputeSystem
{
    std::vector<PrecomputeCluster> clusters;
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    std::vector<std::int32_t> texelClusters;  // outputWidth x outputHeight
};
// Header and block bytes of each object, ready to be written to files or
// parsed.
struct PrecomputedBlocks
{
    std::vector<std::uint8_t> header;
    std::vector<std::vector<std::uint8_t>> blocks;
};
struct PrecomputedSystem
{
    PrecomputedBlocks inputWorkspace;
    PrecomputedBlocks core;
    PrecomputedBlocks materialData;
};

// The form factor from a receiving point to a disc of the sender's area.
float PointToDiscFormFactor(const PrecomputeCluster& receiver, const PrecomputeCluster& sender);
// False when the texel map does not match the output size or names a
// cluster that does not exist, or a material id is not below the cluster
// count.
bool Precompute(const PrecomputeSystem& system, const Guid& systemId, PrecomputedSystem& out);
PrecomputedBlocks PrecomputeProbeSet(const PrecomputeSystem& system, const Guid& systemGuid, const std::vector<Float3>& probePositions);

// Copies precomputed bytes into an object's header and blocks and parses it.
template <class T>
bool BuildObject(const PrecomputedBlocks& source, T& object)
{
    if (source.header.size() != sizeof(object.header))
        return false;
    std::memcpy(object.header, source.header.data(), sizeof(object.header));
    for (int i = 0; i < T::kBlockCount; ++i)
    {
        const std::vector<std::uint8_t>* bytes = i < int(source.blocks.size()) ? &source.blocks[i] : nullptr;
        if (!MakeDataBlock(object.blocks[i], bytes != nullptr ? bytes->data() : nullptr, bytes != nullptr ? std::uint32_t(bytes->size()) : 0))
        {
            FreeBlocks(object.blocks, T::kBlockCount);
            return false;
        }
    }
    if (object.Parse())
        return true;
    FreeBlocks(object.blocks, T::kBlockCount);
    return false;
}

// SH L2 basis (real, orthonormal) of a unit direction.
void EvaluateSHBasis(Float3 direction, float out[9]);
}  // namespace GIKit
