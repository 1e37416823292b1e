#pragma once
// The leaf of every animation graph: plays one AnimationClip. It keeps its
// own time (advanced from the director's frames while playing, or set by
// a state machine), binds its clip to the Animator's generic values, and
// samples it into the output; it also reports the stretch of the clip's
// timeline a frame crossed, for the clip's animation events.

#include "Runtime/Animator/AnimationPlayable.h"
#include "Runtime/Animator/ClipEventWindow.h"

namespace rotavex
{
struct ClipMemory;
struct ClipOutput;
struct ClipMuscleConstant;
struct StateMachineMemory;
} // namespace rotavex

class AnimationClipPlayable : public AnimationPlayable
{
public:
    // Message mask of a state the state machine has nothing to report on.
    static constexpr std::int32_t kNoMessage = 0x80;
    static constexpr std::int32_t kEnteredMessage = 0x01;
    static constexpr std::int32_t kLeftMessage = 0x02;

    AnimationClipPlayable() : AnimationPlayable(kLockInputs) {}
    ~AnimationClipPlayable() override;

    ScriptingClassPtr GetScriptClass() const override;

    void PrepareFrame(const FrameInfo& frame) override;
    // A paused clip keeps its time: its PrepareFrame returns at once.
    bool HasQuietPausedPrepareFrame() const override { return true; }
    // The duration is the clip's: refused with a warning.
    void SetDuration(double duration) override;
    // Reaches no input.
    void SetTime(double time) override;
    double GetTime() const override { return m_Time; }

    void AllocateMemory(const EvaluationConstant& constant) override;
    bool BeginEvaluation(const EvaluationConstant& constant, rotavex::NodeOutput* result) override;
    // BeginEvaluation for a clip its owner knows has no inputs, unchanged.
    bool BeginWithoutInputs(const EvaluationConstant& constant);
    void ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                          EvaluationOutput& output) override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectAnimationEvents(dynamic_array<ClipEventWindow>& windows, float weight) override;
    void ResetBindings() override;
    Object* GetAsset() const override;
    void SetMessageMask(std::int32_t mask) override { m_MessageMask = mask; }

    // Asks for the node's line an evaluation reads, and for the sample's
    // memory, whose lines the sampling otherwise misses one after another
    // once the node's line has named them: for an owner that knows the node
    // before the walk would reach it. A prefetch of no memory (none bound)
    // asks for no line. Inlined by force: a function of nothing but loads
    // and prefetches counts as free of effects, and a call of it not
    // inlined early is dropped.
    [[gnu::always_inline]] void PrefetchForEvaluation() const
    {
        __builtin_prefetch(&m_Time);
        // Four lines a step, the count rounded up to them: the loop's own
        // count otherwise costs more than the prefetches.
        const char* memory = reinterpret_cast<const char*>(m_ClipMemory);
        for (std::uint32_t line = 0; line < m_ClipMemoryLines; line += 4)
        {
            __builtin_prefetch(memory + 64 * line);
            __builtin_prefetch(memory + 64 * line + 64);
            __builtin_prefetch(memory + 64 * line + 128);
            __builtin_prefetch(memory + 64 * line + 192);
        }
    }

    // Also the duration (without the warning): the clip's length, 0 without.
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }
    const rotavex::ClipMuscleConstant* GetBoundClip() const { return m_ClipConstant; }
    bool HasClipMemory() const { return m_ClipMemory != nullptr; }

protected:
    void ReleasePrepared() override;

private:
    void LearnWrittenValues(const EvaluationConstant& constant);
    void LearnClipMemory();
    enum class SampleRoom : std::uint8_t
    {
        Stack,
        Wide
    };
    // ProcessAnimation with the sample's room on the stack, or for a clip
    // too wide for it, on the thread's temporary stack.
    void ProcessSampled(const EvaluationConstant& constant, const EvaluationInput& input, EvaluationOutput& output,
                        rotavex::ClipOutput& room, SampleRoom kind);
    [[gnu::cold, gnu::noinline]] void ProcessWideSample(const EvaluationConstant& constant,
                                                        const EvaluationInput& input, EvaluationOutput& output);

public:
    // What every evaluation reads, in the node's second line (the first
    // is read only by a walk that calls the node through its class's
    // table); what a clip with root motion reads too lies in the third.
    // Fields a state machine drives directly are public.
    float m_Time = 0.f;
    float m_Speed = 1.f;
    float m_CycleOffset = 0.f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaults = true;

private:
    // Learnt from the binding when it is made: whether a sample writes a
    // flag for every value of the output (none is a bool's), and whether
    // each of them comes from a curve.
    bool m_NoBoolValues = false;
    bool m_CurvesReachEveryValue = false;
    const rotavex::ClipMuscleConstant* m_ClipConstant = nullptr;
    const rotavex::ClipValueBinding* m_ClipBinding = nullptr;
    rotavex::ClipMemory* m_ClipMemory = nullptr;
    // One value per curve of the clip: the size of a sample, kept beside
    // what every evaluation reads where the clip keeps it in three parts.
    std::uint32_t m_SampleCount = 0;
    // Learnt with the memory: how many of a sample's first values the
    // sampling writes (kReachedUnknown when past 16 bits), which the memory
    // would tell only once its line came in, and the lines its block spans
    // (in fours).
    static constexpr std::uint16_t kReachedUnknown = 0xffff;
    std::uint16_t m_ReachedCount = kReachedUnknown;
    std::uint16_t m_ClipMemoryLines = 0;
    AnimationClip* m_Clip = nullptr;

public:
    float m_PreviousTime = 0.f;
    bool m_Mirror = false;
    // 0 not started, 1 the first evaluated frame, 2 later ones.
    std::int32_t m_FirstEvaluation = 0;
    std::int32_t m_MessageMask = kNoMessage;
    const rotavex::StateMachineMemory* m_StateMachineMemory = nullptr;
    AnimatorStateInfo m_StateInfo;
    float m_PlaySpeed = 1.f;

private:
    std::int32_t m_LastFrame = 0;
};
