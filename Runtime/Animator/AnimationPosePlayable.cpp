/*
 * Keeps one node output of its own and plays it back as its result. A requested capture is taken
 * when an evaluation begins, from the result handed in then, and ProcessAnimation copies the store
 * out under the body mask of the evaluation.
 */
#include "Runtime/Animator/AnimationPosePlayable.h"

#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/HumanPose.h"

AnimationPosePlayable::~AnimationPosePlayable()
{
    rotavex::DestroyNodeOutput(m_StoredPose, NodeAllocator());
}

void AnimationPosePlayable::ReleasePrepared()
{
    rotavex::DestroyNodeOutput(m_StoredPose, NodeAllocator());
    m_StoredPose = nullptr;
}

void AnimationPosePlayable::AllocateMemory(const EvaluationConstant& constant)
{
    // Only the first call creates the store; later ones must keep it, since it holds the captured
    // pose.
    if (!m_Prepared)
        m_StoredPose = rotavex::CreateNodeOutput(constant.valueConstant, constant.hasRootMotion, constant.isHumanoid,
                                                 false, NodeAllocator());
    m_Prepared = true;
}

namespace
{
// Nothing to capture into before the first AllocateMemory, nor from.
void Capture(const EvaluationConstant& constant, const rotavex::NodeOutput* result, rotavex::NodeOutput* stored,
             bool& requested)
{
    // The request stays pending until both sides exist, so one made too early is served by a later
    // begin.
    if (requested && stored != nullptr && result != nullptr)
    {
        rotavex::CopyNodeOutput(result, stored, constant.hasRootMotion, constant.isHumanoid,
                                rotavex::FullHumanPoseMask());
        requested = false;
    }
}
} // namespace

bool AnimationPosePlayable::BeginEvaluation(const EvaluationConstant& constant, rotavex::NodeOutput* result)
{
    // Captured before the base begins: the base allocates the store, so a request pending at the
    // very first begin waits for the second.
    Capture(constant, result, m_StoredPose, m_CaptureRequested);
    return AnimationPlayable::BeginEvaluation(constant, result);
}

void AnimationPosePlayable::BeginWithoutInputs(const EvaluationConstant& constant, const rotavex::NodeOutput* result)
{
    Capture(constant, result, m_StoredPose, m_CaptureRequested);
    AnimationPosePlayable::AllocateMemory(constant);
}

void AnimationPosePlayable::ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                                             EvaluationOutput& output)
{
    if (m_StoredPose == nullptr)
        return;
    rotavex::CopyNodeOutput(m_StoredPose, output.result, constant.hasRootMotion, constant.isHumanoid,
                            *input.bodyMask);
    // The copy may bring along a mask with unwritten values, so the result step has to scan it.
    output.everyValueWritten = false;
}

ScriptingClassPtr AnimationPosePlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationPlayable;
}
