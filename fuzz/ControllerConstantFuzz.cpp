// Arbitrary bytes as a stored animator controller: read by the stream
// reader, the byte-swapping reader or the type-tree reader (over the
// class's own tree, native or big-endian), which check the constant
// against the controller's clip list; a constant that is kept gets its
// runtime input, memory and workspace made and released. Then the load is
// finished (clip links and clip set), the name table, behaviour ranges and
// clip list are queried, and the controller is written back. Nothing may
// read or write outside its buffers, allocate from an unchecked count or
// reserve what the data cannot fill, and a kept constant must be safe to
// build memory for.
//
// Layout of an input: byte 0 picks the reader (low two bits: stream,
// swapped stream, type tree, swapped type tree); the data follows.

#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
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
#include <type_traits>

namespace
{
using namespace rotavex;

TypeTree* s_Tree = nullptr;

AnimatorController* NewController()
{
    return static_cast<AnimatorController*>(
        Produce(AnimatorController::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
}

template <class Transfer>
void StreamRead(dynamic_array<std::uint8_t>& data, AnimatorController& controller)
{
    MemoryCacheReader cache(data);
    Transfer transfer(kNoTransferInstructionFlags, kMemSerialization);
    transfer.GetCachedReader().BeginRead(&cache, 0, data.size());
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        controller.TransferStreamedSwapRead(transfer);
    else
        controller.TransferStreamedRead(transfer);
    transfer.GetCachedReader().EndRead();
}

void SafeRead(dynamic_array<std::uint8_t>& data, AnimatorController& controller, bool swap)
{
    MemoryCacheReader cache(data);
    TypeTreeReadTransfer transfer;
    CachedReader& reader = transfer.BeginReading(s_Tree->Root(), 0, std::int64_t(data.size()),
                                                 swap ? kSwapEndianess : kNoTransferInstructionFlags,
                                                 kMemSerialization);
    reader.BeginRead(&cache, 0, data.size());
    controller.TransferSafeRead(transfer);
    reader.EndRead();
}

void Exercise(AnimatorController& controller)
{
    if (const ControllerConstant* constant = controller.GetControllerConstant())
    {
        memory::RotavexAllocator heap(kMemAnimation);
        ControllerInput* input = CreateControllerInput(*constant, heap);
        ControllerMemory* memory = CreateControllerMemory(*constant, heap);
        ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, heap);
        DestroyControllerWorkspace(workspace, heap);
        DestroyControllerMemory(memory, heap);
        DestroyControllerInput(input, heap);
    }
    controller.FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    (void)controller.NameFromHash(0);
    const StateMachineBehaviourVectorDescription& description = controller.GetStateMachineBehaviourVectorDescription();
    for (const auto& [key, range] : description.m_StateMachineBehaviourRanges)
        (void)description.Find(key);
    (void)controller.CopyAnimationClips();
    dynamic_array<std::uint8_t> written(kMemTempAlloc);
    MemoryCacheWriter cache(written);
    StreamWriteTransfer transfer(kNoTransferInstructionFlags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    controller.TransferStreamedWrite(transfer);
    (void)transfer.GetCachedWriter().FinishWrite();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    // Damaged controllers are reported; the console would only slow fuzzing.
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    RegisterBuiltinConversions();
    RegisterControllerConstantConversion();
    RegisterStateConstantConversion();
    AnimatorController* controller = NewController();
    s_Tree = new TypeTree(kMemTypeTree);
    TypeTreeBuildTransfer build(*s_Tree, kNoTransferInstructionFlags);
    controller->TransferTypeTree(build);
    DestroyObjectHighLevel(controller);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1)
        return 0;
    dynamic_array<std::uint8_t> data(kMemTempAlloc);
    data.assign(bytes + 1, bytes + size);
    AnimatorController* controller = NewController();
    switch (bytes[0] & 3)
    {
        case 0: StreamRead<StreamReadTransfer>(data, *controller); break;
        case 1: StreamRead<StreamReadSwapTransfer>(data, *controller); break;
        case 2: SafeRead(data, *controller, false); break;
        default: SafeRead(data, *controller, true); break;
    }
    Exercise(*controller);
    DestroyObjectHighLevel(controller);
    return 0;
}
