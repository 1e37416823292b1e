/*
 * Turns the plain vectors of a ControllerBuilder into the linked constant records the controller
 * runtime reads. Build walks the layers, then the machines, then the parameters, and Maker's
 * methods call one another downwards, from machine to state to transition and blend tree node,
 * attaching each finished record to a slot of its parent. The memory comes from the allocator
 * passed in and nothing is freed here, so the result depends on that allocator staying alive.
 * StreamBytes and NewController both start from Build: one writes the records out as bytes, the
 * other puts them in a controller object. Indices and ids are copied as given, without range
 * checks.
 */
#include "Tests/Support/ControllerBuilder.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/rotavex/ControllerTransfer.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
using namespace rotavex;

// Keeps no state but the allocator reference, so one Maker serves a whole Build and its calls can
// nest freely.
class Maker
{
public:
    explicit Maker(memory::Allocator& allocator) : m_Allocator(allocator) {}

    // Zeroes the block before constructing T in it. No code here runs T's destructor, so T should
    // hold nothing that needs one.
    template <class T>
    T* Record()
    {
        void* memory = m_Allocator.Allocate(sizeof(T), alignof(T));
        std::memset(memory, 0, sizeof(T));
        return new (memory) T();
    }

    // Makes a table of n pointers and stores its count. The slots start as zero bytes and the
    // caller must Set each of them afterwards, by index, which needs this table in place first.
    // For n of 0 the table pointer is null and the callers' loops do not run.
    template <class T>
    void Slots(std::uint32_t& count, OffsetPtr<OffsetPtr<T>>& slots, std::size_t n)
    {
        count = std::uint32_t(n);
        slots.Set(Array<OffsetPtr<T>>(n));
    }

    // n zeroed elements; null for none.
    template <class T>
    T* Array(std::size_t n)
    {
        if (n == 0)
            return nullptr;
        void* memory = m_Allocator.Allocate(n * sizeof(T), alignof(T));
        std::memset(memory, 0, n * sizeof(T));
        // No constructor runs for the elements, so T has to be usable from zero bytes; callers
        // then assign or Set over them.
        return static_cast<T*>(memory);
    }

    // Source may differ from T, as each value goes through an explicit T(...) conversion. The
    // count comes from values alone, so an empty vector stores count 0 and a null pointer.
    template <class T, class Source>
    void Copy(std::uint32_t& count, OffsetPtr<T>& data, const std::vector<Source>& values)
    {
        count = std::uint32_t(values.size());
        T* elements = Array<T>(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            elements[i] = T(values[i]);
        data.Set(elements);
    }

    // Takes the count and slot fields by reference, so the same code serves the conditions of
    // state, any-state and selector transitions. An empty list gives count 0.
    void Conditions(std::uint32_t& count, OffsetPtr<OffsetPtr<ConditionConstant>>& slots,
                    const std::vector<ControllerBuilder::Condition>& conditions)
    {
        Slots(count, slots, conditions.size());
        for (std::size_t i = 0; i < conditions.size(); ++i)
        {
            ConditionConstant* condition = Record<ConditionConstant>();
            condition->m_ConditionMode = conditions[i].mode;
            condition->m_EventID = conditions[i].eventID;
            condition->m_EventThreshold = conditions[i].threshold;
            slots[std::int64_t(i)].Set(condition);
        }
    }

    // The record has to exist before Conditions is called, because that call writes straight into
    // the record's own fields.
    TransitionConstant* Transition(const ControllerBuilder::Transition& source)
    {
        TransitionConstant* transition = Record<TransitionConstant>();
        Conditions(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, source.conditions);
        transition->m_DestinationState = source.destination;
        transition->m_TransitionDuration = source.duration;
        transition->m_ExitTime = source.exitTime;
        transition->m_HasExitTime = source.hasExitTime;
        transition->m_InterruptionSource = source.interruptionSource;
        transition->m_TransitionOffset = source.offset;
        transition->m_HasFixedDuration = source.fixedDuration;
        transition->m_OrderedInterruption = source.orderedInterruption;
        transition->m_CanTransitionToSelf = source.canTransitionToSelf;
        return transition;
    }

    // Used for a state's own transitions and for a machine's any-state list. The order of the
    // source vector is kept.
    void Transitions(std::uint32_t& count, OffsetPtr<OffsetPtr<TransitionConstant>>& slots,
                     const std::vector<ControllerBuilder::Transition>& transitions)
    {
        Slots(count, slots, transitions.size());
        for (std::size_t i = 0; i < transitions.size(); ++i)
            slots[std::int64_t(i)].Set(Transition(transitions[i]));
    }

    // All three blend data records are made for any node, even a leaf, but at most one receives
    // data, picked by blendType; the others stay as Record made them. Child numbers are copied
    // unchanged.
    BlendTreeNodeConstant* Node(const ControllerBuilder::Node& source)
    {
        BlendTreeNodeConstant* node = Record<BlendTreeNodeConstant>();
        node->m_BlendType = source.blendType;
        node->m_BlendEventID = source.eventID;
        node->m_BlendEventYID = source.eventYID;
        node->m_ClipID = source.clipID;
        node->m_Duration = source.duration;
        Copy(node->m_ChildCount, node->m_ChildIndices, source.children);
        Blend1dDataConstant* one = Record<Blend1dDataConstant>();
        Blend2dDataConstant* two = Record<Blend2dDataConstant>();
        BlendDirectDataConstant* direct = Record<BlendDirectDataConstant>();
        node->m_Blend1dData.Set(one);
        node->m_Blend2dData.Set(two);
        node->m_BlendDirectData.Set(direct);
        const std::size_t n = source.children.size();
        // The 1D and Direct counts come from their own vectors, not from children, so the caller
        // has to keep the lengths equal. A default node is Simple1D without thresholds and stores
        // a count of 0.
        if (source.blendType == rotavex::BlendTypeCode(rotavex::BlendTreeType::Simple1D))
            Copy(one->m_ChildCount, one->m_ChildThresholdArray, source.thresholds);
        else if (source.blendType == rotavex::BlendTypeCode(rotavex::BlendTreeType::Direct))
            Copy(direct->m_ChildBlendEventIDCount, direct->m_ChildBlendEventIDArray, source.directIDs);
        else if (n > 0)
        {
            // Any type code other than Simple1D and Direct gets the 2D tables. They are computed
            // here from the positions, so a test gives only x and y.
            std::vector<Vector2f> positions(n);
            std::vector<float> magnitudes(n);
            for (std::size_t i = 0; i < n; ++i)
            {
                // The thresholds vector doubles as x. Short vectors are padded with 0: three
                // children with x {1, 2} and y {5} sit at (1, 5), (2, 0) and (0, 0).
                positions[i] = Vector2f(i < source.thresholds.size() ? source.thresholds[i] : 0.f,
                                        i < source.positionsY.size() ? source.positionsY[i] : 0.f);
                magnitudes[i] = std::sqrt(positions[i].x * positions[i].x + positions[i].y * positions[i].y);
            }
            // Both tables hold n * n entries, one for each ordered pair, with i running fastest.
            std::vector<Vector2f> pairs(n * n);
            std::vector<float> inverses(n * n);
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j)
                {
                    // The vector points from child i to child j. With n = 2 and positions (0, 0)
                    // and (3, 4), index 0 + 1 * 2 = 2 holds (3, 4) and index 1 + 0 * 2 = 1 holds
                    // (-3, -4).
                    pairs[i + j * n] = Vector2f(positions[j].x - positions[i].x, positions[j].y - positions[i].y);
                    const float average = (magnitudes[i] + magnitudes[j]) * 0.5f;
                    // In the same example the magnitudes are 0 and 5, the average is 2.5 and the
                    // inverse 0.4. Two children at the origin average 0 and store 0 instead of
                    // dividing by it.
                    inverses[i + j * n] = average > 0.f ? 1.f / average : 0.f;
                }
            Copy(two->m_ChildPositionCount, two->m_ChildPositionArray, positions);
            Copy(two->m_ChildMagnitudeCount, two->m_ChildMagnitudeArray, magnitudes);
            Copy(two->m_ChildPairVectorCount, two->m_ChildPairVectorArray, pairs);
            Copy(two->m_ChildPairAvgMagInvCount, two->m_ChildPairAvgMagInvArray, inverses);
            two->m_ChildNeighborListCount = std::uint32_t(n);
            // The lists are filled where they will stay, not copied in from a vector as the plain
            // arrays are.
            MotionNeighborList* lists = Array<MotionNeighborList>(n);
            for (std::size_t i = 0; i < n; ++i)
            {
                // Each child counts all the others as neighbours, with no pruning by position: of
                // three children, child 1 gets {0, 2}. A single child gets an empty list.
                std::vector<std::uint32_t> others;
                for (std::size_t j = 0; j < n; ++j)
                    if (j != i)
                        others.push_back(std::uint32_t(j));
                Copy(lists[i].m_NeighborCount, lists[i].m_NeighborArray, others);
            }
            two->m_ChildNeighborListArray.Set(lists);
        }
        return node;
    }

    // Trees are stored as a table of trees, each with its own table of nodes. The tree indices are
    // a separate list with its own length, so several motion sets can name the same tree.
    StateConstant* State(const ControllerBuilder::State& source)
    {
        StateConstant* state = Record<StateConstant>();
        Transitions(state->m_TransitionConstantCount, state->m_TransitionConstantArray, source.transitions);
        Copy(state->m_BlendTreeCount, state->m_BlendTreeConstantIndexArray, source.treeIndices);
        Slots(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, source.trees.size());
        for (std::size_t t = 0; t < source.trees.size(); ++t)
        {
            BlendTreeConstant* tree = Record<BlendTreeConstant>();
            Slots(tree->m_NodeCount, tree->m_NodeArray, source.trees[t].size());
            for (std::size_t n = 0; n < source.trees[t].size(); ++n)
                tree->m_NodeArray[std::int64_t(n)].Set(Node(source.trees[t][n]));
            state->m_BlendTreeConstantArray[std::int64_t(t)].Set(tree);
        }
        // One id fills all three name fields, so a lookup by name, path or full path uses the same
        // value for a built state.
        state->m_NameID = source.nameID;
        state->m_PathID = source.nameID;
        state->m_FullPathID = source.nameID;
        state->m_Speed = source.speed;
        state->m_Loop = source.loop;
        state->m_SpeedParamID = source.speedParamID;
        state->m_MirrorParamID = source.mirrorParamID;
        state->m_CycleOffsetParamID = source.cycleOffsetParamID;
        state->m_CycleOffset = source.cycleOffset;
        state->m_Mirror = source.mirror;
        state->m_WriteDefaultValues = source.writeDefaults;
        return state;
    }

    // States keep their order in the source vector, so the default state and transition
    // destinations can be given as positions in it.
    StateMachineConstant* Machine(const ControllerBuilder::StateMachine& source)
    {
        StateMachineConstant* machine = Record<StateMachineConstant>();
        Slots(machine->m_StateConstantCount, machine->m_StateConstantArray, source.states.size());
        for (std::size_t s = 0; s < source.states.size(); ++s)
            machine->m_StateConstantArray[std::int64_t(s)].Set(State(source.states[s]));
        Transitions(machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray,
                    source.anyState);
        Slots(machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray, source.selectors.size());
        for (std::size_t s = 0; s < source.selectors.size(); ++s)
        {
            SelectorStateConstant* selector = Record<SelectorStateConstant>();
            selector->m_FullPathID = source.selectors[s].fullPathID;
            selector->m_IsEntry = source.selectors[s].isEntry;
            const auto& transitions = source.selectors[s].transitions;
            Slots(selector->m_TransitionConstantCount, selector->m_TransitionConstantArray, transitions.size());
            for (std::size_t t = 0; t < transitions.size(); ++t)
            {
                SelectorTransitionConstant* transition = Record<SelectorTransitionConstant>();
                // Each source pair is a destination and its conditions; a selector transition has
                // no timing fields to set.
                transition->m_Destination = transitions[t].first;
                Conditions(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray,
                           transitions[t].second);
                selector->m_TransitionConstantArray[std::int64_t(t)].Set(transition);
            }
            machine->m_SelectorStateConstantArray[std::int64_t(s)].Set(selector);
        }
        machine->m_DefaultState = source.defaultState;
        machine->m_MotionSetCount = source.motionSetCount;
        return machine;
    }

    // Writes two structures that must agree: a table with one entry per parameter, and arrays of
    // initial values grouped by storage type. An entry's last field is the position of its value
    // within the array for its type.
    void Parameters(ControllerConstant& constant, const std::vector<ControllerBuilder::Parameter>& parameters)
    {
        ValueArrayConstant* table = Record<ValueArrayConstant>();
        table->m_Count = std::uint32_t(parameters.size());
        ValueConstant* entries = Array<ValueConstant>(parameters.size());
        std::uint32_t counts[11] = {};
        for (std::size_t i = 0; i < parameters.size(); ++i)
        {
            const std::uint32_t type = parameters[i].type;
            // Triggers are stored among the bools, so both draw positions from one counter, while
            // the entry keeps the trigger's own type code.
            const std::uint32_t storage = type == kTriggerType ? std::uint32_t(kBoolType) : type;
            // Types float, bool, trigger, float get positions 0, 0, 1, 1. Codes of 11 and above
            // share the last counter, which keeps the index inside the array.
            entries[i] = ValueConstant{parameters[i].id, 0, type, counts[storage < 11 ? storage : 10]++};
        }
        table->m_ValueArray.Set(entries);
        constant.m_Values.Set(table);

        ValueArray* values = Record<ValueArray>();
        // Gathers the values of one storage type in parameter order, the same order in which the
        // positions were counted above; changing either loop alone would pair entries with the
        // wrong values. The element type follows from what make returns. A type code with no fill
        // call below gets a table entry but no value.
        auto fill = [&](std::uint32_t type, auto& count, auto& data, auto make) {
            std::vector<decltype(make(0.f))> elements;
            for (const ControllerBuilder::Parameter& parameter : parameters)
            {
                const std::uint32_t storage = parameter.type == kTriggerType ? std::uint32_t(kBoolType) : parameter.type;
                if (storage == type)
                    elements.push_back(make(parameter.value));
            }
            Copy(count, data, elements);
        };
        fill(kBoolType, values->m_BoolCount, values->m_BoolValues, [](float v) { return std::uint8_t(v != 0.f); });
        // The conversion drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        fill(kInt32Type, values->m_IntCount, values->m_IntValues, [](float v) { return std::int32_t(v); });
        fill(kFloatType, values->m_FloatCount, values->m_FloatValues, [](float v) { return v; });
        // Positions and scales use three components and leave the fourth at 0.
        fill(kPositionType, values->m_PositionCount, values->m_PositionValues,
             [](float v) { return math::float4{v, v, v, 0.f}; });
        // All four components get the value and nothing is normalised, so a unit quaternion needs
        // 0.5 or -0.5.
        fill(kQuaternionType, values->m_QuaternionCount, values->m_QuaternionValues,
             [](float v) { return math::float4{v, v, v, v}; });
        fill(kScaleType, values->m_ScaleCount, values->m_ScaleValues,
             [](float v) { return math::float4{v, v, v, 0.f}; });
        constant.m_DefaultValues.Set(values);
    }

private:
    memory::Allocator& m_Allocator;
};
} // namespace

// Only reads the builder, so it can be called repeatedly and each call makes a separate set of
// records.
rotavex::ControllerConstant* ControllerBuilder::Build(rotavex::memory::Allocator& allocator) const
{
    Maker make(allocator);
    ControllerConstant* constant = make.Record<ControllerConstant>();
    make.Slots(constant->m_LayerCount, constant->m_LayerArray, layers.size());
    for (std::size_t l = 0; l < layers.size(); ++l)
    {
        LayerConstant* layer = make.Record<LayerConstant>();
        layer->m_StateMachineIndex = layers[l].stateMachine;
        layer->m_StateMachineMotionSetIndex = layers[l].motionSet;
        layer->m_DefaultWeight = layers[l].defaultWeight;
        layer->m_SyncedLayerAffectsTiming = layers[l].syncedLayerAffectsTiming;
        layer->m_LayerBlendingMode = layers[l].blendingMode;
        // A layer without mask entries is attached here and skips the mask code, leaving its mask
        // pointer unset.
        if (layers[l].skeletonMask.empty())
        {
            constant->m_LayerArray[std::int64_t(l)].Set(layer);
            continue;
        }
        SkeletonMask* mask = make.Record<SkeletonMask>();
        mask->m_Count = std::uint32_t(layers[l].skeletonMask.size());
        SkeletonMaskElement* elements = make.Array<SkeletonMaskElement>(layers[l].skeletonMask.size());
        for (std::size_t i = 0; i < layers[l].skeletonMask.size(); ++i)
            elements[i] = SkeletonMaskElement{layers[l].skeletonMask[i].first, layers[l].skeletonMask[i].second};
        mask->m_Data.Set(elements);
        layer->m_SkeletonMask.Set(mask);
        constant->m_LayerArray[std::int64_t(l)].Set(layer);
    }
    make.Slots(constant->m_StateMachineCount, constant->m_StateMachineArray, machines.size());
    for (std::size_t s = 0; s < machines.size(); ++s)
        constant->m_StateMachineArray[std::int64_t(s)].Set(make.Machine(machines[s]));
    // Runs even without parameters, so the constant still gets a value table and a default value
    // record, both with counts of 0.
    make.Parameters(*constant, parameters);
    return constant;
}

std::vector<std::uint8_t> ControllerBuilder::StreamBytes(std::uint32_t controllerSize) const
{
    // The records live only for this call; the returned vector is a copy of the bytes and does not
    // refer to them.
    memory::ChainedAllocator allocator;
    ControllerConstant* constant = Build(allocator);
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer(kNoTransferInstructionFlags);
    // The writer needs its target before the transfer starts, and FinishWrite has to run before
    // buffer is read, as the writer may still hold bytes until then.
    transfer.GetCachedWriter().BeginWrite(&cache);
    TransferControllerConstant(transfer, controllerSize, constant, allocator);
    (void)transfer.GetCachedWriter().FinishWrite();
    return std::vector<std::uint8_t>(buffer.begin(), buffer.end());
}

AnimatorController& ControllerBuilder::NewController(const std::vector<AnimationClip*>& clips) const
{
    auto& controller = *static_cast<AnimatorController*>(
        Produce(AnimatorController::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    controller.SetName("Test Controller");
    // Built in the controller's own allocator, not a local one as in StreamBytes, since the
    // records are used after this function returns.
    controller.SetControllerConstant(Build(controller.GetAllocator()));
    // Clips are referred to by instance id, in the order given. Each pointer is dereferenced here
    // and must not be null.
    for (AnimationClip* clip : clips)
        controller.GetAnimationClips().push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
    // Comes last, so that loading sees the constant and the clip list already in place.
    controller.FinishLoad(AwakeFromLoadMode::Default);
    return controller;
}
