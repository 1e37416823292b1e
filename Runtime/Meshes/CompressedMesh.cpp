/*
 * Turns a mesh, and separately a rotation curve, into streams of values with few bits each, and
 * back. The bit writer and reader at the bottom move single bits; the packed vector builds floats,
 * integers and quaternions on them and keeps the item count, bit width and range needed to decode.
 * Compressing pulls each vertex channel out as plain floats and packs it. Decompressing first
 * checks that the counts agree, then resizes the mesh, and after that writes the channels through
 * pointers into the new vertex memory. Both directions must walk the streams in the same order,
 * since the data holds no markers between vertices, texture coordinate sets or keys.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Values lie one after another in one bit stream, least significant bit
// first; bit i is bit (i mod 8) of byte (i div 8).
class BitWriter
{
public:
    // Keeps a reference, so the array must outlive the writer. The array must already have its
    // full size, because writing does not grow it.
    BitWriter(dynamic_array<std::uint8_t>& bytes, std::uint64_t bitPosition = 0)
        : m_Bytes(bytes), m_Position(bitPosition)
    {
    }
    // Example: value 5 (binary 101) in 3 bits from position 6 sets bit 6 of byte 0, leaves bit 7,
    // and sets bit 0 of byte 1. Bits of the value above the given width are dropped.
    void Write(std::uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Position)
        {
            // Bits are only ever set here, so the target bytes must be zero beforehand; ResetData
            // and PackQuaternions see to that.
            if (((value >> i) & 1u) != 0)
                m_Bytes[std::size_t(m_Position >> 3)] |= std::uint8_t(1u << (m_Position & 7));
        }
    }

private:
    dynamic_array<std::uint8_t>& m_Bytes;
    std::uint64_t m_Position;
};

// Bits past the stored bytes read as 0.
class BitReader
{
public:
    // A start position other than 0 lets a caller begin inside a stream, as UnpackFloats does for
    // its first item.
    BitReader(const dynamic_array<std::uint8_t>& bytes, std::uint64_t bitPosition = 0)
        : m_Bytes(bytes), m_Position(bitPosition)
    {
    }
    // With 0 bits this returns 0 and does not advance, which is how a vector of equal values is
    // read without any data. The width must not exceed 32, since the result and the shift are 32
    // bits wide.
    std::uint32_t Read(int bits)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Position)
        {
            const std::uint64_t byte = m_Position >> 3;
            if (byte < m_Bytes.size() && ((m_Bytes[std::size_t(byte)] >> (m_Position & 7)) & 1u) != 0)
                value |= 1u << i;
        }
        return value;
    }

private:
    const dynamic_array<std::uint8_t>& m_Bytes;
    std::uint64_t m_Position;
};

// The largest value that fits the width, such as 255 for 8 bits. The shift is done in 64 bits so
// that a width of 32 works as well; a width of 0 gives 0, which callers must not divide by.
std::uint64_t MaxValue(int bits)
{
    return (std::uint64_t(1) << bits) - 1;
}

// Call after the item count and bit size are set, since the byte count comes from them. Clearing
// first makes the resize zero every byte, including those of an earlier packing.
void ResetData(PackedBitVector& vector)
{
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(std::size_t(vector.GetNeededByteCount()), 0);
}

// Meshes index their vertices with 16 bits: more vertices cannot be drawn,
// and counts from damaged data must not size allocations.
constexpr std::uint32_t kMaxCompressedVertices = 65536;
// The same bound for the index count, so a record that claims items with bit size 0, and so needs
// no bytes, cannot ask for an unbounded index buffer.
constexpr std::uint32_t kMaxCompressedIndices = 1u << 24;

// The first values of an integer vector, at most limit of them.
void UnpackLeadingInts(const PackedBitVector& vector, std::uint64_t limit, dynamic_array<std::uint32_t>& out)
{
    const int bits = std::min<int>(vector.m_BitSize, 32);
    // The item count alone proves nothing about the stored data: with bit size 0 any count needs
    // zero bytes. The limit therefore bounds the allocation.
    out.resize_initialized(std::size_t(std::min<std::uint64_t>(vector.m_NumItems, limit)), 0);
    BitReader reader(vector.m_Data);
    for (std::uint32_t& value : out)
        value = reader.Read(bits);
}

// A channel as tightly packed floats of the given dimension.
bool ExtractFloats(const VertexData& vertices, int channel, int dimension, dynamic_array<float>& out)
{
    const std::uint32_t count = vertices.GetVertexCount();
    // On failure the output keeps whatever it held before, so callers that reuse one array must
    // look at the result before reading it.
    if (vertices.GetData() == nullptr || !vertices.GetChannel(channel).IsValid() || count == 0)
        return false;
    out.resize_initialized(std::size_t(count) * dimension, 0.0f);
    VertexData view;
    // The view describes the output array as vertex data with this one channel in float format, so
    // the general channel copy deals with the source's streams and layout.
    InitChannelView(view, out.data(), count, channel, {kVertexFormatFloat, std::uint8_t(dimension)});
    CopyVertexChannels(count, 1u << channel, vertices.GetChannels(), vertices.GetStreams(), vertices.GetData(),
                       view.GetStreams(), view.GetChannels(), view.GetData());
    return true;
}

// x and y of each vector, and the signs of the given components (1 when
// above 0).
void PackDirections(const dynamic_array<float>& values, int dimension, int signCount, int bits,
                    PackedBitVector& directions, PackedBitVector& signs)
{
    // Only the signs of the components from the third on survive, not their size. Dimension 3 with
    // one sign suits normals (z); dimension 4 with two signs suits tangents (z, then w). The
    // vector (0.6, 0, -0.8) becomes 0.6, 0 and sign 0.
    const std::size_t count = values.size() / std::size_t(dimension);
    dynamic_array<float> xy(kMemTempAlloc);
    dynamic_array<std::uint32_t> signBits(kMemTempAlloc);
    xy.reserve(count * 2);
    signBits.reserve(count * std::size_t(signCount));
    for (std::size_t v = 0; v < count; ++v)
    {
        const float* p = values.data() + v * std::size_t(dimension);
        xy.push_back(p[0]);
        xy.push_back(p[1]);
        for (int s = 0; s < signCount; ++s)
            signBits.push_back(p[2 + s] > 0.0f ? 1u : 0u);
    }
    // One chunk is an x and y pair, 8 bytes. Both share one range, taken from the smallest and
    // largest value over all vectors.
    directions.PackFloats(xy.data(), 2, 8, int(count), bits, false);
    signs.PackInts(signBits.data(), signBits.size());
}

// Unit vectors from x and y; z from the sign. x and y that leave no room
// for z are normalised.
void UnpackDirections(const PackedBitVector& directions, const dynamic_array<std::uint32_t>& signs, int signStride,
                      std::uint32_t count, std::uint8_t* out, std::uint32_t stride, bool withW)
{
    // Expects two directions per vertex and signStride signs per vertex. UnpackFloats writes every
    // stored item into an array sized for count, so the exact counts demanded by IsConsistent are
    // what keep it inside.
    dynamic_array<float> xy(kMemTempAlloc);
    xy.resize_initialized(std::size_t(count) * 2, 0.0f);
    directions.UnpackFloats(xy.data(), 2, 8);
    for (std::uint32_t v = 0; v < count; ++v)
    {
        float x = xy[std::size_t(v) * 2];
        float y = xy[std::size_t(v) * 2 + 1];
        // For a unit vector this is z squared. With x 0.6 and y 0 it is 0.64, so z is 0.8, and a
        // sign of 0 turns it into -0.8.
        const float q = 1.0f - x * x - y * y;
        float z = 0.0f;
        if (q >= 0.0f)
            z = std::sqrt(q);
        else
        {
            // Quantising can push x and y slightly outside the unit circle. Here the sum of
            // squares is above 1, so the length cannot be zero; z stays 0.
            const float length = std::sqrt(x * x + y * y);
            x /= length;
            y /= length;
        }
        const std::size_t signIndex = std::size_t(v) * std::size_t(signStride);
        if (signs[signIndex] == 0)
            z = -z;
        float result[4] = {x, y, z, 0.0f};
        // For tangents the signs alternate z, w, so w is the entry after z. It is rebuilt as 1 or
        // -1.
        if (withW)
            result[3] = signs[signIndex + 1] != 0 ? 1.0f : -1.0f;
        // Copies 16 bytes with w and 12 without, leaving the other channels that share the vertex
        // stride untouched.
        std::memcpy(out + std::size_t(v) * stride, result, withW ? 16 : 12);
    }
}
}  // namespace

// PackedBitVector ----------------------------------------------------------------

void PackedBitVector::PackFloats(const float* values, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                 bool adjust)
{
    const auto* base = reinterpret_cast<const std::uint8_t*>(values);
    // Chunks are addressed in bytes, so floats can be picked out of interleaved data; the copy
    // avoids any demand on alignment.
    auto valueAt = [&](int chunk, int item) {
        float value;
        std::memcpy(&value, base + std::size_t(chunk) * std::size_t(chunkStride) + std::size_t(item) * 4, 4);
        return value;
    };
    float smallest = std::numeric_limits<float>::infinity();
    float largest = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < chunkCount; ++i)
        for (int j = 0; j < itemsPerChunk; ++j)
        {
            // The argument order matters: a value that is not a number fails the comparison and
            // leaves the running bound as it was.
            smallest = std::min(smallest, valueAt(i, j));
            largest = std::max(largest, valueAt(i, j));
        }
    m_NumItems = std::uint32_t(itemsPerChunk) * std::uint32_t(chunkCount);
    if (m_NumItems == 0)
    {
        m_Range = m_Start = 0.0f;
        m_BitSize = 0;
        m_Data.clear();
        return;
    }
    m_Range = largest - smallest;
    m_Start = smallest;
    // Keeps the step size roughly constant as the range grows: 16 bits with a range of 4 become
    // 18, and with a range of 0.25 they become 14.
    if (adjust && m_Range > 0.0f)
        bitSize += int(std::ceil(std::log2(m_Range)));
    // Takes in both the -1 of compression level 0, which becomes 0 bits, and widths that the
    // adjustment pushed past 32.
    bitSize = std::clamp(bitSize, 0, 32);
    // Equal values need no data: the start value alone restores them.
    if (smallest == largest)
        bitSize = 0;
    m_BitSize = std::uint8_t(bitSize);
    ResetData(*this);
    if (bitSize == 0)
        return;
    const std::uint64_t maxValue = MaxValue(bitSize);
    const float scale = float(maxValue);
    const float inverseRange = 1.0f / m_Range;
    BitWriter writer(m_Data);
    for (int i = 0; i < chunkCount; ++i)
        for (int j = 0; j < itemsPerChunk; ++j)
        {
            float t = m_Range > 0.0f ? (valueAt(i, j) - m_Start) * inverseRange : 0.0f;
            // Written as a negated comparison so that a result that is not a number also becomes 0
            // and later reads back as the start value.
            if (!(t >= 0.0f))
                t = 0.0f;
            if (t > 1.0f)
                t = 1.0f;
            // 2^b - 1 is not exact in a float above 24 bits: the top is clamped.
            const float quantised = scale * t + 0.5f;
            // Adding one half above rounds to the nearest step. With a range of 0 to 10 and 8
            // bits, 2.5 gives 255 * 0.25 + 0.5 = 64.25, stored as 64, and reads back as about
            // 2.51.
            const std::uint64_t stored = std::min<std::uint64_t>(std::uint64_t(quantised), maxValue);
            writer.Write(std::uint32_t(stored), bitSize);
        }
}

void PackedBitVector::UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const
{
    const int bits = std::min<int>(m_BitSize, 32);
    // The default takes every complete chunk. With an explicit count the output must have room for
    // that many chunks, and items past the stored bytes decode to the start value.
    if (chunkCount < 0)
        chunkCount = itemsPerChunk > 0 ? int(m_NumItems / std::uint32_t(itemsPerChunk)) : 0;
    // With bit size 0 the divisor would be 0. The scale then has no effect, because each read
    // gives 0 and the result is m_Start.
    const double scale = bits == 0 ? double(m_Range) : double(m_Range) / double(MaxValue(bits));
    // All items have the same width, so the first wanted one is found by multiplication: item 200
    // at 18 bits starts at bit 3600.
    BitReader reader(m_Data, std::uint64_t(firstItem) * std::uint64_t(bits));
    auto* base = reinterpret_cast<std::uint8_t*>(out);
    for (int i = 0; i < chunkCount; ++i)
        for (int j = 0; j < itemsPerChunk; ++j)
        {
            const float value = float(scale * double(reader.Read(bits)) + double(m_Start));
            std::memcpy(base + std::size_t(i) * std::size_t(chunkStride) + std::size_t(j) * 4, &value, 4);
        }
}

template <class T>
void PackedBitVector::PackInts(const T* values, std::size_t count)
{
    // The width follows from the largest value: 300 needs 9 bits. If all values are 0, or there
    // are none, the width is 0 and no bytes are stored, yet the count is kept.
    T largest = 0;
    for (std::size_t i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    m_NumItems = std::uint32_t(count);
    m_BitSize = std::uint8_t(std::bit_width(std::uint32_t(largest)));
    ResetData(*this);
    BitWriter writer(m_Data);
    for (std::size_t i = 0; i < count; ++i)
        writer.Write(std::uint32_t(values[i]), m_BitSize);
}

template <class T>
void PackedBitVector::UnpackInts(T* out) const
{
    // Writes m_NumItems values, so the caller must size the output from that count first.
    const int bits = std::min<int>(m_BitSize, 32);
    BitReader reader(m_Data);
    for (std::uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = T(reader.Read(bits));
}

// The template bodies live in this source file, so the element types that other source files can
// link against are the ones listed here.
template void PackedBitVector::PackInts(const std::uint16_t*, std::size_t);
template void PackedBitVector::PackInts(const std::uint32_t*, std::size_t);
template void PackedBitVector::UnpackInts(std::uint16_t*) const;
template void PackedBitVector::UnpackInts(std::uint32_t*) const;

void PackedBitVector::PackQuaternions(const Quaternionf* values, std::size_t count)
{
    // Each quaternion takes 3 + 9 + 10 + 10 = 32 bits, hence 4 bytes per value. m_BitSize is not
    // set here, so GetNeededByteCount does not describe this form; the curve decoder tests for 4
    // bytes per value itself.
    m_NumItems = std::uint32_t(count);
    m_Data.clear();
    m_Data.resize_initialized(count * 4, 0);
    BitWriter writer(m_Data);
    for (std::size_t i = 0; i < count; ++i)
    {
        const Quaternionf& q = values[i];
        // The largest component is left out because it can be recomputed from the unit length with
        // the least loss. On a tie the lower index wins.
        int largest = 0;
        for (int k = 1; k < 4; ++k)
            if (std::fabs(q[k]) > std::fabs(q[largest]))
                largest = k;
        // Bits 0 and 1 hold the index, bit 2 the sign of the omitted component.
        writer.Write(std::uint32_t(largest) | (q[largest] < 0.0f ? 4u : 0u), 3);
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            // The component after the largest, wrapping from 3 to 0, gets 9 bits and the other two
            // 10. The decoder must use the same rule.
            const int bits = j == (largest + 1) % 4 ? 9 : 10;
            // Maps -1..1 to 0..1 and then truncates. In 10 bits, 0.5 gives 1023 * 0.75 = 767.25,
            // stored as 767, which reads back as 767 / 511.5 - 1, about 0.4995.
            const float t = std::clamp((q[j] + 1.0f) / 2.0f, 0.0f, 1.0f);
            writer.Write(std::uint32_t(float(MaxValue(bits)) * t), bits);
        }
    }
}

void PackedBitVector::UnpackQuaternions(Quaternionf* out) const
{
    BitReader reader(m_Data);
    for (std::uint32_t i = 0; i < m_NumItems; ++i)
    {
        const std::uint32_t flags = reader.Read(3);
        // Masking with 3 keeps the index within the four components whatever the data holds.
        const int largest = int(flags & 3);
        double sum = 0.0;
        Quaternionf q;
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            const int bits = j == (largest + 1) % 4 ? 9 : 10;
            const double value = double(reader.Read(bits)) / (double(MaxValue(bits)) * 0.5) - 1.0;
            q[j] = float(value);
            sum += value * value;
        }
        // Rounding may push the others' squares past 1.
        const float w = float(std::sqrt(std::max(0.0, 1.0 - sum)));
        q[largest] = (flags & 4) != 0 ? -w : w;
        out[i] = q;
    }
}

// Compression levels ---------------------------------------------------------------

const MeshCompressionLevel& GetMeshCompressionLevel(int level)
{
    static const MeshCompressionLevel kLevels[4] = {
        {-1, -1, -1, -1},
        {20, 8, 16, 8},
        {16, 8, 10, 6},
        {10, 6, 8, 4},
    };
    // Levels outside 0 to 3 take the nearest row. The reference points to a static table and stays
    // valid.
    return kLevels[std::clamp(level, 0, 3)];
}

// CompressedMesh ----------------------------------------------------------------------

CompressedMesh::CompressedMesh()
    : m_NormalSigns(PackedBitVector::Form::Integer), m_TangentSigns(PackedBitVector::Form::Integer),
      m_Weights(PackedBitVector::Form::Integer), m_BoneIndices(PackedBitVector::Form::Integer),
      m_Triangles(PackedBitVector::Form::Integer)
{
}

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionLevel& level)
{
    const SharedMeshData& data = mesh.GetSharedMeshData();
    const VertexData& vertices = data.m_VertexData;
    const std::uint32_t count = vertices.GetVertexCount();
    dynamic_array<float> values(kMemTempAlloc);

    // One chunk per vertex, three floats in 12 bytes. The three axes share one range, so the
    // longest extent sets the precision of all.
    if (ExtractFloats(vertices, kShaderChannelVertex, 3, values))
        m_Vertices.PackFloats(values.data(), 3, 12, int(count), level.positions, false);

    m_Triangles.PackInts(data.GetIndices(), data.GetIndexCount());

    dynamic_array<float> texCoords(kMemTempAlloc);
    for (int set = 0; set < 4; ++set)
    {
        const ChannelInfo& channel = vertices.GetChannel(kShaderChannelTexCoord0 + set);
        if (!channel.IsValid() || channel.dimension > 4)
            continue;
        if (!ExtractFloats(vertices, kShaderChannelTexCoord0 + set, channel.dimension, values))
            continue;
        // Each set has four bits: the low two hold the dimension minus 1, the third marks it
        // present. A 2D set 0 and a 3D set 1 give 0x65. The bits are only added, which is why the
        // record must start out empty.
        m_UVInfo |= std::uint32_t((channel.dimension - 1) | 4) << (4 * set);
        texCoords.insert(texCoords.end(), values.begin(), values.end());
    }
    // The sets lie one after another, not interleaved, and are packed as one chunk, so they share
    // a range and a bit width. Decompress finds each set by counting items.
    if (!texCoords.empty())
        m_UV.PackFloats(texCoords.data(), int(texCoords.size()), int(texCoords.size() * 4), 1, level.texCoords, true);

    if (ExtractFloats(vertices, kShaderChannelNormal, 3, values))
        PackDirections(values, 3, 1, level.normals, m_Normals, m_NormalSigns);
    if (ExtractFloats(vertices, kShaderChannelTangent, 4, values))
        PackDirections(values, 4, 2, level.normals, m_Tangents, m_TangentSigns);
    if (ExtractFloats(vertices, kShaderChannelColor, 4, values))
        m_FloatColors.PackFloats(values.data(), 4, 16, int(count), level.colors, false);

    // Without influences both vectors stay empty, and Decompress then leaves the mesh's influences
    // alone.
    if (data.m_Skin.empty())
        return;
    dynamic_array<std::uint32_t> weights(kMemTempAlloc);
    dynamic_array<std::uint32_t> bones(kMemTempAlloc);
    for (const BoneInfluence& influence : data.m_Skin)
    {
        // The last slot with a weight; zero slots after it are not stored, while zeros before it
        // are, to keep the slot order.
        int last = 0;
        for (int j = 1; j < 4; ++j)
            if (influence.weight[j] != 0.0f)
                last = j;
        int total = 0;
        int stored = 0;
        for (int j = 0; j < 3 && j <= last && total <= 30; ++j, ++stored)
        {
            // Weights are in 31sts and truncated, so a vertex whose weights add up to 1 may fall a
            // little short of 31. The decoder ends a vertex when its total reaches 31, so that
            // shortfall must be settled below.
            const int weight = int(std::clamp(influence.weight[j], 0.0f, 1.0f) * 31.0f);
            weights.push_back(std::uint32_t(weight));
            bones.push_back(std::uint32_t(influence.boneIndex[j]));
            total += weight;
        }
        // Four influences store three weights and four bones, the last weight being the remainder.
        // Weights 0.4, 0.3, 0.2, 0.1 give 12, 9, 6 and leave 4. With fewer, the remainder goes to
        // the last stored weight: 0.5, 0.5 gives 15, 15 and becomes 15, 16, so the total closes
        // the vertex.
        if (last == 3 && stored == 3 && total <= 30)
            bones.push_back(std::uint32_t(influence.boneIndex[3]));
        else if (last <= 2 && total <= 30)
            weights.back() += std::uint32_t(31 - total);
    }
    m_Weights.PackInts(weights.data(), weights.size());
    m_BoneIndices.PackInts(bones.data(), bones.size());
}

bool CompressedMesh::IsConsistent() const
{
    for (const PackedBitVector* vector : {&m_Vertices, &m_UV, &m_Normals, &m_NormalSigns, &m_Tangents, &m_TangentSigns,
                                          &m_FloatColors, &m_Weights, &m_BoneIndices, &m_Triangles})
    {
        // The width limit comes first; then the stored bytes must cover all claimed items.
        if (vector->m_BitSize > 32 || vector->m_Data.size() < vector->GetNeededByteCount())
            return false;
    }
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const std::uint64_t count = m_Vertices.m_NumItems / 3;
    if (count > kMaxCompressedVertices || m_Triangles.m_NumItems > kMaxCompressedIndices)
        return false;
    // Exact counts are required because decoding writes every stored item into arrays sized by the
    // vertex count. The same holds for tangents, with two signs each, and for colours.
    if (!m_Normals.IsEmpty() && (m_Normals.m_NumItems != 2 * count || m_NormalSigns.m_NumItems != count))
        return false;
    if (!m_Tangents.IsEmpty() && (m_Tangents.m_NumItems != 2 * count || m_TangentSigns.m_NumItems != 2 * count))
        return false;
    if (!m_FloatColors.IsEmpty() && m_FloatColors.m_NumItems != 4 * count)
        return false;
    std::uint64_t texCoordItems = 0;
    if (m_UVInfo != 0)
    {
        for (int set = 0; set < 4; ++set)
        {
            // Decodes the groups written by Compress: 0x65 with 100 vertices needs 200 + 300 = 500
            // items.
            const std::uint32_t group = (m_UVInfo >> (4 * set)) & 0xF;
            if ((group & 4) != 0)
                texCoordItems += count * ((group & 3) + 1);
        }
    }
    else if (!m_UV.IsEmpty())
        texCoordItems = 2 * count;
    // More items than needed are accepted, since Decompress asks for an explicit number of chunks
    // per set.
    return m_UV.m_NumItems >= texCoordItems;
}

void CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsConsistent())
    {
        ReportLogEntry("Corrupt compressed mesh", 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
        return;
    }
    // Must precede taking the reference below, so that the writes go to this mesh's own data.
    mesh.UnshareMeshData();
    SharedMeshData& data = *mesh.m_SharedData;
    // Two bytes per index. The buffer must have its size before the pointer to it is taken for
    // unpacking.
    data.m_IndexBuffer.resize_uninitialized(std::size_t(m_Triangles.m_NumItems) * 2);
    m_Triangles.UnpackInts(data.GetIndices());
    mesh.m_StateFlags |= Mesh::kIndicesDirty;

    const std::uint32_t count = m_Vertices.m_NumItems / 3;
    VertexFormatAndDimension formats[kVertexChannelCount];
    // Starts from the default formats; below, only texture coordinate dimensions and the colour
    // format are replaced where the record calls for it.
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    std::uint32_t mask = 0;
    if (!m_Vertices.IsEmpty())
        mask |= 1u << kShaderChannelVertex;
    if (!m_Normals.IsEmpty())
        mask |= 1u << kShaderChannelNormal;
    if (m_UVInfo != 0)
    {
        for (int set = 0; set < 4; ++set)
        {
            const std::uint32_t group = (m_UVInfo >> (4 * set)) & 0xF;
            if ((group & 4) == 0)
                continue;
            mask |= 1u << (kShaderChannelTexCoord0 + set);
            formats[kShaderChannelTexCoord0 + set].dimension = std::uint8_t((group & 3) + 1);
        }
    }
    else if (!m_UV.IsEmpty())
    {
        // Without set information the items are plain pairs: 100 vertices with 200 items mean one
        // set, with exactly 400 items two.
        mask |= 1u << kShaderChannelTexCoord0;
        if (m_UV.m_NumItems == 4 * count)
            mask |= 1u << kShaderChannelTexCoord1;
    }
    if (!m_Tangents.IsEmpty())
        mask |= 1u << kShaderChannelTangent;
    if (!m_FloatColors.IsEmpty())
    {
        mask |= 1u << kShaderChannelColor;
        // Colours beyond 0..1 would be cut off in the byte format, so the channel is made of four
        // floats instead.
        if (m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f)
            formats[kShaderChannelColor] = {kVertexFormatFloat, 4};
    }
    std::uint32_t streamMasks[kMaxVertexStreams];
    mesh.GetStreamsLayout(streamMasks);
    // Must come before any channel pointer is taken, as it sets up the vertex memory for the new
    // count and formats.
    mesh.ResizeVertices(count, mask, mask, formats, streamMasks);
    mesh.m_StateFlags &= ~Mesh::kColorsInDeviceOrder;

    const VertexData& vertices = data.m_VertexData;
    std::uint32_t stride = 0;
    if (std::uint8_t* positions = vertices.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &stride))
        m_Vertices.UnpackFloats(reinterpret_cast<float*>(positions), 3, int(stride));

    // Counts items through the joined sets in the order Compress appended them. It advances even
    // when no pointer was obtained, so later sets keep their place.
    std::uint32_t firstItem = 0;
    for (int set = 0; set < 4; ++set)
    {
        const int channel = kShaderChannelTexCoord0 + set;
        if ((mask & (1u << channel)) == 0)
            continue;
        const int dimension = formats[channel].dimension;
        if (std::uint8_t* out = vertices.GetChannelPointer(channel, kVertexFormatFloat, dimension, &stride))
            m_UV.UnpackFloats(reinterpret_cast<float*>(out), dimension, int(stride), int(firstItem), int(count));
        firstItem += count * std::uint32_t(dimension);
    }

    if (!m_Normals.IsEmpty() && count >= 1)
    {
        dynamic_array<std::uint32_t> signs(kMemTempAlloc);
        signs.resize_initialized(m_NormalSigns.m_NumItems, 0);
        m_NormalSigns.UnpackInts(signs.data());
        if (std::uint8_t* out = vertices.GetChannelPointer(kShaderChannelNormal, kVertexFormatFloat, 3, &stride))
            UnpackDirections(m_Normals, signs, 1, count, out, stride, false);
    }
    if (!m_Tangents.IsEmpty() && count >= 1)
    {
        dynamic_array<std::uint32_t> signs(kMemTempAlloc);
        signs.resize_initialized(m_TangentSigns.m_NumItems, 0);
        m_TangentSigns.UnpackInts(signs.data());
        if (std::uint8_t* out = vertices.GetChannelPointer(kShaderChannelTangent, kVertexFormatFloat, 4, &stride))
            UnpackDirections(m_Tangents, signs, 2, count, out, stride, true);
    }
    if (!m_FloatColors.IsEmpty() && count >= 1)
    {
        dynamic_array<float> colors(kMemTempAlloc);
        colors.resize_initialized(std::size_t(count) * 4, 0.0f);
        m_FloatColors.UnpackFloats(colors.data(), 4, 16);
        // Succeeds or fails according to the format chosen above: bytes are clamped and rounded,
        // 0.5 becoming 128, while the float branch copies the four values as they are.
        if (std::uint8_t* bytes = vertices.GetChannelPointer(kShaderChannelColor, kVertexFormatColor, 4, &stride))
        {
            for (std::uint32_t v = 0; v < count; ++v)
                for (int k = 0; k < 4; ++k)
                    bytes[std::size_t(v) * stride + k] =
                        std::uint8_t(std::clamp(colors[std::size_t(v) * 4 + k], 0.0f, 1.0f) * 255.0f + 0.5f);
            mesh.SetColorsInDeviceOrder(true);
        }
        else if (std::uint8_t* out = vertices.GetChannelPointer(kShaderChannelColor, kVertexFormatFloat, 4, &stride))
        {
            for (std::uint32_t v = 0; v < count; ++v)
                std::memcpy(out + std::size_t(v) * stride, colors.data() + std::size_t(v) * 4, 16);
        }
    }

    if (m_Weights.IsEmpty())
        return;
    // A vertex takes at most three weights and four bones; counts beyond
    // that (free to claim with bit size 0) are never read.
    dynamic_array<std::uint32_t> weights(kMemTempAlloc);
    dynamic_array<std::uint32_t> bones(kMemTempAlloc);
    UnpackLeadingInts(m_Weights, std::uint64_t(count) * 3, weights);
    UnpackLeadingInts(m_BoneIndices, std::uint64_t(count) * 4, bones);
    data.m_Skin.clear();
    data.m_Skin.resize_initialized(count, BoneInfluence());
    std::size_t nextBone = 0;
    // Gives bone 0 once the stored bones run out, so a short bone list cannot cause a read past
    // its end.
    auto takeBone = [&] { return nextBone < bones.size() ? std::int32_t(bones[nextBone++]) : 0; };
    std::uint32_t vertex = 0;
    int slot = 0;
    // Stored weights may be up to 32 bits wide in outside data; 64 bits keep the sum from
    // wrapping.
    std::uint64_t total = 0;
    for (std::size_t w = 0; w < weights.size() && vertex < count; ++w)
    {
        BoneInfluence& influence = data.m_Skin[vertex];
        influence.weight[slot] = float(weights[w]) / 31.0f;
        influence.boneIndex[slot] = takeBone();
        total += weights[w];
        // After three weights with a total below 31 the fourth is implied: 12, 9, 6 leave 4/31 and
        // take one more bone, matching the extra bone pushed by Compress.
        if (total < 31 && slot == 2)
        {
            influence.weight[3] = float(31 - total) / 31.0f;
            influence.boneIndex[3] = takeBone();
        }
        else if (total < 31)
        {
            // The total is still short, so the next stored weight belongs to the same vertex.
            ++slot;
            continue;
        }
        else
        {
            for (int rest = slot + 1; rest < 4; ++rest)
            {
                influence.weight[rest] = 0.0f;
                influence.boneIndex[rest] = 0;
            }
        }
        // The vertex is complete. Vertices for which no weights are left keep the default
        // influence set by the resize.
        ++vertex;
        slot = 0;
        total = 0;
    }
    mesh.ClearSkinCache();
}

// Rotation curves ------------------------------------------------------------------------

CompressedAnimationCurve::CompressedAnimationCurve()
    : m_Times(PackedBitVector::Form::Integer), m_Values(PackedBitVector::Form::Quaternion)
{
}

namespace
{
// Hundredths of a second from the origin, truncated into 32 bits; times
// from outside data may be out of range or not numbers.
std::uint32_t TimeSteps(float time, float origin)
{
    const float hundredths = (time - origin) * 100.0f;
    // The negated comparison also catches times that are not numbers; they become step 0.
    if (!(hundredths >= 0.0f))
        return 0;
    // This bound is 2 to the power 32. Converting a float that large to a 32-bit integer is
    // undefined in C++, so it is capped beforehand.
    if (hundredths >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return std::uint32_t(hundredths);
}
} // namespace

void CompressedAnimationCurve::CompressQuaternionCurve(const QuaternionCurve& curve, const char* path)
{
    const int count = curve.GetKeyCount();
    // The origin is 0 unless a key lies earlier, so that steps are not negative: keys at -0.5 and
    // 1 give steps 0 and 150.
    float origin = 0.0f;
    for (int k = 0; k < count; ++k)
        origin = std::min(origin, curve.GetKey(k).time);
    dynamic_array<std::uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    std::uint32_t previous = 0;
    bool sameSlopes = true;
    for (int k = 0; k < count; ++k)
    {
        const QuaternionCurve::KeyType& key = curve.GetKey(k);
        const std::uint32_t hundredths = TimeSteps(key.time, origin);
        // Stores differences, which need fewer bits, and expects keys in time order. They are
        // taken between truncated positions, so errors do not add up: 0, 0.125, 0.25 give
        // positions 0, 12, 25 and differences 0, 12, 13.
        times.push_back(hundredths - previous);
        previous = hundredths;
        values.push_back(key.value);
        for (int c = 0; c < 4; ++c)
        {
            slopes.push_back(key.inSlope[c]);
            sameSlopes = sameSlopes && key.inSlope[c] == key.outSlope[c];
        }
    }
    // Outgoing slopes are added after all incoming ones, and only if some key differs. The number
    // of slopes, 4 or 8 per key, is the sole sign of which case applies.
    if (!sameSlopes)
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < 4; ++c)
                slopes.push_back(curve.GetKey(k).outSlope[c]);
    m_Times.PackInts(times.data(), times.size());
    m_Values.PackQuaternions(values.data(), values.size());
    // All slopes form one chunk with a shared range in 6 bits, that is 63 steps: slopes from -1 to
    // 1 are about 0.032 apart.
    m_Slopes.PackFloats(slopes.data(), int(slopes.size()), int(slopes.size() * 4), 1, 6, false);
    m_PreInfinity = curve.GetPreInfinity();
    m_PostInfinity = curve.GetPostInfinity();
    m_Path = path != nullptr ? path : "";
}

void CompressedAnimationCurve::DecompressQuaternionCurve(QuaternionCurve& curve) const
{
    const std::uint32_t count = m_Times.m_NumItems;
    const std::uint64_t slopeCount = m_Slopes.m_NumItems;
    // The packed quaternions, 4 bytes each, are what bounds the key count
    // by the data actually read.
    if (m_Values.m_NumItems != count || m_Values.m_Data.size() < 4 * std::uint64_t(count) ||
        slopeCount < 4 * std::uint64_t(count) ||
        slopeCount > 8 * std::uint64_t(count) || m_Times.m_BitSize > 32 || m_Slopes.m_BitSize > 32)
    {
        // The curve is emptied rather than left with its old keys, but still receives the stored
        // infinity modes.
        curve.Assign(nullptr, 0);
        curve.SetPreInfinity(m_PreInfinity);
        curve.SetPostInfinity(m_PostInfinity);
        curve.InvalidateCache();
        return;
    }
    dynamic_array<std::uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    times.resize_initialized(count, 0);
    values.resize_initialized(m_Values.m_NumItems, Quaternionf());
    slopes.resize_initialized(m_Slopes.m_NumItems, 0.0f);
    m_Times.UnpackInts(times.data());
    m_Values.UnpackQuaternions(values.data());
    if (!slopes.empty())
        m_Slopes.UnpackFloats(slopes.data(), int(slopes.size()), int(slopes.size() * 4));
    // Matches the two layouts written by CompressQuaternionCurve; any count between them is read
    // as shared slopes.
    const bool separateOut = std::uint64_t(slopes.size()) == 8 * std::uint64_t(count);
    auto slope = [&](std::size_t index) { return index < slopes.size() ? slopes[index] : 0.0f; };
    dynamic_array<QuaternionCurve::KeyType> keys(kMemTempAlloc);
    keys.resize_initialized(count, QuaternionCurve::KeyType());
    // Running sum of the differences, in 64 bits so that many large steps do not wrap.
    std::uint64_t hundredths = 0;
    for (std::uint32_t k = 0; k < count; ++k)
    {
        QuaternionCurve::KeyType& key = keys[k];
        hundredths += times[k];
        key.time = float(double(hundredths) * 0.01);
        key.value = k < values.size() ? values[k] : Quaternionf();
        const std::size_t in = std::size_t(k) * 4;
        // With 3 keys, key 1 has its incoming slopes at 4 to 7 and its outgoing ones at 16 to 19,
        // or at 4 to 7 again when they are shared.
        const std::size_t out = separateOut ? std::size_t(count) * 4 + in : in;
        for (int c = 0; c < 4; ++c)
        {
            key.inSlope[c] = slope(in + std::size_t(c));
            key.outSlope[c] = slope(out + std::size_t(c));
        }
    }
    curve.Assign(keys.data(), keys.size());
    curve.SetPreInfinity(m_PreInfinity);
    curve.SetPostInfinity(m_PostInfinity);
    curve.InvalidateCache();
}
