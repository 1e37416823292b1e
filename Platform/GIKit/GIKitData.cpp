/*
 * Packs clusters, materials and texel maps into binary blocks, checks such blocks before use, and
 * keeps the run-time colour buffers built on them. Precompute and PrecomputeProbeSet write the
 * layouts that the Parse methods read, so a layout change has to be made on both sides. Parse
 * leaves typed pointers into block memory, which must outlive them. At run time the caller sizes
 * memory with a Calc function, hands it to the matching Create function, sets overrides in the
 * material workspace, then calls an Update function to carry them into a buffer. RGBX texture
 * loading and writing and message routing stand apart from that path.
 */
#include "Platform/GIKit/GIKitData.h"

#include "Platform/GIKit/GIKitMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace GIKit
{
namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr std::uint32_t kRGBXVersion = 1;

// Copies the four bytes because a header or chunk field may sit at an unaligned offset, where a
// direct typed read would be undefined. The value is taken in host byte order.
std::uint32_t ReadU32(const void* data, std::size_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(data) + offset, 4);
    return value;
}

// Writes the raw object bytes, padding included, so T has to be trivially copyable and laid out
// exactly as the readers expect.
template <class T>
void Append(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Lengths checked through 128-bit products: counts from the bytes may be
// large enough that a 64-bit product wraps to a matching length.
bool Holds(std::int32_t length, std::uint64_t a, std::uint64_t b, std::uint64_t c = 1, std::uint64_t extra = 0)
{
    // With a and b both 2^31 and c 4 the product is 2^64, which in 64 bits would wrap to 0 and
    // match an empty block. The match is exact, so surplus bytes fail too.
    return length >= 0 && (unsigned __int128)a * b * c + extra == std::uint64_t(length);
}

// Rejects NaN as well as infinities. With a count of 0 the pointer is never read, so callers may
// pass null for an empty block.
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

// Copies the bytes into a block of its own, to be released with FreeDataBlock. Zero length
// succeeds with null data, which is why the Parse methods test their counts before making a view.
// On failure the block is left empty.
bool MakeDataBlock(DataBlock& block, const void* bytes, std::uint32_t length)
{
    block = {};
    if (length == 0)
        return true;
    // DataBlock keeps its length as a signed 32-bit value, so a larger one would turn negative.
    if (length > std::uint32_t(INT32_MAX))
        return false;
    block.data = Allocate(length, 16);
    if (block.data == nullptr)
        return false;
    std::memcpy(block.data, bytes, length);
    block.length = std::int32_t(length);
    return true;
}

void FreeDataBlock(DataBlock& block)
{
    Free(block.data);
    // Clearing the block leaves no pointer to the freed memory behind.
    block = {};
}

void FreeBlocks(DataBlock* blocks, int count)
{
    for (int i = count - 1; i >= 0; --i)
        FreeDataBlock(blocks[i]);
}

// Block 0 holds a 16-byte prefix and six floats per cluster, blocks 1 and 2 one 4-byte value per
// cluster. Three clusters need lengths of 88, 12 and 12. Members are set before the values are
// checked, so after a false return they must not be used.
bool InputWorkspace::Parse()
{
    // The prefix has to be present before the count can be read from it.
    if (blocks[0].length < 16)
        return false;
    const std::uint64_t n = ReadU32(blocks[0].data, 0);
    // The count is padded to 16 bytes so the geometry stays aligned.
    if (!Holds(blocks[0].length, n, 24, 1, 16) || !Holds(blocks[1].length, n, 4) || !Holds(blocks[2].length, n, 4))
        return false;
    clusterCount = std::uint32_t(n);
    centresAndNormals = n != 0 ? View<float>(blocks[0], 16) : nullptr;
    areas = n != 0 ? View<float>(blocks[1], 0) : nullptr;
    texelCounts = n != 0 ? View<std::uint32_t>(blocks[2], 0) : nullptr;
    if (!Finite(centresAndNormals, n * 6) || !Finite(areas, n))
        return false;
    for (std::uint64_t i = 0; i < n; ++i)
        if (areas[i] < 0.0f)
            return false;
    return true;
}

// The 16 bytes before the size fields in the header are the system id that Precompute writes.
// Block 0 is an n by n float matrix and block 1 one cluster index per output texel.
bool RadSystemCore::Parse()
{
    std::int32_t width, height;
    std::memcpy(&width, header + 16, 4);
    std::memcpy(&height, header + 20, 4);
    const std::uint64_t n = ReadU32(header, 24);
    if (width < 0 || height < 0)
        return false;
    const std::uint64_t w = std::uint64_t(width), h = std::uint64_t(height);
    if (!Holds(blocks[0].length, n, n, 4) || !Holds(blocks[1].length, w, h, 4))
        return false;
    clusterCount = std::uint32_t(n);
    outputWidth = std::uint32_t(w);
    outputHeight = std::uint32_t(h);
    formFactors = n != 0 ? View<float>(blocks[0], 0) : nullptr;
    texelClusters = w * h != 0 ? View<std::int32_t>(blocks[1], 0) : nullptr;
    // The product n * n cannot wrap here, because Holds has already matched it against a 31-bit
    // length.
    if (!Finite(formFactors, n * n))
        return false;
    // An index of -1 marks a texel without a cluster; with 4 clusters the accepted range is -1 to
    // 3. The count is cast to a signed type so that negative indices are not compared as huge
    // unsigned ones.
    for (std::uint64_t i = 0; i < w * h; ++i)
        if (texelClusters[i] < -1 || texelClusters[i] >= std::int64_t(n))
            return false;
    return true;
}

// Six floats per cluster follow the 16-byte prefix, albedo first and emission at offset 3.
// UpdateColours relies on that order.
bool ClusterAlbedoWorkspaceMaterialData::Parse()
{
    if (blocks[0].length < 16)
        return false;
    const std::uint64_t n = ReadU32(blocks[0].data, 0);
    // The count is padded to 16 bytes so the colours stay aligned.
    if (!Holds(blocks[0].length, n, 24, 1, 16) || !Holds(blocks[1].length, n, 4))
        return false;
    clusterCount = std::uint32_t(n);
    colours = n != 0 ? View<float>(blocks[0], 16) : nullptr;
    materialIds = n != 0 ? View<std::uint32_t>(blocks[1], 0) : nullptr;
    // The workspaces hold a slot for every id up to the largest: the ids
    // number the system's materials, no more of them than its clusters.
    for (std::uint64_t i = 0; i < n; ++i)
        if (materialIds[i] >= n)
            return false;
    return Finite(colours, n * 6);
}

// Header layout is probe count, cluster count, then the 16-byte system id. Each probe and cluster
// pair owns nine floats, hence 36 bytes; 2 probes and 5 clusters need 360.
bool RadProbeSetCore::Parse()
{
    const std::uint64_t p = ReadU32(header, 0);
    const std::uint64_t n = ReadU32(header, 4);
    std::memcpy(system.words, header + 8, 16);
    if (!Holds(blocks[0].length, p, n, 36))
        return false;
    probeCount = std::uint32_t(p);
    clusterCount = std::uint32_t(n);
    rows = p * n != 0 ? View<float>(blocks[0], 0) : nullptr;
    return Finite(rows, p * n * 9);
}

// Frees the pixels before the object that points to them. The texture deletes itself, so the
// caller's pointer is dead afterwards.
void RGBXTexture::Release()
{
    Free(pixels);
    Delete(this);
}

// Walks the chunks of a FORM container of type RTEX and copies the pixels out, so the source bytes
// may go once it returns. Null means malformed input, an unsupported version or a failed
// allocation. The caller ends the texture's life with Release.
RGBXTexture* LoadRGBXTexture(const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (size < 12 || std::memcmp(p, "FORM", 4) != 0 || std::memcmp(p + 8, "RTEX", 4) != 0)
        return nullptr;
    // The stored length leaves out the 8 bytes of tag and length before it. Bytes beyond the form
    // are ignored.
    const std::uint64_t formEnd = std::uint64_t(ReadU32(p, 4)) + 8;
    if (formEnd > size)
        return nullptr;
    bool haveVersion = false;
    const std::uint8_t* body = nullptr;
    std::uint64_t bodyLength = 0;
    std::uint64_t at = 12;
    while (at + 8 <= formEnd)
    {
        const std::uint64_t length = ReadU32(p, at + 4);
        // Compared by subtraction, which cannot underflow because the loop condition leaves at
        // least 8 bytes. Past this test the whole chunk lies inside the form, so the reads below
        // need no bounds check of their own.
        if (length > formEnd - at - 8)
            return nullptr;
        // Unknown chunks are skipped, and if VERS or BODY repeats, the last one counts.
        if (std::memcmp(p + at, "VERS", 4) == 0 && length >= 4)
            haveVersion = ReadU32(p, at + 8) == kRGBXVersion;
        else if (std::memcmp(p + at, "BODY", 4) == 0)
        {
            body = p + at + 8;
            bodyLength = length;
        }
        // The next chunk starts where this one ends.
        at += 8 + length;
    }
    // The 16 bytes are the body's own header, and the test also keeps bodyLength - 16 below from
    // wrapping.
    if (!haveVersion || body == nullptr || bodyLength < 16)
        return nullptr;
    const std::uint64_t width = ReadU32(body, 0), height = ReadU32(body, 4);
    // Pixels are 4 bytes each without row padding, so a 2 by 1 texture needs a body of exactly 24
    // bytes.
    if ((unsigned __int128)width * height * 4 != bodyLength - 16)
        return nullptr;
    RGBXTexture* texture = New<RGBXTexture>();
    if (texture == nullptr)
        return nullptr;
    texture->width = std::uint32_t(width);
    texture->height = std::uint32_t(height);
    // A texture with a zero side is valid and gets no pixel allocation.
    if (bodyLength > 16)
    {
        texture->pixels = static_cast<std::uint8_t*>(Allocate(bodyLength - 16, 16));
        if (texture->pixels == nullptr)
        {
            Delete(texture);
            return nullptr;
        }
        std::memcpy(texture->pixels, body + 16, bodyLength - 16);
    }
    return texture;
}

// Consumes the header and the form from the stream, then hands over to the in-memory loader.
RGBXTexture* LoadRGBXTexture(IGeoStream& stream)
{
    std::uint8_t head[12];
    if (stream.Read(head, 12, 1) != 1 || std::memcmp(head, "FORM", 4) != 0 || std::memcmp(head + 8, "RTEX", 4) != 0)
        return nullptr;
    const std::uint64_t formLength = ReadU32(head, 4);
    // The form length counts the 4 type bytes already read as part of the head. Checking the rest
    // against the stream before allocating stops a false length from asking for up to 4 GB.
    if (formLength < 4 || formLength - 4 > stream.BytesLeft())
        return nullptr;
    // The whole form is in the file: read it and parse it in memory.
    std::vector<std::uint8_t> form(12 + (formLength - 4));
    std::memcpy(form.data(), head, 12);
    if (formLength > 4 && stream.Read(form.data() + 12, formLength - 4, 1) != 1)
        return nullptr;
    return LoadRGBXTexture(form.data(), form.size());
}

// Reads in pieces of at most 4096 bytes, so 10000 bytes arrive as 4096, 4096 and 1808. A failure
// yields the bytes read so far rather than an error, so a caller who needs all of them has to
// check the stream afterwards.
std::vector<std::uint8_t> IGeoStream::ReadRemaining()
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[4096];
    for (;;)
    {
        const std::uint64_t left = BytesLeft();
        // The minimum is taken in 64 bits, before narrowing, so a large remainder cannot be cut to
        // a wrong small value.
        const std::size_t want = std::size_t(std::min<std::uint64_t>(sizeof(piece), left));
        if (want == 0 || !IsOk())
            break;
        const std::size_t got = Read(piece, 1, want);
        bytes.insert(bytes.end(), piece, piece + got);
        if (got < want)
            break;
    }
    return bytes;
}

namespace
{
std::atomic<MessageHandler> s_MessageHandler{nullptr};
}

// A null handler brings back the output to stderr.
void SetMessageHandler(MessageHandler handler)
{
    s_MessageHandler.store(handler);
}

void ReportMessage(int level, const char* text)
{
    // Loads the pointer once, so a handler replaced on another thread cannot change between the
    // test and the call.
    if (MessageHandler handler = s_MessageHandler.load())
        handler(level, text);
    else
        std::fprintf(stderr, "GI kit (%d): %s\n", level, text);
}

// Writes the layout LoadRGBXTexture accepts: one VERS chunk, then one BODY chunk. The pixels must
// be tightly packed, 4 bytes per texel.
std::vector<std::uint8_t> WriteRGBXTexture(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels)
{
    const std::uint32_t texelBytes = width * height * 4;
    std::vector<std::uint8_t> out;
    out.reserve(48 + std::size_t(texelBytes));
    auto tag = [&](const char* id) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(id[i]));
    };
    tag("FORM");
    // Sums the type tag (4), the VERS chunk (12), the BODY tag and length (8), the body header
    // (16) and the pixels. A 2 by 1 texture gives 48 here and 56 bytes in all.
    Append(out, std::uint32_t(4 + 12 + 8 + 16 + texelBytes));
    tag("RTEX");
    tag("VERS");
    Append(out, std::uint32_t(4));
    Append(out, kRGBXVersion);
    tag("BODY");
    Append(out, std::uint32_t(16 + texelBytes));
    Append(out, width);
    Append(out, height);
    Append(out, std::uint32_t(0));
    Append(out, std::uint32_t(0));
    if (texelBytes != 0)
        out.insert(out.end(), pixels, pixels + texelBytes);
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

// Room for the buffer record before its colours.
constexpr std::size_t kBufferHeader = 48;

// Each cluster takes 32 bytes: four floats of current colour and four of base colour. For 3
// clusters the colours start at 48, the base at 96, and the total is 144.
std::size_t CalcAlbedoBufferSize(const RadSystemCore& core)
{
    return kBufferHeader + std::size_t(core.clusterCount) * 32;
}
std::size_t CalcEmissiveBufferSize(const RadSystemCore& core)
{
    return kBufferHeader + std::size_t(core.clusterCount) * 32;
}

namespace
{
// Returns the largest id plus one, not the number of distinct ids: 0, 2, 2 gives 3, leaving slot 1
// unused. No clusters give 0.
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

// Picks each cluster's colour by priority: the material override, then the base averaged from a
// texture, then the colour stored with the material data. In the first two a negative fourth
// component means not set. The base pointer may be null; colourOffset selects albedo (0) or
// emission (3).
void UpdateColours(const ClusterAlbedoWorkspaceMaterialData& materials, const float* overrides,
                   std::uint32_t materialCount, int colourOffset, const float* base, float* out)
{
    for (std::uint32_t i = 0; i < materials.clusterCount; ++i)
    {
        const std::uint32_t id = materials.materialIds[i];
        const float* stored = base != nullptr && base[i * 4 + 3] >= 0.0f ? base + i * 4 : materials.colours + i * 6 + colourOffset;
        const float* over = id < materialCount && overrides[id * 4 + 3] >= 0.0f ? overrides + id * 4 : nullptr;
        for (int c = 0; c < 3; ++c)
            out[i * 4 + c] = over != nullptr ? over[c] : stored[c];
        out[i * 4 + 3] = 1.0f;
    }
}


// Places both colour arrays in the caller's memory behind the record, so that memory should be
// 16-byte aligned and as large as the Calc function says.
template <class Buffer>
void LayOutBuffer(Buffer& buffer, const RadSystemCore& core, void* memory)
{
    buffer.clusterCount = core.clusterCount;
    buffer.colours = reinterpret_cast<float*>(static_cast<std::uint8_t*>(memory) + kBufferHeader);
    buffer.base = buffer.colours + std::size_t(core.clusterCount) * 4;
    // Marks every base colour as not set, so the stored material colours apply until FillBase
    // runs.
    for (std::uint32_t i = 0; i < core.clusterCount * 4; ++i)
        buffer.base[i] = -1.0f;
    // Borrowed from the core, whose blocks therefore have to outlive the buffer.
    buffer.texelClusters = core.texelClusters;
    buffer.width = core.outputWidth;
    buffer.height = core.outputHeight;
}

// Per cluster the mean of its drawn texels (alpha above 0), decoded; w = -1
// for a cluster without any, which keeps its stored colour.
template <class Buffer, class Decode>
bool FillBase(Buffer& buffer, const TextureDescription& texture, int mode, Decode decode)
{
    // Every check comes before the first write, so a rejected texture leaves the old base
    // untouched. The row pitch may exceed width * 4 when rows are padded.
    if (mode != kTextureModeRGBA8 || texture.data == nullptr || texture.width != buffer.width || texture.height != buffer.height ||
        buffer.texelClusters == nullptr || texture.rowPitch < texture.width * 4)
        return false;
    // Three colour sums and a texel count per cluster.
    std::vector<float> sums(std::size_t(buffer.clusterCount) * 4, 0.0f);
    for (std::uint32_t y = 0; y < texture.height; ++y)
        for (std::uint32_t x = 0; x < texture.width; ++x)
        {
            const std::int32_t c = buffer.texelClusters[std::size_t(y) * texture.width + x];
            if (c < 0 || std::uint32_t(c) >= buffer.clusterCount)
                continue;
            const std::uint8_t* texel = texture.data + std::size_t(y) * texture.rowPitch + std::size_t(x) * 4;
            // Nothing was drawn there.
            if (texel[3] == 0)
                continue;
            // Decoding comes before averaging because the emissive decode multiplies colour by
            // alpha, and averaging raw bytes first would give another result.
            const Float3 colour = decode(texel);
            float* sum = sums.data() + std::size_t(c) * 4;
            sum[0] += colour.x, sum[1] += colour.y, sum[2] += colour.z, sum[3] += 1.0f;
        }
    for (std::uint32_t c = 0; c < buffer.clusterCount; ++c)
    {
        const float* sum = sums.data() + std::size_t(c) * 4;
        float* base = buffer.base + std::size_t(c) * 4;
        if (sum[3] > 0.0f)
            base[0] = sum[0] / sum[3], base[1] = sum[1] / sum[3], base[2] = sum[2] / sum[3], base[3] = 1.0f;
        else
            base[0] = base[1] = base[2] = 0.0f, base[3] = -1.0f;
    }
    return true;
}
}  // namespace

namespace
{
// The colours follow the record, 16-byte aligned; the record is larger than
// the other buffers' (two pointers), so its room is worked out, not assumed.
constexpr std::size_t kWorkspaceHeader = (sizeof(DynamicMaterialWorkspace) + 15) & ~std::size_t(15);
}  // namespace

// The colours start at a fixed offset, so a record that outgrew it would be overwritten by them.
static_assert(sizeof(AlbedoBuffer) <= kBufferHeader && sizeof(EmissiveBuffer) <= kBufferHeader, "the colours follow the record");

// Each material takes 32 bytes, four floats for the albedo override and four for the emission. A
// 24-byte record, for example, has its room rounded up to 32.
std::size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& materials)
{
    return kWorkspaceHeader + std::size_t(MaterialCount(materials)) * 32;
}

AlbedoBuffer* CreateAlbedoBuffer(const RadSystemCore& core, void* memory)
{
    if (memory == nullptr)
        return nullptr;
    auto* buffer = new (memory) AlbedoBuffer;
    LayOutBuffer(*buffer, core, memory);
    FillClusterColours(buffer->colours, core.clusterCount);
    return buffer;
}

EmissiveBuffer* CreateEmissiveBuffer(const RadSystemCore& core, void* memory)
{
    if (memory == nullptr)
        return nullptr;
    auto* buffer = new (memory) EmissiveBuffer;
    LayOutBuffer(*buffer, core, memory);
    FillClusterColours(buffer->colours, core.clusterCount);
    // Unlike albedo, emission starts with a fourth component of 0; the first successful
    // UpdateEmissiveBuffer sets it to 1.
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
    workspace->albedo = reinterpret_cast<float*>(static_cast<std::uint8_t*>(memory) + kWorkspaceHeader);
    workspace->emission = workspace->albedo + workspace->materialCount * 4;
    // Starts with no overrides, since UpdateColours skips a slot whose fourth component is
    // negative.
    for (std::uint32_t i = 0; i < workspace->materialCount * 4; ++i)
        workspace->albedo[i] = workspace->emission[i] = -1.0f;
    return workspace;
}

// Stores an override and marks it set through the fourth component. Ids out of range are ignored
// silently, and a buffer shows the change only after its next update.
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
    // A workspace or buffer sized for other material data would be indexed wrongly. Only the
    // counts are compared, so equal counts from different data pass.
    if (buffer.clusterCount != materials.clusterCount || workspace.materialCount != MaterialCount(materials))
        return false;
    UpdateColours(materials, workspace.albedo, workspace.materialCount, 0, buffer.base, buffer.colours);
    return true;
}

bool UpdateEmissiveBuffer(const ClusterAlbedoWorkspaceMaterialData& materials, const DynamicMaterialWorkspace& workspace, EmissiveBuffer& buffer)
{
    if (buffer.clusterCount != materials.clusterCount || workspace.materialCount != MaterialCount(materials))
        return false;
    UpdateColours(materials, workspace.emission, workspace.materialCount, 3, buffer.base, buffer.colours);
    return true;
}

bool InitialiseAlbedoBufferFromTexture(const DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materials,
                                       const TextureDescription& texture, int mode, AlbedoBuffer& buffer)
{
    const auto decode = [](const std::uint8_t* t) { return Float3{t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f}; };
    // The base has to be filled first because the update reads it. If the update then refuses, the
    // base is already replaced while the colours are still the old ones.
    return FillBase(buffer, texture, mode, decode) && UpdateAlbedoBuffer(materials, workspace, buffer);
}

bool InitialiseEmissiveBufferFromTexture(const DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materials,
                                         const TextureDescription& texture, int mode, EmissiveBuffer& buffer, float maximum)
{
    if (!std::isfinite(maximum) || maximum < 0.0f)
        return false;
    // Alpha acts as a shared brightness scale up to maximum. With maximum 10, the texel (255, 51,
    // 0, 51) has m = 2 and decodes to (2, 0.4, 0).
    const auto decode = [maximum](const std::uint8_t* t) {
        const float m = t[3] / 255.0f * maximum;
        return Float3{t[0] / 255.0f * m, t[1] / 255.0f * m, t[2] / 255.0f * m};
    };
    return FillBase(buffer, texture, mode, decode) && UpdateEmissiveBuffer(materials, workspace, buffer);
}

// Sizes the scratch memory MatchMaterials fills: 16 bytes it leaves alone, then one 32-bit mark
// per material.
std::size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& materials)
{
    return 16 + std::size_t(MaterialCount(materials)) * 4;
}

namespace
{
bool IsAny(const Guid& guid)
{
    return guid.words[0] == ~0u && guid.words[1] == ~0u && guid.words[2] == ~0u && guid.words[3] == ~0u;
}
// A GUID with all bits set matches every material; otherwise the id sits in the first word and the
// rest must be zero. As MatchMaterials wants all three GUIDs to match the same id, an instance of
// 2 with a mesh of 3 selects nothing.
bool Matches(const Guid& guid, std::uint32_t materialId)
{
    return IsAny(guid) || (guid.words[0] == materialId && guid.words[1] == 0 && guid.words[2] == 0 && guid.words[3] == 0);
}
// Marks, in the lookup, the materials all three GUIDs match; their count.
std::uint32_t MatchMaterials(const DynamicMaterialWorkspace& workspace, const Guid& instance, const Guid& mesh, const Guid& material,
                             void* lookup)
{
    auto* marks = static_cast<std::uint32_t*>(lookup) + 4;
    std::uint32_t count = 0;
    for (std::uint32_t m = 0; m < workspace.materialCount; ++m)
    {
        marks[m] = Matches(instance, m) && Matches(mesh, m) && Matches(material, m) ? 1u : 0u;
        count += marks[m];
    }
    return count;
}
}  // namespace

// Gives matching materials a black emission override, which replaces their stored emission at the
// next update. Overrides already set keep their colour. False means a null lookup, a count
// mismatch or no matching material.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materials,
                                         const Guid& instance, const Guid& mesh, const Guid& material, void* lookup)
{
    if (lookup == nullptr || workspace.materialCount != MaterialCount(materials))
        return false;
    if (MatchMaterials(workspace, instance, mesh, material, lookup) == 0)
        return false;
    const auto* marks = static_cast<const std::uint32_t*>(lookup) + 4;
    for (std::uint32_t m = 0; m < workspace.materialCount; ++m)
        if (marks[m] != 0 && workspace.emission[m * 4 + 3] < 0.0f)
            workspace.emission[m * 4] = workspace.emission[m * 4 + 1] = workspace.emission[m * 4 + 2] = 0.0f,
            workspace.emission[m * 4 + 3] = 1.0f;
    return true;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materials,
                               const Guid& instance, const Guid& mesh, const Guid& material, Float3 colour, void* lookup)
{
    // Non-finite colours are refused here, before they can spread into the buffers.
    if (lookup == nullptr || workspace.materialCount != MaterialCount(materials) || !std::isfinite(colour.x) ||
        !std::isfinite(colour.y) || !std::isfinite(colour.z))
        return false;
    if (MatchMaterials(workspace, instance, mesh, material, lookup) == 0)
        return false;
    const auto* marks = static_cast<const std::uint32_t*>(lookup) + 4;
    for (std::uint32_t m = 0; m < workspace.materialCount; ++m)
        if (marks[m] != 0)
            SetMaterialEmissionColour(workspace, m, colour);
    return true;
}

// Share of the receiver's view taken by a disc of the sender's area. Two clusters facing each
// other at distance 1, the sender with area pi, give pi / (pi + pi) = 0.5. The area in the
// denominator keeps the result below 1 as they come close.
float PointToDiscFormFactor(const PrecomputeCluster& receiver, const PrecomputeCluster& sender)
{
    const Float3 d = Sub(sender.centre, receiver.centre);
    const float r2 = Dot(d, d);
    // Coinciding centres have no direction, and dividing by r would fail.
    if (r2 <= 0.0f)
        return 0.0f;
    const float r = std::sqrt(r2);
    const float cosReceiver = Dot(receiver.normal, d) / r;
    // Negated because d runs from receiver to sender, so a sender facing the receiver has its
    // normal against d.
    const float cosSender = -Dot(sender.normal, d) / r;
    if (cosReceiver <= 0.0f || cosSender <= 0.0f)
        return 0.0f;
    return sender.area * cosReceiver * cosSender / (kPi * r2 + sender.area);
}

// Checks the whole input before touching out, so a false return leaves the previous result in
// place. The limits mirror those the Parse methods enforce.
bool Precompute(const PrecomputeSystem& system, const Guid& systemId, PrecomputedSystem& out)
{
    const std::uint32_t n = std::uint32_t(system.clusters.size());
    if (system.texelClusters.size() != std::size_t(system.outputWidth) * system.outputHeight ||
        system.outputWidth > std::uint32_t(INT32_MAX) || system.outputHeight > std::uint32_t(INT32_MAX))
        return false;
    std::vector<std::uint32_t> texelCounts(n, 0);
    for (std::int32_t cluster : system.texelClusters)
    {
        if (cluster < -1 || cluster >= std::int32_t(n))
            return false;
        if (cluster >= 0)
            ++texelCounts[cluster];
    }
    for (const PrecomputeCluster& cluster : system.clusters)
        if (cluster.materialId >= n)
            return false;

    out = {};
    std::vector<std::uint8_t> idHeader;
    Append(idHeader, systemId);
    std::vector<std::uint8_t> geometry, areas, counts;
    Append(geometry, n);
    // Pads the count to the 16-byte prefix that InputWorkspace::Parse skips.
    geometry.resize(16, 0);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const PrecomputeCluster& c = system.clusters[i];
        Append(geometry, c.centre);
        Append(geometry, c.normal);
        Append(areas, c.area);
        Append(counts, texelCounts[i]);
    }
    out.inputWorkspace.header = idHeader;
    out.inputWorkspace.blocks = {geometry, areas, counts, {}};

    std::vector<std::uint8_t> coreHeader = idHeader, formFactors, map, texelValues;
    Append(coreHeader, std::int32_t(system.outputWidth));
    Append(coreHeader, std::int32_t(system.outputHeight));
    Append(coreHeader, n);
    coreHeader.resize(RadSystemCore::kHeaderSize, 0);
    // Row i is the receiver and column j the sender. The matrix is not symmetric, since each entry
    // uses the sender's area, and a flat cluster gives itself nothing.
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j < n; ++j)
            Append(formFactors, i == j ? 0.0f : PointToDiscFormFactor(system.clusters[i], system.clusters[j]));
    for (std::int32_t cluster : system.texelClusters)
    {
        Append(map, cluster);
        // Per-texel debug values: the texel's cluster area.
        Append(texelValues, cluster >= 0 ? system.clusters[cluster].area : 0.0f);
    }
    out.core.header = coreHeader;
    out.core.blocks = {formFactors, map, texelValues};

    std::vector<std::uint8_t> colours, ids;
    Append(colours, n);
    colours.resize(16, 0);
    for (const PrecomputeCluster& c : system.clusters)
    {
        Append(colours, c.albedo);
        Append(colours, c.emission);
        Append(ids, c.materialId);
    }
    out.materialData.header = idHeader;
    out.materialData.blocks = {colours, ids};
    return true;
}

// Real spherical harmonics of bands 0 to 2; d must have unit length. For (0, 0, 1) out[0] is
// 0.282095, out[2] 0.488603, out[6] 0.630784 and the rest 0.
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

// Writes nine floats per pair, probe by probe and cluster by cluster within it, so a pair starts
// at float (probe * n + cluster) * 9.
PrecomputedBlocks PrecomputeProbeSet(const PrecomputeSystem& system, const Guid& systemGuid, const std::vector<Float3>& probePositions)
{
    const std::uint32_t n = std::uint32_t(system.clusters.size());
    const std::uint32_t p = std::uint32_t(probePositions.size());
    std::vector<std::uint8_t> header, rows;
    Append(header, p);
    Append(header, n);
    Append(header, systemGuid);
    header.resize(RadProbeSetCore::kHeaderSize, 0);
    for (const Float3& position : probePositions)
        for (const PrecomputeCluster& c : system.clusters)
        {
            // Radiance arrives from each cluster over the solid angle of a
            // disc of its area, foreshortened by its facing.
            const Float3 d = Sub(c.centre, position);
            const float r2 = Dot(d, d);
            // Stays all zero for a cluster centred on the probe, yet is still appended, because
            // skipping it would shift every later row.
            float basis[9] = {};
            if (r2 > 0.0f)
            {
                const float r = std::sqrt(r2);
                const Float3 dir{d.x / r, d.y / r, d.z / r};
                // Clusters turned away from the probe are clamped to 0 rather than adding negative
                // light.
                const float facing = std::max(0.0f, -Dot(c.normal, dir));
                // The disc's squared radius is area / pi. At r = 1 with area 3 * pi the root is 2,
                // so a cluster facing the probe covers 2 * pi * (1 - 0.5) = pi.
                const float solidAngle = 2.0f * kPi * (1.0f - r / std::sqrt(r2 + c.area / kPi)) * facing;
                EvaluateSHBasis(dir, basis);
                for (float& b : basis)
                    b *= solidAngle;
            }
            for (float b : basis)
                Append(rows, b);
        }
    PrecomputedBlocks out;
    out.header = header;
    out.blocks = {rows, {}, {}, {}, {}};
    return out;
}
}  // namespace GIKit
