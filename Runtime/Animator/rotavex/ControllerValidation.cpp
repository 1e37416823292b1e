/*
 * Checks that the counts, indices and record slots of a controller constant agree with each other
 * and with the number of clips. ValidateControllerConstant makes a Checker, whose Controller
 * method goes down through parameters, layers, state machines, states, transitions and blend trees
 * and stops at the first fault. The order matters: Slots shows that an array's slots are filled
 * before the records in them are dereferenced. The fault is held in the Checker as a record name
 * and a detail, and the detail is copied out because the Checker ends with the call.
 */
#include "Runtime/Animator/rotavex/ControllerConstant.h"

#include <cstdio>

namespace rotavex
{
namespace
{
// The first fault found, as the record it lies in and a detail.
class Checker
{
public:
    explicit Checker(std::uint32_t clipCount) : m_ClipCount(clipCount) {}

    // Returns false in every case, so a check can end in "return Fail(...)" or "condition ||
    // Fail(...)". Later calls keep the first fault, and a long detail is cut to the buffer.
    bool Fail(const char* record, const char* what, std::uint32_t index)
    {
        if (m_Record == nullptr)
        {
            m_Record = record;
            std::snprintf(m_Detail, sizeof m_Detail, "%s (%u)", what, index);
        }
        return false;
    }

    // An array of slots is whole when every slot holds a record.
    template <class T>
    bool Slots(const char* record, const OffsetPtr<OffsetPtr<T>>& slots, std::uint32_t count)
    {
        // A count of zero passes with or without an array, so an empty list needs no memory behind
        // it.
        if (count != 0 && slots.IsNull())
            return Fail(record, "no records behind the count", count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (slots[i].IsNull())
                return Fail(record, "an empty record slot", i);
        }
        return true;
    }

    bool Destination(const char* record, std::uint32_t destination, const StateMachineConstant& machine)
    {
        if (destination == kNoDestination)
            return true;
        // Values below the base are state indices. The subtraction further down cannot wrap,
        // because smaller values have returned here: with three selector states, base + 2 passes
        // and base + 3 fails.
        if (destination < kSelectorStateBase)
            return destination < machine.m_StateConstantCount || Fail(record, "destination state", destination);
        return destination - kSelectorStateBase < machine.m_SelectorStateConstantCount ||
               Fail(record, "destination selector state", destination);
    }

    bool Conditions(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, std::uint32_t count)
    {
        return Slots("ConditionConstant", conditions, count);
    }

    bool Transitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& transitions, std::uint32_t count,
                     const StateMachineConstant& machine)
    {
        // Must pass before the loop, which dereferences each slot.
        if (!Slots("TransitionConstant", transitions, count))
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const TransitionConstant& transition = *transitions[i];
            if (!Conditions(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount) ||
                !Destination("TransitionConstant", transition.m_DestinationState, machine))
                return false;
        }
        return true;
    }

    bool Tree(const BlendTreeConstant& tree)
    {
        if (!Slots("BlendTreeConstant", tree.m_NodeArray, tree.m_NodeCount))
            return false;
        for (std::uint32_t i = 0; i < tree.m_NodeCount; ++i)
        {
            const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
            const std::uint32_t n = node.m_ChildCount;
            // Limits the type first, so that ChildData may treat whatever is neither Simple1D nor
            // Direct as a 2D type.
            if (node.m_BlendType > BlendTypeCode(BlendTreeType::Direct))
                return Fail("BlendTreeNodeConstant", "blend type", node.m_BlendType);
            // Parents come before their children: the walk relies on it.
            for (std::uint32_t c = 0; c < n; ++c)
            {
                const std::uint32_t child = node.m_ChildIndices[c];
                // Asking for child > i also rules out cycles and a node that is its own child.
                // Node 0 may list 1 and 2, but node 2 may not list 1.
                if (child <= i || child >= tree.m_NodeCount)
                    return Fail("BlendTreeNodeConstant", "child index", child);
            }
            if (n == 0)
            {
                // A node without children is a leaf and plays a clip; 0xFFFFFFFF passes as no
                // clip. With 5 clips, index 4 passes and 5 fails. The leaf needs no blend data, so
                // the loop moves on.
                if (node.m_ClipID != 0xFFFFFFFFu && node.m_ClipID >= m_ClipCount)
                    return Fail("BlendTreeNodeConstant", "clip index", node.m_ClipID);
                continue;
            }
            if (!ChildData(node, n))
                return false;
        }
        return true;
    }

    bool ChildData(const BlendTreeNodeConstant& node, std::uint32_t n)
    {
        // Taken in 64 bits, since 65536 children make 2^32 pairs, which would wrap to 0 in 32 bits
        // and match an empty array.
        const std::uint64_t pairs = std::uint64_t(n) * n;
        switch (node.m_BlendType)
        {
            case BlendTypeCode(BlendTreeType::Simple1D):
                if (node.m_Blend1dData.IsNull() || node.m_Blend1dData->m_ChildCount != n)
                    return Fail("Blend1dDataConstant", "thresholds for the children", n);
                return true;
            case BlendTypeCode(BlendTreeType::Direct):
                if (node.m_BlendDirectData.IsNull() || node.m_BlendDirectData->m_ChildBlendEventIDCount != n)
                    return Fail("BlendDirectDataConstant", "parameters for the children", n);
                return true;
            default:
                break;
        }
        const Blend2dDataConstant* data = node.m_Blend2dData.Get();
        // The null test comes first, and the counts have to match before the neighbour lists are
        // indexed by child below.
        if (data == nullptr || data->m_ChildPositionCount != n || data->m_ChildMagnitudeCount != n ||
            data->m_ChildPairVectorCount != pairs || data->m_ChildPairAvgMagInvCount != pairs ||
            data->m_ChildNeighborListCount != n)
            return Fail("Blend2dDataConstant", "child arrays for the children", n);
        for (std::uint32_t c = 0; c < n; ++c)
        {
            const MotionNeighborList& list = data->m_ChildNeighborListArray[c];
            for (std::uint32_t k = 0; k < list.m_NeighborCount; ++k)
            {
                if (list.m_NeighborArray[k] >= n)
                    return Fail("MotionNeighborList", "neighbour index", list.m_NeighborArray[k]);
            }
        }
        return true;
    }

    bool State(const StateConstant& state, const StateMachineConstant& machine)
    {
        if (!Transitions(state.m_TransitionConstantArray, state.m_TransitionConstantCount, machine) ||
            !Slots("BlendTreeConstant", state.m_BlendTreeConstantArray, state.m_BlendTreeConstantCount))
            return false;
        // There must be one index for each motion set, since a layer selects a set by its number
        // and that number is checked only against the machine.
        if (state.m_BlendTreeCount != machine.m_MotionSetCount)
            return Fail("StateConstant", "blend trees for the motion sets", state.m_BlendTreeCount);
        for (std::uint32_t m = 0; m < state.m_BlendTreeCount; ++m)
        {
            const std::int32_t index = state.m_BlendTreeConstantIndexArray[m];
            // -1 stands for a motion set without a blend tree. The sign is tested before the cast
            // to unsigned; a stored -2 is reported as 4294967294.
            if (index != -1 && (index < 0 || std::uint32_t(index) >= state.m_BlendTreeConstantCount))
                return Fail("StateConstant", "blend tree index", std::uint32_t(index));
        }
        for (std::uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
        {
            // The Slots check at the top of the method makes this dereference valid. Trees are
            // checked whether or not an index names them.
            if (!Tree(*state.m_BlendTreeConstantArray[t]))
                return false;
        }
        return true;
    }

    bool Machine(const StateMachineConstant& machine)
    {
        if (!Slots("StateConstant", machine.m_StateConstantArray, machine.m_StateConstantCount) ||
            !Slots("SelectorStateConstant", machine.m_SelectorStateConstantArray, machine.m_SelectorStateConstantCount))
            return false;
        // Also turns down a machine without states, as no default index is below zero.
        if (machine.m_DefaultState >= machine.m_StateConstantCount)
            return Fail("StateMachineConstant", "default state", machine.m_DefaultState);
        for (std::uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            if (!State(*machine.m_StateConstantArray[s], machine))
                return false;
        }
        // Any-state transitions obey the same rules as those of a state, with destinations in this
        // same machine.
        if (!Transitions(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionConstantCount,
                         machine))
            return false;
        for (std::uint32_t s = 0; s < machine.m_SelectorStateConstantCount; ++s)
        {
            const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
            if (!Slots("SelectorTransitionConstant", selector.m_TransitionConstantArray,
                       selector.m_TransitionConstantCount))
                return false;
            for (std::uint32_t t = 0; t < selector.m_TransitionConstantCount; ++t)
            {
                const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
                // Selector transitions are another record type, so Transitions cannot be used, but
                // conditions and destination go through the same checks.
                if (!Conditions(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount) ||
                    !Destination("SelectorTransitionConstant", transition.m_Destination, machine))
                    return false;
            }
        }
        return true;
    }

    // Each parameter's index lies inside the array its type keeps values in
    // (older data may lack the table or its initial values: none is empty).
    bool Parameters(const ControllerConstant& constant)
    {
        if (constant.m_Values.IsNull())
            return true;
        const ValueArrayConstant& values = *constant.m_Values;
        std::uint32_t counts[11] = {};
        for (std::uint32_t i = 0; i < values.m_Count; ++i)
        {
            const std::uint32_t type = values.m_ValueArray[i].m_Type;
            // The first pass counts the parameters of each type, with triggers counted as bools
            // because they share their values. Types of 11 and above fall into the last entry,
            // which keeps the index inside the array.
            ++counts[type == kTriggerType ? std::uint32_t(kBoolType) : (type < 11 ? type : 10)];
        }
        for (std::uint32_t i = 0; i < values.m_Count; ++i)
        {
            const ValueConstant& value = values.m_ValueArray[i];
            const std::uint32_t type = value.m_Type == kTriggerType ? std::uint32_t(kBoolType) : value.m_Type;
            const bool stored = type == kFloatType || type == kInt32Type || type == kBoolType ||
                                type == kPositionType || type == kQuaternionType || type == kScaleType;
            // Two bools and one trigger give a count of 3, so indices 0 to 2 pass and 3 fails.
            // Testing stored first keeps an unknown type from indexing counts; its m_Index is not
            // checked.
            if (stored && value.m_Index >= counts[type])
                return Fail("ValueConstant", "value index", value.m_Index);
        }
        return true;
    }

    bool Controller(const ControllerConstant& constant)
    {
        if (!Slots("LayerConstant", constant.m_LayerArray, constant.m_LayerCount) ||
            !Slots("StateMachineConstant", constant.m_StateMachineArray, constant.m_StateMachineCount) ||
            !Parameters(constant))
            return false;
        for (std::uint32_t l = 0; l < constant.m_LayerCount; ++l)
        {
            const LayerConstant& layer = *constant.m_LayerArray[l];
            // Has to come before the machine is fetched, as the index is used on the next line.
            if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
                return Fail("LayerConstant", "state machine index", layer.m_StateMachineIndex);
            const StateMachineConstant& machine = *constant.m_StateMachineArray[layer.m_StateMachineIndex];
            if (layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
                return Fail("LayerConstant", "motion set index", layer.m_StateMachineMotionSetIndex);
        }
        // Walks the machines rather than the layers, so one shared by several layers is checked
        // once and one that no layer names is checked too.
        for (std::uint32_t s = 0; s < constant.m_StateMachineCount; ++s)
        {
            if (!Machine(*constant.m_StateMachineArray[s]))
                return false;
        }
        return true;
    }

    const char* GetRecord() const { return m_Record; }
    const char* GetDetail() const { return m_Detail; }

private:
    // The one limit that comes from outside the constant; leaf clip indices are held against it.
    std::uint32_t m_ClipCount;
    // Null until the first fault, which is how Fail knows whether to record. It points at a string
    // literal, so it can be returned after the Checker is gone.
    const char* m_Record = nullptr;
    char m_Detail[96] = {};
};

// One buffer for each thread: a detail handed out stays readable until the same thread's next
// failed validation that asks for one.
thread_local char s_Detail[96];
} // namespace

const char* ValidateControllerConstant(const ControllerConstant& constant, std::uint32_t clipCount,
                                       const char** detail)
{
    Checker checker(clipCount);
    // Null means the constant passed, and *detail is then left as the caller had it. On a fault
    // the record's name is returned, with or without a detail pointer.
    if (checker.Controller(constant))
        return nullptr;
    if (detail != nullptr)
    {
        std::snprintf(s_Detail, sizeof s_Detail, "%s", checker.GetDetail());
        *detail = s_Detail;
    }
    return checker.GetRecord();
}
} // namespace rotavex
