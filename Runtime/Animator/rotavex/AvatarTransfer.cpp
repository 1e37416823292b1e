/*
 * Defines how an avatar constant and its nested records are stored, and decides whether one that
 * was read may be used. The SerializeTraits specializations list the fields of each record, and
 * one Transfer body serves reading, writing and type tree building. TransferAvatarConstant picks
 * the work for its visitor at compile time. After a read it runs ValidateAvatarConstant, whose
 * Checker walks the skeletons, poses, human and node maps and stops at the first fault. A faulty
 * constant is logged and replaced by null, so evaluation code can index the records without
 * repeating these checks.
 */
#include "Runtime/Animator/rotavex/AvatarTransfer.h"

#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/BlobTransfer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

// Smallest size of one stored element, not its size in memory: a SkeletonNode stores two 4-byte
// indices, hence 8. These must be kept in step with the fields transferred below.
ORVAN_MINIMUM_STORED_SIZE(rotavex::SkeletonNode, 8)
ORVAN_MINIMUM_STORED_SIZE(rotavex::xform, 40)
ORVAN_MINIMUM_STORED_SIZE(rotavex::Axes, 88)

template <>
struct SerializeTraits<rotavex::SkeletonNode>
{
    static const char* GetTypeString() { return "SkeletonNode"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::SkeletonNode& data, TransferFunction& transfer)
    {
        // The order of these calls is the order of the fields in the stream, and the strings are
        // their names in the type tree. Moving, renaming or dropping a call changes the stored
        // format; this holds for each Transfer in this file.
        transfer.Transfer(data.m_ParentId, "m_ParentId");
        transfer.Transfer(data.m_AxesId, "m_AxesId");
    }
};

template <>
struct SerializeTraits<rotavex::Axes>
{
    static const char* GetTypeString() { return "Axes"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::Axes& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.preQ, "preQ");
        transfer.Transfer(data.postQ, "postQ");
        transfer.Transfer(data.sgn, "sgn");
        transfer.Transfer(data.limitMin, "limitMin");
        transfer.Transfer(data.limitMax, "limitMax");
        transfer.Transfer(data.length, "length");
        transfer.Transfer(data.type, "type");
    }
};

template <>
struct SerializeTraits<rotavex::Skeleton>
{
    static const char* GetTypeString() { return "Skeleton"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::Skeleton& data, TransferFunction& transfer)
    {
        using namespace rotavex;
        // This count sets the number of nodes for the whole record; when reading, it has to be
        // known before the ids are compared with it.
        TransferArray(transfer, data.m_Count, data.m_Node, "m_Node");
        // One id per node: ids of another count are dropped, and the
        // skeleton then fails validation.
        std::uint32_t idCount = data.m_Count;
        // A separate count keeps the ids from overwriting m_Count. With 50 nodes and 49 ids,
        // m_Count stays 50 and m_ID becomes null, which CheckSkeleton reports as missing ids
        // behind the count.
        TransferArray(transfer, idCount, data.m_ID, "m_ID");
        if constexpr (TransferFunction::kIsReading)
        {
            if (idCount != data.m_Count)
                data.m_ID.Set(nullptr);
        }
        TransferArray(transfer, data.m_AxesCount, data.m_AxesArray, "m_AxesArray");
    }
};

template <>
struct SerializeTraits<rotavex::SkeletonPose>
{
    static const char* GetTypeString() { return "SkeletonPose"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::SkeletonPose& data, TransferFunction& transfer)
    {
        rotavex::TransferArray(transfer, data.m_Count, data.m_X, "m_X");
    }
};

template <>
struct SerializeTraits<rotavex::HandConstant>
{
    static const char* GetTypeString() { return "HandConstant"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::HandConstant& data, TransferFunction& transfer)
    {
        using namespace rotavex;
        // Phalanxes the data leaves out are bones the hand does not have.
        if constexpr (TransferFunction::kIsReading)
            std::fill(std::begin(data.m_FingerBoneIndex), std::end(data.m_FingerBoneIndex), -1);
        // The fill has to precede this call: entries the data supplies replace -1, and the rest
        // keep it. CheckHand accepts -1 as no bone.
        TransferStaticVector<4>(transfer, data.m_FingerBoneIndex, HandConstant::kBoneCount, "m_FingerBoneIndex");
    }
};

template <>
struct SerializeTraits<rotavex::HumanConstant>
{
    static const char* GetTypeString() { return "HumanConstant"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::HumanConstant& data, TransferFunction& transfer)
    {
        using namespace rotavex;
        transfer.Transfer(data.m_ReferenceBodyX, "m_ReferenceBodyX");
        TransferRecord(transfer, data.m_Skeleton, "m_Skeleton");
        TransferRecord(transfer, data.m_DefaultPose, "m_DefaultPose");
        TransferRecord(transfer, data.m_LeftHand, "m_LeftHand");
        TransferRecord(transfer, data.m_RightHand, "m_RightHand");
        // Bones the data leaves out are not mapped.
        if constexpr (TransferFunction::kIsReading)
            std::fill(std::begin(data.m_BoneToNode), std::end(data.m_BoneToNode), -1);
        // As for the hands, the prefilled -1 survives for bones missing in the data. For an
        // optional bone that is valid; for one listed in kRequiredBones it makes CheckHuman reject
        // the human.
        TransferStaticVector<4>(transfer, data.m_BoneToNode, kHumanBoneCount, "m_BoneToNode");
        TransferStaticVector<4>(transfer, data.m_BoneMass, kHumanBoneCount, "m_BoneMass");
        transfer.Transfer(data.m_Scale, "m_Scale");
        transfer.Transfer(data.m_UpperArmTwist, "m_UpperArmTwist");
        transfer.Transfer(data.m_ForearmTwist, "m_ForearmTwist");
        transfer.Transfer(data.m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(data.m_LowerLegTwist, "m_LowerLegTwist");
        transfer.Transfer(data.m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(data.m_LegStretch, "m_LegStretch");
        transfer.Transfer(data.m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(data.m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(data.m_HasRightHand, "m_HasRightHand");
        transfer.Transfer(data.m_HasTDoF, "m_HasTDoF");
        // Pads after the hand and TDoF flags, so that what follows the human in the stream starts
        // on an aligned position. Reader and writer both pass here, which keeps them in step.
        transfer.Align();
    }
};

template <>
struct SerializeTraits<rotavex::AvatarConstant>
{
    static const char* GetTypeString() { return "AvatarConstant"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::AvatarConstant& data, TransferFunction& transfer)
    {
        using namespace rotavex;
        // Stored data that calls this field m_Skeleton and the next one m_SkeletonPose relies on
        // the conversion set up by RegisterAvatarConstantConversion.
        TransferRecord(transfer, data.m_AvatarSkeleton, "m_AvatarSkeleton");
        TransferRecord(transfer, data.m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        TransferRecord(transfer, data.m_AvatarExtraPose, "m_AvatarExtraPose");
        TransferArray(transfer, data.m_AvatarIdCount, data.m_AvatarIdArray, "m_AvatarIdArray");
        TransferRecord(transfer, data.m_HumanDescription, "m_HumanDescription");
        // Each map is stored with its own count. Whether that count matches the skeletons is not
        // looked at here but in CheckMap, once the whole record has been read.
        TransferArray(transfer, data.m_HumanToAvatarCount, data.m_HumanToAvatarIndices, "m_HumanToAvatarIndices");
        TransferArray(transfer, data.m_AvatarToHumanCount, data.m_AvatarToHumanIndices, "m_AvatarToHumanIndices");
        transfer.Transfer(data.m_MotionNodeIndex, "m_MotionNodeIndex");
        transfer.Transfer(data.m_MotionNodeX, "m_MotionNodeX");
        TransferRecord(transfer, data.m_MotionSkeleton, "m_MotionSkeleton");
        TransferRecord(transfer, data.m_MotionSkeletonPose, "m_MotionSkeletonPose");
        TransferArray(transfer, data.m_MotionToAvatarCount, data.m_MotionToAvatarIndices, "m_MotionToAvatarIndices");
    }
};

namespace rotavex
{
namespace
{
// All four components count, so a NaN or infinity in w fails a vector even where only x, y and z
// are used.
bool Finite(const math::float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

bool Finite(const xform& x)
{
    return Finite(x.t) && Finite(x.q) && Finite(x.s);
}

// A missing skeleton counts as one with 0 nodes, so poses and maps that refer to it can be checked
// by the same comparisons.
std::uint32_t NodeCount(const Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_Count : 0;
}

// The bones the body frame, retargeting and IK code read without checking:
// hips, legs, feet, spine, head, upper and lower arms and hands.
constexpr std::int32_t kRequiredBones[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 13, 14, 15, 16, 17, 18};

// The first fault found, as the record it lies in and a detail.
class Checker
{
public:
    // Always returns false, so a check can record the fault and leave in one statement. The value
    // is 64 bits wide to hold unsigned counts as well as negative indices without change.
    bool Fail(const char* record, const char* what, std::int64_t value)
    {
        // Later faults do not replace the first. A parent index of 7 gives the detail "parent
        // index (7)"; text too long for the buffer is cut.
        if (m_Record == nullptr)
        {
            m_Record = record;
            std::snprintf(m_Detail, sizeof m_Detail, "%s (%lld)", what, static_cast<long long>(value));
        }
        return false;
    }

    // Parents before their children (the pose walks rely on it), node 0 the
    // only root, and axes indices inside the axes.
    bool CheckSkeleton(const Skeleton* skeleton)
    {
        // A missing skeleton is allowed, as is one with 0 nodes; whether one is needed follows
        // from the poses, maps and indices that refer to it.
        if (skeleton == nullptr)
            return true;
        const std::uint32_t count = skeleton->m_Count;
        if (count != 0 && (skeleton->m_Node.IsNull() || skeleton->m_ID.IsNull()))
            return Fail("Skeleton", "no nodes or ids behind the count", count);
        if (skeleton->m_AxesCount != 0 && skeleton->m_AxesArray.IsNull())
            return Fail("Skeleton", "no axes behind the count", skeleton->m_AxesCount);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const SkeletonNode& node = skeleton->m_Node[i];
            // For node 3 the parents 0, 1 and 2 pass, while 3 or higher fails, which rules out
            // cycles and lets a single forward pass meet each parent before its children. The sign
            // is tested before the cast, since -1 would otherwise turn into a huge unsigned index.
            const bool parentSound = i == 0 ? node.m_ParentId == -1
                                            : node.m_ParentId >= 0 && std::uint32_t(node.m_ParentId) < i;
            if (!parentSound)
                return Fail("SkeletonNode", "parent index", node.m_ParentId);
            // -1 means a node without axes. With 4 axes the accepted values run from -1 to 3.
            if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && std::uint32_t(node.m_AxesId) >= skeleton->m_AxesCount))
                return Fail("SkeletonNode", "axes index", node.m_AxesId);
        }
        // Every axes record is checked, including those no node refers to.
        for (std::uint32_t i = 0; i < skeleton->m_AxesCount; ++i)
        {
            const Axes& axes = skeleton->m_AxesArray[i];
            if (!Finite(axes.preQ) || !Finite(axes.postQ) || !Finite(axes.sgn) || !Finite(axes.limitMin) ||
                !Finite(axes.limitMax) || !std::isfinite(axes.length))
                return Fail("Axes", "a value that is not finite", i);
        }
        return true;
    }

    // A pose is none (no records) or one record per node of its skeleton.
    bool CheckPose(const char* record, const SkeletonPose* pose, std::uint32_t nodeCount, bool required)
    {
        // A null pose and one with 0 records are treated alike, so the loop below never touches a
        // null pose.
        const std::uint32_t count = pose != nullptr ? pose->m_Count : 0;
        if (count == 0 && !required)
            return true;
        // A shorter pose would be read past its end by code that loops over the nodes, and a
        // longer one does not belong to this skeleton. A required pose that is missing also ends
        // here, as 0 records against a nonzero node count.
        if (count != nodeCount)
            return Fail(record, "records for the skeleton's nodes", count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (!Finite(pose->m_X[i]))
                return Fail(record, "a transform that is not finite", i);
        }
        return true;
    }

    // A map is empty or has one entry per source node, each a destination
    // node or -1.
    bool CheckMap(const char* what, std::uint32_t count, const OffsetPtr<std::int32_t>& map,
                  std::uint32_t sourceCount, std::uint32_t destinationCount)
    {
        if (count == 0)
            return true;
        // For 25 human nodes and 60 avatar nodes, a human to avatar map needs exactly 25 entries,
        // each from -1 to 59. The null test comes before the loop that reads the entries.
        if (count != sourceCount || map.IsNull())
            return Fail("AvatarConstant", what, count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (!IsNodeOrNone(map[i], destinationCount))
                return Fail("AvatarConstant", what, map[i]);
        }
        return true;
    }

    static bool IsNodeOrNone(std::int32_t index, std::uint32_t nodeCount)
    {
        // Values below -1 are rejected too, so code that tests only for -1 can use any other
        // accepted index directly.
        return index == -1 || (index >= 0 && std::uint32_t(index) < nodeCount);
    }

    // A hand is optional, and so is each of its finger bones; nodeCount is that of the human
    // skeleton, not of the avatar's.
    bool CheckHand(const HandConstant* hand, std::uint32_t nodeCount)
    {
        if (hand == nullptr)
            return true;
        for (std::int32_t node : hand->m_FingerBoneIndex)
        {
            if (!IsNodeOrNone(node, nodeCount))
                return Fail("HandConstant", "finger bone node", node);
        }
        return true;
    }

    // Runs from cheap to dependent checks: plain numbers, then the skeleton, then what indexes
    // into it. The numbers are checked even for a human whose skeleton is empty.
    bool CheckHuman(const HumanConstant& human)
    {
        bool finite = Finite(human.m_ReferenceBodyX);
        for (float mass : human.m_BoneMass)
            finite = finite && std::isfinite(mass);
        // One flag gathers the reference transform, the masses and these settings, so the report
        // says that some value is bad but not which one; its detail carries a plain 0.
        for (float value : {human.m_Scale, human.m_UpperArmTwist, human.m_ForearmTwist, human.m_UpperLegTwist,
                            human.m_LowerLegTwist, human.m_ArmStretch, human.m_LegStretch, human.m_FeetSpacing})
            finite = finite && std::isfinite(value);
        if (!finite)
            return Fail("HumanConstant", "a value that is not finite", 0);
        const Skeleton* skeleton = human.m_Skeleton.Get();
        if (!CheckSkeleton(skeleton))
            return false;
        // A human without nodes is no human: nothing reads the rest.
        if (!HumanHasSkeleton(&human))
            return true;
        const std::uint32_t nodeCount = skeleton->m_Count;
        // Required here, unlike the avatar's poses: a human with nodes but no default pose is
        // rejected.
        if (!CheckPose("HumanConstant", human.m_DefaultPose.Get(), nodeCount, true))
            return false;
        for (std::int32_t bone : kRequiredBones)
        {
            // Tested ahead of the range check so that a missing required bone is reported by its
            // bone number instead of passing as an ordinary -1.
            if (human.m_BoneToNode[bone] < 0)
                return Fail("HumanConstant", "a required bone not mapped", bone);
        }
        for (std::uint32_t bone = 0; bone < kHumanBoneCount; ++bone)
        {
            // Covers every bone, so required ones have their upper bound checked here and optional
            // ones may stay at -1.
            if (!IsNodeOrNone(human.m_BoneToNode[bone], nodeCount))
                return Fail("HumanConstant", "bone node", human.m_BoneToNode[bone]);
        }
        return CheckHand(human.m_LeftHand.Get(), nodeCount) && CheckHand(human.m_RightHand.Get(), nodeCount);
    }

    // Takes the constant as a whole, because poses, maps and the motion node can only be judged
    // against the node counts of other records.
    bool CheckAvatar(const AvatarConstant& constant)
    {
        const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
        const Skeleton* motion = constant.m_MotionSkeleton.Get();
        const HumanConstant* human = constant.m_HumanDescription.Get();
        const std::uint32_t avatarCount = NodeCount(avatar);
        // Without a human this is 0. A human to avatar map must then be empty, and an avatar to
        // human map may hold nothing but -1.
        const std::uint32_t humanCount = human != nullptr ? NodeCount(human->m_Skeleton.Get()) : 0;
        if (human != nullptr && !CheckHuman(*human))
            return false;
        // The skeletons come first in the chain, and evaluation stops at the first failure, so the
        // poses are compared only with counts whose skeletons have passed.
        if (!CheckSkeleton(avatar) || !CheckSkeleton(motion) ||
            !CheckPose("AvatarConstant", constant.m_AvatarSkeletonPose.Get(), avatarCount, false) ||
            !CheckPose("AvatarConstant", constant.m_AvatarExtraPose.Get(), avatarCount, false) ||
            !CheckPose("AvatarConstant", constant.m_MotionSkeletonPose.Get(), NodeCount(motion), false))
            return false;
        if (!Finite(constant.m_MotionNodeX))
            return Fail("AvatarConstant", "a motion node transform that is not finite", 0);
        // Refers to the avatar skeleton, not to the motion skeleton; -1 stands for an avatar
        // without a motion node.
        if (!IsNodeOrNone(constant.m_MotionNodeIndex, avatarCount))
            return Fail("AvatarConstant", "motion node index", constant.m_MotionNodeIndex);
        // The argument order gives the direction: the source count fixes how many entries a map
        // has, the destination count limits their values. Swapping the two would reject sound maps
        // or let out-of-range nodes through.
        return CheckMap("human to avatar node", constant.m_HumanToAvatarCount, constant.m_HumanToAvatarIndices,
                        humanCount, avatarCount) &&
               CheckMap("avatar to human node", constant.m_AvatarToHumanCount, constant.m_AvatarToHumanIndices,
                        avatarCount, humanCount) &&
               CheckMap("motion to avatar node", constant.m_MotionToAvatarCount, constant.m_MotionToAvatarIndices,
                        NodeCount(motion), avatarCount);
    }

    const char* GetRecord() const { return m_Record; }
    const char* GetDetail() const { return m_Detail; }

private:
    // Points at a string literal passed to Fail, so it may outlive the checker; the detail beside
    // it is a buffer inside the checker and may not.
    const char* m_Record = nullptr;
    char m_Detail[96] = {};
};

// Keeps the detail alive after the checker is gone. Each thread has its own buffer, so loads on
// several threads do not overwrite each other's text; it has the size of m_Detail, so copying cuts
// nothing.
thread_local char s_Detail[96];
} // namespace

// Returns null for a sound constant and otherwise the name of the record at fault. The detail is
// optional, is left untouched on success, and holds until the next failing call on the same thread
// that asks for one.
const char* ValidateAvatarConstant(const AvatarConstant& constant, const char** detail)
{
    Checker checker;
    if (checker.CheckAvatar(constant))
        return nullptr;
    if (detail != nullptr)
    {
        std::snprintf(s_Detail, sizeof s_Detail, "%s", checker.GetDetail());
        *detail = s_Detail;
    }
    return checker.GetRecord();
}

template <class TransferFunction>
void TransferAvatarConstant(TransferFunction& transfer, AvatarConstant*& constant, memory::ChainedAllocator& allocator)
{
    // The branches are chosen at compile time, so a visitor need not support the operations of the
    // others; GetCachedReader, for one, is needed only when reading.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // The constant holds no object references.
        (void)transfer;
        (void)constant;
        (void)allocator;
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        (void)constant;
        (void)allocator;
        // Only the fields and their types matter for a type tree, so a default record is enough
        // and the caller's constant is not looked at.
        AvatarConstant layout;
        transfer.Transfer(layout, "m_Avatar");
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        // Placed in the caller's chained allocator with the alignment the type asks for; the
        // constructor then sets the defaults, such as -1 for the motion node, before any field is
        // read.
        void* memory = AllocateBlob(&allocator, sizeof(AvatarConstant), alignof(AvatarConstant));
        AvatarConstant* read = new (memory) AvatarConstant();
        {
            // While this scope lasts, the nested records and arrays are allocated from the same
            // allocator as the constant, so they share its lifetime. It ends before validation,
            // which allocates nothing.
            TransferAllocatorScope scope(transfer, allocator);
            transfer.Transfer(*read, "m_Avatar");
        }
        const char* detail = "the data ends inside the record";
        // The end of the data is tested first: fields read past it mean nothing, so validating
        // them would report a misleading fault. The preset detail text belongs to this case and is
        // replaced when validation fails.
        const char* fault = transfer.GetCachedReader().IsOutOfBounds() ? "AvatarConstant"
                                                                       : ValidateAvatarConstant(*read, &detail);
        if (fault != nullptr)
        {
            char message[192];
            // A node whose parent index is 7 where it may not be reads as "Avatar constant is
            // damaged (SkeletonNode: parent index (7)): it is not used".
            std::snprintf(message, sizeof message, "Avatar constant is damaged (%s: %s): it is not used", fault,
                          detail);
            ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
            // Only the pointer is dropped; the memory stays with the allocator. The caller's
            // constant becomes null below, even if it pointed to something before, so callers have
            // to handle null.
            read = nullptr;
        }
        constant = read;
    }
    else
    {
        (void)allocator;
        // A null constant is written as a default record, so the field is present in the data and
        // the fields after it keep their place.
        AvatarConstant empty;
        transfer.Transfer(constant != nullptr ? *constant : empty, "m_Avatar");
    }
}

#define ORVAN_INSTANTIATE_AVATAR_TRANSFERS(Visitor) \
    template void TransferAvatarConstant(Visitor&, AvatarConstant*&, memory::ChainedAllocator&);

// The template's body is visible only in this source file, so each visitor that other code passes
// in has to be listed here; one left out compiles there but fails to link.
ORVAN_INSTANTIATE_AVATAR_TRANSFERS(StreamWriteTransfer)
ORVAN_INSTANTIATE_AVATAR_TRANSFERS(StreamReadTransfer)
ORVAN_INSTANTIATE_AVATAR_TRANSFERS(StreamReadSwapTransfer)
ORVAN_INSTANTIATE_AVATAR_TRANSFERS(ReferenceRemapTransfer)
ORVAN_INSTANTIATE_AVATAR_TRANSFERS(TypeTreeBuildTransfer)
ORVAN_INSTANTIATE_AVATAR_TRANSFERS(TypeTreeReadTransfer)
} // namespace rotavex
