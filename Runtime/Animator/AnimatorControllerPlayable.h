#pragma once
// AnimatorControllerPlayable: runs an animator controller inside a playable
// graph. It owns the controller's runtime records (parameters, layer
// weights, one state machine memory per state machine), builds below
// itself a private graph that mirrors the controller (a layer mixer, per
// layer a motion-set mixer over the current and next state's mixers and an
// interruption pose, per state mixer one clip playable per blend tree leaf
// slot and a pose), runs every state machine once a frame into that graph,
// and answers parameter access, state queries and GotoState. Its animation
// is the animation of its private graph. It keeps its own copies of the
// controller's state machine behaviours (one per Animator, unless the
// behaviour's class is shared between Animators) and is the sender of their
// messages.
//
// Main thread, except ProcessAnimation and the private graph's evaluation,
// which run in the Animator's evaluation job.

#include "Runtime/Animator/AnimationPlayable.h"
#include "Runtime/Animator/ClipEventWindow.h"
#include "Runtime/Animator/StateMachineBehaviourSender.h"

#include <cstdint>

class AnimationClipPlayable;
class AnimationLayerMixerPlayable;
class AnimationMixerPlayable;
class AnimationPosePlayable;
class RuntimeAnimatorController;
struct AnimationSetBindings;

namespace rotavex
{
struct ClipMuscleConstant;
struct ControllerConstant;
struct ControllerInput;
struct ControllerMemory;
struct ControllerWorkspace;
struct GotoStateInfo;
struct StateMachineMemory;
} // namespace rotavex

// What a parameter access answers.
constexpr std::int32_t kParameterDone = 1;
constexpr std::int32_t kParameterTypeMismatch = 2;
constexpr std::int32_t kParameterNotFound = 4;
constexpr std::int32_t kParameterNoValidController = 8;
constexpr std::int32_t kParameterDrivenByCurve = 16;

// Which state a state query reads.
constexpr std::int32_t kCurrentState = 0;
constexpr std::int32_t kNextState = 1;
constexpr std::int32_t kExitState = 2;

class AnimatorControllerPlayable final : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    // The runtime records of one controller; all null when there is none.
    struct Memory
    {
        const rotavex::ControllerConstant* constant = nullptr;
        rotavex::ControllerMemory* memory = nullptr;
        rotavex::ControllerInput* input = nullptr;
        rotavex::ControllerWorkspace* workspace = nullptr;
    };

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    // Playable.
    bool IsScriptless() const override;
    void PrepareFrame(const FrameInfo& frame) override;
    std::size_t GetPrepareFrameLines(std::uintptr_t* runs, std::size_t capacity) const override;
    void SetPlayState(std::int32_t state) override;
    ScriptingClassPtr GetScriptClass() const override;
    void ReleaseScriptObject() override;

    // AnimationPlayable.
    void AllocateMemory(const EvaluationConstant& constant) override;
    void ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                          EvaluationOutput& output) override;
    const char* GetTypeName() const override { return "AnimatorControllerPlayable"; }
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    bool BeginEvaluation(const EvaluationConstant& constant, rotavex::NodeOutput* result) override;
    void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables) override;
    void InstantiateBehaviours(Animator* animator) override;
    void DestroyBehaviours() override;
    void ResetBindings() override;
    void LinkDependencies(ObjectUserList& users) override;
    Object* GetAsset() const override;
    void DestroyWithAllocator(rotavex::memory::Allocator& alloc) override;

    // Parameters by name hash; the result is one of the kParameter codes.
    // Getters set the value to 0 (false) when they do not answer 1. Bools
    // and triggers share their storage.
    std::int32_t GetFloat(std::uint32_t id, float& value) const;
    std::int32_t SetFloat(std::uint32_t id, float value);
    std::int32_t GetInteger(std::uint32_t id, std::int32_t& value) const;
    std::int32_t SetInteger(std::uint32_t id, std::int32_t value);
    std::int32_t GetBool(std::uint32_t id, bool& value) const;
    std::int32_t SetBool(std::uint32_t id, bool value);
    std::int32_t ResetTrigger(std::uint32_t id) { return SetBool(id, false); }
    std::int32_t SetTrigger(std::uint32_t id) { return SetBool(id, true); }

    // IStateMachineBehaviourSender.
    bool IsValid() const override;
    bool HasBehaviourInstances() const override { return m_HasBehaviourInstances; }
    const dynamic_array<std::int32_t>& GetBehaviourInstances() const override { return m_BehaviourInstances; }
    const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription() const override;

    // Rebuilds when the controller differs from the current one.
    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    // The records and the private graph anew for the current controller.
    void Rebuild();
    void BuildGraph();
    void ReleaseMemory();
    void FreeMixerTable();
    // Rebuilds when the controller's constant is not the one built from.
    void CheckControllerChanged();

    // The director's frame, while playing.
    void Update(const FrameInfo& frame);
    // Runs every state machine over dt seconds and sets the layer weights.
    void UpdateGraph(float dt);
    void MarkFirstEvaluationDone();

    // State queries. A layer outside the controller logs "Invalid Layer
    // Index '%d'"; IsInTransition and GetStateMachineMemory take a layer
    // checked before.
    bool ValidateLayerIndex(std::int32_t layer) const;
    std::int32_t GetLayerCount() const;
    bool IsInTransition(std::int32_t layer) const;
    rotavex::StateMachineMemory* GetStateMachineMemory(std::int32_t layer) const;
    bool GetStateInfo(std::int32_t layer, std::uint32_t stateIndex, AnimatorStateInfo& info) const;
    bool GetAnimatorStateInfo(std::int32_t layer, std::int32_t kind, AnimatorStateInfo& info) const;
    // The first layer playing motion set 0 of a state machine that has the
    // state (by full path, path or name id).
    static bool FindStateLayer(const rotavex::ControllerConstant& constant, std::uint32_t stateID,
                               std::int32_t& layer, std::int32_t& stateIndex);
    // Layer -1 looks the state up (state 0 is layer 0); the warnings name
    // what is wrong.
    bool ValidateGotoState(std::int32_t& layer, std::uint32_t& stateID) const;
    // A normalized time of negative infinity keeps the state's time when it
    // is already current, else starts it at 0. The request is applied by
    // the layer's next state machine evaluation.
    bool GotoState(std::int32_t layer, std::uint32_t stateID, float normalizedTime, float transitionDuration,
                   float transitionTime);

    // What the Animator hands in: itself (as an object, for the behaviour
    // messages' first argument and the reports) and the animator speed.
    void SetAnimatorObject(Object* animator) { m_MessageContext.animatorObject = animator; }
    const BehaviourMessageContext& GetMessageContext() const { return m_MessageContext; }
    void SetSpeed(float speed);

    const Memory& GetMemory() const { return m_Memory; }
    // Null before the graph is built.
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    // The motion-set mixer of a state machine's motion set; null when none.
    AnimationMixerPlayable* GetMotionSetMixer(std::uint32_t stateMachine, std::uint32_t motionSet) const;

private:
    struct MixerTableEntry
    {
        Playable** mixers = nullptr;
        std::int32_t count = 0;
    };

    // The private graph's nodes below its layer mixer, by kind, in its
    // block. The state machines only reorder a motion set's inputs, so the
    // nodes below each layer stay the ones the graph was built with, and an
    // evaluation begins them from these lists without walking the ports.
    // Null layers: no lists, or a connection made outside the build. What
    // every evaluation reads is apart from the lists, which only a visit of
    // the nodes reads.
    struct PrivateNodes
    {
        // The change mark of every listed node, of the layer mixer and of
        // this playable (a connection into either moves what the direct
        // clip stands for). Clear only after a visit that
        // left each node prepared, bound to its clip's runtime data and
        // with nothing to capture, which beginning it again would leave as
        // it is.
        std::uint8_t changed = 1;
        // Whether the layers' body masks point into the constant already:
        // nothing else sets them and the lists go with any new constant, so
        // they are stored once per build; stored each frame, the same
        // pointers dirtied the settings' line in every evaluation.
        bool bodyMasksSet = false;
        // Whether the last evaluation that went through the nodes found
        // the layer mixer the one input, prepared, and the lists its own:
        // unmarked since, the next one has only the clips' events to read.
        bool soleInput = false;
        // What the layer mixer was last told of its first result, as it
        // starts: told only when that moves, its line stays unread.
        bool firstResultWanted = true;
        // The clips' runtime data version at that visit: a clip's runtime
        // data changes without its nodes knowing.
        std::uint32_t clipDataVersion = 0;
        AnimationLayerMixerPlayable* layers = nullptr;
        // Each clip node's clip as that visit left it: while nothing is
        // marked, only these clips' events are read.
        AnimationClip** clipAssets = nullptr;
        std::int32_t clipCount = 0;
        std::int32_t layerInputCount = 0;
        // The one clip node the layer mixer's walk reaches through inputs
        // of weight 1 alone, found where the state machines have stored
        // the frame's weights (which nothing else stores) and kept while
        // nothing is marked; null: the evaluation walks the graph.
        AnimationClipPlayable* directClip = nullptr;
    };
    struct PrivateNodeLists
    {
        // The one layer's motion-set mixer where the graph has one layer,
        // beside what the state machines read: the direct clip is found
        // from it.
        AnimationMixerPlayable* onlyMotionSet = nullptr;
        // Where no one clip is direct but that mixer blends two inputs that
        // each pass a clip straight on (a transition), those clips, found
        // and dropped with the direct clip; read only while there is none.
        std::int32_t blendedCount = 0;
        BlendedClip blended[2];
        AnimationMixerPlayable** mixers = nullptr;
        AnimationClipPlayable** clips = nullptr;
        AnimationPosePlayable** poses = nullptr;
        // The layer mixer input above each pose, whose kept result it may
        // capture.
        std::int32_t* poseLayers = nullptr;
        std::int32_t mixerCount = 0;
        std::int32_t poseCount = 0;
    };

    // A private node with room for inputs inputs, from the graph's block.
    template <class T>
    T* MakeNode(std::int32_t inputs);
    // Whether the last evaluation found the layer mixer this playable's one
    // input, unmarked since: its ports need not be read to know it.
    bool KnowsSoleInput() const { return m_PrivateNodes.soleInput && m_PrivateNodes.changed == 0; }
    // UpdateGraph's body; run: the records and the controller are there to
    // run the state machines on. Inline: the frame's update saves the
    // registers already.
    [[gnu::always_inline]] inline void AdvanceGraph(float dt, bool run);
    void ReleaseClipTable();
    void RefreshClipTable(const AnimationSetBindings* clipSet);
    // Out of line: mostly the table stands, and the check alone then saves
    // no registers.
    [[gnu::noinline]] void ReadClipTable(const AnimationSetBindings* clipSet, std::uint32_t version);
    // The records are valid and the controller's constant theirs.
    void RunStateMachines(float dt);
    // RunStateMachines for a controller of one state machine that plays on
    // one layer, m_LoneLayer, and on no synchronized one; the machine's
    // records, or null where a behaviour left them invalid.
    const rotavex::StateMachineMemory* RunLoneStateMachine(float dt);
    void StoreLayerWeights(AnimationLayerMixerPlayable& layers);
    bool FirstLayerResultWanted() const;
    void BuildPrivateGraph();
    // False, having begun nothing, where the lists no longer describe the
    // graph below layers.
    bool BeginPrivateNodes(const EvaluationConstant& constant, AnimationLayerMixerPlayable& layers, bool& events);
    // BeginEvaluation where something below may have moved. Out of line:
    // mostly nothing has.
    [[gnu::noinline]] bool BeginBelow(const EvaluationConstant& constant);
    // Whether a clip the last visit left on a clip node has events.
    bool ListedClipsHaveEvents() const;
    // Each node begun from the lists, where one may have changed. Out of
    // line: mostly none has, and the check alone then saves no registers.
    [[gnu::noinline]] bool VisitPrivateNodes(const EvaluationConstant& constant, AnimationLayerMixerPlayable& layers,
                                             std::uint32_t clipDataVersion, bool& events);
    void DestroyPrivateGraph();
    // The direct clip, or the blended ones, where the graph is that of one
    // layer and its walk, as the weights and connections stand, passes
    // straight down to one clip or to two that its motion-set mixer blends.
    void FindDirectClips();
    void DropDirectClips();

    // In the order of what a frame reads: the evaluation reads the fields
    // up to the records, in the two lines after the base's; the state
    // machines read on to the mixer table.
    RuntimeAnimatorController* m_Controller = nullptr;
    // A behaviour may change the controller while the state machines run
    // on the records: the rebuild waits until they return.
    bool m_RunningStateMachines = false;
    bool m_RebuildPending = false;
    // Some state keeps the values it does not write: its clips read layer
    // 0's kept result as their defaults, and its pose takes it.
    bool m_SomeStateKeepsValues = false;
    // FirstLayerResultWanted's answer, worked out where the transition
    // flags it reads move: after the state machines step and after a build.
    bool m_FirstLayerResultWanted = true;
    // Whether m_BehaviourInstances has any, which every update job asks:
    // the list itself lies lines past what the evaluation reads.
    bool m_HasBehaviourInstances = false;
    // With the flags, it leaves room in the clip table's line for what the
    // lone state machine's run reads.
    bool m_ClipTableRead = false;
    // The last layer that plays motion set 0 of the controller's one state
    // machine, where no layer plays another of its motion sets; -1 else.
    // Found with the records: the run then needs no walk over the layers.
    std::int16_t m_LoneLayer = -1;
    PrivateNodes m_PrivateNodes;
    Memory m_Memory;
    // The clip nodes' clips when they are few (a layer of one-clip states),
    // kept in the line the evaluation reads anyway.
    static constexpr std::int32_t kInlineClipAssets = 3;
    AnimationClip* m_InlineClipAssets[kInlineClipAssets] = {};
    // The clips' runtime data by clip index, for blend tree durations.
    const rotavex::ClipMuscleConstant** m_ClipConstants = nullptr;
    // What the table was read from; read again when it or the version
    // moves.
    const AnimationSetBindings* m_ClipTableSet = nullptr;
    MixerTableEntry* m_MixerTable = nullptr;
    std::uint32_t m_ClipConstantCount = 0;
    std::int32_t m_MixerTableCount = 0;
    std::uint32_t m_ClipTableVersion = 0;
    // The records' speed and the lone layer's GotoState request, kept
    // beside what the run reads, which then leaves the input's line alone:
    // SetSpeed is the one writer of the speed after the records are made.
    float m_RecordSpeed = 1.f;
    rotavex::GotoStateInfo* m_LoneGotoState = nullptr;
    PrivateNodeLists m_NodeLists;
    BehaviourMessageContext m_MessageContext;
    dynamic_array<std::int32_t> m_BehaviourInstances{kMemDynamicArray};
    // The controller's runtime records (m_Memory's input, memory and
    // workspace), packed together and freed as one.
    rotavex::memory::ChainedAllocator m_RecordArena;
    // The private graph's mixer table, nodes and their ports, freed as one.
    rotavex::memory::ChainedAllocator m_GraphArena;
};
