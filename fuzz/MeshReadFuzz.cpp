// Arbitrary bytes as a stored mesh: read by the stream reader, the
// byte-swapping reader or the type-tree reader (over the class's own tree,
// native or big-endian), then finished for drawing on the null device and
// drawn by two mesh renderers flattened into one render node queue and
// batched, as a camera would draw them.
// Meshes whose compression byte is set carry an arbitrary compressed record,
// which the readers decompress. Nothing may read or write outside its
// buffers, allocate from an unchecked count or upload ranges past the data.
//
// Layout of an input: byte 0 picks the reader (low two bits: stream,
// swapped stream, type tree, swapped type tree); the mesh's data follows.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace
{
TypeTree* s_MeshTree = nullptr;

Mesh* NewMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    mesh->Reset();
    return mesh;
}

template <class Transfer>
void StreamRead(dynamic_array<std::uint8_t>& data, Mesh& mesh)
{
    MemoryCacheReader cache(data);
    Transfer transfer(kNoTransferInstructionFlags, kMemSerialization);
    transfer.GetCachedReader().BeginRead(&cache, 0, data.size());
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        mesh.TransferStreamedSwapRead(transfer);
    else
        mesh.TransferStreamedRead(transfer);
    transfer.GetCachedReader().EndRead();
}

void SafeRead(dynamic_array<std::uint8_t>& data, Mesh& mesh, bool swap)
{
    MemoryCacheReader cache(data);
    TypeTreeReadTransfer transfer;
    CachedReader& reader = transfer.BeginReading(s_MeshTree->Root(), 0, std::int64_t(data.size()),
                                                 swap ? kSwapEndianess : kNoTransferInstructionFlags,
                                                 kMemSerialization);
    reader.BeginRead(&cache, 0, data.size());
    mesh.TransferSafeRead(transfer);
    reader.EndRead();
}

// Two renderers of the mesh, flattened and drawn as one batch reading
// positions, normals and the first texture coordinates: the dynamic batch
// copies the submesh's vertex range, the single draws hand it to the device.
void DrawBatched(Mesh& mesh)
{
    GameObject* objects[2] = {};
    RenderNodeQueue queue(kMemRenderer);
    queue.m_Nodes.resize_uninitialized(2);
    PageBuffer pages;
    pages.Init(queue.m_Allocator);
    std::uint32_t next = 0;
    for (GameObject*& object : objects)
    {
        object = &CreateGameObject("Mesh", {"Transform", "MeshFilter", "MeshRenderer"});
        object->QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
        const RenderNodeRequest request{object->QueryComponent<MeshRenderer>(), 0.0f, next, &pages};
        if (object->QueryComponent<MeshRenderer>()->FlattenToRenderNode(queue.GetNodes(), request) != kNoRenderNode)
            ++next;
    }
    queue.m_Nodes.resize_uninitialized(next);
    queue.m_NodeCount = int(next);
    if (next > 0)
    {
        ChannelAssignments channels;
        channels.Bind(kShaderChannelVertex, 0);
        channels.Bind(kShaderChannelNormal, 1);
        channels.Bind(kShaderChannelTexCoord0, 2);
        ShaderPassContext context(kMemRenderer);
        context.passChannels = &channels;
        RenderNodeBatchItem items[2];
        for (std::uint32_t i = 0; i < next; ++i)
        {
            const RenderNode& node = queue.GetNode(int(i));
            items[i] = {int(i), node.subsetIndices != nullptr ? node.subsetIndices[0] : 0};
        }
        queue.GetNode(0).draw->batch(queue, items, int(next), true, context);
    }
    queue.Clear();
    for (GameObject* object : objects)
        DestroyObjectHighLevel(object);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    // Damaged meshes are reported; the console would only slow fuzzing.
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    RegisterBuiltinConversions();
    SetGfxDevice(new GfxDeviceNull());
    StaticObjectRegistry::CreateVertexFormats();
    s_MeshTree = new TypeTree(kMemTypeTree);
    Mesh* mesh = NewMesh();
    TypeTreeBuildTransfer build(*s_MeshTree, kNoTransferInstructionFlags);
    mesh->TransferTypeTree(build);
    DestroyObjectHighLevel(mesh);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1)
        return 0;
    dynamic_array<std::uint8_t> data(kMemTempAlloc);
    data.assign(bytes + 1, bytes + size);
    Mesh* mesh = NewMesh();
    switch (bytes[0] & 3)
    {
        case 0: StreamRead<StreamReadTransfer>(data, *mesh); break;
        case 1: StreamRead<StreamReadSwapTransfer>(data, *mesh); break;
        case 2: SafeRead(data, *mesh, false); break;
        default: SafeRead(data, *mesh, true); break;
    }
    mesh->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    DrawBatched(*mesh);
    DestroyObjectHighLevel(mesh);
    return 0;
}
