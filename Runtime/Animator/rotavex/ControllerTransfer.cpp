/*
 * Walks a controller's constant, a tree of records joined by offset pointers, field by field for
 * reading, writing and type tree building. TransferControllerConstant is the entry: it carries the
 * size, makes a missing root in the allocator, puts that allocator in scope and hands over to
 * ControllerConstant::Transfer, from which layers, state machines, states, blend trees and nodes
 * follow. The same functions serve both directions, so the order of calls, their names and the
 * Align steps are the stored format. Branches under kIsSafeRead convert older versions to the
 * current records while they are read.
 */
#include "Runtime/Animator/rotavex/ControllerConstant.h"

#include "Runtime/Animator/rotavex/BlobTransfer.h"
#include "Runtime/Animator/rotavex/ControllerTransfer.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <algorithm>
#include <new>
#include <type_traits>

namespace rotavex
{
namespace
{
// A Vector2f of a blend tree's 2D data: a compact record in type trees.
struct CompactVector2
{
    float x = 0.f;
    float y = 0.f;
};
// TransferCompactVectors views a Vector2f array as an array of this type in place, so the elements
// must have the same stride: two floats, 8 bytes.
static_assert(sizeof(CompactVector2) == sizeof(Vector2f));

// The blob's bool arrays are bytes: stored as "bool".
struct StoredBool
{
    std::uint8_t value = 0;
};
} // namespace
} // namespace rotavex

template <>
struct SerializeTraits<rotavex::CompactVector2>
{
    // The stored type name is that of the vector, not of this stand-alone C++ type, so type trees
    // show a plain Vector2f.
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::CompactVector2& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kCompactRecordMetaFlag);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};
template <>
struct SerializeTraits<rotavex::StoredBool>
{
    static const char* GetTypeString() { return "bool"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::StoredBool& data, TransferFunction& transfer)
    {
        // Goes through a real bool because a byte other than 0 or 1 is not a valid bool to look at
        // directly. A byte of 7 is transferred as true and comes back as 1.
        bool value = data.value != 0;
        transfer.TransferBasicData(value);
        data.value = value ? 1 : 0;
    }
};

// The fewest bytes one element can take in the stream. A fixed record counts its fields (two
// floats make 8), while an array inside a record counts only its 4-byte length: a leaf entry is 4
// for an empty m_IDArray plus 4 for m_IndexOffset. A change to a record's fields must be followed
// here.
ORVAN_MINIMUM_STORED_SIZE(rotavex::CompactVector2, 8)
ORVAN_MINIMUM_STORED_SIZE(rotavex::StoredBool, 1)
ORVAN_MINIMUM_STORED_SIZE(rotavex::Float3, 12)
ORVAN_MINIMUM_STORED_SIZE(rotavex::math::float4, 16)
ORVAN_MINIMUM_STORED_SIZE(rotavex::SkeletonMaskElement, 8)
ORVAN_MINIMUM_STORED_SIZE(rotavex::MotionNeighborList, 4)
ORVAN_MINIMUM_STORED_SIZE(rotavex::LeafInfoConstant, 8)

template <>
struct SerializeTraits<rotavex::ValueArray>
{
    static const char* GetTypeString() { return "ValueArray"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::ValueArray& data, TransferFunction& transfer)
    {
        using namespace rotavex;
        // The allocator is the one TransferControllerConstant put in scope; each BlobVector below
        // joins it with a count and its offset pointer, so that the pair is transferred as one
        // vector.
        memory::Allocator* allocator = GetTransferAllocator(transfer);
        BlobVector<StoredBool> bools{data.m_BoolCount, reinterpret_cast<OffsetPtr<StoredBool>&>(data.m_BoolValues),
                                     allocator};
        transfer.Transfer(bools, "m_BoolValues");
        // The bools take one byte each, so five of them would leave the ints at an odd position
        // without this step.
        transfer.Align();
        BlobVector<std::int32_t> ints{data.m_IntCount, data.m_IntValues, allocator};
        transfer.Transfer(ints, "m_IntValues");
        BlobVector<float> floats{data.m_FloatCount, data.m_FloatValues, allocator};
        transfer.Transfer(floats, "m_FloatValues");
        // Positions and scales go as Float3, three floats or 12 bytes an element, while a
        // quaternion takes all four.
        BlobVector<Float3> positions{data.m_PositionCount, reinterpret_cast<OffsetPtr<Float3>&>(data.m_PositionValues),
                                     allocator};
        transfer.Transfer(positions, "m_PositionValues");
        BlobVector<math::float4> quaternions{data.m_QuaternionCount, data.m_QuaternionValues, allocator};
        transfer.Transfer(quaternions, "m_QuaternionValues");
        BlobVector<Float3> scales{data.m_ScaleCount, reinterpret_cast<OffsetPtr<Float3>&>(data.m_ScaleValues),
                                  allocator};
        transfer.Transfer(scales, "m_ScaleValues");
    }
};

namespace rotavex
{
namespace
{
// A version 2 state names its leaves' clips by id; the leaf entries give
// each id's index (the last match wins).
void RewriteClipIDs(StateConstant& state, const LeafInfoConstant* leaves, std::uint32_t leafCount)
{
    for (std::uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
    {
        // This runs while the constant is still being read, before any validation, so empty tree
        // and node slots must be expected and passed over.
        const BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get();
        if (tree == nullptr)
            continue;
        for (std::uint32_t n = 0; n < tree->m_NodeCount; ++n)
        {
            // The node lies in the blob that this read is filling, so it may be changed although
            // the path to it is const.
            BlendTreeNodeConstant* node = const_cast<BlendTreeNodeConstant*>(tree->m_NodeArray[n].Get());
            if (node == nullptr)
                continue;
            // Kept apart because m_ClipID is overwritten inside the loops: comparing with the new
            // index could match a later id by chance.
            const std::uint32_t stored = node->m_ClipID;
            for (std::uint32_t k = 0; k < leafCount; ++k)
            {
                for (std::uint32_t l = 0; l < leaves[k].m_Count; ++l)
                {
                    // With ids {7, 9} and an offset of 4, a node that stores 9 gets 4 + 1 = 5. An
                    // id found in no entry leaves the node as it was.
                    if (leaves[k].m_IDArray[l] == stored)
                        node->m_ClipID = leaves[k].m_IndexOffset + l;
                }
            }
        }
    }
}
} // namespace

template <class TransferFunction>
void ConditionConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(m_EventID, "m_EventID");
    transfer.Transfer(m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
}

template <class TransferFunction>
void TransitionConstant::Transfer(TransferFunction& transfer)
{
    TransferArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
    // Either an index into the machine's states, or kSelectorStateBase plus an index into its
    // selector states; kNoDestination names neither. SelectorTransitionConstant's m_Destination is
    // numbered in the same way.
    transfer.Transfer(m_DestinationState, "m_DestinationState");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_UserID, "m_UserID");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
    transfer.Transfer(m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
    // Pads after the two flags so that m_InterruptionSource starts aligned. The second Align does
    // the same for whatever record follows.
    transfer.Align();
    transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
    transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
}

template <class TransferFunction>
void SelectorTransitionConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Destination, "m_Destination");
    TransferArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
}

template <class TransferFunction>
void SelectorStateConstant::Transfer(TransferFunction& transfer)
{
    TransferArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_IsEntry, "m_IsEntry");
    // A lone flag ends the record, and without the padding the next selector state would start
    // right behind it.
    transfer.Align();
}

template <class TransferFunction>
void MotionNeighborList::Transfer(TransferFunction& transfer)
{
    // Holds indices of sibling children, each below the node's child count. A child without
    // neighbours still stores the array's length.
    TransferArray(transfer, m_NeighborCount, m_NeighborArray, "m_NeighborArray");
}

template <class TransferFunction>
void Blend1dDataConstant::Transfer(TransferFunction& transfer)
{
    // One threshold for each child of the node; validation turns down a 1D node whose counts
    // differ.
    TransferArray(transfer, m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray");
}

namespace
{
// The vectors go as their compact record: for the transfer the pointer's
// storage holds a pointer of that record's type, then the vectors' own
// again. A reference to the pointer punned to the other type would break
// the aliasing rules, and a copy elsewhere could not reach the blob.
template <class TransferFunction>
void TransferCompactVectors(TransferFunction& transfer, std::uint32_t& count, OffsetPtr<Vector2f>& data,
                            const char* name)
{
    // Placement new below reuses the pointer's storage twice without running a destructor, which
    // is only right while there is nothing to destroy.
    static_assert(std::is_trivially_destructible_v<OffsetPtr<Vector2f>> &&
                  std::is_trivially_destructible_v<OffsetPtr<CompactVector2>>);
    // Must be taken first: the next line overwrites the offset held in data.
    auto* vectors = reinterpret_cast<CompactVector2*>(data.Get());
    // Built at the address of data itself, since an offset pointer counts from where it lies.
    auto* compact = new (&data) OffsetPtr<CompactVector2>();
    compact->Set(vectors);
    TransferArray(transfer, count, *compact, name);
    // Fetched again because a read may have replaced the array during TransferArray.
    vectors = compact->Get();
    // Ends the compact pointer's life and puts a Vector2f pointer back at the same address, so
    // that data can be used again by its own type.
    new (&data) OffsetPtr<Vector2f>();
    data.Set(reinterpret_cast<Vector2f*>(vectors));
}
} // namespace

template <class TransferFunction>
void Blend2dDataConstant::Transfer(TransferFunction& transfer)
{
    // The array sizes follow from the number of children n: n positions, n magnitudes and n
    // neighbour lists, but n * n pair vectors and pair averages. Three children give 3, 3, 3, 9
    // and 9.
    TransferCompactVectors(transfer, m_ChildPositionCount, m_ChildPositionArray, "m_ChildPositionArray");
    TransferArray(transfer, m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
    TransferCompactVectors(transfer, m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray");
    TransferArray(transfer, m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
    TransferArray(transfer, m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray");
}

template <class TransferFunction>
void BlendDirectDataConstant::Transfer(TransferFunction& transfer)
{
    // One event id for each child, in the order of the node's m_ChildIndices count; the flag after
    // it applies to the node as a whole.
    TransferArray(transfer, m_ChildBlendEventIDCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
    transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
    transfer.Align();
}

template <class TransferFunction>
void BlendTreeNodeConstant::Transfer(TransferFunction& transfer)
{
    // Version 2 moved the 1D thresholds from the node into m_Blend1dData; the version 1 branch
    // below puts old ones there.
    transfer.SetVersion(2);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    TransferArray(transfer, m_ChildCount, m_ChildIndices, "m_ChildIndices");
    TransferRecord(transfer, m_Blend1dData, "m_Blend1dData");
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        // Version 1 kept the thresholds on the node itself.
        if (transfer.IsVersion(1))
        {
            // A record already made by the line before is kept. Otherwise one is placed in the
            // blob, because m_Blend1dData holds an offset and has to reach it from the node.
            if (m_Blend1dData.IsNull())
            {
                void* memory = AllocateBlob(GetTransferAllocator(transfer), sizeof(Blend1dDataConstant), 8);
                m_Blend1dData.Set(new (memory) Blend1dDataConstant());
            }
            // The count filled here is the record's own m_ChildCount, not the node's, and
            // validation later compares the two.
            TransferArray(transfer, m_Blend1dData->m_ChildCount, m_Blend1dData->m_ChildThresholdArray,
                          "m_ChildThresholdArray");
        }
    }
    // The data records are transferred whatever the blend type is; ChildData in the validation
    // looks only at the one that the type needs.
    TransferRecord(transfer, m_Blend2dData, "m_Blend2dData");
    TransferRecord(transfer, m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
}

template <class TransferFunction>
void BlendTreeConstant::Transfer(TransferFunction& transfer)
{
    // The order of the nodes carries meaning: a child must stand at a higher index than its
    // parent, so nodes cannot be sorted or moved freely.
    TransferArray(transfer, m_NodeCount, m_NodeArray, "m_NodeArray");
}

template <class TransferFunction>
void LeafInfoConstant::Transfer(TransferFunction& transfer)
{
    // The id at position l stands for clip m_IndexOffset + l, which is how RewriteClipIDs uses the
    // entry.
    TransferArray(transfer, m_Count, m_IDArray, "m_IDArray");
    transfer.Transfer(m_IndexOffset, "m_IndexOffset");
}

template <class TransferFunction>
void StateConstant::Transfer(TransferFunction& transfer)
{
    // Two older layouts are still read: up to version 2 a state has leaf entries and clip ids, and
    // in version 1 its cycle offset is not used.
    transfer.SetVersion(3);
    TransferArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
    TransferArray(transfer, m_BlendTreeCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    std::uint32_t leafCount = 0;
    // The leaves' offset is kept in the blob's memory, as every offset must
    // be: from the stack it could not reach the array it points at.
    OffsetPtr<LeafInfoConstant>* leaves = nullptr;
    // Stays false for visitors without safe reading, so for them the rewrite at the end does
    // nothing and leaves is not touched.
    bool namesClipsByID = false;
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        namesClipsByID = transfer.IsVersionOrOlder(2);
        if (namesClipsByID)
        {
            leaves = new (AllocateBlob(GetTransferAllocator(transfer), sizeof(OffsetPtr<LeafInfoConstant>),
                                       alignof(OffsetPtr<LeafInfoConstant>))) OffsetPtr<LeafInfoConstant>();
            TransferArray(transfer, leafCount, *leaves, "m_LeafInfoArray");
        }
    }
    TransferArray(transfer, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        // The stored value has been read by now, so it is dropped only after the transfer has
        // moved past it.
        if (transfer.IsVersionOrOlder(1))
            m_CycleOffset = 0.f;
    }
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Has to wait until here: the rewrite needs the blend trees, which are transferred after the
    // leaf entries.
    if (namesClipsByID)
    {
        if (leafCount != m_BlendTreeCount)
        {
            // One leaf entry per motion set, as the indices: anything else
            // names no clip reliably, and the state then fails validation.
            m_BlendTreeCount = 0;
            // Cleared together with the count, so that the pair still describes an empty array.
            m_BlendTreeConstantIndexArray.Set(nullptr);
        }
        else
        {
            // leaves cannot be null here, as the same flag led to its allocation above.
            RewriteClipIDs(*this, leaves->Get(), leafCount);
        }
    }
}

template <class TransferFunction>
void StateMachineConstant::Transfer(TransferFunction& transfer)
{
    TransferArray(transfer, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
    TransferArray(transfer, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                  "m_AnyStateTransitionConstantArray");
    TransferArray(transfer, m_SelectorStateConstantCount, m_SelectorStateConstantArray,
                  "m_SelectorStateConstantArray");
    // An index into m_StateConstantArray. m_MotionSetCount is the number of blend tree indices
    // that each state has to bring.
    transfer.Transfer(m_DefaultState, "m_DefaultState");
    transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
}

template <class TransferFunction>
void SkeletonMaskElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PathHash, "m_PathHash");
    transfer.Transfer(m_Weight, "m_Weight");
}

template <class TransferFunction>
void SkeletonMask::Transfer(TransferFunction& transfer)
{
    TransferArray(transfer, m_Count, m_Data, "m_Data");
}

template <class TransferFunction>
void LayerConstant::Transfer(TransferFunction& transfer)
{
    // Layers name their machine by index, so several can share one and differ in the motion set
    // they pick from its states.
    transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
    transfer.Transfer(m_BodyMask, "m_BodyMask");
    TransferRecord(transfer, m_SkeletonMask, "m_SkeletonMask");
    transfer.Transfer(m_Binding, "m_Binding");
    // The cast is part of the stored field name and has to stay letter for letter, or the name no
    // longer matches existing data.
    transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(m_IKPass, "m_IKPass");
    transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    transfer.Align();
}

template <class TransferFunction>
void ControllerConstant::Transfer(TransferFunction& transfer)
{
    TransferArray(transfer, m_LayerCount, m_LayerArray, "m_LayerArray");
    TransferArray(transfer, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
    // m_Values lists the parameters with type and index; m_DefaultValues is the record for their
    // initial values.
    TransferRecord(transfer, m_Values, "m_Values");
    TransferRecord(transfer, m_DefaultValues, "m_DefaultValues");
}

template <class TransferFunction>
void TransferControllerConstant(TransferFunction& transfer, std::uint32_t& size, ControllerConstant*& constant,
                                memory::ChainedAllocator& allocator)
{
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // The constant holds no object references.
        (void)transfer;
        (void)size;
        (void)constant;
        (void)allocator;
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        // The names and order must equal those of the last branch, since the type tree describes
        // what that branch writes.
        transfer.Transfer(size, "m_ControllerSize");
        // A local, empty constant is enough to show the layout, so the caller's constant and
        // allocator stay untouched.
        ControllerConstant layout;
        transfer.Transfer(layout, "m_Controller");
    }
    else
    {
        transfer.Transfer(size, "m_ControllerSize");
        if (constant == nullptr)
        {
            // With 100 bytes left, a stored size of up to 800 plus the root's own size is
            // reserved. A size of a million becomes 0, and memory is then taken as the records ask
            // for it.
            std::uint64_t reserve = size;
            if constexpr (TransferFunction::kIsReading)
            {
                // A stored record grows at most about eightfold into the blob
                // (a 4-byte empty count becomes a 16-byte array, aligned): a
                // size beyond that the data cannot fill and reserves nothing.
                if (reserve > 8 * GetBytesLeft(transfer) + sizeof(ControllerConstant))
                    reserve = 0;
                // What is kept is what was reserved: the object written
                // back asks for no more than its data could fill.
                size = std::uint32_t(reserve);
            }
            // Comes before the root is allocated, so that the root too is drawn from the reserved
            // memory.
            allocator.Reserve(std::size_t(reserve));
            void* memory = AllocateBlob(&allocator, sizeof(ControllerConstant), alignof(ControllerConstant));
            constant = new (memory) ControllerConstant();
        }
        // Nested transfers find the allocator through GetTransferAllocator, so the scope has to
        // last for the whole walk of the root.
        TransferAllocatorScope scope(transfer, allocator);
        transfer.Transfer(*constant, "m_Controller");
    }
}

// The template bodies are visible only in this source file, so other files link against these
// instantiations. A new visitor type needs its own line below.
#define ORVAN_INSTANTIATE_CONTROLLER_TRANSFERS(Visitor)                                                         \
    template void TransferControllerConstant(Visitor&, std::uint32_t&, ControllerConstant*&,                    \
                                             memory::ChainedAllocator&);                                      \
    template void ControllerConstant::Transfer(Visitor&);

ORVAN_INSTANTIATE_CONTROLLER_TRANSFERS(StreamWriteTransfer)
ORVAN_INSTANTIATE_CONTROLLER_TRANSFERS(StreamReadTransfer)
ORVAN_INSTANTIATE_CONTROLLER_TRANSFERS(StreamReadSwapTransfer)
ORVAN_INSTANTIATE_CONTROLLER_TRANSFERS(ReferenceRemapTransfer)
ORVAN_INSTANTIATE_CONTROLLER_TRANSFERS(TypeTreeBuildTransfer)
ORVAN_INSTANTIATE_CONTROLLER_TRANSFERS(TypeTreeReadTransfer)

void RegisterControllerConstantConversion()
{
    // The arguments are the type, the stored name and the current name: layers found under the
    // older name go into today's field.
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

void RegisterStateConstantConversion()
{
    // Applies to StateConstant alone; TransitionConstant still has an m_ID of its own.
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
}
} // namespace rotavex
