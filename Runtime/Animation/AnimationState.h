#pragma once
// AnimationState: one clip as a legacy Animation component plays it: its
// own time (unwrapped, and wrapped into the clip by the wrap mode), speed,
// weight, enabled flag, fade, the cursor into the clip's events, and the
// table that gives, for every value the component binds, the clip curve
// that drives it. The component makes one per clip and one per queued
// clone; scripts see it through a managed wrapper (time, speed, length,
// name).
//
// Fades run on the frame's real delta, whatever the state's speed. A clip
// destroyed under the state leaves it without clip: it then contributes
// nothing and fires no events.
//
// Main thread only.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/ListElement.h"

#include <cstdint>
#include <string>

class Animation;
class AnimationClip;

// One entry of a state's curve table: the clip curve that drives a bound
// value, and which of the clip's curve kinds it is (so that a value is only
// ever evaluated through a curve of its own kind).
struct LegacyStateCurve
{
    enum Kind : std::uint8_t
    {
        kNone = 0,
        kQuaternion = 1,
        kVector = 2,
        kFloat = 3,
    };
    void* curve = nullptr;
    Kind kind = kNone;
};

class AnimationState
{
public:
    enum WrapMode : std::int32_t
    {
        kWrapDefault = 0,
        kWrapOnce = 1,
        kWrapLoop = 2,
        kWrapPingPong = 4,
        kWrapClampForever = 8,
    };
    enum Flags : std::uint16_t
    {
        kFading = 1 << 0,
        kEnabled = 1 << 1,
        kStopWhenFaded = 1 << 2,
        kQueuedClone = 1 << 3,
        kOwnsCurves = 1 << 4,
        kAutoFadeStarted = 1 << 5,
        kMarkedForDeletion = 1 << 6,
        kHasEvents = 1 << 7,
        kClone = 1 << 8,
        kCursorMask = 3 << 9,
    };
    // The event cursor's states (bits 9-10 of the flags).
    enum Cursor : std::uint16_t
    {
        kCursorReady = 0,
        kCursorLookUp = 1 << 9,
        kCursorNoEventLeft = 2 << 9,
        kCursorParked = 3 << 9,
    };
    // The dirty bits merged into the component's.
    enum Dirty : std::int32_t
    {
        kDirtyRebind = 1,
        kDirtyResort = 2,
    };

    AnimationState();
    // Leaves the clip's state list, frees an owned curve table and detaches
    // the script wrapper, whose calls then raise.
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, int wrapMode, bool isClone, double now);

    const std::string& GetName() const { return m_Name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }

    double GetTime() const { return m_Time; }
    void SetTime(double time);
    float GetWrappedTime() const { return m_WrappedTime; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode);
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    // Sets the weight and ends a running fade.
    void SetWeightNow(float weight);
    float GetStopTime() const { return m_StopTime; }
    float GetClipStart() const { return m_ClipStart; }
    // What scripts read as the length.
    float GetLength() const { return m_ClipStop; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetSavedTime() const { return m_SavedTime; }
    float GetSavedWeight() const { return m_SavedWeight; }
    void SetSavedWeight(float weight) { m_SavedWeight = weight; }

    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    // Enabling a disabled state lets no time pass until its next update.
    void SetEnabled(bool enabled);
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    bool IsClone() const { return (m_Flags & kClone) != 0; }
    bool IsQueuedClone() const { return (m_Flags & kQueuedClone) != 0; }
    void SetQueuedClone(bool queued) { SetFlag(kQueuedClone, queued); }
    bool IsMarkedForDeletion() const { return (m_Flags & kMarkedForDeletion) != 0; }
    void MarkForDeletion() { m_Flags |= kMarkedForDeletion; }
    bool HasEvents() const { return (m_Flags & kHasEvents) != 0; }
    std::uint16_t GetCursor() const { return m_Flags & kCursorMask; }
    int GetEventIndex() const { return m_EventIndex; }
    // A state with a clip, enabled and weighing more than 0.0001.
    bool Contributes() const { return m_Clip != nullptr && IsEnabled() && m_Weight > 0.0001f; }

    // A queued clone enabled when stopped is marked for deletion; the state
    // rewinds to 0.
    void Stop();
    // The final evaluation of a state that stopped in this update: enabled
    // at the time it stopped, with the given weight; then rewound, its
    // weight back and disabled.
    void BeginFinalPose(float weight);
    void EndFinalPose();
    // Weight towards target over length seconds; stopWhenFaded stops the
    // state once the target is reached.
    void Fade(bool stopWhenFaded, float target, float length);
    // Advances by the time passed since the last update (events are fired
    // at eventTarget's game object); true when the state stopped now.
    bool UpdateTime(Animation* eventTarget, double now);
    // The wrapped form of t in the clip's range under the wrap mode.
    float WrapTime(double t) const;

    std::int32_t TakeDirty()
    {
        const std::int32_t dirty = m_Dirty;
        m_Dirty = 0;
        return dirty;
    }
    void AddDirty(std::int32_t bits) { m_Dirty |= bits; }

    // The curve table: one entry per value the component binds.
    dynamic_array<LegacyStateCurve>& GetCurves() { return *m_Curves; }
    const dynamic_array<LegacyStateCurve>* GetCurveTable() const { return m_Curves; }
    // A fresh owned table of count empty entries (the old one dropped when
    // owned).
    void AllocateCurves(std::size_t count);
    // Shares (does not own) the table of another state.
    void ShareCurves(AnimationState& source);
    bool OwnsCurves() const { return (m_Flags & kOwnsCurves) != 0; }

    // The clip class's notifications: the clip changed (clip) or is being
    // destroyed (null); states is the clip's list.
    static void OnClipChanged(AnimationClip* clip, ListElement<AnimationState>& states);

    // The script wrapper, made on first use and kept for the state's life;
    // null without a wrapper class.
    ScriptingObjectPtr GetScriptingWrapper(ScriptingClassPtr wrapperClass);

private:
    void SetFlag(std::uint16_t flag, bool on)
    {
        m_Flags = static_cast<std::uint16_t>(on ? (m_Flags | flag) : (m_Flags & ~flag));
    }
    void SetCursor(std::uint16_t cursor)
    {
        m_Flags = static_cast<std::uint16_t>((m_Flags & ~kCursorMask) | cursor);
    }
    void UpdateStopTime();
    void TakeClipRange();
    void ReleaseCurves();
    // The half cycle a ping-pong time is in.
    double HalfCycle(double t) const;
    // False when an event handler interrupted the pass.
    bool FireEvents(Animation* eventTarget, bool forward, float limit);
    bool UpdateFading(float delta);
    bool UpdateFade(float dt, bool immediate);

    ScriptingGCHandle m_ScriptHandle = 0;
    dynamic_array<LegacyStateCurve>* m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastUpdate = 0.0;
    // The unwrapped time at the start of the update's event passes.
    double m_PassStartTime = 0.0;
    // Counts SetTime calls, so that an update sees a handler's new time
    // even when it equals the old one.
    std::uint32_t m_TimeSetCount = 0;
    float m_Speed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    std::uint16_t m_Flags = 0;
    std::int32_t m_EventIndex = -1;
    std::int32_t m_Dirty = 0;
    std::int32_t m_WrapMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_SavedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_ClipStart = 0.0f;
    float m_ClipStop = 0.0f;
    AnimationClip* m_Clip = nullptr;
    ListElement<AnimationState> m_ClipLink;
    std::string m_Name;
    std::string m_ParentName;
};
