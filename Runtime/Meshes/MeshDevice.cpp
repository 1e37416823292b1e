// The device side of a mesh: lazy upload of the dirty parts, the buffers a
// draw needs, and the influence buffers of device skinning.
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// Appends the triangle-list forms of the strip and quad submeshes to the
// indices and records where each lies.
void AppendTriangleLists(dynamic_array<SubMesh>& submeshes, const std::uint8_t* indexBytes,
                         dynamic_array<std::uint16_t>& out)
{
    // The caller passes in a copy of the original indices, so the lists land behind them and each
    // submesh's firstByte stays valid for its strip or quad form.
    for (SubMesh& submesh : submeshes)
    {
        const std::uint16_t* indices = reinterpret_cast<const std::uint16_t*>(indexBytes + submesh.firstByte);
        // Counted in indices, not bytes. With 10 indices already in out, a 5-index strip without
        // repeats adds 3 triangles: triangleFirstByte becomes 20 and triangleIndexCount 9.
        const std::uint32_t start = std::uint32_t(out.size());
        if (submesh.topology == kPrimitiveTriangleStrip && submesh.indexCount > 2)
        {
            for (std::uint32_t k = 0; k + 2 < submesh.indexCount; ++k)
            {
                const std::uint16_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
                // A repeated index gives a triangle without area, as strips use to join separate
                // runs. It is dropped, yet k still advances, so the winding of later triangles
                // keeps following their place in the strip.
                if (a == b || a == c || b == c)
                    continue;
                // Every second strip triangle runs the other way round, so its first two indices
                // are swapped to keep one facing. The strip 0 1 2 3 gives 0 1 2 and then 2 1 3.
                if ((k & 1) == 0)
                {
                    out.push_back(a);
                    out.push_back(b);
                }
                else
                {
                    out.push_back(b);
                    out.push_back(a);
                }
                out.push_back(c);
            }
        }
        else if (submesh.topology == kPrimitiveQuads && submesh.indexCount > 3)
        {
            // The division drops an unfinished quad at the end: 10 indices give 2 quads. Each quad
            // splits along its 0-2 diagonal, so 0 1 2 3 becomes 0 1 2 and 0 2 3.
            for (std::uint32_t q = 0; q < submesh.indexCount / 4; ++q)
            {
                const std::uint16_t* quad = indices + q * 4;
                const std::uint16_t triangles[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
                out.insert(out.end(), triangles, triangles + 6);
            }
        }
        else
            continue;
        submesh.triangleFirstByte = start * 2;
        submesh.triangleIndexCount = std::uint32_t(out.size()) - start;
    }
}

bool HasStripsOrQuads(const dynamic_array<SubMesh>& submeshes)
{
    for (const SubMesh& submesh : submeshes)
        if (submesh.topology == kPrimitiveTriangleStrip || submesh.topology == kPrimitiveQuads)
            return true;
    return false;
}

// Within the index bytes: the strip and quad conversion reads only whole
// ranges that the buffer holds.
bool SubMeshRangesInside(const dynamic_array<SubMesh>& submeshes, std::size_t indexBytes)
{
    // Both terms are widened to 64 bits before the sum, so large values cannot wrap round and
    // pass. A submesh at byte 12 with 6 indices needs at least 24 bytes. One range that does not
    // fit rules out the conversion for the whole mesh.
    for (const SubMesh& submesh : submeshes)
        if (std::uint64_t(submesh.firstByte) + std::uint64_t(submesh.indexCount) * 2 > indexBytes)
            return false;
    return true;
}

// Takes the slots in order up to the first one without a buffer. Streams are added behind those
// already in the source, so a second call can append another mesh's. On overflow the ones added so
// far stay in, and GetMeshBuffers clears the lot.
void AppendStreams(VertexStreamSource& streams, const SharedMeshRenderingData& data, bool& overflow)
{
    for (const GfxVertexStream& stream : data.m_VertexStreams)
    {
        if (stream.buffer == nullptr)
            break;
        // The limit counts both meshes together: 3 streams of the mesh and 2 additional ones
        // overflow at the last.
        if (streams.streamCount == 4)
        {
            overflow = true;
            return;
        }
        streams.streams[streams.streamCount++] = stream;
    }
}
}  // namespace

// Without a device this returns with the dirty flags still set, so a later call does the work.
// Data is unshared first, then each dirty part is uploaded, and the flags are cleared last.
void Mesh::UploadMeshData()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const bool verticesDirty = (m_StateFlags & kVerticesDirty) != 0;
    const bool indicesDirty = (m_StateFlags & kIndicesDirty) != 0;
    // The triangle ranges are written into the submesh records: those must
    // be ours alone while other threads read the shared copy.
    if (indicesDirty && !m_SharedData->m_IndexBuffer.empty() && HasStripsOrQuads(m_SharedData->m_SubMeshes))
        UnshareMeshData();
    // Acquired after the unsharing above, so the reference is on the block whose submesh records
    // get written. It is handed back through the device at the end, not released here.
    SharedMeshData* data = AcquireSharedMeshData();
    // Buffer handles, strides and the format are written below, while render nodes may hold
    // references to the current block. The reference to the block is bound only after this call,
    // which can replace it.
    UnshareRenderingData();
    SharedMeshRenderingData& rendering = *m_RenderingData;
    const int dynamicUsage = (m_StateFlags & kDynamic) != 0 ? 1 : 0;
    const int streamedUsage = (m_StateFlags & kStreamed) != 0 ? 1 : 0;
    const char* name = GetName();

    if (verticesDirty)
    {
        ReleaseSkinBuffers();
        const VertexData& vertices = data->m_VertexData;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            GfxVertexStream& target = rendering.m_VertexStreams[s];
            // A stream without channels, or a mesh without vertices, gives up its buffer in the
            // other branch. An existing buffer is filled again instead of being replaced.
            if (stream.channelMask != 0 && vertices.GetVertexCount() > 0)
            {
                if (target.buffer == nullptr)
                    target.buffer = device->CreateVertexBuffer();
                // All streams lie in one block, each at its own offset. Without CPU bytes a null
                // pointer is passed on rather than an offset from null; the size is still the full
                // one, such as 3200 bytes for 100 vertices of stride 32.
                const std::uint8_t* bytes = vertices.GetData() != nullptr ? vertices.GetData() + stream.offset : nullptr;
                device->UpdateBuffer(target.buffer, dynamicUsage, streamedUsage,
                                     std::uint32_t(stream.stride) * vertices.GetVertexCount(), bytes, 1);
                device->SetBufferName(target.buffer, name);
                target.stride = stream.stride;
            }
            else
            {
                if (target.buffer != nullptr)
                    device->DeleteBuffer(target.buffer);
                target = GfxVertexStream();
            }
        }
        // The format is looked up again only when the layout differs from that of the last upload.
        if (rendering.m_VertexFormat == nullptr || !(rendering.m_VertexFormat->GetLayout() == vertices.GetLayout()))
            rendering.m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertices.GetLayout());
    }

    if (indicesDirty)
    {
        const dynamic_array<std::uint8_t>& indexBytes = data->m_IndexBuffer;
        if (indexBytes.empty())
        {
            if (rendering.m_IndexBuffer != nullptr)
                device->DeleteBuffer(rendering.m_IndexBuffer);
            rendering.m_IndexBuffer = nullptr;
        }
        else
        {
            if (rendering.m_IndexBuffer == nullptr)
                rendering.m_IndexBuffer = device->CreateIndexBuffer();
            if (HasStripsOrQuads(data->m_SubMeshes) && SubMeshRangesInside(data->m_SubMeshes, indexBytes.size()))
            {
                dynamic_array<std::uint16_t> temporary(kMemTempAlloc);
                // Halving drops an odd last byte, and the copy below takes its size from the
                // halved count, so it does not read past the source.
                temporary.resize_uninitialized(indexBytes.size() / 2);
                std::memcpy(temporary.data(), indexBytes.data(), temporary.size() * 2);
                AppendTriangleLists(data->m_SubMeshes, indexBytes.data(), temporary);
                // These bytes die with the temporary array at the end of this block, whereas the
                // other uploads here pass bytes of the acquired data. The last argument is 0 here
                // and 1 there.
                device->UpdateBuffer(rendering.m_IndexBuffer, dynamicUsage, streamedUsage,
                                     std::uint32_t(temporary.size() * 2), temporary.data(), 0);
            }
            else
                device->UpdateBuffer(rendering.m_IndexBuffer, dynamicUsage, streamedUsage,
                                     std::uint32_t(indexBytes.size()), indexBytes.data(), 1);
            device->SetBufferName(rendering.m_IndexBuffer, name);
        }
    }

    // The device drops the reference once it no longer reads the bytes.
    device->ReleaseSharedMeshData(data);
    m_StateFlags &= ~(kVerticesDirty | kIndicesDirty);
    // Done whichever part was dirty, so the next GetSkinBuffer builds its buffer from the current
    // influences.
    ReleaseSkinBuffers();
}

void Mesh::UnloadFromDevice()
{
    if (m_RenderingData == nullptr)
        return;
    UnshareRenderingData();
    SharedMeshRenderingData& rendering = *m_RenderingData;
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        if (rendering.m_IndexBuffer != nullptr)
            device->DeleteBuffer(rendering.m_IndexBuffer);
        for (GfxVertexStream& stream : rendering.m_VertexStreams)
            if (stream.buffer != nullptr)
                device->DeleteBuffer(stream.buffer);
    }
    // The handles are cleared even when there is no device left to delete the buffers.
    rendering.m_IndexBuffer = nullptr;
    for (GfxVertexStream& stream : rendering.m_VertexStreams)
        stream = GfxVertexStream();
    rendering.m_VertexFormat = nullptr;
    ReleaseSkinBuffers();
    // Marks both parts for upload, so a later UploadMeshData creates the buffers anew.
    m_StateFlags |= kVerticesDirty | kIndicesDirty;
}

void Mesh::ReleaseSkinBuffers()
{
    if (m_SkinBuffers[0] == nullptr && m_SkinBuffers[1] == nullptr && m_SkinBuffers[2] == nullptr)
        return;
    GfxDevice* device = GetGfxDevice();
    // Iterates over references to the pointers, so the null below lands in the member array.
    for (GfxBuffer*& buffer : m_SkinBuffers)
    {
        if (buffer != nullptr && device != nullptr)
            device->DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

// With flags 0 the output starts afresh; otherwise streams are added to what the caller already
// has in it, and its index buffer is left alone. Bit 0 also skips the default streams and the
// vertex declaration. Failure returns false with the output emptied.
bool Mesh::GetMeshBuffers(MeshBuffers& out, std::uint32_t neededChannels, const Mesh* additional, int flags)
{
    // A mesh that keeps no vertices on the CPU is not uploaded from here, even when dirty.
    if ((m_IsReadable || m_KeepVertices) && (m_StateFlags & (kVerticesDirty | kIndicesDirty)) != 0)
        UploadMeshData();
    const SharedMeshRenderingData& rendering = *m_RenderingData;
    if (rendering.m_VertexFormat == nullptr || GetVertexCount() == 0)
    {
        out = MeshBuffers();
        return false;
    }
    if (flags == 0)
    {
        out.indexBuffer = rendering.m_IndexBuffer;
        out.vertexStreams = VertexStreamSource();
    }
    bool overflow = false;
    AppendStreams(out.vertexStreams, rendering, overflow);
    // A channel counts as available when either mesh has it. Needed 1011 against available 0011
    // leaves 1000, and only such a remainder asks for default streams below.
    std::uint32_t available = GetVertexData().GetChannelMask();
    MeshVertexFormat* additionalFormat = nullptr;
    if (additional != nullptr && !overflow)
    {
        AppendStreams(out.vertexStreams, additional->GetSharedMeshRenderingData(), overflow);
        available |= additional->GetVertexData().GetChannelMask();
        additionalFormat = additional->GetSharedMeshRenderingData().m_VertexFormat;
    }
    if (overflow)
    {
        ReportLogEntry(("Mesh '" + std::string(GetName()) +
                        "' and its additional vertex streams need more than 4 vertex streams")
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        out = MeshBuffers();
        return false;
    }
    if ((flags & 1) == 0)
    {
        // A mesh that has every channel the shader reads needs no default
        // stream: the usual draw skips the device and caps lookups.
        GfxDevice* device = (neededChannels & ~available) != 0 ? GetGfxDevice() : nullptr;
        if (device != nullptr)
            (void)AddDefaultVertexStreams(*device, out.vertexStreams, GetVertexCount(), neededChannels, available);
        out.vertexDecl = rendering.m_VertexFormat->GetVertexDeclaration(neededChannels, additionalFormat);
    }
    return out.indexBuffer != nullptr || out.vertexStreams.streamCount > 0;
}

GfxBuffer* Mesh::GetSkinBuffer(int influencesPerVertex)
{
    const void* skin = GetSkinData(influencesPerVertex);
    if (skin == nullptr)
        return nullptr;
    MeshBuffers buffers;
    // Called first for its side effect: a pending upload releases the skin buffers. If the cached
    // slot were read before it, the returned pointer could be one that the upload then deletes.
    if (!GetMeshBuffers(buffers, 0, nullptr, 1) || buffers.vertexStreams.streamCount == 0)
        return nullptr;
    // Slots 0 and 1 are for 4 and 2 influences; any other count that has skin data uses slot 2.
    // The element size below follows the same split.
    const int slot = influencesPerVertex == 4 ? 0 : influencesPerVertex == 2 ? 1 : 2;
    if (m_SkinBuffers[slot] != nullptr)
        return m_SkinBuffers[slot];
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    const std::uint32_t elementSize = influencesPerVertex == 4 ? 32 : influencesPerVertex == 2 ? 16 : 4;
    // Never past the influences, whatever the vertex count says.
    const std::uint32_t count = std::min<std::uint32_t>(GetVertexCount(), std::uint32_t(m_SharedData->m_Skin.size()));
    GfxBuffer* buffer = device->CreateVertexBuffer();
    // With 4 influences, 100 vertices and 80 skin entries, 32 * 80 = 2560 bytes are uploaded.
    device->UpdateBuffer(buffer, 0, 0, elementSize * count, skin, 0);
    m_SkinBuffers[slot] = buffer;
    return buffer;
}
