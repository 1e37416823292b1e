// Arbitrary bytes as the stored controller constant of an animator
// controller ("m_ControllerSize", then "m_Controller"): read by the stream
// reader, the byte-swapping reader or the type-tree reader (over the
// constant's own tree, native or big-endian), then validated; a constant
// that passes gets its runtime input, memory and workspace made and
// released, and is written back. Nothing may read or write outside its
// buffers, allocate from an unchecked count or reserve what the data
// cannot fill, and a constant that passes validation must be safe to build
// memory for.
//
// Layout of an input: byte 0 picks the reader (low two bits: stream,
// swapped stream, type tree, swapped type tree); the data follows.

#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/ControllerTransfer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <cstddef>
#include <cstdint>

namespace
{
using namespace rotavex;

TypeTree* s_Tree = nullptr;

struct StoredController
{
    memory::ChainedAllocator& allocator;
    ControllerConstant*& constant;
    std::uint32_t size = 0;

    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferControllerConstant(transfer, size, constant, allocator);
    }
};

template <class Transfer>
void StreamRead(dynamic_array<std::uint8_t>& data, StoredController& stored)
{
    MemoryCacheReader cache(data);
    Transfer transfer(kNoTransferInstructionFlags, kMemSerialization);
    transfer.GetCachedReader().BeginRead(&cache, 0, data.size());
    transfer.Transfer(stored, "Base");
    transfer.GetCachedReader().EndRead();
}

void SafeRead(dynamic_array<std::uint8_t>& data, StoredController& stored, bool swap)
{
    MemoryCacheReader cache(data);
    TypeTreeReadTransfer transfer;
    CachedReader& reader = transfer.BeginReading(s_Tree->Root(), 0, std::int64_t(data.size()),
                                                 swap ? kSwapEndianess : kNoTransferInstructionFlags,
                                                 kMemSerialization);
    reader.BeginRead(&cache, 0, data.size());
    transfer.Transfer(stored, "Base");
    reader.EndRead();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    RegisterBuiltinConversions();
    RegisterControllerConstantConversion();
    RegisterStateConstantConversion();
    memory::ChainedAllocator allocator;
    ControllerConstant* constant = nullptr;
    StoredController stored{allocator, constant};
    s_Tree = new TypeTree(kMemTypeTree);
    TypeTreeBuildTransfer build(*s_Tree, kNoTransferInstructionFlags);
    build.Transfer(stored, "Base");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1)
        return 0;
    dynamic_array<std::uint8_t> data(kMemTempAlloc);
    data.assign(bytes + 1, bytes + size);
    memory::ChainedAllocator allocator;
    ControllerConstant* constant = nullptr;
    StoredController stored{allocator, constant};
    switch (bytes[0] & 3)
    {
        case 0: StreamRead<StreamReadTransfer>(data, stored); break;
        case 1: StreamRead<StreamReadSwapTransfer>(data, stored); break;
        case 2: SafeRead(data, stored, false); break;
        default: SafeRead(data, stored, true); break;
    }
    if (constant == nullptr)
        return 0;
    // The asset passes its clip count; a few clips stand for it.
    if (ValidateControllerConstant(*constant, 4) == nullptr)
    {
        memory::RotavexAllocator heap(kMemAnimation);
        ControllerInput* input = CreateControllerInput(*constant, heap);
        ControllerMemory* memory = CreateControllerMemory(*constant, heap);
        ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, heap);
        DestroyControllerWorkspace(workspace, heap);
        DestroyControllerMemory(memory, heap);
        DestroyControllerInput(input, heap);
    }
    dynamic_array<std::uint8_t> written(kMemTempAlloc);
    MemoryCacheWriter cache(written);
    StreamWriteTransfer transfer(kNoTransferInstructionFlags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    transfer.Transfer(stored, "Base");
    (void)transfer.GetCachedWriter().FinishWrite();
    return 0;
}
