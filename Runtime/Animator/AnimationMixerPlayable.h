#pragma once
// Blends the results of its inputs by their weights; a single input of
// weight 1 passes straight through.

#include "Runtime/Animator/AnimationPlayable.h"

namespace rotavex
{
struct ValueArrayWeight;
}

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() : AnimationPlayable(0) {}
    ~AnimationMixerPlayable() override;

    ScriptingClassPtr GetScriptClass() const override;

    void ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                          EvaluationOutput& output) override;

protected:
    void ReleasePrepared() override;

private:
    void ReleaseBlendRecords();
    // Two or more weighted inputs, or one below weight 1.
    [[gnu::noinline]] void Blend(const EvaluationConstant& constant, const EvaluationInput& input,
                                 EvaluationOutput& output);

    // What a blend of several inputs works in, kept from one blend to the
    // next (every transition blends each frame) and made again for another
    // shape; each blend starts the output as a fresh one.
    rotavex::NodeOutput* m_Scratch = nullptr;
    rotavex::ValueArrayWeight* m_Weights = nullptr;
};
