#pragma once
// Outputs a pose it stored; on request it snapshots the result it is given
// at the next BeginEvaluation (a controller freezes an interrupted
// transition's pose this way).

#include "Runtime/Animator/AnimationPlayable.h"

class AnimationPosePlayable : public AnimationPlayable
{
public:
    AnimationPosePlayable() : AnimationPlayable(0) {}
    ~AnimationPosePlayable() override;

    // Scripts see a pose as a plain animation playable.
    ScriptingClassPtr GetScriptClass() const override;

    void AllocateMemory(const EvaluationConstant& constant) override;
    bool BeginEvaluation(const EvaluationConstant& constant, rotavex::NodeOutput* result) override;
    // BeginEvaluation for a pose its owner knows has no inputs, unchanged.
    void BeginWithoutInputs(const EvaluationConstant& constant, const rotavex::NodeOutput* result);
    void ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                          EvaluationOutput& output) override;

    void RequestCapture()
    {
        m_CaptureRequested = true;
        MarkChanged();
    }
    bool IsCaptureRequested() const { return m_CaptureRequested; }
    const rotavex::NodeOutput* GetStoredPose() const { return m_StoredPose; }

protected:
    void ReleasePrepared() override;

private:
    rotavex::NodeOutput* m_StoredPose = nullptr;
    bool m_CaptureRequested = false;
};
