#pragma once
// What changes while a controller plays, kept beside its shared constant:
// the input handed in before each evaluation, the persistent memory (one
// state machine memory per state machine, layer weights, parameter values),
// the scratch workspace of one evaluation with the state machines' and
// blend trees' scratch records, and the clip binding set that ties a
// controller's clips to the generic values.
//
// Plain records made and released through one rotavex::memory::Allocator;
// destroy operations ignore null and release arrays before their record.
// Counts of 0 give null arrays. One controller playable owns a set; any
// thread may use it while no other does.

#include "Runtime/Animator/rotavex/ControllerConstant.h"

#include <cstddef>
#include <cstdint>

namespace rotavex
{
namespace memory
{
class Allocator;
}

// A pending GotoState request of one layer; state 0 is none.
struct GotoStateInfo
{
    std::uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.f;
    float m_TransitionDuration = 0.f;
    float m_TransitionTime = 0.f;
    float m_TimeInSeconds = 0.f;
    bool m_FixedDuration = false;
};

// What one side's state weights and clip settings were last worked out
// from (UpdateStateTime): while every input named here holds, the state
// mixer and its clips still hold what working them out again would store,
// and m_Duration is what it would return. Whatever else writes those
// weights or clips drops the key.
struct StatePlaybackKey
{
    static constexpr std::uint32_t kParameters = 2;
    static constexpr std::uint32_t kClips = 4;
    static constexpr std::uint32_t kBoolElement = 0x80000000u;
    // What a frame out of transitions compares comes first, in 48 bytes
    // with the first clip's length: most states play one clip and name no
    // parameter, and those frames then read no more of the key.
    // Null: nothing kept.
    const StateConstant* m_State = nullptr;
    // The clip playable of a state mixer whose one clip input plays a clip
    // at a weight above 0: out of transitions, in a machine of one motion
    // set, the state's frames change nothing of the mixers, which
    // PlaySteadyState then passes by. Null otherwise.
    void* m_SteadyClip = nullptr;
    const void* m_Clips = nullptr;
    std::uint32_t m_ClipCount = 0;
    std::uint32_t m_ClipDataVersion = 0;
    float m_Duration = 0.f;
    // Bit for bit, as every compare here: a NaN holds too.
    std::uint32_t m_MotionSetWeight = 0;
    // The state mixer's input count: its clip inputs and its pose.
    std::uint16_t m_InputCount = 0;
    // Whether the state names a parameter, found or not: only then do the
    // parameter tables and the values below count.
    std::uint8_t m_NamesParameters = 0;
    std::uint8_t m_ParameterCount = 0;
    // Per clip input of the state mixer, the length of the clip it plays.
    float m_ClipLengths[kClips] = {};
    const void* m_StateMixer = nullptr;
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    const ValueArray* m_Values = nullptr;
    // Per parameter read, its element (kBoolElement set: of the bool
    // values, else of the float values) and the value's bits.
    std::uint32_t m_Parameters[kParameters] = {};
    std::uint32_t m_ParameterBits[kParameters] = {};
};

struct StateMachineMemory
{
    // What a frame out of transitions reads (PlaySteadyState) comes first,
    // in 80 bytes with the current state's key up to its first clip length:
    // those frames then read no more of the record.
    std::uint32_t m_MotionSetCount = 0;
    std::int32_t m_CurrentStateIndex = 0;
    std::uint8_t m_InInterruptedTransition = 0;
    std::uint8_t m_InTransition = 0;
    std::uint8_t m_InDynamicTransition = 0;
    std::uint8_t m_ActiveGotoState = 0;
    std::uint8_t m_FixedTransition = 0;
    std::uint8_t m_CleanAfterTransition = 0;
    std::uint8_t m_ResetPlayableGraph = 0;
    // 1 while the clips under the next state mixers hold no message mask
    // but the undecided one: the clear at each evaluation may pass them by.
    // Whatever writes their masks or reconnects the motion-set mixers sets 0.
    std::uint8_t m_NextMessagesClear = 0;
    std::int32_t m_TransitionIndex = -1;
    float m_CurrentStatePreviousTime = 0.f;
    float m_CurrentStateDuration = 0.f;
    float m_CurrentStateSpeedModifier = 0.f;
    // 0 the current state's side, 1 the next state's.
    StatePlaybackKey m_PlaybackKeys[2];
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    std::int32_t m_NextStateIndex = 0;
    std::int32_t m_ExitStateIndex = 0;
    std::int32_t m_TransitionSourceStateIndex = -1;
    // 1 from a transition list, 2 through an entry selector, 4 an exit one.
    std::uint32_t m_TransitionType = 1;
    float m_NextStatePreviousTime = 0.f;
    float m_NextStateDuration = 0.f;
    float m_ExitStateDuration = 0.f;
    float m_NextStateSpeedModifier = 0.f;
    float m_ExitStateSpeedModifier = 0.f;
    float m_TransitionStartTime = 0.f;
    float m_TransitionTime = 0.f;
    float m_TransitionDuration = 0.f;
    float m_TransitionOffset = 0.f;
};

struct StateMachineOutput
{
    std::uint8_t m_IKOnFeet = 0;
    // 1 when the last evaluation found the machine's mixers as the one
    // before left them and stored no weight or connection of theirs (a
    // steady frame): what the mixers pass on stands.
    std::uint8_t m_MixersKept = 0;
    // Behaviour message masks; 0x80 is nothing decided yet.
    std::int32_t m_CurrentMessage = 0x80;
    std::int32_t m_NextMessage = 0x80;
    // The controller playable's motion-set mixers of the state machine.
    void* m_MotionSetMixers = nullptr;
    bool m_Interrupted = false;
    // Room for a copy of those mixers, one per motion set, made beside the
    // output: the playable's mixer table lies with its graph, lines away
    // from the records a frame reads. Null: none, the table is used.
    void* m_MotionSetMixerCopy = nullptr;
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_Values = nullptr;
    const ValueArray* m_ValueArray = nullptr;
};

struct LeafOutput
{
    float m_Weight = 0.f;
    std::int32_t m_ClipIndex = 0;
    float m_Speed = 1.f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.f;
    std::int32_t m_LeafIndex = 0;
};

struct BlendTreeOutput
{
    LeafOutput* m_Leaves = nullptr;
    std::uint32_t m_Capacity = 0;
    float m_Duration = 0.f;
};

struct BlendTreeWorkspace
{
    std::uint32_t m_Capacity = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    Vector2f* m_ChildPoints = nullptr;
};

// Per motion set one input, output and workspace.
struct BlendTreeWorkspaces
{
    std::uint32_t m_MotionSetCount = 0;
    BlendTreeInput** m_Inputs = nullptr;
    BlendTreeOutput** m_Outputs = nullptr;
    BlendTreeWorkspace** m_Workspaces = nullptr;
};

struct StateMachineWorkspace
{
    BlendTreeWorkspaces* m_BlendTrees = nullptr;
    const ValueArrayConstant* m_Values = nullptr;
    std::uint8_t* m_ConsumedTriggers = nullptr;
    std::uint32_t m_LeafCapacity = 0;
};

struct ControllerInput
{
    float speed = 1.f;
    GotoStateInfo* gotoStates = nullptr;
};

struct ControllerMemory
{
    std::uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    std::uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    // 0 at creation, 1 from the first update that moves time, 2 once the
    // Animator finished that evaluation.
    std::uint32_t m_FirstEval = 0;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** stateMachineWorkspaces = nullptr;
    StateMachineOutput** stateMachineOutputs = nullptr;
    // One per bool or trigger parameter, indexed like the bool values.
    std::uint8_t* consumedTriggers = nullptr;
    std::uint32_t stateMachineCount = 0;
    float* motionSetWeights = nullptr;
    // The weight last stored per input of the layer mixer below, which
    // only the state machine run sets after the build (its node is locked):
    // an unchanged weight is not stored again, and the mixer's lines stay
    // unread. Null mixer: nothing stored yet.
    const void* writtenLayerMixer = nullptr;
    float* writtenLayerWeights = nullptr;
    // The mixer table the outputs' mixer copies were made from; null none.
    const void* copiedMixerTable = nullptr;
};

// The curves of one clip by generic value (index of the first curve, -1
// none); filled by the binding layer.
struct ClipValueBinding
{
    const void* clip;
    std::uint32_t curveCount;
    std::int16_t* positionCurves;
    std::int16_t* quaternionCurves;
    std::int16_t* eulerCurves;
    std::int16_t* rotationOrders;
    std::int16_t* scaleCurves;
    std::int16_t* floatCurves;
    std::int16_t* intCurves;
    const void* objectReferences;
    // Entries of intCurveStride bytes in objectReferences; an int curve
    // that indexes past them reads 0.
    std::uint32_t objectReferenceCount;
    // Set by BuildCurveWritePlan (null curves: none): where every value of
    // the lists above has its own curves, none of them Euler angles, their
    // first curves in one list, kind after kind in the order the writes go
    // (positions, rotations, scales, floats, ints), with each kind's count.
    // A sample of sampleCount values or more holds every float the plan's
    // writes read (a vector's load may take one float past its curves).
    struct WritePlan
    {
        std::int16_t* curves;
        std::uint32_t sampleCount;
        std::uint32_t positionCount;
        std::uint32_t quaternionCount;
        std::uint32_t scaleCount;
        std::uint32_t floatCount;
        std::uint32_t intCount;
    } writePlan;
};

struct ValueArrayMask;
struct ClipBindingSet
{
    std::uint32_t layerCount = 0;
    std::uint32_t clipCount = 0;
    ClipValueBinding* clipBindings = nullptr;
    std::uint32_t parameterCount = 0;
    // Per parameter, the generic value a curve writes for it; -1 none.
    std::int32_t* parameterMap = nullptr;
    ValueArrayConstant* genericConstant = nullptr;
    ValueArrayMask** layerMasks = nullptr;
    std::int32_t gravityWeightIndex = -1;
    std::int32_t intCurveStride = -1;
    std::uint8_t hasMotionCurves = 0;
};

// A controller input starts a line of this many bytes: the records made
// after it in one block then start where the input does, and a block
// reserved for them all takes up to this many bytes more than they do.
constexpr std::size_t kRecordLineBytes = 64;
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& alloc);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& alloc);
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& alloc);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& alloc);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc);
ClipBindingSet* CreateClipBindingSet(std::uint32_t clipCount, std::uint32_t layerCount, std::uint32_t parameterCount,
                                     memory::Allocator& alloc);
void DestroyClipBindingSet(ClipBindingSet* set, memory::Allocator& alloc);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, memory::Allocator& alloc);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, std::uint32_t leafCapacity,
                                                   memory::Allocator& alloc);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc);
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& alloc);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc);

BlendTreeWorkspaces* CreateBlendTreeWorkspaces(std::uint32_t motionSets, std::uint32_t nodeCapacity,
                                               std::uint32_t leafCapacity, memory::Allocator& alloc);
void DestroyBlendTreeWorkspaces(BlendTreeWorkspaces* workspaces, memory::Allocator& alloc);
BlendTreeInput* CreateBlendTreeInput(memory::Allocator& alloc);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& alloc);
BlendTreeOutput* CreateBlendTreeOutput(std::uint32_t leafCapacity, memory::Allocator& alloc);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc);
BlendTreeWorkspace* CreateBlendTreeWorkspace(std::uint32_t nodeCapacity, memory::Allocator& alloc);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc);

// The largest node count of any blend tree that a state of the machine
// plays for any of its motion sets.
std::uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& machine);

// Releases of constants assembled record by record at run time (not of
// loaded ones, whose records live in their chained allocator); each takes
// the arrays before their record and ignores null.
// A controller's layer and state machine slot arrays, then the record.
void DestroyRuntimeControllerConstant(ControllerConstant* constant, memory::Allocator& alloc);
// Every array a node points to, its data records, then the node.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& alloc);
// Each node, the node array, then the tree.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& alloc);
// The three arrays of a state (or of a state machine), then the record.
void DestroyStateConstant(StateConstant* state, memory::Allocator& alloc);
void DestroyStateMachineConstant(StateMachineConstant* machine, memory::Allocator& alloc);
// A constant of one layer, one state machine and one state with at most one
// blend tree: the tree, the state, the machine, the layer, the parameter
// values and table, then the constant itself.
void DestroySingleStateControllerConstant(ControllerConstant* constant, memory::Allocator& alloc);
} // namespace rotavex
