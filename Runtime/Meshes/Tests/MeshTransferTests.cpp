// The serialized form of meshes and of their vertex blocks through every
// transfer kind: hand-worked layouts, round trips (native, big-endian,
// type tree), the compressed path, copies, older data and damaged data.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/Tests/ByteBuilder.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// VertexData -----------------------------------------------------------------------

Bytes Channels(ByteBuilder& bytes, std::initializer_list<ChannelInfo> records)
{
    // The count comes first, then four bytes for each record in the order stream, offset, format,
    // dimension. The records need no padding, being four bytes long.
    bytes.U32(std::uint32_t(records.size()));
    for (const ChannelInfo& record : records)
        bytes.U8(record.stream).U8(record.offset).U8(record.format).U8(record.dimension);
    return bytes.Get();
}

// Writes a byte count, the bytes and the padding after them. Byte i holds i + 1, so a test can
// tell by value where a byte came from: index 79 must read 80.
void AppendData(ByteBuilder& bytes, std::uint32_t size)
{
    bytes.U32(size);
    for (std::uint32_t i = 0; i < size; ++i)
        bytes.U8(std::uint8_t(i + 1));
    bytes.Align();
}

TEST(VertexDataTransfer, OldChannelMaskWithoutRecordsGetsDefaultLayout)
{
    ByteBuilder bytes;
    // The mask and the vertex count open the block. 0x23 sets bits 0, 1 and 5; in this old form
    // bit 5 is the tangent, which now has bit 7, so the mask reads back as 0x83.
    bytes.U32(0x23).U32(2);
    Channels(bytes, {});
    AppendData(bytes, 80);
    VertexData data;
    ReadFromBytes<StreamReadTransfer>(bytes.Get(), data);
    EXPECT_EQ(data.GetChannelMask(), 0x83u);
    EXPECT_EQ(data.GetChannel(kShaderChannelVertex).offset, 0);
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).offset, 12);
    EXPECT_EQ(data.GetChannel(kShaderChannelTangent).offset, 24);
    // Position, normal and tangent take 12 + 12 + 16 = 40 bytes, and two vertices make the 80
    // bytes supplied.
    EXPECT_EQ(data.GetStream(0).stride, 40);
    EXPECT_EQ(data.GetDataSize(), 80u);
    EXPECT_EQ(data.GetData()[79], 80);
}

TEST(VertexDataTransfer, SixRecordsMoveTheTangentAndWidenTheColour)
{
    ByteBuilder bytes;
    // The mask names normals too, but their record has dimension 0. The records decide: bit 1
    // disappears and bit 5 moves to 7, leaving 0x85.
    bytes.U32(0x27).U32(1);
    Channels(bytes, {{0, 0, 0, 3}, {0, 0, 0, 0}, {0, 0, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 4}});
    AppendData(bytes, 32);
    VertexData data;
    ReadFromBytes<StreamReadTransfer>(bytes.Get(), data);
    EXPECT_EQ(data.GetChannelMask(), 0x85u);
    // The colour is stored with dimension 1 and reads back as four components, still four bytes in
    // all.
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).dimension, 4);
    EXPECT_EQ(data.GetChannel(kShaderChannelTangent).dimension, 4);
    // The position takes 12 bytes and the colour 4, so the tangent starts at 16. With its own 16
    // bytes that fills the 32 supplied.
    EXPECT_EQ(data.GetChannel(kShaderChannelTangent).offset, 16);
    // The tangent's old slot now belongs to the third uv set. It has to be emptied after the move,
    // or the tangent would appear a second time as uvs.
    EXPECT_FALSE(data.GetChannel(kShaderChannelTexCoord2).IsValid());
    EXPECT_FALSE(data.GetChannel(kShaderChannelTexCoord3).IsValid());
}

TEST(VertexDataTransfer, EightRecordsGetOffsetsByTheLayoutRule)
{
    ByteBuilder bytes;
    // Bits 0 and 3: positions in stream 0 and the first uv set in stream 1, for ten vertices.
    bytes.U32(0x9).U32(10);
    // Stored offsets that contradict the rule.
    Channels(bytes, {{0, 7, 0, 3}, {}, {}, {1, 99, 0, 2}, {}, {}, {}, {}});
    AppendData(bytes, 208);
    VertexData data;
    ReadFromBytes<StreamReadTransfer>(bytes.Get(), data);
    EXPECT_EQ(data.GetChannel(kShaderChannelVertex).offset, 0);
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).offset, 0);
    EXPECT_EQ(data.GetStream(0).stride, 12);
    // Ten positions take 120 bytes, and the next stream starts at the following multiple of 16,
    // which is 128. Ten uv pairs add 80 bytes, for a total of 208.
    EXPECT_EQ(data.GetStream(1).offset, 128u);
    EXPECT_EQ(data.GetStream(1).stride, 8);
    EXPECT_EQ(data.GetDataSize(), 208u);
}

TEST(VertexDataTransfer, UnusableRecordsAreLoggedAndReadAsLittleAsSound)
{
    {
        ByteBuilder bytes;
        bytes.U32(0x1).U32(1);
        // Seven records fit none of the known forms, so no channel can be trusted to a slot. The
        // mask is cleared, while the twelve bytes are kept as read.
        Channels(bytes, {{0, 0, 0, 3}, {}, {}, {}, {}, {}, {}});
        AppendData(bytes, 12);
        VertexData data;
        ScopedLogCapture capture;
        ReadFromBytes<StreamReadTransfer>(bytes.Get(), data);
        EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{"Unknown shader channel count"});
        EXPECT_EQ(data.GetChannelMask(), 0u);
        EXPECT_EQ(data.GetDataSize(), 12u);
        EXPECT_EQ(data.GetData()[11], 12);
    }
    {
        // A stream past the four streams.
        ByteBuilder bytes;
        bytes.U32(0x1).U32(1);
        Channels(bytes, {{5, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}});
        AppendData(bytes, 12);
        // A marker after the block. The position check below must end right in front of it, which
        // shows that a refused block is still consumed in full and the next field is read from the
        // right place.
        bytes.U32(0xABCD);
        VertexData data;
        ScopedLogCapture capture;
        const ReadResult result = ReadFromBytes<StreamReadTransfer>(bytes.Get(), data);
        EXPECT_EQ(capture.GetMessages().size(), 1u);
        EXPECT_EQ(data.GetVertexCount(), 0u);
        EXPECT_EQ(data.GetChannelMask(), 0u);
        EXPECT_EQ(result.position, bytes.Size() - 4);
    }
    {
        // Fewer bytes than three positions need: the rest reads as zero.
        ByteBuilder bytes;
        bytes.U32(0x1).U32(3);
        Channels(bytes, {{0, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}});
        // Three positions need 36 bytes but 8 are given. The buffer gets its full size, so users
        // of the layout never run past its end: byte 7 is the last one from the data.
        AppendData(bytes, 8);
        VertexData data;
        ScopedLogCapture capture;
        ReadFromBytes<StreamReadTransfer>(bytes.Get(), data);
        EXPECT_EQ(capture.GetMessages().size(), 1u);
        EXPECT_EQ(data.GetDataSize(), 36u);
        EXPECT_EQ(data.GetData()[7], 8);
        EXPECT_EQ(data.GetData()[35], 0);
    }
}

TEST(VertexDataTransfer, EmptyBlockIsWrittenWithEightZeroRecords)
{
    VertexData data;
    const Bytes bytes = WriteToBytes(data);
    ByteBuilder expected;
    // No channels, no vertices, but still a count of eight: the records are written even when
    // nothing is in them, four zero bytes for each.
    expected.U32(0).U32(0).U32(8);
    for (int i = 0; i < 32; ++i)
        expected.U8(0);
    // The size of the vertex bytes, which is zero and so is followed by nothing.
    expected.U32(0);
    EXPECT_EQ(bytes, expected.Get());
}

// Mesh -------------------------------------------------------------------------------

Bytes WriteMesh(Mesh& mesh, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    // The writer fills this buffer through its cache, so it may be read only after FinishWrite
    // below has flushed what is pending.
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer(flags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    mesh.TransferStreamedWrite(transfer);
    (void)transfer.GetCachedWriter().FinishWrite();
    return Bytes(buffer.begin(), buffer.end());
}

// Reads with the fields in their fixed order, without a type tree. The result gives the end
// position and whether a read ran past the data, so a test can check that the whole input was
// used.
template <class Transfer>
ReadResult ReadMesh(const Bytes& bytes, Mesh& mesh)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    Transfer transfer(kNoTransferInstructionFlags, kMemSerialization);
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    // The swapping reader has its own entry point in Mesh, and the choice falls at compile time
    // because the two transfer types are unrelated arguments.
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        mesh.TransferStreamedSwapRead(transfer);
    else
        mesh.TransferStreamedRead(transfer);
    const std::uint64_t position = transfer.GetCachedReader().EndRead();
    return ReadResult{position, transfer.GetCachedReader().IsOutOfBounds()};
}

// Runs the mesh through the transfer that records names, types and sizes; the resulting tree
// describes how WriteMesh lays out its bytes.
void BuildMeshTree(Mesh& mesh, TypeTree& tree)
{
    TypeTreeBuildTransfer transfer(tree, kNoTransferInstructionFlags);
    mesh.TransferTypeTree(transfer);
}

// Reads by the stored tree, which lets the data come from an older layout or another byte order.
// With kSwapEndianess in the flags the numbers are turned while reading.
void SafeReadMesh(const TypeTree& tree, const Bytes& bytes, Mesh& mesh, TransferInstructionFlags flags)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    TypeTreeReadTransfer transfer;
    CachedReader& reader =
        transfer.BeginReading(tree.Root(), 0, std::int64_t(bytes.size()), flags, kMemSerialization);
    reader.BeginRead(&cache, 0, bytes.size());
    mesh.TransferSafeRead(transfer);
    EXPECT_FALSE(reader.IsOutOfBounds());
    (void)reader.EndRead();
}

TypeTreeIterator Child(TypeTreeIterator parent, const char* name)
{
    for (TypeTreeIterator child = parent.Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    ADD_FAILURE() << "no field " << name;
    // Returns the parent rather than a null iterator, so a chain of Child calls goes on after the
    // failure is recorded and the test can report the rest.
    return parent;
}

float Float(const Bytes& bytes, std::size_t offset)
{
    // Copied byte by byte because an offset into the data need not be aligned for a float.
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

std::uint32_t U32(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The compared state of a mesh.
struct MeshImage
{
    std::string name;
    Bytes vertexBytes;
    // Kept beside the raw bytes, because the same bytes under other offsets or formats would be a
    // different mesh.
    VertexChannelLayout layout;
    Bytes indices;
    // Five numbers for each submesh, in the order Image appends them. Submesh bounds are not among
    // them.
    std::vector<std::uint32_t> subMeshes;
    Bytes skin;
    Bytes bindPoses;
    Bytes shapeVertices;
    std::vector<std::uint32_t> shapes;
    // One string for each channel: the name, its hash, the first frame and the frame count. The
    // channel of the full mesh gives "smile/77/0/1".
    std::vector<std::string> channelNames;
    std::vector<float> fullWeights;
    std::vector<float> bounds;
    bool operator==(const MeshImage&) const = default;
};

// Takes the elements as raw memory, so two arrays are equal only bit for bit, with no tolerance
// for floats.
template <class T>
Bytes RawBytes(const dynamic_array<T>& array)
{
    const auto* begin = reinterpret_cast<const std::uint8_t*>(array.data());
    return Bytes(begin, begin + array.size() * sizeof(T));
}

MeshImage Image(const Mesh& mesh)
{
    MeshImage image;
    image.name = mesh.GetName();
    const VertexData& vertices = mesh.GetVertexData();
    // A mesh may have a vertex count without bytes, in which case the image keeps an empty array
    // and the layout alone.
    if (vertices.GetData() != nullptr)
        image.vertexBytes.assign(vertices.GetData(), vertices.GetData() + vertices.GetDataSize());
    image.layout = vertices.GetLayout();
    const SharedMeshData& data = mesh.GetSharedMeshData();
    image.indices = RawBytes(data.m_IndexBuffer);
    for (const SubMesh& record : data.m_SubMeshes)
        image.subMeshes.insert(image.subMeshes.end(),
                               {record.firstByte, record.indexCount, std::uint32_t(record.topology), record.firstVertex,
                                record.vertexCount});
    image.skin = RawBytes(data.m_Skin);
    image.bindPoses = RawBytes(data.m_BindPose);
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    image.shapeVertices = RawBytes(shapes.vertices);
    for (const MeshBlendShape& shape : shapes.shapes)
        image.shapes.insert(image.shapes.end(), {shape.firstVertex, shape.vertexCount, std::uint32_t(shape.hasNormals),
                                                 std::uint32_t(shape.hasTangents)});
    for (const MeshBlendShapeChannel& channel : shapes.channels)
        image.channelNames.push_back(std::string(channel.name.c_str()) + "/" + std::to_string(channel.nameHash) + "/" +
                                     std::to_string(channel.frameIndex) + "/" + std::to_string(channel.frameCount));
    image.fullWeights.assign(shapes.fullWeights.begin(), shapes.fullWeights.end());
    const AABB& box = mesh.GetLocalAABB();
    image.bounds = {box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    return image;
}

class MeshTransferTest : public MeshTest
{
protected:
    // Every channel, two submeshes, blend shapes, bind poses and influences.
    static Mesh* NewFullMesh()
    {
        Mesh* mesh = NewMeshWithPositions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0.5f});
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0, 0, -1}, {0.6f, 0, -0.8f}};
        mesh->SetNormals(normals, 4);
        const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0.8f, 0.6f, -1}};
        mesh->SetTangents(tangents, 4);
        const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 40}};
        mesh->SetColors32(colors, 4);
        const float uv0[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        const float uv1[8] = {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f};
        // Three components for each vertex here and one in the next set, so the test data has uv
        // sets of different widths.
        const float uv2[12] = {0, 0, 0, 1, 2, 3, 4, 3, 2, 1, 0, 1};
        const float uv3[4] = {0.25f, 0.5f, 0.75f, 1};
        mesh->SetUv(0, uv0, 2, 4);
        mesh->SetUv(1, uv1, 2, 4);
        mesh->SetUv(2, uv2, 3, 4);
        mesh->SetUv(3, uv3, 1, 4);
        // Both submeshes must exist before the second one can be filled.
        mesh->SetSubMeshCount(2, false);
        const std::uint32_t first[] = {0, 1, 2};
        // Starts after the first submesh's three indices, which gives it a first byte other than
        // 0.
        const std::uint32_t second[] = {0, 2, 3, 3, 1, 0};
        mesh->SetTriangles(first, 3, 0, 0, true);
        mesh->SetTriangles(second, 6, 1, 0, true);
        // The four vertices use one, two, four and two bones, so unused slots and a full set both
        // pass through.
        BoneInfluence influences[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                       {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                       {{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}},
                                       {{0.75f, 0.25f, 0, 0}, {3, 2, 0, 0}}};
        mesh->SetBoneInfluences(influences, 4);
        Matrix4x4f poses[2];
        // Single entries off the diagonal make the pose unsymmetric, so rows and columns written
        // the wrong way round would show.
        poses[1].Get(0, 3) = 2.0f;
        poses[1].Get(2, 1) = -1.0f;
        mesh->SetBindPoses(poses, 2);
        BlendShapeData& shapes = mesh->GetBlendShapeData();
        shapes.vertices.push_back(BlendShapeVertex{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 2});
        shapes.vertices.push_back(BlendShapeVertex{{0, 1, 0}, {}, {}, 3});
        // One shape covers both entries, starting at 0. Its two flags differ, so swapping normals
        // and tangents in the stored form would be noticed.
        shapes.shapes.push_back(MeshBlendShape{0, 2, true, false});
        MeshBlendShapeChannel channel;
        channel.name = "smile";
        channel.nameHash = 77;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
        return mesh;
    }

    // Bytes of a big-endian writer: the mesh's own index and vertex bytes
    // swapped, then every number of the record.
    static Bytes BigEndianBytes(Mesh& mesh, const TypeTree& tree)
    {
        // Works on a copy, because the caller still compares the original mesh afterwards.
        Mesh* swapped = NewMesh("swapped");
        CopySerializedData(mesh, *swapped);
        // To the type tree the vertex and index data are plain byte arrays, which a conversion by
        // field leaves alone. Their contents are therefore turned here, before writing; turning
        // them again later would undo it.
        SwapVertexDataByteOrder(const_cast<VertexData&>(swapped->GetVertexData()));
        auto& indices = const_cast<dynamic_array<std::uint8_t>&>(swapped->GetSharedMeshData().m_IndexBuffer);
        // The indices are 16 bits wide, so bytes swap in pairs: 02 00 becomes 00 02. The bound i +
        // 1 leaves an odd last byte where it is.
        for (std::size_t i = 0; i + 1 < indices.size(); i += 2)
            std::swap(indices[i], indices[i + 1]);
        std::vector<std::uint8_t> bytes = WriteMesh(*swapped);
        // Turns the remaining numbers by walking the record along the tree, including the array
        // counts.
        EXPECT_TRUE(ConvertObjectDataByTypeTree(tree, bytes, true, true));
        return bytes;
    }
};

TEST_F(MeshTransferTest, EveryKindRoundTripsTheWholeMesh)
{
    Mesh* mesh = NewFullMesh();
    const MeshImage expected = Image(*mesh);
    const Bytes bytes = WriteMesh(*mesh);
    TypeTree tree;
    BuildMeshTree(*mesh, tree);
    EXPECT_EQ(Image(*mesh), expected);  // the build changes nothing

    // The target starts under another name, so the image can match only if the name too comes from
    // the data.
    Mesh* native = NewMesh("other");
    const ReadResult result = ReadMesh<StreamReadTransfer>(bytes, *native);
    // Ending exactly at the size shows that reader and writer agree on the length of each field,
    // padding included.
    EXPECT_EQ(result.position, bytes.size());
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(Image(*native), expected);

    Mesh* safe = NewMesh("other");
    SafeReadMesh(tree, bytes, *safe, kNoTransferInstructionFlags);
    EXPECT_EQ(Image(*safe), expected);

    const Bytes big = BigEndianBytes(*mesh, tree);
    Mesh* swapped = NewMesh("other");
    // The data is the same mesh in the other byte order, read once in fixed order and once by the
    // tree; both must give the native image.
    EXPECT_EQ(ReadMesh<StreamReadSwapTransfer>(big, *swapped).position, big.size());
    EXPECT_EQ(Image(*swapped), expected);
    Mesh* safeSwapped = NewMesh("other");
    SafeReadMesh(tree, big, *safeSwapped, kSwapEndianess);
    EXPECT_EQ(Image(*safeSwapped), expected);

    // A mesh holds no references: the remap visits nothing and changes nothing.
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::On);
    mesh->TransferRemap(remap);
    EXPECT_EQ(Image(*mesh), expected);
}

TEST_F(MeshTransferTest, TypeTreeRecordsSizesVersionsAndFlags)
{
    Mesh* mesh = NewFullMesh();
    TypeTree tree;
    BuildMeshTree(*mesh, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Mesh");
    EXPECT_EQ(root.GetNode().m_Version, 8);
    EXPECT_NE(Child(root, "m_KeepIndices").GetNode().m_MetaFlag & 0x4000, 0u);
    EXPECT_NE(Child(root, "m_VertexData").GetNode().m_MetaFlag & 0x4000, 0u);
    EXPECT_NE(Child(Child(root, "m_IndexBuffer"), "Array").GetNode().m_MetaFlag & 0x4000, 0u);
    const TypeTreeIterator subMesh = Child(Child(Child(root, "m_SubMeshes"), "Array"), "data");
    // Five 32-bit numbers take 20 bytes and the bounds, six floats, take 24.
    EXPECT_EQ(subMesh.GetNode().m_ByteSize, 44);
    EXPECT_EQ(subMesh.GetNode().m_Version, 2);
    const TypeTreeIterator center = Child(Child(subMesh, "localAABB"), "m_Center");
    // Two bits are masked out before comparing, so the expectation covers the remaining flags
    // alone.
    EXPECT_EQ(center.GetNode().m_MetaFlag & ~0xC000u, 0x200001u);
    const TypeTreeIterator shapes = Child(root, "m_Shapes");
    // Two 32-bit numbers and two one-byte flags: 10 bytes, with no padding counted in.
    EXPECT_EQ(Child(Child(Child(shapes, "shapes"), "Array"), "data").GetNode().m_ByteSize, 10);
    // Three vectors of 12 bytes and a 4-byte index.
    EXPECT_EQ(Child(Child(Child(shapes, "vertices"), "Array"), "data").GetNode().m_ByteSize, 40);
    EXPECT_EQ(Child(Child(Child(root, "m_BindPose"), "Array"), "data").GetNode().m_ByteSize, 64);
    // Four weights and four bone indices of 4 bytes.
    EXPECT_EQ(Child(Child(Child(root, "m_Skin"), "Array"), "data").GetNode().m_ByteSize, 32);
    const TypeTreeIterator vertices = Child(Child(root, "m_CompressedMesh"), "m_Vertices");
    EXPECT_STREQ(vertices.Type(), "PackedBitVector");
    EXPECT_NE(Child(vertices, "m_BitSize").GetNode().m_MetaFlag & 0x4000, 0u);
    EXPECT_NE(Child(Child(root, "m_VertexData"), "m_DataSize").GetNode().m_MetaFlag & 0x4000, 0u);
}

TEST_F(MeshTransferTest, EmptyMeshAndBindPoseLayout)
{
    // A one-letter name takes 4 bytes for its length, 1 for the letter and 3 of padding, so the
    // next field is at offset 8.
    Mesh* mesh = NewMesh("m");
    // A new mesh has one submesh. Removing it makes the first count after the name zero, and the
    // offsets below depend on that.
    mesh->SetSubMeshCount(0, false);
    Bytes bytes = WriteMesh(*mesh);
    // Name (8), then the submesh count, the four blend-shape arrays, the
    // bind poses and the bone hashes, all empty.
    for (std::size_t offset = 8; offset < 8 + 7 * 4; offset += 4)
        EXPECT_EQ(U32(bytes, offset), 0u) << offset;
    // Root hash, then the four flag bytes and straight on to the index count.
    EXPECT_EQ(bytes[40], 0);  // no compression
    EXPECT_EQ(bytes[41], 1);  // readable
    // Seven counts from offset 8 end at 36, the root hash fills the next 4 bytes and the flags 40
    // to 43, which leaves the index count at 44.
    EXPECT_EQ(U32(bytes, 44), 0u);
    // Levels past the table are written as its last.
    mesh->SetMeshCompression(7);
    EXPECT_EQ(WriteMesh(*mesh)[40], 3);
    // Back to no compression, since the next part checks exact values.
    mesh->SetMeshCompression(0);

    Matrix4x4f pose;
    // Each element holds its own index in memory, so the written order can be read directly from
    // the values.
    for (int i = 0; i < 16; ++i)
        pose[i] = float(i);
    mesh->SetBindPoses(&pose, 1);
    bytes = WriteMesh(*mesh);
    const int rowByRow[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    // The bind pose count sits at offset 28, after five other counts, so the matrix starts at 32.
    // Memory is column by column and the stored form row by row: the first row reads 0, 4, 8, 12.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Float(bytes, 32 + 4 * std::size_t(i)), float(rowByRow[i])) << i;
    Mesh* back = NewMesh();
    ReadMesh<StreamReadTransfer>(bytes, *back);
    ASSERT_EQ(back->GetSharedMeshData().m_BindPose.size(), 1u);
    // Reading has to turn the order back, so the memory matches again and not just the stored
    // form.
    EXPECT_EQ(std::memcmp(back->GetSharedMeshData().m_BindPose[0].GetPtr(), pose.GetPtr(), 64), 0);
}

// Reads only the raw fields of stored mesh data.
struct RawFields
{
    dynamic_array<std::uint8_t> indices = dynamic_array<std::uint8_t>(kMemTempAlloc);
    VertexData vertices;
    // Takes the mesh's type name, so this small record can be read against a mesh's tree. Fields
    // are found by name, and those not asked for are skipped.
    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(indices, "m_IndexBuffer");
        transfer.Transfer(vertices, "m_VertexData");
    }
};

TEST_F(MeshTransferTest, CompressedMeshCarriesOnlyTheQuantisedFormAndCopiesStayExact)
{
    Mesh* mesh = NewFullMesh();
    mesh->SetMeshCompression(2);
    const MeshImage expected = Image(*mesh);
    const Bytes bytes = WriteMesh(*mesh);
    TypeTree tree;
    BuildMeshTree(*mesh, tree);

    RawFields raw;
    // Looks at the stored fields without Mesh, which would rebuild indices and vertices from the
    // packed form and so hide that the raw ones are empty.
    SafeReadBytes(tree, bytes, raw);
    EXPECT_TRUE(raw.indices.empty());
    EXPECT_EQ(raw.vertices.GetVertexCount(), 0u);
    EXPECT_EQ(raw.vertices.GetChannelMask(), 0u);

    Mesh* back = NewMesh("other");
    ReadMesh<StreamReadTransfer>(bytes, *back);
    const MeshImage image = Image(*back);
    // Indices and submesh ranges survive exactly; it is the vertex attributes that lose precision.
    EXPECT_EQ(image.indices, expected.indices);
    EXPECT_EQ(image.subMeshes, expected.subMeshes);
    // Same channels and formats; the streams follow the mesh's layout (blend
    // shapes put the other channels in a second stream).
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        EXPECT_EQ(image.layout.channels[c].format, expected.layout.channels[c].format) << c;
        EXPECT_EQ(image.layout.channels[c].dimension, expected.layout.channels[c].dimension) << c;
    }
    const VertexData& from = mesh->GetVertexData();
    const VertexData& to = back->GetVertexData();
    std::uint32_t fromStride = 0, toStride = 0;
    const auto* p = reinterpret_cast<const float*>(from.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &fromStride));
    const auto* q = reinterpret_cast<const float*>(to.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &toStride));
    ASSERT_TRUE(p != nullptr && q != nullptr);
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(q[v * toStride / 4 + k], p[v * fromStride / 4 + k], 1.0f / 65535.0f) << v;
    const auto* uv = reinterpret_cast<const float*>(to.GetChannelPointer(kShaderChannelTexCoord2, kVertexFormatFloat, 3, &toStride));
    ASSERT_NE(uv, nullptr);
    // Vertex 1 has (1, 2, 3) in this uv set, so the third component is 3. The set spans 0 to 4,
    // and the tolerance is one step of an 11-bit value over that range.
    EXPECT_NEAR(uv[toStride / 4 + 2], 3.0f, 4.0f / 2047.0f);
    // Weights are stored in steps of 1/31. Half of 31 is 15.5, which rounds up to 16, so 0.5 comes
    // back as 16/31.
    EXPECT_EQ(back->GetSharedMeshData().m_Skin[1].weight[1], 16 / 31.0f);

    Mesh* clone = NewMesh("clone");
    // The mesh is still set to be compressed, yet the copy must equal the original bit for bit:
    // copying does not go through the quantised form.
    CopySerializedData(*mesh, *clone);
    MeshImage cloned = Image(*clone);
    EXPECT_EQ(cloned, expected);

    GameObject* owner = static_cast<GameObject*>(ProduceObjectOfClass(GameObject::kClassID));
    owner->Reset();
    TestMeshFilter* filter = NewFilter();
    owner->AddComponentInternal(*filter);
    Mesh* instance = Mesh::InstantiateForMeshFilter(mesh, *filter);
    // This source has vertex bytes and does not belong to the filter, so it is copied, not taken
    // over as an empty mesh would be.
    ASSERT_NE(instance, mesh);
    MeshImage instanceImage = Image(*instance);
    EXPECT_EQ(instanceImage.name, "mesh Instance");
    // The name is the one expected difference. Setting it back lets the whole image be compared at
    // once.
    instanceImage.name = expected.name;
    EXPECT_EQ(instanceImage, expected);
}

// Data of mesh version 5: vertex arrays instead of the vertex block, and
// submeshes of version 1 that know strips only.
struct OldSubMesh
{
    std::uint32_t firstByte = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t isTriStrip = 0;
    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the tree, where the reader finds it and knows that the third
        // number is a strip flag and not a topology.
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

struct OldMesh
{
    LabelledString name{kMemString};
    dynamic_array<OldSubMesh> subMeshes = dynamic_array<OldSubMesh>(kMemTempAlloc);
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<Vector2f> uv = dynamic_array<Vector2f>(kMemTempAlloc);
    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as the older form, so the mesh gathers the separate arrays into one
        // vertex block.
        transfer.SetVersion(5);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
    }
};

TEST_F(MeshTransferTest, OlderDataIsConverted)
{
    OldMesh old;
    old.name = "old";
    old.subMeshes.resize_initialized(2, OldSubMesh());
    // Deliberately neither 0 nor 1: as a flag it just means a strip and must become topology 1,
    // not 7. The second submesh keeps 0 and becomes a triangle list.
    old.subMeshes[0].isTriStrip = 7;
    old.vertices.push_back(Vector3f(1, 2, 3));
    old.vertices.push_back(Vector3f(4, 5, 6));
    old.vertices.push_back(Vector3f(7, 8, 9));
    // Two uvs for three vertices: the arrays of old data may differ in length. The position array
    // sets the count, and the uvs that are there go to the first vertices.
    old.uv.push_back(Vector2f(0.5f, 0.25f));
    old.uv.push_back(Vector2f(1, 1));
    TypeTree tree;
    BuildTree(old, tree);
    const Bytes bytes = WriteToBytes(old);

    Mesh* mesh = NewMesh();
    SafeReadMesh(tree, bytes, *mesh, kNoTransferInstructionFlags);
    EXPECT_STREQ(mesh->GetName(), "old");
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
    // Bit 0 for positions and bit 3 for the first uv set: 1 + 8 = 9.
    EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), 9u);
    ASSERT_EQ(mesh->GetSubMeshCount(), 2u);
    EXPECT_EQ(mesh->GetSubMesh(0).topology, 1);
    EXPECT_EQ(mesh->GetSubMesh(1).topology, 0);
    std::uint32_t stride = 0;
    const auto* uv = reinterpret_cast<const float*>(
        mesh->GetVertexData().GetChannelPointer(kShaderChannelTexCoord0, kVertexFormatFloat, 2, &stride));
    ASSERT_NE(uv, nullptr);
    // The stride is in bytes and the pointer counts floats, hence the division by 4. This is the x
    // of vertex 1, the last uv supplied.
    EXPECT_EQ(uv[stride / 4], 1.0f);
    const auto* positions = reinterpret_cast<const float*>(
        mesh->GetVertexData().GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &stride));
    EXPECT_EQ(positions[2 * stride / 4 + 2], 9.0f);
}

// Records the cooked bytes it is handed.
class CookedDataPhysics final : public IPhysics
{
public:
    void* CreateMeshFromCookedData(bool convex, const void* bytes, std::uint32_t byteCount) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        // Keeps its own copy, because the pointer belongs to the caller's buffer and may not
        // outlive the call.
        calls.push_back({convex, Bytes(begin, begin + byteCount)});
        // Two fixed handles, different for each kind, show which result ended up in which field of
        // the collision data. They point to nothing and serve only for comparison.
        return reinterpret_cast<void*>(std::uintptr_t(convex ? 0x100 : 0x200));
    }
    struct Call
    {
        bool convex;
        Bytes bytes;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

TEST_F(MeshTransferTest, BakedCollisionBytesGoToThePhysicsModuleConvexFirst)
{
    Mesh* mesh = NewMesh();
    Bytes bytes = WriteMesh(*mesh);
    // A written mesh ends with two empty baked arrays.
    ASSERT_EQ(U32(bytes, bytes.size() - 8), 0u);
    ASSERT_EQ(U32(bytes, bytes.size() - 4), 0u);
    // Cuts off the two empty counts so that filled arrays can take their place at the end.
    bytes.resize(bytes.size() - 8);
    ByteBuilder baked;
    // Three bytes and one of padding, then two bytes and two of padding. The padding must not be
    // handed on: the physics module should see lengths 3 and 2.
    baked.U32(3).U8(1).U8(2).U8(3).U8(0).U32(2).U8(9).U8(8).U8(0).U8(0);
    bytes.insert(bytes.end(), baked.Get().begin(), baked.Get().end());

    {
        Mesh* loaded = NewMesh();
        ScopedLogCapture capture;
        // The baked bytes are read past even when nobody can use them, so the position still ends
        // at the size of the data.
        EXPECT_EQ(ReadMesh<StreamReadTransfer>(bytes, *loaded).position, bytes.size());
        EXPECT_EQ(capture.GetMessages().size(), 1u);  // no physics module: skipped
        EXPECT_EQ(loaded->GetCollisionData().convexMesh, nullptr);
    }
    CookedDataPhysics physics;
    SetIPhysics(&physics);
    Mesh* loaded = NewMesh();
    ReadMesh<StreamReadTransfer>(bytes, *loaded);
    // Taken out right after the read, because the object lives on this stack and must not stay
    // registered.
    SetIPhysics(nullptr);
    EXPECT_EQ(physics.calls, (std::vector<CookedDataPhysics::Call>{{true, {1, 2, 3}}, {false, {9, 8}}}));
    EXPECT_EQ(loaded->GetCollisionData().convexMesh, reinterpret_cast<void*>(0x100));
    EXPECT_EQ(loaded->GetCollisionData().triangleMesh, reinterpret_cast<void*>(0x200));
    EXPECT_EQ(WriteMesh(*loaded), WriteMesh(*mesh));  // never written back
}

TEST_F(MeshTransferTest, FinishLoadEmptiesWhatPointsPastTheData)
{
    Mesh* mesh = NewFullMesh();
    Bytes bytes = WriteMesh(*mesh);
    // The first submesh's first byte (after the name and the submesh count)
    // made odd; its index count still fits.
    bytes[8 + 4] = 1;
    Mesh* loaded = NewMesh("mesh");
    ReadMesh<StreamReadTransfer>(bytes, *loaded);
    ASSERT_EQ(loaded->GetSubMesh(0).firstByte, 1u);
    BlendShapeData& shapes = loaded->GetBlendShapeData();
    // The mesh has four vertices, so 99 points past them. The second entry, for vertex 3, stays
    // valid.
    shapes.vertices[0].index = 99;
    BoneInfluence one;
    // One influence for four vertices: a skin array has to match the vertex count.
    loaded->SetBoneInfluences(&one, 1);

    ScopedLogCapture capture;
    loaded->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    // One message for each of the three damages: the odd submesh start, the shape vertex and the
    // short skin.
    EXPECT_EQ(capture.GetMessages().size(), 3u);
    // An emptied submesh keeps its place, so the number of the one behind it does not change and
    // its six indices remain.
    EXPECT_EQ(loaded->GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(loaded->GetSubMesh(1).indexCount, 6u);
    EXPECT_TRUE(loaded->GetSharedMeshData().m_Skin.empty());
    ASSERT_EQ(shapes.vertices.size(), 1u);
    EXPECT_EQ(shapes.vertices[0].index, 3u);
    // Removing the bad entry moves the good one to the front, and the shape's count has to follow
    // from 2 to 1, or its range would run past the array.
    EXPECT_EQ(shapes.shapes[0].vertexCount, 1u);
}
}  // namespace
