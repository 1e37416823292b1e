// Arbitrary bytes as a stored animation clip: read by the stream reader, the
// byte-swapping reader or the type-tree reader (over the class's own tree,
// native or big-endian), with or without the option that leaves compressed
// rotations out; then loaded, asked for its range, length and motion
// queries, made to fire its events over a few intervals, sampled and
// written back.
// Clips carry curve lists, compressed rotations, runtime curve data with
// offsets into the clip's own blocks, bindings and events: nothing may read
// or write outside its buffers, allocate from an unchecked count or leave a
// walk of the streamed words unbounded.
//
// Layout of an input: byte 0 picks the reader (low two bits: stream,
// swapped stream, type tree, swapped type tree; bit 2: compressed rotations
// left out); the clip's data follows.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ClipRootMotion.h"
#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/HumanClip.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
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
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
TypeTree* s_ClipTree = nullptr;
TypeTree* s_CompressedClipTree = nullptr;
std::uint64_t s_Fired = 0;

AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(
        Produce(AnimationClip::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
}

template <class Transfer>
void StreamRead(dynamic_array<std::uint8_t>& data, AnimationClip& clip, TransferInstructionFlags flags)
{
    MemoryCacheReader cache(data);
    Transfer transfer(flags, kMemSerialization);
    transfer.GetCachedReader().BeginRead(&cache, 0, data.size());
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        clip.TransferStreamedSwapRead(transfer);
    else
        clip.TransferStreamedRead(transfer);
    transfer.GetCachedReader().EndRead();
}

void SafeRead(dynamic_array<std::uint8_t>& data, AnimationClip& clip, const TypeTree& tree, TransferInstructionFlags flags)
{
    MemoryCacheReader cache(data);
    TypeTreeReadTransfer transfer;
    CachedReader& reader = transfer.BeginReading(tree.Root(), 0, std::int64_t(data.size()), flags, kMemSerialization);
    reader.BeginRead(&cache, 0, data.size());
    clip.TransferSafeRead(transfer);
    reader.EndRead();
}

// The loaded curves as the animator samples them: forward through the
// streamed frames, back to the start (which restarts the key cache), at
// times outside the clip, and through the root-motion and humanoid paths,
// which read the slot map and the start and stop values of the curves.
void SampleClip(const rotavex::ClipMuscleConstant& muscle)
{
    const rotavex::Clip& curves = *muscle.m_Clip;
    rotavex::memory::RotavexAllocator alloc(kMemAnimation);
    // More curves than the clip holds, as a binding may count them.
    rotavex::ClipMemory* memory = rotavex::CreateClipMemory(curves, curves.GetCurveCount() + 3, alloc);
    rotavex::ClipOutput* output = rotavex::CreateClipOutput(curves, alloc);
    if (memory == nullptr || output == nullptr)
        __builtin_trap();
    float sum = 0.0f;
    for (const float time : {-1.0f, 0.0f, 0.25f, 0.5f, 2.0f, 0.1f, 1.0e9f, std::numeric_limits<float>::quiet_NaN()})
    {
        rotavex::SampleClipCurves(curves, time, *memory, *output);
        for (std::uint32_t c = 0; c < output->count; ++c)
            sum += output->values[c];
        sum += rotavex::SampleClipCurve(curves, time, *memory, curves.GetCurveCount() + 1);
    }
    rotavex::ClipEvaluationInput input;
    input.m_PreviousTime = 0.25f;
    input.m_Time = 2.75f;
    input.m_TargetTime = 0.5f;
    input.m_TargetIndex = 5;
    rotavex::MotionRecord record;
    rotavex::EvaluateGenericRootMotion(muscle, input, record, *memory);
    rotavex::HumanPose pose;
    rotavex::SampleHumanPreviousTransforms(muscle, input, record, *memory);
    rotavex::EvaluateHumanClip(muscle, input, *output, record, pose, *memory);
    rotavex::GetHumanReferencePose(muscle, pose);
    sum += record.m_Velocity.x + pose.m_DoFArray[0];
    rotavex::DestroyClipOutput(output, alloc);
    rotavex::DestroyClipMemory(memory, alloc);
    volatile float sink = sum;
    (void)sink;
}

void Exercise(AnimationClip& clip)
{
    clip.FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    (void)clip.GetRange();
    (void)clip.GetLength();
    (void)clip.GetApparentSpeed();
    (void)clip.IsHumanMotion();
    clip.FireAnimationEvents(nullptr, nullptr, nullptr, -1.0f, 3.5f, false);
    clip.FireAnimationEvents(nullptr, nullptr, nullptr, 3.5f, -1.0f, false);
    clip.FireAnimationEvents(nullptr, nullptr, nullptr, 0.0f, 1.0e6f, false);
    if (const rotavex::ClipMuscleConstant* muscle = clip.GetMuscleClip())
    {
        if (const rotavex::Clip* curves = muscle->m_Clip.Get())
        {
            const rotavex::DenseClip& dense = curves->m_DenseClip;
            if (std::uint64_t(dense.m_FrameCount < 0 ? 0 : dense.m_FrameCount) * dense.m_CurveCount != dense.m_SampleCount)
                __builtin_trap();
            SampleClip(*muscle);
        }
    }
    dynamic_array<std::uint8_t> written(kMemTempAlloc);
    MemoryCacheWriter cache(written);
    StreamWriteTransfer transfer(kNoTransferInstructionFlags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    clip.TransferStreamedWrite(transfer);
    (void)transfer.GetCachedWriter().FinishWrite();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    // Damaged clips are reported; the console would only slow fuzzing.
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    RegisterBuiltinConversions();
    SetAnimationEventDispatcher([](const AnimationEvent&, Object*, const void*, const void*) { ++s_Fired; });
    AnimationClip* clip = NewClip();
    s_ClipTree = new TypeTree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(*s_ClipTree, kNoTransferInstructionFlags);
        clip->TransferTypeTree(build);
    }
    clip->SetCompressed(true);
    s_CompressedClipTree = new TypeTree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(*s_CompressedClipTree, kNoTransferInstructionFlags);
        clip->TransferTypeTree(build);
    }
    DestroyObjectHighLevel(clip);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1)
        return 0;
    dynamic_array<std::uint8_t> data(kMemTempAlloc);
    data.assign(bytes + 1, bytes + size);
    const TransferInstructionFlags flags = (bytes[0] & 4) != 0 ? kSkipCompressedRotationCurvesFlag : 0;
    // The compressed layout's tree for half the type-tree reads.
    const TypeTree& tree = (bytes[0] & 8) != 0 ? *s_CompressedClipTree : *s_ClipTree;
    AnimationClip* clip = NewClip();
    switch (bytes[0] & 3)
    {
        case 0: StreamRead<StreamReadTransfer>(data, *clip, flags); break;
        case 1: StreamRead<StreamReadSwapTransfer>(data, *clip, flags); break;
        case 2: SafeRead(data, *clip, tree, flags); break;
        default: SafeRead(data, *clip, tree, flags | kSwapEndianess); break;
    }
    Exercise(*clip);
    DestroyObjectHighLevel(clip);
    return 0;
}
