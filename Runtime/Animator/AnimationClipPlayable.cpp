#include "Runtime/Animator/AnimationClipPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/AvatarEvaluation.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ClipRootMotion.h"
#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/ClipValues.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/HumanClip.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/HumanPoseBlend.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cmath>

using namespace rotavex;

namespace
{
// A generic clip moves its avatar's root-motion node itself; with that
// motion carried by the root instead, the node's values are taken relative
// to the motion transform, along the chain from the root to the node.
void ReexpressRootValues(const AvatarConstant& avatar, const TransformBinding* bindings, ValueArray* values,
                         const xform& motion, memory::Allocator& temp)
{
    const Skeleton* chain = avatar.m_MotionSkeleton.Get();
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const std::int32_t* toAvatar = avatar.m_MotionToAvatarIndices.Get();
    const SkeletonPose* defaults = avatar.m_AvatarSkeletonPose.Get();
    if (chain == nullptr || skeleton == nullptr || toAvatar == nullptr || defaults == nullptr || bindings == nullptr ||
        values == nullptr || chain->m_Count == 0 || avatar.m_MotionToAvatarCount != chain->m_Count)
        return;
    // Every node of the chain must stand for a node of the avatar.
    for (std::uint32_t i = 0; i < chain->m_Count; ++i)
        if (toAvatar[i] < 0 || std::uint32_t(toAvatar[i]) >= skeleton->m_Count ||
            std::uint32_t(toAvatar[i]) >= defaults->m_Count)
            return;
    SkeletonPose* local = CreateSkeletonPose(chain, temp);
    SkeletonPose* global = CreateSkeletonPose(chain, temp);
    if (local != nullptr && global != nullptr)
    {
        const std::int32_t last = std::int32_t(chain->m_Count) - 1;
        ValuesToPoseChain(chain, defaults, values, bindings, toAvatar, local, last, -1);
        SkeletonPoseComputeGlobal(chain, local, global);
        local->m_X[0] = motion;
        if (avatar.m_MotionNodeIndex > 0 && last >= 1)
            SkeletonPoseComputeGlobalChain(chain, local, global, last - 1, 0);
        SkeletonPoseComputeLocalChain(chain, global, local, last, last);
        local->m_X[0] = xform();
        PoseChainToValues(chain, local, bindings, toAvatar, values, last, -1);
    }
    DestroySkeletonPose(global, temp);
    DestroySkeletonPose(local, temp);
}

// The curves of one sample live only from the sampling to the write into the
// result, in the same call; so they go on the evaluating thread's stack, whose
// lines the clip playable it evaluated before left in its cache, where a
// buffer of each playable's own was a line or more missed every frame. Room
// for the clips an Animator usually plays; a wider clip borrows the thread's
// temporary stack for the call.
constexpr std::uint32_t kStackSampleValues = 256;

[[gnu::cold, gnu::noinline]] float* BorrowWideSample(std::uint32_t count)
{
    return static_cast<float*>(LabelledAlloc(std::uint64_t(count) * sizeof(float), alignof(float), kMemTempAlloc,
                                             kAllocReturnNullOnFailure, __FILE__, __LINE__));
}

[[gnu::cold, gnu::noinline]] void ReturnWideSample(float* values)
{
    LabelledFree(values, kMemTempAlloc);
}

class SampleScratch
{
public:
    SampleScratch(std::uint32_t count, float* stackValues) : m_Output{stackValues, count}
    {
        if (count > kStackSampleValues) [[unlikely]]
        {
            m_Wide = BorrowWideSample(count);
            // Without memory the sample has no room and the write reads none
            // of it, as with an output whose values could not be allocated.
            m_Output.values = m_Wide;
            m_Output.count = m_Wide != nullptr ? count : 0;
        }
    }
    SampleScratch(const SampleScratch&) = delete;
    SampleScratch& operator=(const SampleScratch&) = delete;
    ~SampleScratch()
    {
        if (m_Wide != nullptr) [[unlikely]]
            ReturnWideSample(m_Wide);
    }

    ClipOutput& Output() { return m_Output; }

private:
    ClipOutput m_Output;
    float* m_Wide = nullptr;
};
} // namespace

AnimationClipPlayable::~AnimationClipPlayable()
{
    DestroyClipMemory(m_ClipMemory, NodeAllocator());
}

void AnimationClipPlayable::PrepareFrame(const FrameInfo& frame)
{
    if (m_PlayState == 0 || std::int32_t(frame.updateId) == m_LastFrame)
        return;
    const float step = float(frame.time - frame.previousTime);
    m_PreviousTime = m_Time;
    m_Time += m_PlaySpeed * step;
    m_LastFrame = std::int32_t(frame.updateId);
    SetMessageMask(kNoMessage);
    if (m_FirstEvaluation == 1)
        m_FirstEvaluation = 2;
    else if (m_FirstEvaluation == 0 && step != 0.f)
    {
        SetMessageMask(kEnteredMessage);
        m_FirstEvaluation = 1;
    }
}

void AnimationClipPlayable::SetDuration(double)
{
    ReportLogEntry("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip", 0,
                   __FILE__, __LINE__, kLogModeWarning, 0);
}

void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousTime = m_Time;
    m_Time = float(time);
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    const bool replaced = clip != m_Clip;
    if (replaced)
        MarkChanged();
    m_Clip = clip;
    Playable::SetDuration(clip != nullptr ? double(clip->GetLength()) : 0.0);
    // A graph handed to an Animator was bound to the clips it held then:
    // the new clip's curves would stay unbound. As with an input connected,
    // the Animator binds the changed graph again before its next
    // evaluation. A node whose owner placed its ports (a controller's own
    // graph) plays only its owner's clips, all bound already.
    if (replaced && m_Ports->sizeClass != PortBlock::kPlacedClass)
    {
        m_InputsChanged = true;
        if (DirectorModule* module = GetDirectorModulePointer())
            module->TellPlayersOfChange(this);
    }
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}

void AnimationClipPlayable::ReleasePrepared()
{
    DestroyClipMemory(m_ClipMemory, NodeAllocator());
    m_ClipMemory = nullptr;
    m_SampleCount = 0;
    m_ReachedCount = kReachedUnknown;
    m_ClipMemoryLines = 0;
    m_ClipBinding = nullptr;
    m_ClipConstant = nullptr;
    m_NoBoolValues = false;
    m_CurvesReachEveryValue = false;
}

void AnimationClipPlayable::LearnWrittenValues(const EvaluationConstant& constant)
{
    m_NoBoolValues = false;
    m_CurvesReachEveryValue = false;
    if (m_ClipConstant == nullptr || m_ClipBinding == nullptr || constant.valueConstant == nullptr ||
        constant.defaultValues == nullptr)
        return;
    // One write of a blank sample, under the rules every frame's write
    // follows, shows which values its curves reach: that depends only on
    // the binding and the sample's size.
    // The scratch first: a wide one is given back last, as the temporary
    // stack takes its blocks back.
    float stackValues[kStackSampleValues];
    SampleScratch scratch(m_SampleCount, stackValues);
    ClipOutput& blank = scratch.Output();
    memory::RotavexAllocator temp(kMemTempAlloc);
    ValueArray* values = CreateValueArray(constant.valueConstant, temp);
    ValueArrayMask* mask = CreateValueArrayMask(constant.valueConstant, temp);
    if (values != nullptr && mask != nullptr)
    {
        std::fill(blank.values, blank.values + blank.count, 0.f);
        ClearValueArrayMask(mask);
        WriteCurveValues(constant.defaultValues, blank, *m_ClipBinding, constant.intCurveStride, values, mask, 0);
        m_NoBoolValues = mask->m_BoolCount == 0;
        m_CurvesReachEveryValue = m_NoBoolValues && AllValueArrayFlagsSet(mask);
    }
    DestroyValueArrayMask(mask, temp);
    DestroyValueArray(values, temp);
}

void AnimationClipPlayable::LearnClipMemory()
{
    m_ReachedCount = kReachedUnknown;
    m_ClipMemoryLines = 0;
    if (m_ClipMemory == nullptr || m_ClipConstant == nullptr)
        return;
    // Only the room's size counts, and that the room exists.
    float anyValue = 0.f;
    const ClipOutput room{&anyValue, m_SampleCount};
    const std::uint32_t reached = SampledValueCount(*m_ClipConstant->m_Clip, *m_ClipMemory, room);
    if (reached < kReachedUnknown)
        m_ReachedCount = std::uint16_t(reached);
    // The keys share the record's block, from its first line on.
    const StreamedClipCache& streamed = m_ClipMemory->streamed;
    const char* first = reinterpret_cast<const char*>(m_ClipMemory);
    const char* end = streamed.keys != nullptr ? reinterpret_cast<const char*>(streamed.keys + streamed.keyCount)
                                               : first + sizeof(ClipMemory);
    const std::uintptr_t lines = (reinterpret_cast<std::uintptr_t>(end) - 1) / 64 -
                                 reinterpret_cast<std::uintptr_t>(first) / 64 + 1;
    // A hint: a block past the cap is asked for only as far as the cap, and
    // up to three lines past the block's end cost nothing but their fetch.
    m_ClipMemoryLines = std::uint16_t(std::min<std::uintptr_t>((lines + 3) & ~std::uintptr_t(3), 64));
}

void AnimationClipPlayable::ResetBindings()
{
    ReleaseScriptObject();
}

void AnimationClipPlayable::AllocateMemory(const EvaluationConstant& constant)
{
    // A replaced clip (or one taken away) is bound again from scratch.
    if ((m_Clip != nullptr && m_Clip->GetMuscleClip() != m_ClipConstant) ||
        (m_Clip == nullptr && m_ClipMemory != nullptr))
        ResetBindings();

    if (!m_Prepared && m_Clip != nullptr && m_Clip->GetMuscleClip() != nullptr)
    {
        for (std::int32_t i = 0; i < constant.clipBindingCount; ++i)
        {
            const ClipValueBinding& entry = constant.clipBindings[i];
            if (entry.clip != m_Clip)
                continue;
            const ClipMuscleConstant& muscle = *m_Clip->GetMuscleClip();
            const std::uint32_t curveCount =
                constant.bindingCountsStored ? entry.curveCount : GetClipCurveCount(muscle);
            m_ClipBinding = &entry;
            m_ClipConstant = &muscle;
            m_ClipMemory = CreateClipMemory(*muscle.m_Clip, curveCount, NodeAllocator());
            m_SampleCount = muscle.m_Clip->GetCurveCount();
            LearnClipMemory();
            LearnWrittenValues(constant);
            break;
        }
    }
    m_Prepared = true;
}

bool AnimationClipPlayable::BeginEvaluation(const EvaluationConstant& constant, NodeOutput* result)
{
    const bool below = AnimationPlayable::BeginEvaluation(constant, result);
    return below || (m_Clip != nullptr && !m_Clip->GetEvents().empty());
}

bool AnimationClipPlayable::BeginWithoutInputs(const EvaluationConstant& constant)
{
    AnimationClipPlayable::AllocateMemory(constant);
    return m_Clip != nullptr && !m_Clip->GetEvents().empty();
}

void AnimationClipPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectAnimationClips(clips);
}

// Inlined in both callers: the usual one then has no wide buffer to give
// back at its returns.
[[gnu::always_inline]] inline void AnimationClipPlayable::ProcessSampled(const EvaluationConstant& constant,
                                                                         const EvaluationInput& input,
                                                                         EvaluationOutput& output, ClipOutput& room,
                                                                         SampleRoom kind)
{
    // The sample's memory is the first line it waits on.
    __builtin_prefetch(m_ClipMemory);
    output.ikOnFeet |= m_IKOnFeet;
    NodeOutput& result = *output.result;
    const bool human = constant.isHumanoid;
    const bool motion = constant.hasRootMotion || human;
    // Kept only by the write of every value that reads no flag after it.
    const bool mayLeaveMask = output.maskUntouched;
    output.maskUntouched = false;

    if (m_ClipConstant == nullptr || m_ClipMemory == nullptr)
    {
        output.everyValueWritten = false;
        if (m_WriteDefaults)
            ClearValueArrayMask(result.mask);
        else
        {
            // Every value from the default source; without one (outside a
            // controller) the Animator's defaults stand in.
            SetValueArrayMask(result.mask, 1);
            CopyValueArrayMasked(input.defaultSource != nullptr ? input.defaultSource : constant.defaultValues,
                                 result.values, result.mask);
        }
        ResetNodeOutputMotion(constant, result);
        return;
    }

    const ClipMuscleConstant& muscle = *m_ClipConstant;
    const Clip& clip = *muscle.m_Clip;
    const float length = m_Clip->GetLength();
    ClipEvaluationInput clipInput;
    clipInput.m_Time = length != 0.f ? m_Time / length : 0.f;
    clipInput.m_Speed = m_Speed;
    clipInput.m_CycleOffset = m_CycleOffset;

    float normalized = 0.f;
    float whole = 0.f;
    const float sampleTime = ComputeClipTime(muscle.m_LoopTime, clipInput.m_Time < 0.f, clipInput.m_Time,
                                             muscle.m_StartTime, muscle.m_StopTime,
                                             muscle.m_CycleOffset + m_CycleOffset, m_Speed, normalized, whole);

    if (motion)
    {
        // Only motion reads these: the node's third line and the avatar
        // input stay unread for a clip without it.
        clipInput.m_PreviousTime = length != 0.f ? m_PreviousTime / length : 0.f;
        clipInput.m_TargetIndex = std::clamp(input.avatarInput->targetIndex, 0, 5);
        clipInput.m_TargetTime = input.avatarInput->targetTime;
        clipInput.m_Mirror = m_Mirror ? 1 : 0;
        if (human)
            SampleHumanPreviousTransforms(muscle, clipInput, *result.motion, *m_ClipMemory);
        else
            EvaluateGenericRootMotion(muscle, clipInput, *result.motion, *m_ClipMemory);
    }

    // Curves the sample does not reach read 0, as from a fresh buffer; the
    // sample itself overwrites the rest.
    ClipOutput* sampled = &room;
    // A wide room may have found no memory: only the stack's is the size
    // the count was learnt for.
    const std::uint32_t reached =
        kind == SampleRoom::Wide || m_ReachedCount == kReachedUnknown ? SampledValueCount(clip, *m_ClipMemory, *sampled)
                                                                       : m_ReachedCount;
    std::fill(sampled->values + reached, sampled->values + sampled->count, 0.f);
    SampleClipCurves(clip, sampleTime, *m_ClipMemory, *sampled);

    // Keeping values, a value without curves is marked written too.
    const bool everyValueWritten = m_WriteDefaults ? m_CurvesReachEveryValue : m_NoBoolValues;
    const bool loopBlend = muscle.m_LoopTime && muscle.m_LoopBlend;
    // A generic clip without root motion, additive use or loop blend is
    // done with its values.
    const bool valuesOnly = !motion && !input.additive && !loopBlend;
    // Every flag would be set, and then cleared by the result step unread.
    const bool leaveMask = mayLeaveMask && everyValueWritten && valuesOnly;
    const ValueArray* defaults =
        !m_WriteDefaults && input.defaultSource != nullptr ? input.defaultSource : constant.defaultValues;
    WriteCurveValues(defaults, *sampled, *m_ClipBinding, constant.intCurveStride, result.values,
                     leaveMask ? nullptr : result.mask, m_WriteDefaults ? 0 : 1);
    output.everyValueWritten = everyValueWritten;
    output.maskUntouched = leaveMask;
    if (valuesOnly)
        return;

    memory::RotavexAllocator temp(kMemTempAlloc);
    ValueArray* start = nullptr;
    ValueArray* stop = nullptr;
    ValueArray* reference = nullptr;
    if (input.additive || loopBlend)
    {
        start = CreateValueArray(constant.valueConstant, temp);
        stop = CreateValueArray(constant.valueConstant, temp);
        reference = CreateValueArray(constant.valueConstant, temp);
        WriteCurveStartStopValues(muscle, *m_ClipBinding, result.mask, start, stop, reference);
    }

    if (motion)
    {
        MotionRecord& record = *result.motion;
        const bool motionNode =
            constant.avatarConstant != nullptr && constant.avatarConstant->m_MotionNodeIndex != -1;
        if (human)
        {
            EvaluateHumanClip(muscle, clipInput, *sampled, record, *result.humanPose, *m_ClipMemory);
            if (input.additive)
            {
                HumanPose* referencePose = MakeRecord<HumanPose>(temp, 16);
                HumanPose* absolute = MakeRecord<HumanPose>(temp, 16);
                GetHumanReferencePose(muscle, *referencePose);
                if (muscle.m_Mirror)
                    MirrorHumanPose(*referencePose);
                *absolute = *result.humanPose;
                absolute->m_RootX = XformMul(record.m_MotionX, absolute->m_RootX);
                RelativeHumanPose(*result.humanPose, *absolute, *referencePose);
                for (HumanGoal& goal : result.humanPose->m_GoalArray)
                    goal.m_X = xform();
                MotionRecord::Clear(record);
                temp.Deallocate(absolute);
                temp.Deallocate(referencePose);
            }
            if (result.humanPoseBase != nullptr)
                CopyHumanPose(*result.humanPoseBase, *result.humanPose, 0);
        }
        else if (motionNode && input.additive)
            MotionRecord::Clear(record);
        else if (motionNode)
        {
            const auto* bindings = static_cast<const TransformBinding*>(constant.skeletonValueMap);
            if (loopBlend)
            {
                ReexpressRootValues(*constant.avatarConstant, bindings, start, record.m_MotionStartX, temp);
                ReexpressRootValues(*constant.avatarConstant, bindings, stop, record.m_MotionStopX, temp);
            }
            ReexpressRootValues(*constant.avatarConstant, bindings, result.values, record.m_MotionX, temp);
        }

        const std::int32_t gravity = constant.gravityWeightIndex;
        if (gravity >= 0 && std::uint32_t(gravity) < result.mask->m_FloatCount &&
            result.mask->m_FloatValues[gravity] != 0)
            record.m_GravityWeight = result.values->m_FloatValues[gravity];
        else if (human || motionNode)
            record.m_GravityWeight = muscle.m_LoopBlendPositionY ? 1.f : 0.f;
        else
            record.m_GravityWeight = 1.f;

        // Mixers blend per-frame deltas; the result step turns them back.
        if (input.avatarInput->linearVelocityBlending == 0)
        {
            record.m_Velocity = record.m_Velocity * record.m_DeltaTime;
            record.m_AngularVelocity = record.m_AngularVelocity * record.m_DeltaTime;
        }
    }

    if (input.additive)
        SubtractValueArrayReference(reference, result.values, result.mask);
    if (loopBlend)
        AddValueArrayDelta(start, stop, result.values, result.mask, normalized);

    DestroyValueArray(reference, temp);
    DestroyValueArray(stop, temp);
    DestroyValueArray(start, temp);
}

void AnimationClipPlayable::ProcessWideSample(const EvaluationConstant& constant, const EvaluationInput& input,
                                              EvaluationOutput& output)
{
    SampleScratch scratch(m_SampleCount, nullptr);
    ProcessSampled(constant, input, output, scratch.Output(), SampleRoom::Wide);
}

void AnimationClipPlayable::ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                                             EvaluationOutput& output)
{
    if (m_SampleCount > kStackSampleValues) [[unlikely]]
        return ProcessWideSample(constant, input, output);
    float stackValues[kStackSampleValues];
    ClipOutput room{stackValues, m_SampleCount};
    ProcessSampled(constant, input, output, room, SampleRoom::Stack);
}

void AnimationClipPlayable::CollectAnimationEvents(dynamic_array<ClipEventWindow>& windows, float weight)
{
    if (m_FirstEvaluation != 0 && m_Clip != nullptr && m_ClipConstant != nullptr && !m_Clip->GetEvents().empty() &&
        (weight > 0.f || (m_MessageMask & (kEnteredMessage | kLeftMessage)) != 0))
    {
        const ClipMuscleConstant& muscle = *m_ClipConstant;
        ClipEventWindow& window = windows.push_back();
        window.clip = m_Clip;
        window.stateInfo = m_StateInfo;
        window.clipInstanceID = m_Clip->GetInstanceID();
        window.weight = weight;
        window.effectiveSpeed = m_Speed * m_StateInfo.speedMultiplier;

        const float length = m_Clip->GetLength();
        const float unit = length != 0.f ? length : 1.f;
        const float offset = muscle.m_CycleOffset + m_CycleOffset;
        const bool negative = m_Time < 0.f;
        float normalized = 0.f;
        float previousWhole = 0.f;
        float currentWhole = 0.f;
        float previous = ComputeClipTime(muscle.m_LoopTime, negative, m_PreviousTime / unit, muscle.m_StartTime,
                                         muscle.m_StopTime, offset, m_Speed, normalized, previousWhole);
        float current = ComputeClipTime(muscle.m_LoopTime, negative, m_Time / unit, muscle.m_StartTime,
                                        muscle.m_StopTime, offset, m_Speed, normalized, currentWhole);
        // A loop crossed in the frame: the window runs on past the end.
        if (currentWhole > previousWhole && window.effectiveSpeed > 0.f)
            current += length * (currentWhole - previousWhole);
        else if (currentWhole < previousWhole && window.effectiveSpeed < 0.f)
            current -= length * (previousWhole - currentWhole);

        const bool forward = !std::signbit(window.effectiveSpeed);
        if ((m_MessageMask & kEnteredMessage) != 0)
        {
            // An event exactly at the start fires in the entering frame.
            previous += forward ? -0.000001f : 0.000001f;
        }
        else if ((m_MessageMask & kLeftMessage) != 0 && muscle.m_LoopTime && m_StateMachineMemory != nullptr)
        {
            // Left in a transition: nothing past where the transition ends.
            const StateMachineMemory& machine = *m_StateMachineMemory;
            float startWhole = 0.f;
            const float t0 = ComputeClipTime(true, machine.m_TransitionStartTime < 0.f, machine.m_TransitionStartTime,
                                             muscle.m_StartTime, muscle.m_StopTime, offset, m_Speed, normalized,
                                             startWhole);
            const float wrapped = startWhole != 0.f && t0 == 0.f ? 1.f : 0.f;
            const float duration =
                machine.m_FixedTransition != 0 ? machine.m_TransitionDuration : length * machine.m_TransitionDuration;
            const float end = duration + t0 + length * wrapped;
            if (end <= current)
            {
                current = end;
                if (previous > end)
                    previous = end;
            }
        }
        window.time = current;
        window.previousTime = previous;
    }
    AnimationPlayable::CollectAnimationEvents(windows, weight);
}

ScriptingClassPtr AnimationClipPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationClipPlayable;
}
