// Arbitrary bytes as a stored mesh: read by the stream reader, the
// byte-swapping reader or the type-tree reader (over the class's own tree,
// native or big-endian), then finished for drawing on the null device.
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
#include "Runtime/Meshes/Mesh.h"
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
    DestroyObjectHighLevel(mesh);
    return 0;
}
