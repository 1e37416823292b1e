#pragma once
// Stacks its inputs as layers, each overriding or adding to the layers
// below, optionally restricted to a set of generic values and to body
// parts. With keep results set each layer works in its own result, kept
// between frames: what layer 0 made last is the default source of clips
// whose state keeps unwritten values.

#include "Runtime/Animator/AnimationPlayable.h"

class AnimationClipPlayable;
class AnimationMixerPlayable;

namespace rotavex
{
struct ValueArray;
struct ValueArrayMask;
}

struct LayerSettings
{
    // Whether the layer may change a generic avatar's root motion.
    bool rootMotion = false;
    bool additive = false;
    // Null: every value.
    const rotavex::ValueArrayMask* valueMask = nullptr;
    // Null: the evaluation input's body mask.
    const rotavex::HumanPoseMask* bodyMask = nullptr;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override;

    ScriptingClassPtr GetScriptClass() const override;

    bool ConnectInput(Playable* source, std::int32_t index) override;
    void AllocateMemory(const EvaluationConstant& constant) override;
    void ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                          EvaluationOutput& output) override;
    void CollectAnimationEvents(dynamic_array<ClipEventWindow>& windows, float weight) override;
    // ProcessAnimation of a mixer whose one input is known by its owner to
    // reach the clip alone, through inputs that pass it straight on: the
    // same result without reading the nodes in between.
    void ProcessOnlyLayer(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output,
                          AnimationClipPlayable& clip);
    // The same where the one input is a mixer that blends clips, each
    // passed on by one of its inputs (AnimationMixerPlayable::BlendClips).
    void ProcessOnlyLayer(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output,
                          AnimationMixerPlayable& mixer, const BlendedClip* clips, std::int32_t count);
    // Asks for the line ProcessOnlyLayer reads of the node.
    void PrefetchOnlyLayer() const { __builtin_prefetch(&m_KeepResults); }

    // The caller passes an index below the input count.
    LayerSettings& GetLayerSettings(std::int32_t index)
    {
        return index == 0 ? m_FirstSettings : m_LayerSettings[std::size_t(index)];
    }
    const rotavex::NodeOutput* GetLayerResult(std::int32_t index) const { return m_LayerResults[std::size_t(index)]; }
    std::size_t GetLayerResultCount() const { return m_LayerResults.size(); }
    bool GetKeepResults() const { return m_KeepResults; }
    void SetKeepResults(bool keep) { m_KeepResults = keep; }
    // Whether layer 0's kept result may be read before the next evaluation
    // makes it again. An owner that knows it cannot be (a controller whose
    // states all write defaults, outside any transition) spares the copy a
    // single layer makes; until told, it is made.
    void SetFirstResultWanted(bool wanted) { m_FirstResultWanted = wanted; }

protected:
    void ReleasePrepared() override;

private:
    void DestroyLayerResults();
    EvaluationInput ChildInput(const EvaluationInput& input, const LayerSettings& settings, bool keep) const;
    // The one layer's evaluation around process(childInput), which fills
    // the output from the layer's input.
    template <class Process>
    void ProcessOneLayer(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output,
                         Process&& process);
    // Any number of layers but one.
    [[gnu::noinline]] void BlendLayers(const EvaluationConstant& constant, const EvaluationInput& input,
                                       EvaluationOutput& output, bool keep);

    // What one layer's evaluation reads, in the node's second line with
    // the base's last fields: the lists' sizes and first entries lie
    // further, each a line of its own.
    bool m_KeepResults = true;
    bool m_FirstResultWanted = true;
    // Whether the list of results holds one, as the single layer's keeping
    // asks; set with the list.
    bool m_OneResultKept = false;
    // Layer 0's kept values, every child's default source, held beside the
    // flags that choose it: reaching them through the list and its first
    // result were two dependent misses on every evaluation. Set with the
    // list, null while it is empty.
    rotavex::ValueArray* m_FirstResultValues = nullptr;
    // Layer 0's settings; its entry in m_LayerSettings is unused.
    LayerSettings m_FirstSettings;
    dynamic_array<rotavex::NodeOutput*> m_LayerResults;
    dynamic_array<LayerSettings> m_LayerSettings;
};
