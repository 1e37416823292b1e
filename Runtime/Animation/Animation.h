#pragma once
// Animation (class id 111): the legacy animation component. It keeps one
// AnimationState per legacy clip of its clip list (built on first use),
// plays and queues them, advances them once per frame (or per fixed step
// with m_AnimatePhysics) through the AnimationManager, blends their curves
// by normalised weights and writes the results into the transforms,
// properties and materials under its game object, which the legacy binder
// resolves. With culling type 1 it animates only while a renderer of its
// hierarchy is visible.
//
// Stored form (version 3): the Behaviour part, "m_Animation",
// "m_Animations", "m_WrapMode", "m_PlayAutomatically", "m_AnimatePhysics",
// aligned, "m_CullingType"; culling types 2 and 3 of older data read as 1.
//
// Main thread only. Created and destroyed through the class registry.

#include "Runtime/Animation/LegacyCurveBinding.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>
#include <vector>

class AnimationClip;
class AnimationState;
class Renderer;
class Transform;

class Animation : public Behaviour
{
    ORVAN_OBJECT_CLASS(Animation, Behaviour, 111, "Animation", false)
    ORVAN_DECLARE_SERIALIZE(Animation)

public:
    enum CullingType : std::int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1,
    };
    // The managed PlayMode value that queues; every other one plays now.
    static constexpr int kPlayQueued = 1;
    // The weight a state that stopped this update is blended with, for its
    // final pose: just above the contribution threshold.
    static constexpr float kFinalPoseWeight = 0.00010001f;
    static constexpr int kMaxActiveStates = 32;

    struct QueuedAnimation
    {
        std::int32_t playMode = 0;
        std::int32_t reserved = 0;
        float fadeLength = 0.0f;
        AnimationState* state = nullptr;
    };

    // Object and Behaviour operations.
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void OnReset() override;
    void Deactivate(DeactivateMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The clips. A clip made here: a legacy clip of that name whose range
    // is [0, length], added to the clips (and given a state when the states
    // exist); the first clip added becomes the default unless one is set.
    AnimationState* AddClip(const std::string& name, float length);
    // Adds a clip of the caller's to the list (and its state when the
    // states exist).
    AnimationState* AddClip(AnimationClip& clip);
    void SetClips(const std::vector<PPtr<AnimationClip>>& clips);
    const std::vector<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    void SetDefaultClip(AnimationClip* clip);
    AnimationClip* GetDefaultClip() const;

    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    bool IsVisible() const { return m_Visible; }

    // The states, built from the clips when there are none.
    void BuildAnimationStates();
    int GetStateCount();
    // Null outside 0..count-1; a negative index builds nothing.
    AnimationState* GetStateAtIndex(int index);
    AnimationState* GetState(const std::string& name);
    AnimationState* GetStateByClip(const AnimationClip* clip);

    // Queues the named state (mode 1) or plays it now and stops the others;
    // false, with an error, when no state has that name.
    bool Play(const std::string& name, int playMode = 0);
    bool PlayDefaultAnimation(int playMode = 0);
    // Plays the state at full weight now, stopping every other; with
    // clearQueue the queue is dropped.
    void PlayNow(AnimationState& target, bool clearQueue);
    // Appends a clone of the state to the play queue.
    void QueueState(AnimationState& state);
    AnimationState* MakeQueuedClone(AnimationState& state);
    void Stop();
    bool IsPlaying();
    // The named state, or a clone of it, is enabled.
    bool IsPlaying(const std::string& name);
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }

    // Writes the current pose without advancing time.
    void Sample();
    // The manager's per-frame (or fixed-step) advance.
    void UpdateAnimation(double now);
    void SetVisible(bool visible);
    void UpdateManagerMembership();
    ListElement<Animation>& GetManagerLink() { return m_ManagerLink; }

    // What the last rebind made (for tests and benches).
    const dynamic_array<LegacyBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    int GetActiveStateCount() const { return m_ActiveCount; }
    const dynamic_array<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }

protected:
    explicit Animation(MemoryLabel label);
    ~Animation() override;

private:
    void SampleAndBlend();
    bool ValidateBindings();
    void RebindCurves();
    void SortStates();
    // False when more states contribute than the fast path holds.
    bool UpdateActiveStates();
    void BlendFast();
    void BlendSlow();
    // Blends value i over the count states with their normalised weights.
    void BlendValue(std::size_t i, AnimationState* const* states, const float* weights, int count);
    void FinishFieldTarget(Object* next);
    void ClearBoundCurves();
    void DeleteStates();
    void RemoveQueue();
    void MergeDirty(AnimationState& state);
    bool IsStateInList(const AnimationState* state) const;
    void ReportNotAttached(const AnimationState& state) const;
    AnimationState* NewState(AnimationClip& clip, const std::string& name, bool isClone);

    void RebuildCullingList();
    void ClearCullingList();
    bool AnyRendererVisible() const;
    static void OnRendererEvent(void* userData, Object* sender, int eventCode);

    std::int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = true;
    std::int32_t m_CullingType = kCullAlwaysAnimate;
    dynamic_array<Transform*> m_AnimatedTransforms;
    std::uint32_t m_AnimatedChannels = 0;
    dynamic_array<Renderer*> m_CullingRenderers;
    // One record per bound value, and beside each the states among
    // activeStates that animate it (bit k for activeStates[k]).
    dynamic_array<LegacyBoundCurve> m_BoundCurves;
    // For a value driven by one active state alone, a position or scale,
    // what writing it takes (curve, transform, state) sits beside its mask
    // in one record: found once with the masks, read in one place.
    struct SampleSlot
    {
        void* loneCurve = nullptr;
        Transform* loneTarget = nullptr;
        std::uint32_t stateMask = 0;
        std::uint8_t loneState = 0;
        bool lonePosition = false;
    };
    dynamic_array<SampleSlot> m_SampleSlots;
    std::vector<AnimationState*> m_States;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    std::int32_t m_ActiveCount = 0;
    std::uint32_t m_Dirty = 0;
    ListElement<Animation> m_ManagerLink;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    std::vector<QueuedAnimation> m_Queue;
    // The id map's erasure count when the bindings were last found valid.
    std::uint32_t m_CheckedErasures = 0;
    // The field target (of a kind 5 or 6 value) written last while blending.
    Object* m_LastFieldTarget = nullptr;
};

void RegisterAnimationClasses();
