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
    // The blend of inputs that its owner knows pass these clips straight
    // on, in input order, with their weights: what ProcessAnimation gives
    // then, without reading the ports and the nodes in between.
    void BlendClips(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output,
                    const BlendedClip* clips, std::int32_t count);

protected:
    void ReleasePrepared() override;

private:
    void ReleaseBlendRecords();
    // Two or more weighted inputs, or one below weight 1.
    [[gnu::noinline]] void Blend(const EvaluationConstant& constant, const EvaluationInput& input,
                                 EvaluationOutput& output);
    // What of the scratch each blend starts fresh: all of it, or (for
    // inputs that are clip playables, which write every flag of their
    // output's mask and every value a flag marks before reading either,
    // and a blend reads no other value) only its motion and poses.
    enum class ScratchReset : std::uint8_t
    {
        Whole,
        MotionAndPoses
    };
    // The blend around forEach(add), which calls add(weight, process) for
    // each weighted input in order, process(childOutput) filling that
    // input's result.
    template <class ForEach>
    void BlendEach(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output,
                   ScratchReset reset, ForEach&& forEach);

    // What a blend of several inputs works in, kept from one blend to the
    // next (every transition blends each frame) and made again for another
    // shape; each blend starts it as fresh as its inputs need it.
    rotavex::NodeOutput* m_Scratch = nullptr;
    rotavex::ValueArrayWeight* m_Weights = nullptr;
};
