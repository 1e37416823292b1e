// Arbitrary bytes as a stored avatar constant ("m_Avatar": skeletons,
// poses, joint axes, human and hands): read by the stream reader, the
// byte-swapping reader or the type-tree reader (over the constant's own
// tree, native or big-endian), which checks what it read. A constant that
// passes gets a humanoid frame: its human pose retargeted onto the human
// skeleton, the IK solve with every goal and look-at weight on and the limb
// twists, then the same through the avatar's own records and evaluation
// steps; and it is written back. Nothing may read or write outside its
// records, allocate from an unchecked count, or pass a check and then send
// the solvers outside the skeleton.
//
// Layout of an input: byte 0 picks the reader (low two bits: stream,
// swapped stream, type tree, swapped type tree) and, in bit 2, whether the
// frame asks for foot IK and hints; the data follows.

#include "Runtime/Animator/rotavex/AvatarEvaluation.h"
#include "Runtime/Animator/rotavex/AvatarTransfer.h"
#include "Runtime/Animator/rotavex/HumanIK.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/HumanRetarget.h"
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

struct StoredAvatar
{
    memory::ChainedAllocator& allocator;
    AvatarConstant*& constant;

    static const char* GetTypeString() { return "Avatar"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAvatarConstant(transfer, constant, allocator);
    }
};

template <class Transfer>
void StreamRead(dynamic_array<std::uint8_t>& data, StoredAvatar& stored)
{
    MemoryCacheReader cache(data);
    Transfer transfer(kNoTransferInstructionFlags, kMemSerialization);
    transfer.GetCachedReader().BeginRead(&cache, 0, data.size());
    transfer.Transfer(stored, "Base");
    transfer.GetCachedReader().EndRead();
}

void SafeRead(dynamic_array<std::uint8_t>& data, StoredAvatar& stored, bool swap)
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

// A pose that bends, moves and reaches: every IK stage runs.
void PoseForAFrame(HumanPose& pose)
{
    pose.m_RootX.t = {0.1f, 0.9f, 0.2f, 0.f};
    pose.m_RootX.q = {0.f, 0.19866933f, 0.f, 0.98006658f};
    for (std::uint32_t m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] = (m % 3 == 0 ? 0.3f : -0.2f);
    for (std::uint32_t t = 0; t < kHumanTDoFCount; ++t)
        pose.m_TDoFArray[t] = {0.01f, -0.02f, 0.01f, 0.f};
    pose.m_LookAtPosition = {0.5f, 1.6f, 2.f, 0.f};
    pose.m_LookAtWeight = {0.5f, 1.f, 1.f, 1.f};
    for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        HumanGoal& goal = pose.m_GoalArray[g];
        goal.m_X.t = {g % 2 == 0 ? 0.3f : -0.3f, g < 2 ? 0.1f : 1.2f, 0.4f, 0.f};
        goal.m_WeightT = 1.f;
        goal.m_WeightR = 1.f;
        goal.m_HintWeightT = 1.f;
    }
}

void SolveOnTheHuman(const HumanConstant* human, memory::Allocator& heap)
{
    const Skeleton* skeleton = human->m_Skeleton.Get();
    SkeletonPose* local = CreateSkeletonPose(skeleton, heap);
    SkeletonPose* global = CreateSkeletonPose(skeleton, heap);
    SkeletonPose* scratch = CreateSkeletonPose(skeleton, heap);
    HumanPose pose;
    PoseForAFrame(pose);
    HumanPose work;
    xform root;
    root.t = {1.f, 0.f, -2.f, 0.f};
    RetargetHumanPoseToSkeleton(human, pose, &pose, root, work, local, global);
    SkeletonPoseComputeGlobal(skeleton, local, global);
    for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
        work.m_GoalArray[g].m_HintT = ComputeGoalHintPosition(human, global, g);
    HumanSolveIK(human, work, local, global, scratch);
    HumanApplyLimbTwists(human, local, scratch);
    DestroySkeletonPose(scratch, heap);
    DestroySkeletonPose(global, heap);
    DestroySkeletonPose(local, heap);
}

void EvaluateAFrame(const AvatarConstant* constant, bool footIK, memory::Allocator& heap)
{
    AvatarInput* input = CreateAvatarInput(heap);
    AvatarMemory* memory = CreateAvatarMemory(heap);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, heap);
    AvatarOutput* output = CreateAvatarOutput(constant, true, heap);
    BindAvatarOutputValues(output, true, nullptr, heap);
    if (output->humanPose != nullptr)
        PoseForAFrame(*output->humanPose);
    input->footIK = footIK ? 1 : 0;
    ComputeFeetPivot(constant, input, memory, workspace, output);
    RetargetHumanPose(constant, input, output, memory, workspace, true);
    EvaluateHumanIK(constant, input, output, memory, workspace, footIK);
    WriteHumanSkeletonPose(constant, input, output, memory, workspace);
    ApplyRootMotionToAvatarX(constant, input, output, memory, workspace);
    DestroyAvatarOutput(output, heap);
    DestroyAvatarWorkspace(workspace, heap);
    ReleaseIfSet(memory, heap);
    ReleaseIfSet(input, heap);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    RegisterBuiltinConversions();
    RegisterAvatarConstantConversion();
    memory::ChainedAllocator allocator;
    AvatarConstant* constant = nullptr;
    StoredAvatar stored{allocator, constant};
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
    AvatarConstant* constant = nullptr;
    StoredAvatar stored{allocator, constant};
    switch (bytes[0] & 3)
    {
        case 0: StreamRead<StreamReadTransfer>(data, stored); break;
        case 1: StreamRead<StreamReadSwapTransfer>(data, stored); break;
        case 2: SafeRead(data, stored, false); break;
        default: SafeRead(data, stored, true); break;
    }
    if (constant == nullptr)
        return 0;
    memory::RotavexAllocator heap(kMemAnimation);
    if (AvatarHasHuman(constant))
        SolveOnTheHuman(constant->m_HumanDescription.Get(), heap);
    EvaluateAFrame(constant, (bytes[0] & 4) != 0, heap);

    dynamic_array<std::uint8_t> written(kMemTempAlloc);
    MemoryCacheWriter cache(written);
    StreamWriteTransfer transfer(kNoTransferInstructionFlags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    transfer.Transfer(stored, "Base");
    (void)transfer.GetCachedWriter().FinishWrite();
    return 0;
}
