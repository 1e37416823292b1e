/*
 * Creates, copies and frees the records that avatar evaluation works on: the constant description,
 * the workspace, the avatar output and the outputs of single nodes. The constant only borrows the
 * skeletons, poses and human description it is given and owns just its index maps, whereas
 * workspaces and outputs own all their parts. What is created with an allocator has to be
 * destroyed with the same one. An avatar output gets its poses on creation and its values, mask
 * and motion in a separate step that can be undone and repeated. Node outputs can be reused: one
 * function checks the shape, another restores the starting state.
 */
#include "Runtime/Animator/rotavex/Avatar.h"

#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <algorithm>

namespace rotavex
{
namespace
{
// Stores the address without copying the target, so whatever is passed has to outlive the
// constant.
template <class T>
void PointAt(OffsetPtr<T>& field, const T* target)
{
    // The constant never writes through these; the avatar data stays its
    // owner's.
    field.Set(const_cast<T*>(target));
}

// An i32 map of count entries filled by fill, or null for none.
template <class Fill>
void BuildIndexMap(OffsetPtr<std::int32_t>& field, std::uint32_t count, memory::Allocator& alloc, Fill fill)
{
    // If the allocation fails, fill is not run and the field is set to null while the count beside
    // it stays, so a reader has to check the map itself and not just the count.
    std::int32_t* map = MakeZeroed<std::int32_t>(alloc, count, 4);
    if (map != nullptr)
        fill(map);
    field.Set(map);
}

HumanPose* MakeClearedHumanPose(memory::Allocator& alloc)
{
    // The constructor is the clear.
    return MakeRecord<HumanPose>(alloc, alignof(HumanPose));
}

// The caller owns the record. It is null if the allocation fails, and the initialisation is then
// skipped.
MotionRecord* MakeStartMotionRecord(memory::Allocator& alloc)
{
    MotionRecord* record = MakeRecord<MotionRecord>(alloc, alignof(MotionRecord));
    if (record != nullptr)
        InitMotionRecord(*record);
    return record;
}

// Serves AvatarOutput and NodeOutput alike, as both have values and mask. The old pointers are
// overwritten, not freed, so the output must not own arrays when this is called.
template <class Output>
void BindValues(Output& output, const ValueArrayConstant* valueConstant, memory::Allocator& alloc)
{
    output.values = CreateValueArray(valueConstant, alloc);
    output.mask = CreateValueArrayMask(valueConstant, alloc);
}
} // namespace

const HumanConstant* GetAvatarHuman(const AvatarConstant* constant)
{
    return constant != nullptr ? constant->m_HumanDescription.Get() : nullptr;
}

bool AvatarHasHuman(const AvatarConstant* constant)
{
    // A missing constant or human description arrives here as null. CreateAvatarWorkspace
    // dereferences the constant once the answer is true, so it relies on false in that case.
    return HumanHasSkeleton(GetAvatarHuman(constant));
}

AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                     const SkeletonPose* extraPose, const HumanConstant* human,
                                     const Skeleton* motionSkeleton, std::int32_t motionNodeIndex,
                                     const xform& motionNodeX, memory::Allocator& alloc)
{
    AvatarConstant* constant = MakeRecord<AvatarConstant>(alloc, alignof(AvatarConstant));
    if (constant == nullptr)
        return nullptr;
    PointAt(constant->m_AvatarSkeleton, skeleton);
    PointAt(constant->m_AvatarSkeletonPose, skeletonPose);
    PointAt(constant->m_AvatarExtraPose, extraPose);
    PointAt(constant->m_HumanDescription, human);
    PointAt(constant->m_MotionSkeleton, motionSkeleton);
    // An index of -1 means there is no motion node, and no motion map is built then.
    constant->m_MotionNodeIndex = motionNodeIndex;
    constant->m_MotionNodeX = motionNodeX;

    // The human maps and the motion map exclude each other: with a human description the motion
    // map is not built, even if a motion node and motion skeleton are given.
    if (human != nullptr)
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        // The human description may come without a skeleton; the count is then 0 and no map is
        // made.
        constant->m_HumanToAvatarCount = humanSkeleton != nullptr ? humanSkeleton->m_Count : 0;
        if (constant->m_HumanToAvatarCount != 0)
        {
            BuildIndexMap(constant->m_HumanToAvatarIndices, constant->m_HumanToAvatarCount, alloc,
                          [&](std::int32_t* map) {
                              // Entry i holds the avatar node for human node i. Without an avatar
                              // skeleton nothing can match, so three human nodes give the map -1,
                              // -1, -1.
                              if (skeleton != nullptr)
                                  SkeletonBuildIndexArray(map, humanSkeleton, skeleton);
                              else
                                  std::fill_n(map, humanSkeleton->m_Count, -1);
                          });
        }
        constant->m_AvatarToHumanCount = skeleton != nullptr ? skeleton->m_Count : 0;
        if (constant->m_AvatarToHumanCount != 0)
        {
            // The reverse map is derived from the forward one, so it has to be built second. A
            // count above 0 also guarantees that skeleton is not null here.
            BuildIndexMap(constant->m_AvatarToHumanIndices, constant->m_AvatarToHumanCount, alloc,
                          [&](std::int32_t* map) {
                              // The forward map is null when the human skeleton is missing or
                              // empty, or when its allocation failed. Every avatar node is then
                              // marked -1, as having no human counterpart.
                              if (constant->m_HumanToAvatarIndices.IsNull())
                                  std::fill_n(map, skeleton->m_Count, -1);
                              else
                                  SkeletonBuildReverseIndexArray(map, constant->m_HumanToAvatarIndices.Get(),
                                                                 humanSkeleton, skeleton);
                          });
        }
    }
    else if (motionNodeIndex != -1 && motionSkeleton != nullptr)
    {
        constant->m_MotionToAvatarCount = motionSkeleton->m_Count;
        if (constant->m_MotionToAvatarCount != 0)
        {
            // Entry i holds the avatar node for motion node i, with -1 throughout if there is no
            // avatar skeleton, as in the human map.
            BuildIndexMap(constant->m_MotionToAvatarIndices, constant->m_MotionToAvatarCount, alloc,
                          [&](std::int32_t* map) {
                              if (skeleton != nullptr)
                                  SkeletonBuildIndexArray(map, motionSkeleton, skeleton);
                              else
                                  std::fill_n(map, motionSkeleton->m_Count, -1);
                          });
        }
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    // Only the three maps belong to the constant, and those that were not built are null and
    // passed over. The skeletons, poses and human description stay with their owner.
    ReleaseIfSet(constant->m_HumanToAvatarIndices.Get(), alloc);
    ReleaseIfSet(constant->m_AvatarToHumanIndices.Get(), alloc);
    ReleaseIfSet(constant->m_MotionToAvatarIndices.Get(), alloc);
    alloc.Deallocate(constant);
}

AvatarInput* CreateAvatarInput(memory::Allocator& alloc)
{
    return MakeRecord<AvatarInput>(alloc, 4);
}

AvatarMemory* CreateAvatarMemory(memory::Allocator& alloc)
{
    return MakeRecord<AvatarMemory>(alloc, alignof(AvatarMemory));
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc)
{
    AvatarWorkspace* workspace = MakeRecord<AvatarWorkspace>(alloc);
    if (workspace == nullptr)
        return nullptr;
    // The poses are made only if both the human and the avatar skeleton exist; otherwise the
    // workspace is returned with its poses unset.
    if (AvatarHasHuman(constant) && !constant->m_AvatarSkeleton.IsNull())
    {
        // The poses are sized by the human skeleton, not by that of the avatar, which may have
        // more nodes.
        const Skeleton* humanSkeleton = constant->m_HumanDescription->m_Skeleton.Get();
        workspace->localPose = CreateSkeletonPose(humanSkeleton, alloc);
        workspace->globalPose = CreateSkeletonPose(humanSkeleton, alloc);
        workspace->scratchPose = CreateSkeletonPose(humanSkeleton, alloc);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    // The poses are unset for an avatar without a human, so the destroy call has to accept null.
    DestroySkeletonPose(workspace->scratchPose, alloc);
    DestroySkeletonPose(workspace->globalPose, alloc);
    DestroySkeletonPose(workspace->localPose, alloc);
    alloc.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool hasTransformHierarchy,
                                 memory::Allocator& alloc)
{
    AvatarOutput* output = MakeRecord<AvatarOutput>(alloc);
    // Without a constant the caller gets an empty output, not null; null means that the allocation
    // failed.
    if (output == nullptr || constant == nullptr)
        return output;
    const Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    const bool hasNodes = skeleton != nullptr && skeleton->m_Count > 0;
    const bool hasHuman = !constant->m_HumanDescription.IsNull();
    // With a transform hierarchy only a human avatar gets a skeleton pose, and no matrix pose is
    // made. Without one, any avatar with nodes gets both. A 20-node avatar without a human thus
    // gets neither pose in the first case and both in the second.
    if (hasTransformHierarchy)
    {
        if (hasHuman && hasNodes)
            output->skeletonPose = CreateSkeletonPose(skeleton, alloc);
    }
    else if (hasNodes)
    {
        output->skeletonPose = CreateSkeletonPose(skeleton, alloc);
        output->matrixPose = CreateMatrixPose(skeleton, alloc);
    }
    // Does not depend on the nodes: a human description without an avatar skeleton still gets its
    // two poses.
    if (hasHuman)
    {
        output->humanPoseBase = MakeClearedHumanPose(alloc);
        output->humanPose = MakeClearedHumanPose(alloc);
    }
    return output;
}

ValueArrayMask* BindAvatarOutputValues(AvatarOutput* output, bool withMotion, const ValueArrayConstant* valueConstant,
                                       memory::Allocator& alloc)
{
    // Earlier values, mask and motion would be lost here, so ReleaseAvatarOutputValues has to come
    // first when an output is bound again. Without withMotion the motion pointer is left as it is.
    if (withMotion)
        output->motion = MakeStartMotionRecord(alloc);
    BindValues(*output, valueConstant, alloc);
    output->maskClear = false;
    // Returned for convenience; the mask still belongs to the output.
    return output->mask;
}

void ReleaseAvatarOutputValues(AvatarOutput* output, memory::Allocator& alloc)
{
    ReleaseIfSet(output->motion, alloc);
    DestroyValueArray(output->values, alloc);
    DestroyValueArrayMask(output->mask, alloc);
    // Clearing the pointers lets the output be bound again and keeps DestroyAvatarOutput from
    // freeing the same arrays twice. The skeleton, matrix and human poses are left alone.
    output->motion = nullptr;
    output->values = nullptr;
    output->mask = nullptr;
    output->maskClear = false;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    // Values, mask and motion are null if the output was never bound or has been released, so each
    // of these calls can meet a part that is not there.
    DestroyValueArray(output->values, alloc);
    DestroyValueArrayMask(output->mask, alloc);
    DestroySkeletonPose(output->skeletonPose, alloc);
    DestroyMatrixPose(output->matrixPose, alloc);
    ReleaseIfSet(output->motion, alloc);
    ReleaseIfSet(output->humanPose, alloc);
    ReleaseIfSet(output->humanPoseBase, alloc);
    alloc.Deallocate(output);
}

NodeOutput* CreateNodeOutput(const ValueArrayConstant* valueConstant, bool withMotion, bool human, bool noBasePose,
                             memory::Allocator& alloc)
{
    NodeOutput* output = MakeRecord<NodeOutput>(alloc);
    if (output == nullptr)
        return nullptr;
    BindValues(*output, valueConstant, alloc);
    // A human output needs a motion record even if withMotion is false. NodeOutputFits applies the
    // same rule, so the two have to change together.
    if (withMotion || human)
        output->motion = MakeStartMotionRecord(alloc);
    if (human)
    {
        output->humanPose = MakeClearedHumanPose(alloc);
        // noBasePose has an effect only on human outputs; others have no base pose in any case.
        if (!noBasePose)
            output->humanPoseBase = MakeClearedHumanPose(alloc);
    }
    return output;
}

void DestroyNodeOutput(NodeOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->values, alloc);
    DestroyValueArrayMask(output->mask, alloc);
    ReleaseIfSet(output->motion, alloc);
    ReleaseIfSet(output->humanPose, alloc);
    ReleaseIfSet(output->humanPoseBase, alloc);
    alloc.Deallocate(output);
}

// Tells whether an existing output can stand in for a new one shaped like the second and made with
// these flags.
bool NodeOutputFits(const NodeOutput& output, const NodeOutput& like, bool withMotion, bool human, bool noBasePose)
{
    if (output.values == nullptr || output.mask == nullptr || like.values == nullptr || like.mask == nullptr)
        return false;
    const ValueArray& v = *output.values;
    const ValueArray& lv = *like.values;
    const ValueArrayMask& m = *output.mask;
    const ValueArrayMask& lm = *like.mask;
    // The optional parts have to match exactly, so an output with a part too many is refused as
    // well. With human and noBasePose set it needs a motion record and a human pose but must not
    // have a base pose.
    return v.m_BoolCount == lv.m_BoolCount && v.m_IntCount == lv.m_IntCount && v.m_FloatCount == lv.m_FloatCount &&
           v.m_PositionCount == lv.m_PositionCount && v.m_QuaternionCount == lv.m_QuaternionCount &&
           v.m_ScaleCount == lv.m_ScaleCount && m.m_IntCount == lm.m_IntCount && m.m_FloatCount == lm.m_FloatCount &&
           m.m_PositionCount == lm.m_PositionCount && m.m_QuaternionCount == lm.m_QuaternionCount &&
           m.m_ScaleCount == lm.m_ScaleCount && (output.motion != nullptr) == (withMotion || human) &&
           (output.humanPose != nullptr) == human && (output.humanPoseBase != nullptr) == (human && !noBasePose);
}

// Restores the starting state in place: nothing is freed or allocated, and the parts that are
// absent stay absent.
void ResetNodeOutput(NodeOutput& output)
{
    ResetValueArray(output.values);
    ClearValueArrayMask(output.mask);
    if (output.motion != nullptr)
    {
        *output.motion = MotionRecord();
        // Construction followed by this call is what MakeStartMotionRecord does, so a reset record
        // equals a new one.
        InitMotionRecord(*output.motion);
    }
    for (HumanPose* pose : {output.humanPose, output.humanPoseBase})
        if (pose != nullptr)
            *pose = HumanPose();
}

// Both outputs need value arrays and masks of the same shape. Optional parts are copied only where
// both sides have them; otherwise the destination keeps what it held.
void CopyNodeOutput(const NodeOutput* source, NodeOutput* destination, bool withMotion, bool human,
                    const HumanPoseMask& humanMask)
{
    CopyValueArray(source->values, destination->values);
    // Mind the order of arguments: the mask copy takes the destination first, the value copy above
    // takes the source first.
    CopyValueArrayMask(destination->mask, source->mask);
    if (source->motion != nullptr && destination->motion != nullptr)
        MotionRecord::Copy(*destination->motion, *source->motion, withMotion, human, humanMask);
    // Without human the poses of the destination stay untouched, even if both sides have them.
    if (!human)
        return;
    if (destination->humanPose != nullptr && source->humanPose != nullptr)
        CopyHumanPoseMasked(*destination->humanPose, *source->humanPose, humanMask);
    if (destination->humanPoseBase != nullptr && source->humanPoseBase != nullptr)
        CopyHumanPoseMasked(*destination->humanPoseBase, *source->humanPoseBase, humanMask);
}

void InitMotionRecord(MotionRecord& record)
{
    record.m_DeltaTime = 0.f;
    record.m_Velocity = math::float4{};
    record.m_AngularVelocity = math::float4{};
    // Each transform gets the default value of xform instead of cleared bytes, so the starting
    // pose is what that type defines.
    for (xform* x : {&record.m_PrevMotionX, &record.m_MotionX, &record.m_MotionStartX, &record.m_MotionStopX,
                     &record.m_PrevRootX, &record.m_PrevLeftFootX, &record.m_PrevRightFootX, &record.m_TargetX})
        *x = xform{};
    record.m_GravityWeight = 0.f;
    record.m_HorizontalMotionWeight = 0.f;
    record.m_FeetSpeed = math::float4{};
}

// Lets data stored under the first name of each pair be read into the field with the second name,
// so it has to run before such data is loaded.
void RegisterAvatarConstantConversion()
{
    RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
} // namespace rotavex
