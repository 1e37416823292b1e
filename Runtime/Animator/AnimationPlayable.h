#pragma once
// AnimationPlayable: the base of every playable that produces animation
// (clip, mixer, layer mixer, pose, controller), and the records one
// evaluation passes down the graph. The Animator clears its result
// (BeginAnimationResult), has the root node process into it, and completes
// it (FinishAnimationResult); each node writes generic values with a mask
// of what it wrote, a root-motion record and, for a human, a muscle pose.
//
// Recursive operations look through playables of other kinds (a script's
// generic mixer) to the animation playable at their first input.
//
// Evaluation and the result steps run in the Animator's job, one graph per
// job; everything else runs on the main thread.

#include "Runtime/Animation/Playable.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

class Animator;
class AnimationClip;
class AnimationClipPlayable;
class Object;
class ObjectUserList;
struct ClipEventWindow;

namespace rotavex
{
struct AvatarConstant;
struct AvatarInput;
struct ClipValueBinding;
struct HumanPoseMask;
struct NodeOutput;
struct ValueArray;
struct ValueArrayConstant;
struct ValueCopyPlan;
} // namespace rotavex

// Filled by the Animator; read-only for the playables.
struct EvaluationConstant
{
    const rotavex::ValueArrayConstant* valueConstant = nullptr;
    const rotavex::ValueArray* defaultValues = nullptr;
    const rotavex::AvatarConstant* avatarConstant = nullptr;
    const void* skeletonValueMap = nullptr;
    const rotavex::ClipValueBinding* clipBindings = nullptr;
    const rotavex::ValueCopyPlan* parameterCopy = nullptr;
    std::int32_t clipBindingCount = 0;
    std::int32_t gravityWeightIndex = -1;
    std::int32_t intCurveStride = 4;
    bool bindingCountsStored = false;
    bool hasRootMotion = false;
    bool isHumanoid = false;
    bool noBasePose = false;
};

struct EvaluationInput
{
    rotavex::AvatarInput* avatarInput = nullptr;
    bool additive = false;
    const rotavex::HumanPoseMask* bodyMask = nullptr;
    // Values for what a clip of a state that keeps values leaves unwritten.
    const rotavex::ValueArray* defaultSource = nullptr;
};

// A clip node a mixer's walk reaches through an input that passes it
// straight on, with the weight of the mixer's input.
struct BlendedClip
{
    AnimationClipPlayable* clip = nullptr;
    float weight = 0.f;
};

struct EvaluationOutput
{
    rotavex::NodeOutput* result = nullptr;
    bool ikOnFeet = false;
    // Set by the node that wrote the result's mask last when it knows every
    // flag is 1 and none is a bool's: the result step then has no default
    // to take and no mask to scan. A node that writes the mask otherwise
    // clears it.
    bool everyValueWritten = false;
    // The result's mask holds only 0 flags and no node has written it this
    // evaluation. Only the Animator's own controller is handed it set: it
    // and the nodes it calls by class keep it so where they write every
    // value and leave the mask alone, and clear it before anything else,
    // so that the result step needs no clearing either. Unknown elsewhere,
    // where it stays false.
    bool maskUntouched = false;
};

class AnimationPlayable : public Playable
{
public:
    // Playables of other kinds carry other type tags.
    static constexpr std::int32_t kAnimationKind = 0;

    ~AnimationPlayable() override = default;

    virtual void AllocateMemory(const EvaluationConstant& constant);
    virtual void ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                                  EvaluationOutput& output);
    virtual const char* GetTypeName() const { return "AnimationPlayable"; }
    virtual void CollectAnimationClips(dynamic_array<AnimationClip*>& clips);
    // Parents first, each node begins its evaluation and then takes its
    // memory (what AllocateGraphMemory gives), in one walk. True where a
    // node at or below may add animation event windows (a clip with
    // events): without, the events walk after the evaluation finds none.
    virtual bool BeginEvaluation(const EvaluationConstant& constant, rotavex::NodeOutput* result);
    virtual void CollectAnimationEvents(dynamic_array<ClipEventWindow>& windows, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables);
    virtual void InstantiateBehaviours(Animator* animator);
    virtual void DestroyBehaviours();
    virtual void ResetBindings();
    virtual void LinkDependencies(ObjectUserList& users);
    virtual bool HasGraphChanged() const;
    virtual Object* GetAsset() const { return nullptr; }
    virtual void SetMessageMask(std::int32_t mask) { (void)mask; }
    // Children first, each returned to the allocator that made it.
    virtual void DestroyTree(rotavex::memory::Allocator& alloc);
    virtual void DestroyWithAllocator(rotavex::memory::Allocator& alloc);

    bool ConnectInput(Playable* source, std::int32_t index) override;
    // A class's own managed class and the managed AnimationPlayable class
    // both name it; no class names nothing.
    bool IsOfType(ScriptingClassPtr klass) const override;
    // Frees what AllocateMemory made (ReleasePrepared), then the script side.
    void ReleaseScriptObject() override;

    // Input index of p, followed through playables of other kinds along
    // their input 0; null where that chain ends without one. Inline: every
    // evaluation walk asks it of each input, which is nearly always an
    // animation playable itself.
    static AnimationPlayable* FindAnimationInput(const Playable* p, std::int32_t index)
    {
        Playable* node = p->GetInput(index);
        if (node == nullptr || node->GetKind() == kAnimationKind)
            return static_cast<AnimationPlayable*>(node);
        return FindAnimationInputBelow(node);
    }

    bool HaveInputsChanged() const { return m_InputsChanged; }
    void ClearInputsChanged() { m_InputsChanged = false; }
    bool IsPrepared() const { return m_Prepared; }
    // A byte of the owner of a graph it lays out and begins itself, set to
    // 1 whenever something its begin looks at may have moved (an input
    // connected, the memory released, a clip set, a capture requested):
    // until then the owner skips the nodes' records. Null elsewhere.
    void SetChangeMark(std::uint8_t* mark) { m_ChangeMark = mark; }

protected:
    explicit AnimationPlayable(std::uint32_t locks);

    // Every animation input processes into the same output.
    void ProcessInputs(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output);
    // What a class frees on release when prepared; nothing in the base.
    virtual void ReleasePrepared() {}
    void MarkChanged()
    {
        if (m_ChangeMark != nullptr)
            *m_ChangeMark = 1;
    }

    // Every node allocates under one label, so one allocator serves them
    // all, held by none of them: a node's second line is left to its class.
    static rotavex::memory::RotavexAllocator& NodeAllocator();

    // The flags every evaluation walk reads first, in the base's first line.
    bool m_InputsChanged = false;
    bool m_Prepared = false;
    std::uint8_t* m_ChangeMark = nullptr;

private:
    // FindAnimationInput's chain on from a node of another kind.
    static AnimationPlayable* FindAnimationInputBelow(Playable* node);
};

// Parents before children.
void AllocateGraphMemory(AnimationPlayable* playable, const EvaluationConstant& constant);
// Children before parents.
void ReleaseGraph(AnimationPlayable* playable);
// Connections a graph's owner makes for itself: they leave the graph
// unchanged for HasGraphChanged.
bool ConnectInternal(Playable* source, Playable* target, std::int32_t outputPort, std::int32_t inputPort);
void DisconnectInternal(Playable* playable, std::int32_t inputIndex);

// Motion cleared and human poses reset, as far as the constant says the
// output has them; the values and mask are left.
void ResetNodeOutputMotion(const EvaluationConstant& constant, rotavex::NodeOutput& output);

// Before the root evaluation: nothing written, motion and poses reset. An
// output whose maskUntouched is set has its mask known clear, which is not
// read to clear it again.
void BeginAnimationResult(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output);
// After it: unwritten values take their defaults (mask 1 marks them), and
// the blended per-frame motion becomes velocities.
void FinishAnimationResult(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output);
