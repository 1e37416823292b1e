/*
 * Moves one clip's playback along and reports when it ends by itself. UpdateTime advances the
 * unwrapped time, sends the events passed on the way through FireEvents, stores the wrapped time
 * and then runs the fade, which may finish in Stop. Event handlers can call back into the state in
 * the middle of this, so the event cursor in m_Flags, the event index and m_TimeSetCount are
 * shared between the setters and the event pass to show what a handler changed. Wrapping and the
 * stop time derive from the clip range, speed and wrap mode, so they are recomputed when one of
 * their setters runs. The curve table is either owned or borrowed, as a flag records.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/TimeManager.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

int SignOf(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

double CurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Takes a whole number from HalfCycle. The absolute value makes negative half cycles work too: -1
// is odd and -2 is even.
bool IsOdd(double halfCycle)
{
    return std::fmod(std::fabs(halfCycle), 2.0) == 1.0;
}
} // namespace

AnimationState::AnimationState() : m_ClipLink(this) {}

AnimationState::~AnimationState()
{
    m_ClipLink.Unlink();
    ReleaseCurves();
    if (m_ScriptHandle == 0 || !IsScriptingRuntimeInitialized())
        return;
    // The managed wrapper can outlive this state, so its native pointer is cleared while the
    // handle still leads to it.
    if (ScriptingObjectPtr wrapper = GetGCHandleTarget(m_ScriptHandle))
        SetCachedPtrOnScriptingObject(wrapper, nullptr);
    FreeGCHandle(m_ScriptHandle);
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, int wrapMode, bool isClone, double now)
{
    SetFlag(kClone, isClone);
    m_Name = name;
    m_ClipLink.Unlink();
    m_Clip = clip;
    if (clip != nullptr)
    {
        // The range has to be known before SetWrapMode below, because both the wrapped time and
        // the stop time are computed from it.
        TakeClipRange();
        m_ClipLink.InsertBefore(clip->GetStateList());
    }
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_EventIndex = -1;
    m_Time = 0.0;
    m_LastUpdate = now;
    m_Speed = 1.0f;
    // kOwnsCurves is deliberately absent from this mask: a table allocated earlier stays in
    // m_Curves, and ReleaseCurves frees it only while that flag is set.
    m_Flags = static_cast<std::uint16_t>(m_Flags & ~(kFading | kEnabled | kStopWhenFaded | kQueuedClone |
                                                     kAutoFadeStarted | kMarkedForDeletion | kCursorMask));
    // Comes after the speed reset, since the stop time depends on the sign of the speed.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    // Zero need not lie inside the clip. With a range of 0.5 to 2, looping turns 0 into 1.5, while
    // the once mode clamps it to 0.5.
    m_WrappedTime = WrapTime(0.0);
    SetCursor(kCursorLookUp);
    m_Dirty = kDirtyRebind | kDirtyResort;
}

void AnimationState::TakeClipRange()
{
    const std::pair<float, float> range = m_Clip->GetRange();
    m_ClipStart = range.first;
    m_ClipStop = range.second;
    SetFlag(kHasEvents, !m_Clip->GetEvents().empty());
}

// The stop time is the end that playback runs towards: the clip's start when the speed is
// negative. The other wrap modes never end by themselves, so theirs is infinite.
void AnimationState::UpdateStopTime()
{
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce)
        m_StopTime = m_Speed >= 0.0f ? m_ClipStop : m_ClipStart;
    else
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(m_Time);
    UpdateStopTime();
}

void AnimationState::SetTime(double time)
{
    ++m_TimeSetCount;
    m_Time = time;
    m_WrappedTime = WrapTime(time);
    // The event index belonged to the old position; the next event pass searches again from the
    // new wrapped time.
    SetCursor(kCursorLookUp);
}

// Counts clip lengths from the clip's start, rounding down. For a range of 1 to 3, time 6 gives 2
// and time 0.5 gives -1. In ping-pong mode an odd result means the clip is being run through
// against the sign of the speed.
double AnimationState::HalfCycle(double t) const
{
    const double length = double(m_ClipStop) - double(m_ClipStart);
    if (!(length > 0.0))
        return 0.0;
    return std::floor((t - m_ClipStart) / length);
}

void AnimationState::SetSpeed(float speed)
{
    // A parked state stands on an event that has already fired and whose handler set the speed to
    // 0. On restart the index steps past that event, in the direction the clip will really move,
    // so that it does not fire twice. In an odd ping-pong half cycle that direction is the reverse
    // of the speed's sign.
    if (GetCursor() == kCursorParked && speed != 0.0f)
    {
        int direction = speed > 0.0f ? 1 : -1;
        if (m_WrapMode == kWrapPingPong && IsOdd(HalfCycle(m_Time)))
            direction = -direction;
        SetCursor(kCursorReady);
        m_EventIndex += direction;
    }
    else if (SignOf(speed) != SignOf(m_Speed))
    {
        // The index points at the next event for the old direction, so a change of sign, including
        // to or from 0, forces a new search.
        SetCursor(kCursorLookUp);
    }
    m_Speed = speed;
    UpdateStopTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarting the clock here keeps the time spent disabled out of the next update's delta.
    if (enabled && !IsEnabled())
        m_LastUpdate = CurrentTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::SetWeightNow(float weight)
{
    m_Weight = weight;
    m_Flags = static_cast<std::uint16_t>(m_Flags & ~(kFading | kAutoFadeStarted | kStopWhenFaded));
}

void AnimationState::Stop()
{
    // Has to be tested before kEnabled is cleared below, or a queued clone would never be marked.
    if (IsEnabled() && IsQueuedClone())
        MarkForDeletion();
    m_Flags = static_cast<std::uint16_t>(m_Flags & ~(kEnabled | kFading | kStopWhenFaded));
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0);
    SetCursor(kCursorLookUp);
}

void AnimationState::BeginFinalPose(float weight)
{
    m_SavedWeight = m_Weight;
    m_Weight = weight;
    // m_SavedTime is the wrapped time UpdateFade recorded just before Stop rewound the state. Each
    // call needs a matching EndFinalPose, which restores the weight saved here.
    m_WrappedTime = m_SavedTime;
    m_Flags |= kEnabled;
}

void AnimationState::EndFinalPose()
{
    m_Weight = m_SavedWeight;
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0);
    m_Flags = static_cast<std::uint16_t>(m_Flags & ~kEnabled);
}

void AnimationState::Fade(bool stopWhenFaded, float target, float length)
{
    // The speed is weight per second over what remains: from 0.2 to 1 in 0.4 seconds gives 2.
    // Lengths up to 0.001 avoid the division and get a speed that finishes almost at once.
    const float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    const bool sameFade = IsFading() && std::fabs(m_FadeTarget - target) <= 0.0001f;
    // Asking again for the target of a running fade cannot slow it down; the faster speed is kept.
    if (!(sameFade && std::fabs(m_FadeSpeed) > std::fabs(speed)))
        m_FadeSpeed = speed;
    // With the weight already at its target the speed would be about 0 and the weight might never
    // pass the target. A large speed makes the next UpdateFade with time to run complete the fade,
    // and with it a requested stop.
    if (std::fabs(m_FadeSpeed) <= 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_FadeTarget = target;
    SetFlag(kAutoFadeStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFading, true);
}

// Times inside the range come back unchanged in every mode. The default mode also lets times
// outside it through, so its wrapped time can run beyond the clip.
float AnimationState::WrapTime(double t) const
{
    const double start = m_ClipStart;
    const double stop = m_ClipStop;
    const bool clamps = m_WrapMode == kWrapOnce || m_WrapMode == kWrapClampForever;
    if (t >= stop && clamps)
        return float(stop);
    if (t >= start && t < stop)
        return float(t);
    if (t < start && clamps)
        return float(start);
    const double length = stop - start;
    if (m_WrapMode == kWrapLoop || m_WrapMode == kWrapPingPong)
    {
        // A clip of no length has nowhere to wrap to: it stays at its start
        // rather than dividing by its length.
        if (!(length > 0.0) || !std::isfinite(t))
            return float(start);
        const double x = t - start;
        // For a range of 0 to 2, looping takes 5 to 1 and -0.5 to 1.5; the stop itself wraps to
        // the start.
        if (m_WrapMode == kWrapLoop)
            return float(start + (x - length * std::floor(x / length)));
        // A triangle wave with a period of two lengths. For a range of 0 to 2, time 3.5 gives 2 -
        // |3.5 - 2| = 0.5, on the way back, and time 2 gives the stop itself.
        return float(start + (length - std::fabs(x - 2.0 * length * std::floor(x / (2.0 * length)) - length)));
    }
    return float(t);
}

bool AnimationState::UpdateTime(Animation* eventTarget, double now)
{
    const float delta = float(now - m_LastUpdate);
    m_LastUpdate = now;
    const float advance = m_Speed * delta;
    // At speed 0 no time passes and no events fire, but the fade below still runs.
    if (advance != 0.0f)
    {
        const double oldTime = m_Time;
        m_PassStartTime = oldTime;
        m_Time += advance;
        float candidate = m_WrappedTime + advance;
        const bool events = HasEvents() && m_Clip != nullptr && eventTarget != nullptr;
        const bool forward = m_Speed >= 0.0f;
        // Compared after the switch, together with the SetTime count, to notice that a handler
        // moved the state, in which case the candidate is dropped.
        const float wrappedBefore = m_WrappedTime;
        const std::uint32_t setsBefore = m_TimeSetCount;
        switch (m_WrapMode)
        {
        case kWrapDefault:
            if (events)
                FireEvents(eventTarget, forward, candidate);
            break;
        case kWrapOnce:
        case kWrapClampForever:
            candidate = float(std::fmin(std::fmax(m_Time, double(m_ClipStart)), double(m_ClipStop)));
            if (events)
                FireEvents(eventTarget, forward, float(m_Time));
            break;
        case kWrapLoop:
            if (candidate >= m_ClipStop)
            {
                // Crossing the end takes two passes: up to the clip's stop, then from the first
                // event to the wrapped time. For a range of 0 to 2, going from 1.5 by 1 gives 2.5,
                // wrapped to 0.5. An interrupted first pass cancels the second.
                candidate = WrapTime(candidate);
                if (events && FireEvents(eventTarget, true, m_ClipStop) && m_Clip != nullptr)
                {
                    // Set by hand because m_WrappedTime still holds the time before the step, and
                    // a search from there would miss the events at the clip's beginning.
                    m_EventIndex = 0;
                    SetCursor(kCursorReady);
                    FireEvents(eventTarget, true, candidate);
                }
            }
            else if (candidate < m_ClipStart)
            {
                candidate = WrapTime(candidate);
                if (events && FireEvents(eventTarget, false, m_ClipStart) && m_Clip != nullptr)
                {
                    m_EventIndex = int(m_Clip->GetEvents().size()) - 1;
                    SetCursor(kCursorReady);
                    FireEvents(eventTarget, false, candidate);
                }
            }
            else if (events)
            {
                FireEvents(eventTarget, forward, candidate);
            }
            break;
        case kWrapPingPong:
        {
            // Taken from the unwrapped time, since a wrapped ping-pong time does not tell which
            // way the clip is running.
            candidate = WrapTime(m_Time);
            const double h0 = HalfCycle(oldTime);
            const double h1 = HalfCycle(m_Time);
            // True when the clip itself runs forward: positive speed in an even half cycle, or
            // negative speed in an odd one.
            const bool direction = forward != IsOdd(h1);
            if (!events)
                break;
            if (h0 == h1)
            {
                FireEvents(eventTarget, direction, candidate);
                break;
            }
            const bool oldDirection = forward != IsOdd(h0);
            if (FireEvents(eventTarget, oldDirection, oldDirection ? m_ClipStop : m_ClipStart) && m_Clip != nullptr)
            {
                const AnimationClip::Events& list = m_Clip->GetEvents();
                if (!list.empty())
                {
                    // The first pass already fired an event lying exactly on the turning point, so
                    // the way back starts one further on. With three events, the last at the
                    // clip's stop, the backward pass starts at index 1. An index that falls
                    // outside the list simply fires nothing.
                    if (direction)
                        m_EventIndex = list.front().time == m_ClipStart ? 1 : 0;
                    else
                        m_EventIndex = int(list.size()) - (list.back().time == m_ClipStop ? 2 : 1);
                    SetCursor(kCursorReady);
                    FireEvents(eventTarget, direction, candidate);
                }
            }
            break;
        }
        default:
            ReportLogEntry("Unknown wrapMode", 0, __FILE__, __LINE__, kLogModeError, 0);
            break;
        }
        // A handler that moved the state keeps its time.
        if (m_TimeSetCount == setsBefore && m_WrappedTime == wrappedBefore)
            m_WrappedTime = candidate;
    }
    return UpdateFading(delta);
}

// Fires the events from the cursor up to and including limit and leaves the index on the first one
// not reached, where the next update carries on. A false result tells UpdateTime not to start a
// second pass.
bool AnimationState::FireEvents(Animation* eventTarget, bool forward, float limit)
{
    if (m_Clip == nullptr)
        return false;
    const int step = forward ? 1 : -1;
    if (GetCursor() == kCursorLookUp)
    {
        // The search includes an event exactly at the current wrapped time, in both directions.
        const AnimationClip::Events& events = m_Clip->GetEvents();
        int found = -1;
        if (forward)
        {
            for (std::size_t i = 0; i < events.size() && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = int(i);
        }
        else
        {
            for (std::size_t i = events.size(); i-- > 0 && found < 0;)
                if (events[i].time <= m_WrappedTime)
                    found = int(i);
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetCursor(kCursorReady);
        }
        else
        {
            // Nothing left this way: the index sits just past the list's end.
            m_EventIndex = forward ? int(events.size()) : -1;
            // Differs from kCursorLookUp so that later updates do not repeat a search that found
            // nothing.
            SetCursor(kCursorNoEventLeft);
        }
    }
    if (m_EventIndex < 0)
        return true;
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < int(m_Clip->GetEvents().size()))
    {
        // Handlers run scripts, which may change anything: the event is a
        // copy and the state is read afresh after the call.
        const AnimationEvent event = m_Clip->GetEvents()[std::size_t(m_EventIndex)];
        if ((forward && event.time > limit) || (!forward && event.time < limit))
            break;
        const float speedBefore = m_Speed;
        const float wrappedBefore = m_WrappedTime;
        DispatchAnimationEvent(event, eventTarget, this, nullptr, nullptr);
        if (m_Clip == nullptr)
            return false;
        const bool lookUp = GetCursor() == kCursorLookUp;
        const bool signChanged = SignOf(m_Speed) != SignOf(speedBefore);
        // A look-up cursor without a change in the speed's sign, or a different wrapped time, is
        // taken as the handler having repositioned the state; the rest of this pass no longer
        // applies.
        if ((lookUp && !signChanged) || m_WrappedTime != wrappedBefore)
            return false;
        if (lookUp)
        {
            // The handler turned the state round (or halted it) here: it
            // stands on this event, which has fired.
            double distance = forward ? double(event.time) - wrappedBefore : double(wrappedBefore) - event.time;
            // In a looping clip the event can lie beyond the wrap. For a range of 0 to 2, starting
            // at 1.5 and reaching an event at 0.25 gives -1.25, which becomes 0.75 of time
            // travelled.
            if (distance < 0.0)
                distance += double(m_ClipStop) - double(m_ClipStart);
            m_WrappedTime = event.time;
            m_Time = m_PassStartTime + (speedBefore >= 0.0f ? distance : -distance);
            if (m_Speed == 0.0f)
            {
                // The index stays on the fired event; SetSpeed moves it on when playback resumes.
                SetCursor(kCursorParked);
            }
            else
            {
                m_EventIndex += m_Speed > 0.0f ? 1 : -1;
                SetCursor(kCursorReady);
            }
            return false;
        }
        m_EventIndex += step;
    }
    return true;
}

// Reaching the target exactly does not end the fade, only passing it does, unless immediate is
// set. The weight then lands on the target without overshoot. Returns true only when the fade also
// stopped the state.
bool AnimationState::UpdateFade(float dt, bool immediate)
{
    m_Weight += m_FadeSpeed * dt;
    const bool passed = (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) ||
                        (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!immediate && !passed)
        return false;
    m_Weight = m_FadeTarget;
    m_Flags = static_cast<std::uint16_t>(m_Flags & ~(kFading | kAutoFadeStarted));
    if ((m_Flags & kStopWhenFaded) == 0)
        return false;
    // Stop rewinds the wrapped time, so the time for the final pose must be kept first.
    m_SavedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFading(float delta)
{
    if ((m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce) && (m_Flags & kAutoFadeStarted) == 0)
    {
        // How far the time has gone into the closing fade-out. With stop time 2, fade-out length
        // 0.5 and time 1.6 at speed 1, it is 0.1; a weight of 1 then fades at -2 per second and is
        // 0.8 after this update.
        const double overshoot = m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - m_FadeOutLength)
                                                 : double(m_StopTime) + m_FadeOutLength - m_Time;
        if (overshoot > 0.0)
        {
            Fade(true, 0.0f, m_FadeOutLength);
            // Set after Fade, which clears it. It keeps the following updates from starting the
            // fade-out anew.
            m_Flags |= kAutoFadeStarted;
            // The fade began inside this frame: it has run only for the
            // part of the frame past its start.
            return UpdateFade(float(overshoot), m_FadeOutLength <= 0.0f);
        }
    }
    if (IsFading())
        return UpdateFade(delta, false);
    return false;
}

void AnimationState::AllocateCurves(std::size_t count)
{
    ReleaseCurves();
    // The array object itself comes from the labelled allocator, so ReleaseCurves pairs it with an
    // explicit destructor call and LabelledDelete.
    void* memory = LabelledNew(sizeof(dynamic_array<LegacyStateCurve>), kMemAnimation,
                               alignof(dynamic_array<LegacyStateCurve>), __FILE__, __LINE__);
    m_Curves = new (memory) dynamic_array<LegacyStateCurve>(count, kMemAnimation);
    m_Flags |= kOwnsCurves;
}

void AnimationState::ShareCurves(AnimationState& source)
{
    ReleaseCurves();
    // Only the pointer is taken, and kOwnsCurves stays clear. The source must keep its table for
    // as long as this state uses it.
    m_Curves = source.m_Curves;
}

void AnimationState::ReleaseCurves()
{
    if (m_Curves != nullptr && OwnsCurves())
    {
        m_Curves->~dynamic_array<LegacyStateCurve>();
        LabelledDelete(m_Curves, kMemAnimation);
    }
    m_Curves = nullptr;
    SetFlag(kOwnsCurves, false);
}

void AnimationState::OnClipChanged(AnimationClip* clip, ListElement<AnimationState>& states)
{
    for (ListElement<AnimationState>* node = states.next; node != nullptr && node != &states;)
    {
        // Read before Unlink, which takes the node out of the list being walked.
        ListElement<AnimationState>* next = node->next;
        AnimationState& state = *node->owner;
        if (clip != nullptr)
        {
            state.TakeClipRange();
            // The stop time was derived from the old range.
            state.UpdateStopTime();
        }
        else
        {
            state.m_Clip = nullptr;
            state.SetFlag(kHasEvents, false);
            node->Unlink();
        }
        // The curve table refers to the clip's curves, so the component has to bind again in
        // either case.
        state.m_Dirty |= kDirtyRebind;
        node = next;
    }
}

ScriptingObjectPtr AnimationState::GetScriptingWrapper(ScriptingClassPtr wrapperClass)
{
    if (ScriptingObjectPtr wrapper = GetGCHandleTarget(m_ScriptHandle))
        return wrapper;
    if (wrapperClass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = NewScriptingObject(wrapperClass);
    SetCachedPtrOnScriptingObject(wrapper, this);
    m_ScriptHandle = NewGCHandle(wrapper);
    return wrapper;
}
