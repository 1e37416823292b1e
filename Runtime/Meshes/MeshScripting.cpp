// The mesh operations behind the script-facing Mesh class: each checks its
// input against the mesh in a fixed order, reports the first fault in fixed
// words and then changes nothing.
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

namespace
{
// Moves script arrays into the packed vertex and index bytes of a mesh, and back out. The vertex
// setters bring a channel into the caller's format, scatter the values through CopyChannelIn and
// then mark the channel dirty. SetVertices fixes the vertex count that the other channels and the
// index checks are measured against, so positions come first when a mesh is built. SetIndices
// rewrites one submesh inside the shared index buffer and moves the ones behind it. The table is
// indexed by channel number, so its order must follow the channel constants.
constexpr const char* kChannelNames[kVertexChannelCount] = {"vertices", "normals", "colors", "uv",
                                                            "uv2",      "uv3",     "uv4",    "tangents"};
constexpr std::uint32_t kMaxVertices = 0xFFFF;

void ReportError(const char* message, int instanceID)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// The channel must be a valid number, as it indexes the name table unchecked; channel 7 yields
// "Mesh.tangents is out of bounds". The instance id is 0, so the message names no particular mesh.
void ReportSizeMismatch(int channel)
{
    ReportError(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                       "Mesh.vertices array.",
                       kChannelNames[channel])
                    .c_str(),
                0);
}

// Demands an exact match, so a channel of two floats does not pass for one of three, and the
// setters reformat it before they copy.
bool HasChannelFormat(const VertexData& vertices, int channel, int format, int dimension)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    return info.IsValid() && info.format == format && info.dimension == dimension;
}
}  // namespace

const char* GetScriptChannelName(int channel)
{
    // The returned text is a constant that the caller must not free; a channel outside the table
    // gives null.
    return channel >= 0 && channel < kVertexChannelCount ? kChannelNames[channel] : nullptr;
}

// Copies a tightly packed array of the vertex count into a channel already
// laid out in that format.
void Mesh::CopyChannelIn(int channel, const void* values, VertexFormatAndDimension format)
{
    // The array must hold one element per vertex, because the count comes from the mesh and not
    // from the caller. With no vertices there is nothing to write, and the values are not read.
    VertexData& vertices = m_SharedData->m_VertexData;
    if (vertices.GetData() == nullptr || vertices.GetVertexCount() == 0)
        return;
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (info.IsValid() && info.format == format.format && info.dimension == format.dimension)
    {
        // Already in the caller's format: a plain scatter into the stream.
        const StreamInfo& stream = vertices.GetStream(info.stream);
        // Three floats make 12 bytes. In a stream with a stride of 32 they are written at the
        // channel's offset, then 32 bytes further on, while the source advances by 12 each time.
        const std::uint32_t size = format.dimension * GetChannelFormatSize(format.format);
        CopyVertexElements(vertices.GetVertexCount(), size, static_cast<const std::uint8_t*>(values), size,
                           vertices.GetData() + stream.offset + info.offset, stream.stride);
        return;
    }
    VertexData view;
    // Otherwise the array is wrapped as vertex data with a single channel, so the general copy can
    // convert it. The view serves as the source alone, so casting away const does not lead to a
    // write.
    InitChannelView(view, const_cast<void*>(values), vertices.GetVertexCount(), channel, format);
    CopyVertexChannels(vertices.GetVertexCount(), 1u << channel, view.GetChannels(), view.GetStreams(), view.GetData(),
                       vertices.GetStreams(), vertices.GetChannels(), vertices.GetData());
}

void Mesh::SetVertices(const Vector3f* positions, std::uint32_t count)
{
    if (count > kMaxVertices)
    {
        ReportError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return;
    }
    const std::uint32_t oldCount = GetVertexCount();
    // Only shrinking can leave an index without its vertex. With a new count of 3, an index of 3
    // is already refused.
    if (count < oldCount)
    {
        const std::uint16_t* indices = m_SharedData->GetIndices();
        const std::uint32_t indexCount = m_SharedData->GetIndexCount();
        for (std::uint32_t i = 0; i < indexCount; ++i)
        {
            if (indices[i] >= count)
            {
                ReportError("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                            "referenced by the triangles array.",
                            GetInstanceID());
                return;
            }
        }
    }
    // Comes after the checks, so a refused array leaves the data as it was, and before the first
    // write.
    UnshareMeshData();
    if (count != oldCount)
    {
        const std::uint32_t others = GetVertexData().GetChannelMask() & ~1u;
        // The position bit is added to the mask, so the channel exists even if the mesh was empty
        // before.
        ResizeVertices(count, GetVertexData().GetChannelMask() | 1u);
        // Growing from 4 to 6 vertices fills vertices 4 and 5 in the other channels. Positions are
        // left out because the caller provides them, and a mesh that was empty has no earlier
        // vertices to extend.
        if (oldCount != 0 && count > oldCount && others != 0)
            FillNewVertices(oldCount, count - oldCount, others, m_SharedData->m_VertexData);
    }
    if (!HasChannelFormat(GetVertexData(), kShaderChannelVertex, kVertexFormatFloat, 3))
        FormatChannel(kShaderChannelVertex, kVertexFormatFloat, 3);
    // Null positions are allowed: the count changes, but no values are copied.
    if (positions != nullptr)
        CopyChannelIn(kShaderChannelVertex, positions, {kVertexFormatFloat, 3});
    SetChannelsDirty(1u << kShaderChannelVertex, false);
    // The bounds are recalculated here just for a changed count; positions replaced in equal
    // number leave that to the caller.
    if (count != oldCount)
        RecalculateBounds();
}

// Normals, tangents and texture coordinates: the channel becomes floats of
// the dimension and takes the values, or goes away without values.
void Mesh::SetFloatChannel(int channel, const float* values, int dimension, std::uint32_t count)
{
    UnshareMeshData();
    if (values != nullptr && count > 0)
    {
        if (count != GetVertexCount())
        {
            ReportSizeMismatch(channel);
            return;
        }
        // Reformatting is skipped when the layout already matches, so repeated updates of the same
        // kind are plain copies.
        if (!HasChannelFormat(GetVertexData(), channel, kVertexFormatFloat, dimension))
            FormatChannel(channel, kVertexFormatFloat, dimension);
        CopyChannelIn(channel, values, {kVertexFormatFloat, std::uint8_t(dimension)});
    }
    else
        RemoveChannel(channel);
    // Reached after a removal as well, since the loss of a channel also changes what the device
    // has to be given.
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetNormals(const Vector3f* normals, std::uint32_t count)
{
    // The cast relies on Vector3f being three floats without padding, as the copy reads 12 bytes
    // per normal.
    SetFloatChannel(kShaderChannelNormal, reinterpret_cast<const float*>(normals), 3, count);
}

void Mesh::SetTangents(const Vector4f* tangents, std::uint32_t count)
{
    SetFloatChannel(kShaderChannelTangent, reinterpret_cast<const float*>(tangents), 4, count);
}

void Mesh::SetUv(int set, const float* values, int dimension, std::uint32_t count)
{
    // A bad set or dimension is ignored without a report. Set 2 maps to the third texture
    // coordinate channel, which messages call uv3.
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return;
    SetFloatChannel(kShaderChannelTexCoord0 + set, values, dimension, count);
}

// Colours in the format given; byte colours follow the device's colour order,
// float colours never do.
void Mesh::SetColorChannel(const void* colors, VertexFormatAndDimension format, std::uint32_t count)
{
    UnshareMeshData();
    if (colors != nullptr && count > 0)
    {
        if (count != GetVertexCount())
        {
            ReportSizeMismatch(kShaderChannelColor);
            return;
        }
        if (!HasChannelFormat(GetVertexData(), kShaderChannelColor, format.format, format.dimension))
            FormatChannel(kShaderChannelColor, format.format, format.dimension);
        // The flag describes the bytes about to be stored, so it is updated with each write: float
        // colours set after byte colours clear it again.
        if (format.format == kVertexFormatColor && GetGraphicsCaps().needsColorsInDeviceOrder)
            m_StateFlags |= kColorsInDeviceOrder;
        else
            m_StateFlags &= ~kColorsInDeviceOrder;
        CopyChannelIn(kShaderChannelColor, colors, format);
        SetChannelsDirty(1u << kShaderChannelColor, false);
        return;
    }
    RemoveChannel(kShaderChannelColor);
    SetChannelsDirty(1u << kShaderChannelColor, false);
    m_StateFlags &= ~kColorsInDeviceOrder;
}

void Mesh::SetColors32(const ColorRGBA32* colors, std::uint32_t count)
{
    // Takes the format from the default table, so byte colours match the channel's default layout.
    SetColorChannel(colors, kDefaultChannelFormats[kShaderChannelColor], count);
}

void Mesh::SetColors(const ColorRGBAf* colors, std::uint32_t count)
{
    SetColorChannel(colors, {kVertexFormatFloat, 4}, count);
}

// Either colour order holds R, G, B, A: stored bytes are copied as they are
// and other formats converted.
void Mesh::GetColorChannel(void* out, VertexFormatAndDimension format) const
{
    const VertexData& vertices = GetVertexData();
    const std::uint32_t count = vertices.GetVertexCount();
    // Clearing first makes a mesh without colours read as all zeros. The output must hold one
    // element per vertex: 10 float colours take 10 * 4 * 4 = 160 bytes.
    std::memset(out, 0, std::size_t(count) * format.dimension * GetChannelFormatSize(format.format));
    if (!vertices.GetChannel(kShaderChannelColor).IsValid() || vertices.GetData() == nullptr)
        return;
    VertexData view;
    // Here the view wraps the caller's array as the destination, the reverse of its role in
    // CopyChannelIn.
    InitChannelView(view, out, count, kShaderChannelColor, format);
    CopyVertexChannels(count, 1u << kShaderChannelColor, vertices.GetChannels(), vertices.GetStreams(),
                       vertices.GetData(), view.GetStreams(), view.GetChannels(), view.GetData());
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    GetColorChannel(out, {kVertexFormatColor, 4});
}

void Mesh::GetColors(ColorRGBAf* out) const
{
    GetColorChannel(out, {kVertexFormatFloat, 4});
}

void Mesh::GetIndices(dynamic_array<std::uint32_t>& out, int submesh) const
{
    // The list is emptied before the checks, so a failed call yields an empty list and not earlier
    // contents.
    out.clear();
    if (submesh < 0 || unsigned(submesh) >= GetSubMeshCount())
    {
        ReportError("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& record = GetSubMesh(unsigned(submesh));
    const std::uint16_t* indices = GetSubMeshIndexData(unsigned(submesh));
    if (indices == nullptr)
        return;
    // Never past the index bytes the mesh holds.
    const std::uint64_t available = (m_SharedData->m_IndexBuffer.size() - record.firstByte) / 2;
    // With 100 bytes in the buffer, a start of 88 and a recorded count of 12, only (100 - 88) / 2
    // = 6 indices are returned.
    const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(record.indexCount, available));
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(indices[i]);
}

bool Mesh::SetIndices(const void* indices, std::uint32_t count, int submesh, int topology, int flags)
{
    UnshareMeshData();
    const int instanceID = GetInstanceID();
    // Null with a count of 0 is accepted and empties the submesh.
    if (indices == nullptr && count > 0)
    {
        ReportError("failed setting triangles. triangles is NULL", instanceID);
        return false;
    }
    // Signed: a negative index from scripts is out of bounds too.
    if (submesh < 0 || unsigned(submesh) >= GetSubMeshCount())
    {
        ReportError("Failed setting triangles. Submesh index is out of bounds.", instanceID);
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ReportError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                    instanceID);
        return false;
    }
    const bool narrow = (flags & kIndices16Bit) != 0;
    const std::uint32_t vertexCount = GetVertexCount();
    // All indices are checked before the first byte moves, so a bad one near the end cannot leave
    // a half-written submesh. An index equal to the vertex count is already out of bounds.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t index = narrow ? static_cast<const std::uint16_t*>(indices)[i]
                                           : static_cast<const std::uint32_t*>(indices)[i];
        if (index >= vertexCount)
        {
            ReportError(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. "
                               "IndexCount: %d, VertexCount: %d",
                               int(count), int(vertexCount))
                            .c_str(),
                        instanceID);
            return false;
        }
    }

    dynamic_array<std::uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    dynamic_array<SubMesh>& submeshes = m_SharedData->m_SubMeshes;
    SubMesh& record = submeshes[submesh];
    // Stored ranges are outside data: keep them inside the buffer.
    const std::size_t first = std::min<std::size_t>(record.firstByte, bytes.size());
    const std::size_t oldSize = std::min<std::size_t>(std::size_t(record.indexCount) * 2, bytes.size() - first);
    const std::size_t newSize = std::size_t(count) * 2;
    // With submeshes of 6 and 3 indices, giving the first 9 inserts 6 bytes at offset 12, and the
    // second then starts at 18. Shrinking removes bytes from the front of the range, which does
    // not matter because the whole range is overwritten below.
    if (newSize > oldSize)
        bytes.insert(bytes.begin() + first + oldSize, newSize - oldSize, std::uint8_t(0));
    else if (newSize < oldSize)
        bytes.erase(bytes.begin() + first, bytes.begin() + first + (oldSize - newSize));
    record.firstByte = std::uint32_t(first);
    record.indexCount = count;
    record.topology = topology;
    // Each start follows from the submesh before it, so the submeshes must lie in the buffer in
    // order and without gaps.
    for (std::size_t s = std::size_t(submesh) + 1; s < submeshes.size(); ++s)
        submeshes[s].firstByte = submeshes[s - 1].firstByte + submeshes[s - 1].indexCount * 2;

    // The pointer is taken after the resize, which may move the bytes. For the same reason the
    // source must not point into this mesh's own index buffer.
    std::uint16_t* out = reinterpret_cast<std::uint16_t*>(bytes.data() + first);
    if (narrow)
        std::memcpy(out, indices, newSize);
    else
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = std::uint16_t(static_cast<const std::uint32_t*>(indices)[i]);

    // New indices may reach other vertices, so the range is updated on each successful call, even
    // when the caller opts out of the bounds.
    UpdateSubMeshVertexRange(unsigned(submesh));
    if ((flags & kIndicesDontRecalculateBounds) == 0)
    {
        RecalculateSubMeshBounds(unsigned(submesh));
        NotifyBoundsChanged();
    }
    MarkCollisionStale();
    SetChannelsDirty(0, true);
    return true;
}

bool Mesh::SetTriangles(const std::uint32_t* indices, std::uint32_t count, int submesh, int topology,
                        bool calculateBounds)
{
    // The 16-bit flag is not passed, so SetIndices reads the array as 32-bit values.
    return SetIndices(indices, count, submesh, topology,
                      calculateBounds ? kIndicesMarkCollisionStale
                                      : kIndicesMarkCollisionStale | kIndicesDontRecalculateBounds);
}

bool SetTrianglesFromScript(Mesh& mesh, const std::uint32_t* indices, std::uint32_t count, int submesh,
                            bool calculateBounds)
{
    // A submesh of -1 stands for the whole mesh: it is reduced to one submesh, which then receives
    // the indices. Other negative numbers go on to SetIndices and are refused there.
    if (submesh == -1)
    {
        mesh.SetSubMeshCount(1, true);
        submesh = 0;
    }
    return mesh.SetTriangles(indices, count, submesh, kPrimitiveTriangles, calculateBounds);
}
