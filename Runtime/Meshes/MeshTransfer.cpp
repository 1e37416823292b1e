// The serialized form of a mesh and of its vertex block, one routine for
// every transfer visitor. Mesh bytes come from files: what cannot be used
// is logged and loading goes on with a smaller, sound mesh.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// Records of the mesh --------------------------------------------------------------

template <>
struct SerializeTraits<ChannelInfo> : SerializeRecordTraits<ChannelInfo>
{
    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        // The four values are taken as stored; the range check comes in TakeStoredChannels, once
        // the whole table has been read.
        transfer.Transfer(data.stream, "stream", kHiddenMetaFlag);
        transfer.Transfer(data.offset, "offset", kHiddenMetaFlag);
        transfer.Transfer(data.format, "format", kHiddenMetaFlag);
        transfer.Transfer(data.dimension, "dimension", kHiddenMetaFlag);
    }
};

template <>
struct SerializeTraits<SubMesh>
{
    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(SubMesh& data, TransferFunction& transfer)
    {
        // Version 2 is the form with a topology field. The number lets the type tree reader below
        // tell it from version 1, which had a strip flag instead.
        transfer.SetVersion(2);
        transfer.Transfer(data.firstByte, "firstByte");
        transfer.Transfer(data.indexCount, "indexCount");
        transfer.Transfer(data.topology, "topology");
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        transfer.Transfer(data.localAABB, "localAABB");
        // Compiled for the type tree reader alone, as it is the visitor here that can ask for the
        // stored version and look a field up by name.
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        {
            // Older submeshes knew strips only; without the field the
            // topology read above stays.
            if (!transfer.IsVersion(1))
                return;
            // When the field is not stored there is nothing to close, so this returns without
            // EndTransfer; once BeginTransfer has found it, EndTransfer must follow.
            if (transfer.BeginTransfer("isTriStrip", "unsigned int", nullptr, true) == kFieldNotStored)
                return;
            std::uint32_t strip = 0;
            transfer.TransferBasicData(strip);
            transfer.EndTransfer();
            // Any nonzero flag means a strip: a stored 1 gives kPrimitiveTriangleStrip and 0 gives
            // kPrimitiveTriangles, replacing whatever topology held before.
            data.topology = strip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
};

template <>
struct SerializeTraits<Matrix4x4f> : SerializeRecordTraits<Matrix4x4f>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    // Held column by column, stored row by row.
    template <class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // The loops fix the stored order and must walk rows on the outside to match kNames: row 1,
        // column 2 gives name 1 * 4 + 2 = 6, which is "e12". Going through Get(row, column) keeps
        // the file order independent of the order in memory.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
    }
};

template <>
struct SerializeTraits<BoneInfluence> : SerializeRecordTraits<BoneInfluence>
{
    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction>
    static void Transfer(BoneInfluence& data, TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        // All four weights come before the four bone indices, not in weight and index pairs.
        // Merging the two loops would change the stored form.
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.boneIndex[i], kBones[i]);
    }
};

template <>
struct SerializeTraits<BlendShapeVertex> : SerializeRecordTraits<BlendShapeVertex>
{
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction>
    static void Transfer(BlendShapeVertex& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.vertex, "vertex", kCompactRecordMetaFlag);
        transfer.Transfer(data.normal, "normal", kCompactRecordMetaFlag);
        transfer.Transfer(data.tangent, "tangent", kCompactRecordMetaFlag);
        transfer.Transfer(data.index, "index");
    }
};

template <>
struct SerializeTraits<MeshBlendShape> : SerializeRecordTraits<MeshBlendShape>
{
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction>
    static void Transfer(MeshBlendShape& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        // The two flags end each record, so the Align after them is part of every element: without
        // it the next record in the array would start off the boundary.
        transfer.Transfer(data.hasNormals, "hasNormals");
        transfer.Transfer(data.hasTangents, "hasTangents");
        transfer.Align();
    }
};

template <>
struct SerializeTraits<MeshBlendShapeChannel> : SerializeRecordTraits<MeshBlendShapeChannel>
{
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction>
    static void Transfer(MeshBlendShapeChannel& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.name, "name");
        transfer.Transfer(data.nameHash, "nameHash");
        transfer.Transfer(data.frameIndex, "frameIndex");
        transfer.Transfer(data.frameCount, "frameCount");
    }
};

template <>
struct SerializeTraits<BlendShapeData>
{
    static const char* GetTypeString() { return "BlendShapeData"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(BlendShapeData& data, TransferFunction& transfer)
    {
        // No check is made here that the four arrays agree with each other. Code that follows the
        // stored ranges has to test them against the array sizes first.
        transfer.Transfer(data.vertices, "vertices");
        transfer.Transfer(data.shapes, "shapes");
        transfer.Transfer(data.channels, "channels");
        transfer.Transfer(data.fullWeights, "fullWeights");
    }
};

namespace
{
// An array whose stream is padded to 4 bytes after its elements (the
// padding belongs to the array node in type trees).
template <class Container>
struct AlignedArray
{
    // A reference, not a copy: reading fills the caller's container directly, and the wrapper must
    // not outlive it.
    Container& data;
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Align is called inside the array's own Transfer, before its node closes, which is what
        // puts the padding on that node. With byte elements, 5 of them are followed by 3 bytes of
        // padding and 8 of them by none.
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
        transfer.Align();
    }
};

// Wraps the container for the length of one call. Byte arrays need this form because their length
// can be any number, and the fields after them expect an aligned position.
template <class TransferFunction, class Container>
void TransferAligned(TransferFunction& transfer, Container& data, const char* name)
{
    AlignedArray<Container> array{data};
    transfer.Transfer(array, name, kHiddenMetaFlag);
}

template <class TransferFunction>
constexpr bool kIsTypeTreeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;

// Whether the reader's numbers arrive reversed.
template <class TransferFunction>
bool ReadsSwapped(TransferFunction& transfer)
{
    // The swapping reader is known at compile time, while one type tree reader serves both byte
    // orders and has to be asked at run time. Writers and the plain reader give false, so callers
    // need no test of their own for the visitor.
    if constexpr (std::is_same_v<TransferFunction, StreamReadSwapTransfer>)
        return true;
    else if constexpr (kIsTypeTreeRead<TransferFunction>)
        return transfer.IsSwapped();
    else
        return false;
}

void SwapIndexBufferByteOrder(dynamic_array<std::uint8_t>& bytes)
{
    // The indices are 16 bits wide but travel as single bytes, which a swapping reader has no
    // reason to reverse. Each pair is turned here: 01 02 03 04 becomes 02 01 04 03. Writing the
    // test as i + 1 < size keeps it right for an empty buffer, where size - 1 would wrap around,
    // and leaves an odd last byte alone.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// Layouts of damaged data could ask for any amount of memory.
constexpr std::uint64_t kMaxVertexDataBytes = std::uint64_t(1) << 28;

// The arrays that data of mesh version 5 and older holds in place of the
// vertex block.
struct LegacyVertexArrays
{
    // Labels in parentheses: braces would pick the element-list constructor.
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<Vector2f> uv = dynamic_array<Vector2f>(kMemTempAlloc);
    dynamic_array<Vector2f> uv1 = dynamic_array<Vector2f>(kMemTempAlloc);
    dynamic_array<Vector4f> tangents = dynamic_array<Vector4f>(kMemTempAlloc);
    dynamic_array<Vector3f> normals = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors = dynamic_array<ColorRGBA32>(kMemTempAlloc);

    void Transfer(TypeTreeReadTransfer& transfer)
    {
        // An array that is not stored stays empty, and ApplyLegacyArrays takes an empty array to
        // mean that the mesh lacks that channel.
        transfer.Transfer(vertices, "m_Vertices", kHiddenMetaFlag);
        transfer.Transfer(uv, "m_UV", kHiddenMetaFlag);
        transfer.Transfer(uv1, "m_UV1", kHiddenMetaFlag);
        transfer.Transfer(tangents, "m_Tangents", kHiddenMetaFlag);
        transfer.Transfer(normals, "m_Normals", kHiddenMetaFlag);
        transfer.Transfer(colors, "m_Colors", kHiddenMetaFlag);
    }
};

template <class Element>
void CopyLegacyArray(const VertexData& vertices, int channel, int format, int dimension,
                     const dynamic_array<Element>& values)
{
    // The values go into an interleaved stream, so each step is the stream's stride and not the
    // element's size: with a stride of 32, element 2 lands 64 bytes after the channel's first
    // value. Format and dimension must describe exactly one Element, as three floats do for the 12
    // bytes of a Vector3f, since memcpy writes sizeof(Element) without converting.
    std::uint32_t stride = 0;
    std::uint8_t* out = vertices.GetChannelPointer(channel, format, dimension, &stride);
    // A channel kept in another format has no place for these values.
    if (out == nullptr)
        return;
    // The arrays are stored independently and their lengths may differ. The smaller count keeps
    // the copy inside both the vertex block and the array; vertices beyond a short array are not
    // written here.
    const std::size_t count = std::min<std::size_t>(vertices.GetVertexCount(), values.size());
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(out + i * stride, &values[i], sizeof(Element));
}

void ApplyLegacyArrays(Mesh& mesh, const LegacyVertexArrays& arrays)
{
    // The position array alone decides how many vertices the mesh gets; longer arrays of other
    // channels are cut to it by CopyLegacyArray.
    const std::uint32_t count = std::uint32_t(arrays.vertices.size());
    std::uint32_t mask = 0;
    mask |= arrays.vertices.empty() ? 0 : 1u << kShaderChannelVertex;
    mask |= arrays.normals.empty() ? 0 : 1u << kShaderChannelNormal;
    mask |= arrays.colors.empty() ? 0 : 1u << kShaderChannelColor;
    mask |= arrays.uv.empty() ? 0 : 1u << kShaderChannelTexCoord0;
    mask |= arrays.uv1.empty() ? 0 : 1u << kShaderChannelTexCoord1;
    mask |= arrays.tangents.empty() ? 0 : 1u << kShaderChannelTangent;
    // The block is laid out again only when its count or channels differ from what the arrays
    // hold. This has to come before the copies, which ask for channel pointers into the block as
    // it then stands.
    if (mesh.GetVertexCount() != count || mesh.GetVertexData().GetChannelMask() != mask)
    {
        std::uint32_t streamMasks[kMaxVertexStreams];
        mesh.GetStreamsLayout(streamMasks);
        mesh.ResizeVertices(count, mask, mask, kDefaultChannelFormats, streamMasks);
    }
    const VertexData& vertices = mesh.GetVertexData();
    CopyLegacyArray(vertices, kShaderChannelVertex, kVertexFormatFloat, 3, arrays.vertices);
    CopyLegacyArray(vertices, kShaderChannelNormal, kVertexFormatFloat, 3, arrays.normals);
    CopyLegacyArray(vertices, kShaderChannelTexCoord0, kVertexFormatFloat, 2, arrays.uv);
    CopyLegacyArray(vertices, kShaderChannelTexCoord1, kVertexFormatFloat, 2, arrays.uv1);
    CopyLegacyArray(vertices, kShaderChannelTangent, kVertexFormatFloat, 4, arrays.tangents);
    CopyLegacyArray(vertices, kShaderChannelColor, kVertexFormatColor, 4, arrays.colors);
}
}  // namespace

template <class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    // Mesh::Transfer calls this routine directly between BeginTransfer and EndTransfer on the type
    // tree path, and through the visitor otherwise, so both ways share one list of fields.
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}

template <class TransferFunction>
void PackedBitVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    // The form is not stored: it must already be set on the vector before reading, and to the same
    // value it had when written, because it decides which fields exist. Only the float form has a
    // range and a start to map its packed integers back to values.
    if (m_Form == Form::Float)
    {
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
    }
    AlignedArray<dynamic_array<std::uint8_t>> data{m_Data};
    transfer.Transfer(data, "m_Data");
    // A packed quaternion is always 32 bits wide.
    if (m_Form != Form::Quaternion)
        transfer.Transfer(m_BitSize, "m_BitSize");
    // Needed for the bit size, which follows the data's own padding. For a quaternion vector
    // nothing was transferred since that padding, so this adds no bytes.
    transfer.Align();
}

template <class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    transfer.Transfer(m_Times, "m_Times");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}

// The template's body is in this source file, so each visitor used elsewhere needs its
// instantiation here; a new visitor without one fails at link time.
template void CompressedAnimationCurve::Transfer(StreamWriteTransfer&);
template void CompressedAnimationCurve::Transfer(StreamReadTransfer&);
template void CompressedAnimationCurve::Transfer(StreamReadSwapTransfer&);
template void CompressedAnimationCurve::Transfer(ReferenceRemapTransfer&);
template void CompressedAnimationCurve::Transfer(TypeTreeBuildTransfer&);
template void CompressedAnimationCurve::Transfer(TypeTreeReadTransfer&);

// VertexData ------------------------------------------------------------------------

bool VertexData::TakeStoredChannels(const ChannelInfo* records, std::size_t count,
                                    ChannelInfo table[kVertexChannelCount])
{
    // Every record is checked before the mask or the table is touched, so a refusal leaves both as
    // they were. The stream limit matters most, because RebuildLayout uses the stream number as an
    // array index. Stream and format are tested only on valid records, while the dimension is
    // tested on all of them.
    for (std::size_t i = 0; i < count; ++i)
    {
        const ChannelInfo& record = records[i];
        if (record.dimension > 4 || (record.IsValid() && (record.stream >= kMaxVertexStreams || record.format > 4)))
            return false;
    }
    // The three known counts overwrite this copy in full. It remains only for an unknown count,
    // which is logged but still returns true.
    std::copy(m_Channels.channels, m_Channels.channels + kVertexChannelCount, table);
    switch (count)
    {
        // No records: the mask alone says what is present. The low five bits keep their meaning
        // and bit 5 moves to bit 7, so a stored 0x23 becomes 0x03 | 0x80 = 0x83.
        case 0:
            // Before the table was stored the tangent had bit 5.
            m_CurrentChannels = (m_CurrentChannels & 0x1F) | ((m_CurrentChannels & 0x20) << 2);
            // With every entry empty, RebuildLayout finds no channel in the table and falls back
            // to the mask converted above.
            std::fill(table, table + kVertexChannelCount, ChannelInfo());
            break;
        // The six-record table has no third and fourth texture coordinate. Its first five records
        // keep their places, the sixth is the tangent, and the two missing channels are emptied.
        case 6:
            std::copy(records, records + 5, table);
            table[kShaderChannelTexCoord2] = ChannelInfo();
            table[kShaderChannelTexCoord3] = ChannelInfo();
            table[kShaderChannelTangent] = records[5];
            // The packed colour format is always paired with dimension 4 in this file, so the
            // stored dimension is overridden to match.
            if (table[kShaderChannelColor].format == kVertexFormatColor)
                table[kShaderChannelColor].dimension = 4;
            break;
        case kVertexChannelCount:
            std::copy(records, records + kVertexChannelCount, table);
            break;
        default:
            ReportLogEntry("Unknown shader channel count", 0, __FILE__, __LINE__, kLogModeError, 0);
            m_CurrentChannels = 0;
            break;
    }
    return true;
}

// Turns the per-channel table into one mask per stream. Channels 0 and 1 in stream 0 and channel 3
// in stream 1 give present = 0xB and stream masks 0x3 and 0x8. The stored offsets are not passed
// on: the layout is computed anew from streams, formats and dimensions. The table must have passed
// TakeStoredChannels, or the stream index could run past streamMasks.
void VertexData::RebuildLayout(const ChannelInfo table[kVertexChannelCount])
{
    std::uint32_t present = 0;
    std::uint32_t streamMasks[kMaxVertexStreams] = {};
    VertexFormatAndDimension formats[kVertexChannelCount];
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        formats[c] = {table[c].format, table[c].dimension};
        if (!table[c].IsValid())
            continue;
        present |= 1u << c;
        streamMasks[table[c].stream] |= 1u << c;
    }
    if (present != 0)
    {
        UpdateLayout(m_VertexCount, present, ~present, streamMasks, formats);
        return;
    }
    // Reached when the table holds no valid channel. All channels of the mask then share stream 0
    // in the default formats, and bits above the eight channels are dropped.
    const std::uint32_t channels = m_CurrentChannels & 0xFF;
    const std::uint32_t singleStream[kMaxVertexStreams] = {channels, 0, 0, 0};
    UpdateLayout(m_VertexCount, channels, ~channels, singleStream, kDefaultChannelFormats);
}

// Undoes the partial read of a refused block. The mask and count have already been taken from the
// stream by then, and leaving them would describe vertices that have no data behind them.
void VertexData::ClearForRead()
{
    FreeData();
    m_Channels = VertexChannelLayout();
    std::fill(m_Streams, m_Streams + kMaxVertexStreams, StreamInfo());
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_VertexSize = 0;
    m_DataSize = 0;
}

template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kHiddenMetaFlag);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kHiddenMetaFlag);
    dynamic_array<ChannelInfo> records(kMemDynamicArray);
    // A writer puts out the full table every time. A reader starts with no records, and the number
    // it receives tells TakeStoredChannels which form of the table was stored.
    if constexpr (!TransferFunction::kIsReading)
        records.assign(m_Channels.channels, m_Channels.channels + kVertexChannelCount);
    transfer.Transfer(records, "m_Channels", kHiddenMetaFlag);

    if constexpr (!TransferFunction::kIsReading)
    {
        // The size must be 0 when there is no data, even if m_DataSize holds a figure from the
        // layout, since the next call transfers that many bytes from m_Data.
        std::uint32_t byteCount = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferTypeless(&byteCount, "m_DataSize", kHiddenMetaFlag);
        transfer.TransferTypelessData(byteCount, m_Data);
    }
    else
    {
        ChannelInfo table[kVertexChannelCount];
        bool usable = TakeStoredChannels(records.data(), records.size(), table);
        if (usable)
        {
            // Bounds the allocation before any layout is built from stored numbers. The sums are
            // in 64 bits because a 32-bit count times the vertex size could wrap and pass the
            // test. At the floor of 64 bytes a vertex the largest count accepted is 4194303, as
            // 4194303 * 64 + 64 is exactly the limit.
            std::uint64_t vertexBytes = 0;
            for (const ChannelInfo& channel : table)
                vertexBytes += std::uint64_t(channel.dimension) * GetChannelFormatSize(channel.format);
            // Without channel records the defaults are at most 64 bytes a vertex.
            usable = (std::uint64_t(m_VertexCount) * std::max<std::uint64_t>(vertexBytes, 64) + 64) <= kMaxVertexDataBytes;
        }
        std::uint32_t byteCount = 0;
        if (!usable)
        {
            ReportLogEntry("Vertex data with channels out of range is read as empty", 0, __FILE__, __LINE__,
                           kLogModeError, 0);
            // The size and the bytes are still transferred after clearing, with no destination, so
            // that the fields following the vertex block are read from their proper place.
            ClearForRead();
            transfer.TransferTypeless(&byteCount, "m_DataSize", kHiddenMetaFlag);
            transfer.TransferTypelessData(byteCount, nullptr);
            return;
        }
        // The layout comes first because it sets the m_DataSize that the stored size is compared
        // with.
        RebuildLayout(table);
        transfer.TransferTypeless(&byteCount, "m_DataSize", kHiddenMetaFlag);
        if (byteCount < m_DataSize)
            ReportLogEntry("Vertex data is shorter than its channels need; the rest is zero", 0, __FILE__, __LINE__,
                           kLogModeError, 0);
        // The larger size wins, so the buffer covers both the layout and the bytes about to be
        // read. If the layout needs 4096 bytes and 4000 are stored, 4096 are allocated and 4000
        // read; if 4112 are stored, 4112 are allocated. AllocateData must run after this and
        // before the read.
        m_DataSize = std::max(m_DataSize, byteCount);
        AllocateData();
        transfer.TransferTypelessData(byteCount, m_Data);
    }
}

#define ORVAN_INSTANTIATE_VERTEX_DATA_TRANSFER(Visitor) template void VertexData::Transfer(Visitor&);
ORVAN_INSTANTIATE_VERTEX_DATA_TRANSFER(StreamWriteTransfer)
ORVAN_INSTANTIATE_VERTEX_DATA_TRANSFER(StreamReadTransfer)
ORVAN_INSTANTIATE_VERTEX_DATA_TRANSFER(StreamReadSwapTransfer)
ORVAN_INSTANTIATE_VERTEX_DATA_TRANSFER(ReferenceRemapTransfer)
ORVAN_INSTANTIATE_VERTEX_DATA_TRANSFER(TypeTreeBuildTransfer)
ORVAN_INSTANTIATE_VERTEX_DATA_TRANSFER(TypeTreeReadTransfer)
#undef ORVAN_INSTANTIATE_VERTEX_DATA_TRANSFER

// Mesh ----------------------------------------------------------------------------------

// Fields 10 to 12: the mesh's own on the raw path, empty ones otherwise.
template <class TransferFunction>
void Mesh::TransferVertexBlock(TransferFunction& transfer, bool raw)
{
    SharedMeshData& data = *m_SharedData;
    // On the compressed path the same fields pass through the stream, but from and into these
    // empty locals. The field order thus stays the same for both kinds of mesh, and the mesh's own
    // arrays are left for Compress to read or Decompress to fill.
    dynamic_array<std::uint8_t> emptyIndices(kMemTempAlloc);
    dynamic_array<BoneInfluence> emptySkin(kMemTempAlloc);
    VertexData emptyVertices;
    dynamic_array<std::uint8_t>& indices = raw ? data.m_IndexBuffer : emptyIndices;
    dynamic_array<BoneInfluence>& skin = raw ? data.m_Skin : emptySkin;
    VertexData& vertices = raw ? data.m_VertexData : emptyVertices;
    const bool swap = raw && ReadsSwapped(transfer);

    TransferAligned(transfer, indices, "m_IndexBuffer");
    // Done before the version test below, so that older data, which returns early, has its indices
    // turned as well.
    if (swap)
        SwapIndexBufferByteOrder(indices);
    // Needs no swap of its own, unlike the blocks around it: the influences are transferred number
    // by number and the visitor sets their byte order.
    transfer.Transfer(skin, "m_Skin", kHiddenMetaFlag);
    if constexpr (kIsTypeTreeRead<TransferFunction>)
    {
        // The separate arrays take the place of m_VertexData in this data, so the return skips
        // that field. It also skips the vertex swap, rightly: the arrays were read as typed
        // numbers and are already in order.
        if (raw && transfer.IsVersionOrOlder(5))
        {
            LegacyVertexArrays legacy;
            legacy.Transfer(transfer);
            ApplyLegacyArrays(*this, legacy);
            return;
        }
    }
    transfer.Transfer(vertices, "m_VertexData", kHiddenMetaFlag);
    // The vertex bytes were read as one untyped block, so they are turned afterwards. This relies
    // on the layout that VertexData::Transfer has just rebuilt, which tells where each channel
    // lies and how wide its numbers are.
    if (swap)
        SwapVertexDataByteOrder(vertices);
}

void Mesh::TakeBakedCollisionMeshes(dynamic_array<std::uint8_t>& convex, dynamic_array<std::uint8_t>& triangles)
{
    // Tested before asking for the physics module, so a mesh without baked data causes no warning
    // when there is none.
    if (convex.empty() && triangles.empty())
        return;
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
    {
        // The bytes are the physics library's own: nothing else can use them.
        ReportLogEntry("Baked collision meshes are skipped: no physics module", 0, __FILE__, __LINE__, kLogModeWarning,
                       GetInstanceID());
        return;
    }
    // Each kind is created only if its bytes are present; the first argument tells them apart,
    // true for convex and false for triangles.
    if (!convex.empty())
        m_CollisionData.convexMesh = physics->CreateMeshFromCookedData(true, convex.data(), std::uint32_t(convex.size()));
    if (!triangles.empty())
        m_CollisionData.triangleMesh =
            physics->CreateMeshFromCookedData(false, triangles.data(), std::uint32_t(triangles.size()));
}

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // Must precede the reference to m_SharedData taken below. Others, such as a running skin job,
    // may hold the same shared data, and a read would otherwise change it under them.
    UnshareMeshData();
    // Remembered before RestoreColorOrder changes the state, and put back only after the vertex
    // block and the compressed form have been handled in the restored order.
    const bool deviceOrder = (m_StateFlags & kColorsInDeviceOrder) != 0;
    RestoreColorOrder(true);

    SharedMeshData& data = *m_SharedData;
    transfer.Transfer(data.m_SubMeshes, "m_SubMeshes", kHiddenMetaFlag);
    transfer.Transfer(m_Shapes, "m_Shapes", kHiddenMetaFlag);
    transfer.Transfer(data.m_BindPose, "m_BindPose", kHiddenMetaFlag);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHiddenMetaFlag);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHiddenMetaFlag);
    // Levels above the table's last are written as the last.
    std::uint8_t compression = m_MeshCompression;
    // Works on a local copy: a level of 5 is stored as 3 while m_MeshCompression keeps its 5. A
    // reader takes over the stored level as it is.
    if constexpr (TransferFunction::kIsWriting)
        compression = std::min<std::uint8_t>(compression, 3);
    transfer.Transfer(compression, "m_MeshCompression", kHiddenMetaFlag);
    if constexpr (TransferFunction::kIsReading)
        m_MeshCompression = compression;
    transfer.Transfer(m_IsReadable, "m_IsReadable", kHiddenMetaFlag);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHiddenMetaFlag);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHiddenMetaFlag);
    transfer.Align();

    // Must follow the transfer of the compression level, because a reader learns here which form
    // the data has. Level 0 is raw and level 2 is packed, but level 2 during an object copy is raw
    // too, so a copy does not go through packing and keeps its exact values.
    const bool raw = compression == 0 || transfer.IsPerformingObjectCopy();
    TransferVertexBlock(transfer, raw);
    transfer.Align();

    CompressedMesh compressed;
    if constexpr (TransferFunction::kIsWriting)
    {
        // Has to run before the record is transferred below. For a raw mesh the record is written
        // all the same, but empty.
        if (!raw)
            compressed.Compress(*this, GetMeshCompressionLevel(compression));
    }
    if constexpr (kIsTypeTreeRead<TransferFunction>)
    {
        // Data without the record has nothing to rebuild from.
        const int match = transfer.BeginTransfer("m_CompressedMesh", "CompressedMesh", nullptr, true);
        if (match != kFieldNotStored)
        {
            compressed.Transfer(transfer);
            transfer.EndTransfer();
            if (!raw)
                compressed.Decompress(*this);
        }
    }
    else
    {
        transfer.Transfer(compressed, "m_CompressedMesh", kHiddenMetaFlag);
        if constexpr (TransferFunction::kIsReading)
        {
            // The read counterpart of Compress, by the same raw test: raw data has already filled
            // the mesh, and unpacking the empty record over it would be wrong.
            if (!raw)
                compressed.Decompress(*this);
        }
    }

    // Both orders are the same bytes here: only the flag comes back.
    if (deviceOrder)
        m_StateFlags |= kColorsInDeviceOrder;

    // Transferred after Decompress, so a reader ends up with the stored bounds whatever the
    // unpacking did to them.
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHiddenMetaFlag);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHiddenMetaFlag);
    // Nothing fills these two when writing, so a writer stores empty arrays. Only a reader can
    // find bytes in them, which it hands on to the physics module; the arrays themselves are
    // temporary.
    dynamic_array<std::uint8_t> bakedConvex(kMemTempAlloc);
    dynamic_array<std::uint8_t> bakedTriangles(kMemTempAlloc);
    TransferAligned(transfer, bakedConvex, "m_BakedConvexCollisionMesh");
    TransferAligned(transfer, bakedTriangles, "m_BakedTriangleCollisionMesh");
    if constexpr (TransferFunction::kIsReading)
        TakeBakedCollisionMeshes(bakedConvex, bakedTriangles);
}

ORVAN_IMPLEMENT_SERIALIZE(Mesh)
