/*
 * Carries each request down a playable graph by recursion: a node does its own part and hands the
 * same call to the animation playable behind each input, so a class that overrides nothing merely
 * relays. One evaluation runs BeginAnimationResult, the root's ProcessAnimation and
 * FinishAnimationResult on a shared EvaluationOutput, whose two mask flags tell the last step how
 * much is left to fill in. Node memory is tracked by m_Prepared, and new connections by
 * m_InputsChanged, which HasGraphChanged gathers and BeginEvaluation clears.
 */
#include "Runtime/Animator/AnimationPlayable.h"

#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

rotavex::memory::RotavexAllocator& AnimationPlayable::NodeAllocator()
{
    // Constructed on the first call, so it exists for the first node that asks, whatever order
    // other static objects are initialized in.
    static rotavex::memory::RotavexAllocator allocator(kMemAnimation);
    return allocator;
}

AnimationPlayable::AnimationPlayable(std::uint32_t locks) : Playable(nullptr, nullptr, kAnimationKind)
{
    SetAccessLocks(locks);
    // Native: no script callbacks, so the director may run the graph in a job.
    m_CallbackIndex = -1;
}

AnimationPlayable* AnimationPlayable::FindAnimationInputBelow(Playable* node)
{
    // Follows input 0 alone: behind a script mixer with three inputs, animation playables at its
    // inputs 1 and 2 are not reached. A node of another kind without inputs ends the chain with
    // null.
    while (node != nullptr && node->GetKind() != kAnimationKind)
        node = node->GetInputCount() > 0 ? node->GetInput(0) : nullptr;
    return static_cast<AnimationPlayable*>(node);
}

namespace
{
// The count is read again on every step: an operation may change the
// inputs of the node it is passing through.
template <class Operation>
void ForEachAnimationInput(const Playable* p, Operation&& operation)
{
    for (std::int32_t i = 0; i < p->GetInputCount(); ++i)
    {
        // A port that leads to no animation playable is skipped but still counted, so the
        // operation gets the real port number and can look up that port's weight.
        if (AnimationPlayable* input = AnimationPlayable::FindAnimationInput(p, i))
            operation(*input, i);
    }
}
} // namespace

void AnimationPlayable::AllocateMemory(const EvaluationConstant&)
{
    m_Prepared = true;
}

void AnimationPlayable::ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                                         EvaluationOutput& output)
{
    ProcessInputs(constant, input, output);
}

void AnimationPlayable::ProcessInputs(const EvaluationConstant& constant, const EvaluationInput& input,
                                      EvaluationOutput& output)
{
    ForEachAnimationInput(this, [&](AnimationPlayable& child, std::int32_t) {
        // Cleared before each child, not once: with two inputs, a true set by the first must not
        // stand for a mask the second has since written. What the last child sets is what remains.
        output.everyValueWritten = false;
        child.ProcessAnimation(constant, input, output);
    });
}

void AnimationPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    ForEachAnimationInput(this, [&](AnimationPlayable& child, std::int32_t) { child.CollectAnimationClips(clips); });
}

bool AnimationPlayable::BeginEvaluation(const EvaluationConstant& constant, rotavex::NodeOutput* result)
{
    // After this the new connections count as taken in, so HasGraphChanged has to be asked before
    // the evaluation begins.
    m_InputsChanged = false;
    // No node's memory is read by another's beginning, so each may take
    // its own before its inputs begin.
    AllocateMemory(constant);
    bool events = false;
    ForEachAnimationInput(this, [&](AnimationPlayable& child, std::int32_t) {
        // The call stands left of the ||, so it is made for each child. With the operands swapped,
        // a first child returning true would leave the later ones without their memory.
        events = child.BeginEvaluation(constant, result) || events;
    });
    return events;
}

void AnimationPlayable::CollectAnimationEvents(dynamic_array<ClipEventWindow>& windows, float weight)
{
    ForEachAnimationInput(this, [&](AnimationPlayable& child, std::int32_t i) {
        // Weights multiply on the way down: a weight of 0.5 arriving here and an input weight of
        // 0.4 hand the child 0.2.
        child.CollectAnimationEvents(windows, weight * GetInputWeight(i));
    });
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    ForEachAnimationInput(this,
                          [&](AnimationPlayable& child, std::int32_t) { child.CollectControllerPlayables(playables); });
}

void AnimationPlayable::InstantiateBehaviours(Animator* animator)
{
    ForEachAnimationInput(this, [&](AnimationPlayable& child, std::int32_t) { child.InstantiateBehaviours(animator); });
}

void AnimationPlayable::DestroyBehaviours()
{
    ForEachAnimationInput(this, [](AnimationPlayable& child, std::int32_t) { child.DestroyBehaviours(); });
}

void AnimationPlayable::ResetBindings()
{
    ForEachAnimationInput(this, [](AnimationPlayable& child, std::int32_t) { child.ResetBindings(); });
}

void AnimationPlayable::LinkDependencies(ObjectUserList& users)
{
    ForEachAnimationInput(this, [&](AnimationPlayable& child, std::int32_t) { child.LinkDependencies(users); });
}

bool AnimationPlayable::HasGraphChanged() const
{
    bool changed = m_InputsChanged;
    ForEachAnimationInput(this, [&](AnimationPlayable& child, std::int32_t) {
        if (child.HasGraphChanged())
            changed = true;
    });
    return changed;
}

void AnimationPlayable::DestroyTree(rotavex::memory::Allocator& alloc)
{
    // The children are found through this node's inputs, so they must go while the node still
    // exists.
    ForEachAnimationInput(this, [&](AnimationPlayable& child, std::int32_t) { child.DestroyTree(alloc); });
    DestroyWithAllocator(alloc);
}

void AnimationPlayable::DestroyWithAllocator(rotavex::memory::Allocator& alloc)
{
    // The node sits in memory taken from the allocator, so its destructor is called by hand and
    // the block returned afterwards. No member may be touched once this returns.
    this->~AnimationPlayable();
    alloc.Deallocate(this);
}

bool AnimationPlayable::ConnectInput(Playable* source, std::int32_t index)
{
    // A refused connection sets neither mark, so nothing is bound again for it.
    if (!Playable::ConnectInput(source, index))
        return false;
    m_InputsChanged = true;
    MarkChanged();
    return true;
}

bool AnimationPlayable::IsOfType(ScriptingClassPtr klass) const
{
    // Null is ruled out first because the table's entry is itself null when the managed class is
    // missing, and the two would compare equal.
    return klass != nullptr && (klass == GetAnimationScriptingClasses().animationPlayable || Playable::IsOfType(klass));
}

void AnimationPlayable::ReleaseScriptObject()
{
    // A second release skips ReleasePrepared, and the cleared flag lets the next AllocateMemory
    // prepare the node anew.
    if (m_Prepared)
        ReleasePrepared();
    m_Prepared = false;
    MarkChanged();
    Playable::ReleaseScriptObject();
}

void AllocateGraphMemory(AnimationPlayable* playable, const EvaluationConstant& constant)
{
    if (playable == nullptr)
        return;
    // Unlike the walk of BeginEvaluation, this one leaves m_InputsChanged alone, so pending
    // changes stay visible to HasGraphChanged.
    playable->AllocateMemory(constant);
    ForEachAnimationInput(playable,
                          [&](AnimationPlayable& child, std::int32_t) { AllocateGraphMemory(&child, constant); });
}

void ReleaseGraph(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    // Only what the nodes hold is released; the nodes themselves live on until DestroyTree.
    ForEachAnimationInput(playable, [](AnimationPlayable& child, std::int32_t) { ReleaseGraph(&child); });
    playable->ReleaseScriptObject();
}

namespace
{
void ClearInputsChangedOf(Playable* playable)
{
    // Either end of a connection may be null or of another kind, which has no such flag, so the
    // kind is tested before the cast.
    if (playable != nullptr && playable->GetKind() == AnimationPlayable::kAnimationKind)
        static_cast<AnimationPlayable*>(playable)->ClearInputsChanged();
}
} // namespace

bool ConnectInternal(Playable* source, Playable* target, std::int32_t outputPort, std::int32_t inputPort)
{
    const bool connected = Playable::Connect(source, target, outputPort, inputPort);
    ClearInputsChangedOf(source);
    ClearInputsChangedOf(target);
    return connected;
}

void DisconnectInternal(Playable* playable, std::int32_t inputIndex)
{
    Playable::Disconnect(playable, inputIndex);
    ClearInputsChangedOf(playable);
}

void ResetNodeOutputMotion(const EvaluationConstant& constant, rotavex::NodeOutput& output)
{
    if (constant.hasRootMotion || constant.isHumanoid)
        rotavex::MotionRecord::Clear(*output.motion);
    if (constant.isHumanoid)
    {
        rotavex::ResetHumanPoseValues(*output.humanPose);
        if (output.humanPoseBase != nullptr)
            rotavex::ResetHumanPoseValues(*output.humanPoseBase);
    }
}

void BeginAnimationResult(const EvaluationConstant& constant, const EvaluationInput&, EvaluationOutput& output)
{
    if (!output.maskUntouched)
        rotavex::ClearValueArrayMask(output.result->mask);
    output.everyValueWritten = false;
    ResetNodeOutputMotion(constant, *output.result);
}

void FinishAnimationResult(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output)
{
    rotavex::NodeOutput& result = *output.result;
    // All flags set invert to none: clearing gives the same mask without
    // reading it, and no value wants its default. A mask no node wrote is
    // clear already.
    if (output.everyValueWritten)
    {
        if (!output.maskUntouched)
            rotavex::ClearValueArrayMask(result.mask);
    }
    else
    {
        // The flags now mark what was not written: 1, 0, 1 becomes 0, 1, 0, and the masked copy
        // takes a default for the second value alone.
        rotavex::InvertValueArrayMask(result.mask);
        rotavex::CopyValueArrayMasked(constant.defaultValues, result.values, result.mask);
    }
    if (!constant.hasRootMotion && !constant.isHumanoid)
        return;
    rotavex::MotionRecord& motion = *result.motion;
    const float dt = input.avatarInput->deltaTime;
    motion.m_DeltaTime = dt;
    if (input.avatarInput->linearVelocityBlending != 0)
        return;
    // A zero step cannot be divided by; the velocities become zero instead of infinite or NaN.
    if (dt == 0.f)
    {
        motion.m_Velocity = rotavex::math::float4{0.f, 0.f, 0.f, 0.f};
        motion.m_AngularVelocity = rotavex::math::float4{0.f, 0.f, 0.f, 0.f};
        return;
    }
    // A blended move of 0.1 along x in a step of 0.02 becomes a velocity of 5.
    for (rotavex::math::float4* v : {&motion.m_Velocity, &motion.m_AngularVelocity})
    {
        v->x /= dt;
        v->y /= dt;
        v->z /= dt;
    }
}
