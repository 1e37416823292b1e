// Arbitrary bytes as a stored type tree followed by object data: the tree
// reader, then the safe reader (driven by the stored tree) and the stream
// readers over the data. Nothing may read or write outside its buffers,
// allocate from an unchecked count, or loop without bound.
//
// Layout of an input: byte 0 picks the format version and the byte order;
// byte 1 picks which tree drives the safe reader (the stored one or the
// class's own); the tree follows, then the object's data.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"
#include "fuzz/TypeTreeFuzzShape.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{

template <class Transfer>
void StreamRead(dynamic_array<std::uint8_t>& data)
{
    MemoryCacheReader cache(data);
    Transfer transfer(kNoTransferInstructionFlags, kMemSerialization);
    transfer.GetCachedReader().BeginRead(&cache, 0, data.size());
    Target target;
    transfer.Transfer(target, "Base");
    transfer.GetCachedReader().EndRead();
}

void SafeRead(const TypeTree& tree, dynamic_array<std::uint8_t>& data, bool swap)
{
    MemoryCacheReader cache(data);
    TypeTreeReadTransfer transfer;
    CachedReader& reader = transfer.BeginReading(tree.Root(), 0, std::int64_t(data.size()),
                                                 swap ? kSwapEndianess : kNoTransferInstructionFlags,
                                                 kMemSerialization);
    reader.BeginRead(&cache, 0, data.size());
    Target target;
    transfer.Transfer(target, "Base");
    reader.EndRead();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    // The readers report damaged data; the console would only slow fuzzing.
    SetConsoleStream(nullptr);
    RegisterBuiltinConversions();
    RegisterFieldRename("Target", "old_count", "count");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 2)
        return 0;
    const int version = kTypeTreeFuzzVersions[bytes[0] & 7];
    const bool swap = (bytes[0] & 8) != 0;
    const bool ownTree = (bytes[1] & 1) != 0;
    const std::uint8_t* cursor = bytes + 2;
    const std::uint8_t* end = bytes + size;

    TypeTree stored(kMemTypeTree);
    const bool readOK = ReadTypeTree(stored, cursor, end, version, swap);

    dynamic_array<std::uint8_t> data(kMemTempAlloc);
    data.assign(cursor, end);
    if (ownTree)
    {
        TypeTree own(kMemTypeTree);
        Target shape;
        TypeTreeBuildTransfer build(own, kNoTransferInstructionFlags);
        build.Transfer(shape, "Base");
        SafeRead(own, data, swap);
        StreamRead<StreamReadTransfer>(data);
        StreamRead<StreamReadSwapTransfer>(data);
    }
    else if (readOK)
    {
        SafeRead(stored, data, swap);
    }
    return 0;
}
