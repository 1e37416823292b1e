#pragma once
// Blends the results of its inputs by their weights; a single input of
// weight 1 passes straight through.

#include "Runtime/Animator/AnimationPlayable.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() : AnimationPlayable(0) {}

    ScriptingClassPtr GetScriptClass() const override;

    void ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                          EvaluationOutput& output) override;
};
