/*
 * Builds and tears down the records a controller needs while it plays, and takes apart constants
 * that were assembled at run time. Creation runs downward: the controller-level functions size
 * their tables from the constant's counts, then call the state machine functions, which call the
 * blend tree ones. A record that cannot be made gives null, while a failed array leaves a null
 * pointer in a record that is still returned, so callers must check both. Destruction runs the
 * other way, children before the array that names them and arrays before their record, and its
 * loops rely on the counts and pointers that creation left behind.
 */
#include "Runtime/Animator/rotavex/ControllerMemory.h"

#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Math/Vector2f.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rotavex
{
namespace
{
// Takes a null block, so a destroy function can pass every array pointer of a half-built record
// without testing each one. It frees storage only: no destructor runs, and blocks that the
// elements point to must have been released before.
template <class T>
void Release(T* block, memory::Allocator& alloc)
{
    // Deallocate is handed a pointer to non-const, so a const element type is stripped here;
    // nothing is written through the pointer.
    if (block != nullptr)
        alloc.Deallocate(const_cast<std::remove_const_t<T>*>(block));
}
} // namespace

// Gives the one capacity that fits whichever state the machine is in: with trees of 3, 7 and 5
// nodes it returns 7. A machine without states, motion sets or trees gives 0, and the arrays sized
// from it are then null.
std::uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& machine)
{
    std::uint32_t largest = 0;
    for (std::uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        // A state slot may be empty; it is passed over and adds nothing to the maximum.
        const StateConstant* state = machine.m_StateConstantArray[s].Get();
        if (state == nullptr)
            continue;
        for (std::uint32_t m = 0; m < machine.m_MotionSetCount; ++m)
        {
            // A state need not have a tree for each motion set; a null one leaves the maximum as
            // it is.
            if (const BlendTreeConstant* tree = GetStateBlendTree(*state, m))
                largest = std::max(largest, tree->m_NodeCount);
        }
    }
    return largest;
}

// Input -------------------------------------------------------------------------------

ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& alloc)
{
    // On a line boundary: a controller makes its records from here on in
    // one block, and the state machines read nearly all of it each frame.
    ControllerInput* input = MakeRecord<ControllerInput>(alloc, kRecordLineBytes);
    if (input == nullptr)
        return nullptr;
    // One slot per layer. Zeroed bytes equal the defaults of GotoStateInfo, so each layer starts
    // with state 0 and no request pending. If this allocation fails the input is still returned,
    // with gotoStates null.
    input->gotoStates = MakeZeroed<GotoStateInfo>(alloc, constant.m_LayerCount, 4);
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& alloc)
{
    if (input == nullptr)
        return;
    Release(input->gotoStates, alloc);
    alloc.Deallocate(input);
}

// State machines ------------------------------------------------------------------------

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, memory::Allocator& alloc)
{
    StateMachineMemory* memory = MakeRecord<StateMachineMemory>(alloc);
    if (memory == nullptr)
        return nullptr;
    // The count kept here is the length of the weight array made next; both come from the same
    // constant, which must not change its motion set count while this memory is in use.
    memory->m_MotionSetCount = machine.m_MotionSetCount;
    memory->m_MotionSetAutoWeightArray.Set(MakeZeroed<float>(alloc, machine.m_MotionSetCount, 4));
    // The machine starts out in its default state without a transition into it. The constant's
    // index is unsigned and the record's signed, hence the cast.
    memory->m_CurrentStateIndex = std::int32_t(machine.m_DefaultState);
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    Release(memory->m_MotionSetAutoWeightArray.Get(), alloc);
    alloc.Deallocate(memory);
}

// Takes no machine and so cannot know the number of motion sets: m_MotionSetMixerCopy stays null
// here, and CreateControllerWorkspace adds the array afterwards.
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& alloc)
{
    return MakeRecord<StateMachineOutput>(alloc);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    // Only the copy's storage belongs to the output. The mixers it lists, and the table behind
    // m_MotionSetMixers, belong to the playable and are left alone.
    Release(output->m_MotionSetMixerCopy, alloc);
    alloc.Deallocate(output);
}

// The node capacity is worked out from the machine here, while the leaf capacity comes from the
// caller. m_Values and m_ConsumedTriggers are not allocated here and DestroyStateMachineWorkspace
// does not release them, so whatever is stored there keeps its own owner.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, std::uint32_t leafCapacity,
                                                   memory::Allocator& alloc)
{
    StateMachineWorkspace* workspace = MakeRecord<StateMachineWorkspace>(alloc);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_LeafCapacity = leafCapacity;
    // Each motion set gets buffers for the machine's largest tree, not for its own largest, so the
    // same workspace serves every state without growing. A null result is kept as it is; the
    // record is returned all the same.
    workspace->m_BlendTrees = CreateBlendTreeWorkspaces(machine.m_MotionSetCount,
                                                        GetLargestBlendTreeNodeCount(machine), leafCapacity, alloc);
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    DestroyBlendTreeWorkspaces(workspace->m_BlendTrees, alloc);
    alloc.Deallocate(workspace);
}

// Blend trees -------------------------------------------------------------------------------

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& alloc)
{
    return MakeRecord<BlendTreeInput>(alloc);
}

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& alloc)
{
    Release(input, alloc);
}

// Makes the record even when the leaves cannot be had: m_Leaves is then null and m_Capacity 0, the
// same as for a requested capacity of 0. Code that writes leaves must stay below m_Capacity rather
// than the capacity it asked for.
BlendTreeOutput* CreateBlendTreeOutput(std::uint32_t leafCapacity, memory::Allocator& alloc)
{
    BlendTreeOutput* output = MakeRecord<BlendTreeOutput>(alloc);
    if (output == nullptr)
        return nullptr;
    if (leafCapacity != 0)
    {
        void* memory = alloc.Allocate(sizeof(LeafOutput) * leafCapacity, 4);
        if (memory != nullptr)
        {
            output->m_Leaves = static_cast<LeafOutput*>(memory);
            // Each leaf is constructed in place because its defaults are not all zero: m_Speed
            // starts at 1, so zeroed memory would not do.
            for (std::uint32_t i = 0; i < leafCapacity; ++i)
                new (output->m_Leaves + i) LeafOutput();
            // Set only after the leaves exist, so a capacity above 0 implies a usable array.
            output->m_Capacity = leafCapacity;
        }
    }
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    Release(output->m_Leaves, alloc);
    alloc.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(std::uint32_t nodeCapacity, memory::Allocator& alloc)
{
    BlendTreeWorkspace* workspace = MakeRecord<BlendTreeWorkspace>(alloc);
    if (workspace == nullptr)
        return nullptr;
    // One capacity covers all three arrays. It is stored whether or not they could be allocated,
    // so it does not tell that they exist.
    workspace->m_Capacity = nodeCapacity;
    workspace->m_NodeWeights = MakeZeroed<float>(alloc, nodeCapacity, 4);
    workspace->m_ChildWeights = MakeZeroed<float>(alloc, nodeCapacity, 4);
    workspace->m_ChildPoints = MakeZeroed<Vector2f>(alloc, nodeCapacity, 4);
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    Release(workspace->m_ChildPoints, alloc);
    Release(workspace->m_ChildWeights, alloc);
    Release(workspace->m_NodeWeights, alloc);
    alloc.Deallocate(workspace);
}

// Makes three parallel tables indexed by motion set, then their records. A single record that
// fails leaves a null entry, which the matching destroy function accepts, so users of the tables
// must expect null entries.
BlendTreeWorkspaces* CreateBlendTreeWorkspaces(std::uint32_t motionSets, std::uint32_t nodeCapacity,
                                               std::uint32_t leafCapacity, memory::Allocator& alloc)
{
    BlendTreeWorkspaces* workspaces = MakeRecord<BlendTreeWorkspaces>(alloc);
    if (workspaces == nullptr)
        return nullptr;
    workspaces->m_Outputs = MakeZeroed<BlendTreeOutput*>(alloc, motionSets, 8);
    workspaces->m_Workspaces = MakeZeroed<BlendTreeWorkspace*>(alloc, motionSets, 8);
    // The inputs last: a state's evaluation passes the tree an input of its
    // own, and these stay out of the lines it reads.
    workspaces->m_Inputs = MakeZeroed<BlendTreeInput*>(alloc, motionSets, 8);
    // With a table missing, m_MotionSetCount stays 0, so DestroyBlendTreeWorkspaces skips its loop
    // and just releases the tables that were made. For 0 motion sets null tables are expected, and
    // the code goes on with loops that do nothing.
    if (motionSets != 0 && (workspaces->m_Inputs == nullptr || workspaces->m_Outputs == nullptr ||
                            workspaces->m_Workspaces == nullptr))
        return workspaces;
    workspaces->m_MotionSetCount = motionSets;
    for (std::uint32_t m = 0; m < motionSets; ++m)
    {
        workspaces->m_Outputs[m] = CreateBlendTreeOutput(leafCapacity, alloc);
        workspaces->m_Workspaces[m] = CreateBlendTreeWorkspace(nodeCapacity, alloc);
    }
    // A loop of its own, so that all outputs and workspaces are requested before the first input;
    // merged into the loop above, the inputs would come in between them.
    for (std::uint32_t m = 0; m < motionSets; ++m)
        workspaces->m_Inputs[m] = CreateBlendTreeInput(alloc);
    return workspaces;
}

void DestroyBlendTreeWorkspaces(BlendTreeWorkspaces* workspaces, memory::Allocator& alloc)
{
    if (workspaces == nullptr)
        return;
    // The records go first, since the tables released below hold the only pointers to them.
    for (std::uint32_t m = 0; m < workspaces->m_MotionSetCount; ++m)
    {
        DestroyBlendTreeWorkspace(workspaces->m_Workspaces[m], alloc);
        DestroyBlendTreeOutput(workspaces->m_Outputs[m], alloc);
        DestroyBlendTreeInput(workspaces->m_Inputs[m], alloc);
    }
    Release(workspaces->m_Workspaces, alloc);
    Release(workspaces->m_Outputs, alloc);
    Release(workspaces->m_Inputs, alloc);
    alloc.Deallocate(workspaces);
}

// Controller memory -------------------------------------------------------------------------

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& alloc)
{
    // The parameter values and the layer weights first: the state machines
    // of a frame read neither unless a condition, a parameter-driven state
    // or a second layer asks, and made ahead of the records they do read,
    // they leave those records a shorter run of lines, after the input's.
    ValueArray* values = CreateValueArray(constant.m_Values.Get(), alloc);
    // Made before the record that will own it, as the values are, so until the record exists these
    // two have no owner.
    float* layerWeights = MakeZeroed<float>(alloc, constant.m_LayerCount, 4);
    ControllerMemory* memory = MakeRecord<ControllerMemory>(alloc);
    if (memory == nullptr)
    {
        // The values and weights were made first and no record holds them yet; without these two
        // releases they would be lost.
        DestroyValueArray(values, alloc);
        Release(layerWeights, alloc);
        return nullptr;
    }
    memory->m_StateMachineCount = constant.m_StateMachineCount;
    memory->m_LayerCount = constant.m_LayerCount;
    memory->m_StateMachineMemory.Set(
        MakeZeroed<OffsetPtr<StateMachineMemory>>(alloc, constant.m_StateMachineCount, 8));
    memory->m_LayerWeights.Set(layerWeights);
    memory->m_Values.Set(values);
    // The defaults are copied into this controller's own array, so changing a parameter leaves the
    // shared constant untouched. Without a default array the values stay as CreateValueArray made
    // them.
    if (!memory->m_Values.IsNull() && !constant.m_DefaultValues.IsNull())
        CopyValueArray(constant.m_DefaultValues.Get(), memory->m_Values.Get());
    if (float* weights = memory->m_LayerWeights.Get())
    {
        // The zeroed weights are replaced by each layer's default. Every layer slot below
        // m_LayerCount must be filled, since it is read without a null test.
        for (std::uint32_t i = 0; i < constant.m_LayerCount; ++i)
            weights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    }
    if (OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get())
    {
        // The slots are zeroed beforehand, and one whose memory could not be made is set to null,
        // so readers must test each slot.
        for (std::uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
            machines[i].Set(CreateStateMachineMemory(*constant.m_StateMachineArray[i], alloc));
    }
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    // m_StateMachineCount is set even when the slot array could not be made, so the pointer
    // decides whether there is anything to walk.
    if (OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get())
    {
        for (std::uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            DestroyStateMachineMemory(machines[i].Get(), alloc);
    }
    DestroyValueArray(memory->m_Values.Get(), alloc);
    Release(memory->m_LayerWeights.Get(), alloc);
    Release(memory->m_StateMachineMemory.Get(), alloc);
    alloc.Deallocate(memory);
}

// Workspace --------------------------------------------------------------------------------

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& alloc)
{
    ControllerWorkspace* workspace = MakeRecord<ControllerWorkspace>(alloc);
    if (workspace == nullptr)
        return nullptr;
    const std::uint32_t machines = constant.m_StateMachineCount;
    workspace->stateMachineWorkspaces = MakeZeroed<StateMachineWorkspace*>(alloc, machines, 8);
    workspace->stateMachineOutputs = MakeZeroed<StateMachineOutput*>(alloc, machines, 8);
    // motionSetWeights is one scratch array shared by all machines, so it takes the largest count,
    // not the sum: machines with 1 and 3 motion sets need 3 floats.
    std::uint32_t largestMotionSets = 0;
    for (std::uint32_t i = 0; i < machines; ++i)
        largestMotionSets = std::max(largestMotionSets, constant.m_StateMachineArray[i]->m_MotionSetCount);
    workspace->motionSetWeights = MakeZeroed<float>(alloc, largestMotionSets, 4);
    workspace->writtenLayerWeights = MakeZeroed<float>(alloc, constant.m_LayerCount, 4);
    // stateMachineCount stays 0 unless both tables exist, because DestroyControllerWorkspace
    // indexes both of them up to that count.
    if (machines != 0 && workspace->stateMachineWorkspaces != nullptr && workspace->stateMachineOutputs != nullptr)
    {
        workspace->stateMachineCount = machines;
        for (std::uint32_t i = 0; i < machines; ++i)
        {
            const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
            // Used as the leaf capacity: leaves are nodes, so a tree of 7 nodes cannot yield more
            // than 7 of them.
            const std::uint32_t capacity = GetLargestBlendTreeNodeCount(machine);
            workspace->stateMachineOutputs[i] = CreateStateMachineOutput(alloc);
            // The output may be null, and so may the copy array; a null copy means the playable's
            // own table is used.
            if (StateMachineOutput* output = workspace->stateMachineOutputs[i])
                output->m_MotionSetMixerCopy = MakeZeroed<void*>(alloc, machine.m_MotionSetCount, 8);
            workspace->stateMachineWorkspaces[i] = CreateStateMachineWorkspace(machine, capacity, alloc);
        }
    }
    std::uint32_t triggers = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
    {
        for (std::uint32_t i = 0; i < values->m_Count; ++i)
        {
            const std::uint32_t type = values->m_ValueArray[i].m_Type;
            // Bools and triggers share one numbering, so both are counted: parameters of types
            // float, bool, trigger, int, bool give 3 bytes.
            triggers += type == kBoolType || type == kTriggerType ? 1 : 0;
        }
    }
    workspace->consumedTriggers = MakeZeroed<std::uint8_t>(alloc, triggers, 1);
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    for (std::uint32_t i = 0; i < workspace->stateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->stateMachineOutputs[i], alloc);
        DestroyStateMachineWorkspace(workspace->stateMachineWorkspaces[i], alloc);
    }
    Release(workspace->writtenLayerWeights, alloc);
    Release(workspace->motionSetWeights, alloc);
    Release(workspace->consumedTriggers, alloc);
    Release(workspace->stateMachineWorkspaces, alloc);
    Release(workspace->stateMachineOutputs, alloc);
    alloc.Deallocate(workspace);
}

// Clip binding set -------------------------------------------------------------------------

ClipBindingSet* CreateClipBindingSet(std::uint32_t clipCount, std::uint32_t layerCount, std::uint32_t parameterCount,
                                     memory::Allocator& alloc)
{
    ClipBindingSet* set = MakeRecord<ClipBindingSet>(alloc);
    if (set == nullptr)
        return nullptr;
    set->clipBindings = MakeZeroed<ClipValueBinding>(alloc, clipCount, 8);
    // Each count is taken over only if its array exists, so loops bounded by the stored counts,
    // here and in DestroyClipBindingSet, never index a null array.
    set->clipCount = set->clipBindings != nullptr ? clipCount : 0;
    set->parameterMap = MakeZeroed<std::int32_t>(alloc, parameterCount, 4);
    set->parameterCount = set->parameterMap != nullptr ? parameterCount : 0;
    // Zeroed memory would be wrong here: 0 is a valid generic value index, so each parameter is
    // marked as having no curve until it is bound.
    for (std::uint32_t i = 0; i < set->parameterCount; ++i)
        set->parameterMap[i] = -1;
    set->layerMasks = MakeZeroed<ValueArrayMask*>(alloc, layerCount, 8);
    set->layerCount = set->layerMasks != nullptr ? layerCount : 0;
    return set;
}

// The set owns its layer masks, the curve lists of each clip and the generic constant, though
// CreateClipBindingSet makes none of these: they must come from this same allocator. A binding's
// clip and objectReferences are not released.
void DestroyClipBindingSet(ClipBindingSet* set, memory::Allocator& alloc)
{
    if (set == nullptr)
        return;
    for (std::uint32_t i = 0; i < set->layerCount; ++i)
        DestroyValueArrayMask(set->layerMasks[i], alloc);
    for (std::uint32_t i = 0; i < set->clipCount; ++i)
    {
        ClipValueBinding& binding = set->clipBindings[i];
        // Covers the seven curve lists and the write plan's own list. Lists that were not filled
        // are null from the zeroed allocation and are passed over. Each pointer is released once,
        // so no two fields may share a block, and a new curve list must be added here.
        for (std::int16_t* curves : {binding.floatCurves, binding.intCurves, binding.positionCurves,
                                     binding.quaternionCurves, binding.scaleCurves, binding.eulerCurves,
                                     binding.rotationOrders, binding.writePlan.curves})
            Release(curves, alloc);
    }
    Release(set->clipBindings, alloc);
    Release(set->parameterMap, alloc);
    Release(set->layerMasks, alloc);
    DestroyValueArrayConstant(set->genericConstant, alloc);
    alloc.Deallocate(set);
}

// Frees the slot arrays but not the layers and state machines they point to, nor the parameter
// values; the caller releases those first or keeps them elsewhere.
void DestroyRuntimeControllerConstant(ControllerConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    Release(constant->m_LayerArray.Get(), alloc);
    Release(constant->m_StateMachineArray.Get(), alloc);
    alloc.Deallocate(constant);
}

void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& alloc)
{
    if (node == nullptr)
        return;
    Release(node->m_ChildIndices.Get(), alloc);
    // The three kinds of blend data are tested one by one, not by the node's type, so whichever
    // are present are released.
    if (Blend1dDataConstant* one = node->m_Blend1dData.Get())
    {
        Release(one->m_ChildThresholdArray.Get(), alloc);
        alloc.Deallocate(one);
    }
    if (BlendDirectDataConstant* direct = node->m_BlendDirectData.Get())
    {
        Release(direct->m_ChildBlendEventIDArray.Get(), alloc);
        alloc.Deallocate(direct);
    }
    if (Blend2dDataConstant* two = node->m_Blend2dData.Get())
    {
        Release(two->m_ChildPositionArray.Get(), alloc);
        Release(two->m_ChildMagnitudeArray.Get(), alloc);
        Release(two->m_ChildPairVectorArray.Get(), alloc);
        Release(two->m_ChildPairAvgMagInvArray.Get(), alloc);
        if (MotionNeighborList* lists = two->m_ChildNeighborListArray.Get())
        {
            // Each neighbor list has an array of its own, reachable only through the list array,
            // so these go before it.
            for (std::uint32_t i = 0; i < two->m_ChildNeighborListCount; ++i)
                Release(lists[i].m_NeighborArray.Get(), alloc);
            alloc.Deallocate(lists);
        }
        alloc.Deallocate(two);
    }
    alloc.Deallocate(node);
}

void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& alloc)
{
    if (tree == nullptr)
        return;
    if (OffsetPtr<BlendTreeNodeConstant>* nodes = tree->m_NodeArray.Get())
    {
        for (std::uint32_t i = 0; i < tree->m_NodeCount; ++i)
            DestroyBlendTreeNodeConstant(nodes[i].Get(), alloc);
        alloc.Deallocate(nodes);
    }
    alloc.Deallocate(tree);
}

// The blend trees that the state's array points to are not released; a caller that owns them must
// do so first, while the array can still be read.
void DestroyStateConstant(StateConstant* state, memory::Allocator& alloc)
{
    if (state == nullptr)
        return;
    Release(state->m_TransitionConstantArray.Get(), alloc);
    Release(state->m_BlendTreeConstantIndexArray.Get(), alloc);
    Release(state->m_BlendTreeConstantArray.Get(), alloc);
    alloc.Deallocate(state);
}

// Leaves the states themselves alone, for the same reason as DestroyStateConstant leaves its
// trees.
void DestroyStateMachineConstant(StateMachineConstant* machine, memory::Allocator& alloc)
{
    if (machine == nullptr)
        return;
    Release(machine->m_StateConstantArray.Get(), alloc);
    Release(machine->m_AnyStateTransitionConstantArray.Get(), alloc);
    Release(machine->m_SelectorStateConstantArray.Get(), alloc);
    alloc.Deallocate(machine);
}

// Looks up the parts from the top down, then releases them from the bottom up. Only slot 0 of each
// array is looked at, so further layers, machines, states or trees would not be released.
void DestroySingleStateControllerConstant(ControllerConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    // The machine and state pointers are fetched before anything is released, since the slots they
    // come from are freed on the way. A missing machine or state gives null, which the destroy
    // functions below ignore.
    StateMachineConstant* machine = constant->m_StateMachineCount > 0 ? constant->m_StateMachineArray[0].Get() : nullptr;
    StateConstant* state = machine != nullptr && machine->m_StateConstantCount > 0
                               ? machine->m_StateConstantArray[0].Get()
                               : nullptr;
    // Must come before DestroyStateConstant, which frees the array this tree is read from.
    if (state != nullptr && state->m_BlendTreeConstantCount > 0)
        DestroyBlendTreeConstant(state->m_BlendTreeConstantArray[0].Get(), alloc);
    DestroyStateConstant(state, alloc);
    DestroyStateMachineConstant(machine, alloc);
    // The layer and the two value records are released here because
    // DestroyRuntimeControllerConstant frees only the slot arrays and the constant, after which
    // they could no longer be reached.
    if (constant->m_LayerCount > 0)
        ReleaseIfSet(constant->m_LayerArray[0].Get(), alloc);
    DestroyValueArray(constant->m_DefaultValues.Get(), alloc);
    DestroyValueArrayConstant(constant->m_Values.Get(), alloc);
    DestroyRuntimeControllerConstant(constant, alloc);
}
} // namespace rotavex
