#pragma once
// An animator controller's state-machine description as one blob of plain
// records linked by self-relative offsets: layers with their masks, state
// machines with their states, transitions, conditions and selector states,
// blend trees with their nodes and per-type data, and the parameter table
// with its initial values. A counted array is a 32-bit count followed by an
// offset; variable-shape records are held through arrays of offset slots.
//
// The records are made by the controller's transfers, in the pre-order of
// the stored tree, from the controller's chained allocator, and are read
// only afterwards: any thread may read a loaded constant. Outside data is
// checked once after loading (ValidateControllerConstant) so that the
// evaluation can follow its indices.

#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Serialization/OffsetPtr.h"

#include <cstdint>

struct Vector2f;

namespace rotavex
{
#define ORVAN_BLOB_RECORD(Name)                               \
    static const char* GetTypeString() { return #Name; }      \
    template <class TransferFunction>                         \
    void Transfer(TransferFunction& transfer);

struct ConditionConstant
{
    std::uint32_t m_ConditionMode = 1;
    std::uint32_t m_EventID = 0;
    float m_EventThreshold = 0.f;
    float m_ExitTime = 0.f;
    ORVAN_BLOB_RECORD(ConditionConstant)
};

// m_ConditionMode; 0, 5 and 8 or more never hold.
enum class ConditionMode : std::uint32_t
{
    If = 1,
    IfNot = 2,
    Greater = 3,
    Less = 4,
    Equals = 6,
    NotEqual = 7,
};

// m_InterruptionSource: whose transitions may interrupt a running one.
enum class InterruptionSource : std::int32_t
{
    None = 0,
    Source = 1,
    Destination = 2,
    SourceThenDestination = 3,
    DestinationThenSource = 4,
};

// Destination codes: all bits set none, below 30000 a state index, 30000
// and above the selector state at (code - 30000).
constexpr std::uint32_t kSelectorStateBase = 30000;
constexpr std::uint32_t kNoDestination = 0xFFFFFFFFu;

struct TransitionConstant
{
    std::uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    std::uint32_t m_DestinationState = 0;
    std::uint32_t m_FullPathID = 0;
    std::uint32_t m_ID = 0;
    std::uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.f;
    float m_TransitionOffset = 0.f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    std::int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;
    ORVAN_BLOB_RECORD(TransitionConstant)
};

struct SelectorTransitionConstant
{
    std::uint32_t m_Destination = 0;
    std::uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    ORVAN_BLOB_RECORD(SelectorTransitionConstant)
};

struct SelectorStateConstant
{
    std::uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    std::uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
    ORVAN_BLOB_RECORD(SelectorStateConstant)
};

struct MotionNeighborList
{
    std::uint32_t m_NeighborCount = 0;
    OffsetPtr<std::uint32_t> m_NeighborArray;
    ORVAN_BLOB_RECORD(MotionNeighborList)
};

struct Blend1dDataConstant
{
    std::uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    ORVAN_BLOB_RECORD(Blend1dDataConstant)
};

struct Blend2dDataConstant
{
    std::uint32_t m_ChildPositionCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    std::uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    std::uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    std::uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    std::uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
    ORVAN_BLOB_RECORD(Blend2dDataConstant)
};

struct BlendDirectDataConstant
{
    std::uint32_t m_ChildBlendEventIDCount = 0;
    OffsetPtr<std::uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
    ORVAN_BLOB_RECORD(BlendDirectDataConstant)
};

// m_BlendType: the data record each type uses is named after it.
enum class BlendTreeType : std::uint32_t
{
    Simple1D = 0,
    SimpleDirectional2D = 1,
    FreeformDirectional2D = 2,
    FreeformCartesian2D = 3,
    Direct = 4,
};
constexpr std::uint32_t BlendTypeCode(BlendTreeType type)
{
    return static_cast<std::uint32_t>(type);
}

// Version 2; a version 1 node keeps its thresholds at node level.
struct BlendTreeNodeConstant
{
    std::uint32_t m_BlendType = 0;
    std::uint32_t m_BlendEventID = 0xFFFFFFFFu;
    std::uint32_t m_BlendEventYID = 0xFFFFFFFFu;
    std::uint32_t m_ChildCount = 0;
    OffsetPtr<std::uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    std::uint32_t m_ClipID = 0xFFFFFFFFu;
    float m_Duration = 0.f;
    float m_CycleOffset = 0.f;
    bool m_Mirror = false;
    ORVAN_BLOB_RECORD(BlendTreeNodeConstant)
};

struct BlendTreeConstant
{
    std::uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
    ORVAN_BLOB_RECORD(BlendTreeConstant)
};

// The clip ids of an older state, read into a temporary array only.
struct LeafInfoConstant
{
    std::uint32_t m_Count = 0;
    OffsetPtr<std::uint32_t> m_IDArray;
    std::uint32_t m_IndexOffset = 0;
    ORVAN_BLOB_RECORD(LeafInfoConstant)
};

// Version 3: version 1 had no cycle offset, version 2 named clips by id.
struct StateConstant
{
    std::uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    std::uint32_t m_BlendTreeCount = 0;
    OffsetPtr<std::int32_t> m_BlendTreeConstantIndexArray;
    std::uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    std::uint32_t m_NameID = 0;
    std::uint32_t m_PathID = 0;
    std::uint32_t m_FullPathID = 0;
    std::uint32_t m_TagID = 0;
    std::uint32_t m_SpeedParamID = 0;
    std::uint32_t m_MirrorParamID = 0;
    std::uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.f;
    float m_CycleOffset = 0.f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;
    ORVAN_BLOB_RECORD(StateConstant)
};

struct StateMachineConstant
{
    std::uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    std::uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    std::uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    std::uint32_t m_DefaultState = 0;
    std::uint32_t m_MotionSetCount = 0;
    ORVAN_BLOB_RECORD(StateMachineConstant)
};

struct SkeletonMaskElement
{
    std::uint32_t m_PathHash = 0;
    float m_Weight = 0.f;
    ORVAN_BLOB_RECORD(SkeletonMaskElement)
};

struct SkeletonMask
{
    std::uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
    ORVAN_BLOB_RECORD(SkeletonMask)
};

struct LayerConstant
{
    std::uint32_t m_StateMachineIndex = 0;
    std::uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    std::uint32_t m_Binding = 0;
    // 0 override, 1 additive.
    std::int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
    ORVAN_BLOB_RECORD(LayerConstant)
};

struct ControllerConstant
{
    std::uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    std::uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
    ORVAN_BLOB_RECORD(ControllerConstant)
};

#undef ORVAN_BLOB_RECORD

static_assert(sizeof(ControllerConstant) == 48 && sizeof(LayerConstant) == 48 && sizeof(SkeletonMask) == 16);
static_assert(sizeof(StateMachineConstant) == 56 && sizeof(StateConstant) == 88 && sizeof(TransitionConstant) == 56);
static_assert(sizeof(ConditionConstant) == 16 && sizeof(SelectorStateConstant) == 24);
static_assert(sizeof(SelectorTransitionConstant) == 16 && sizeof(LeafInfoConstant) == 24);
static_assert(sizeof(BlendTreeConstant) == 16 && sizeof(BlendTreeNodeConstant) == 64);
static_assert(sizeof(Blend1dDataConstant) == 16 && sizeof(Blend2dDataConstant) == 80);
static_assert(sizeof(BlendDirectDataConstant) == 24 && sizeof(MotionNeighborList) == 16);
static_assert(sizeof(ValueArray) == 96 && sizeof(ValueArrayConstant) == 16);

// The blend tree that a state plays for a motion set; null for none. Inline:
// the state machines ask for it several times per state and frame.
inline const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, std::uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeCount)
        return nullptr;
    const std::int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || std::uint32_t(index) >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

// The record whose indices lead outside the constant ("LayerConstant",
// "StateConstant", ...), with what is wrong in detail; null when every index
// of the constant lies inside it. clipCount bounds the leaves' clip
// indices.
const char* ValidateControllerConstant(const ControllerConstant& constant, std::uint32_t clipCount,
                                       const char** detail = nullptr);

// The start-up renames of stored fields: "m_HumanLayerCount" and
// "m_HumanLayerArray" of a controller, "m_ID" of a state.
void RegisterControllerConstantConversion();
void RegisterStateConstantConversion();
} // namespace rotavex
