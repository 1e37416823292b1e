/*
 * Keeps a frame clock, moved by AdvanceFrame, and a fixed clock that NextFixedStep moves after it
 * in steps of the fixed delta, with unscaled real time beside them. m_ActiveTime is a copy of the
 * clock in effect: the fixed one during a fixed step, otherwise the frame's. A caller advances the
 * frame, then repeats NextFixedStep until it answers false, which makes the frame clock active
 * again. Resets, level loads and pause changes set flags that later AdvanceFrame calls consume.
 */
#include "Runtime/Objects/TimeManager.h"

#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cmath>

namespace
{
constexpr float kTimeScaleOneTolerance = 1e-6f;
// Frame deltas up to this size get an inverse of 1 instead of a huge or infinite one.
constexpr float kInverseDeltaGuard = 1e-5f;
constexpr float kSmoothingFactor = 0.2f;
constexpr float kSmoothingDecay = 0.8f;
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
} // namespace

TimeManager::TimeManager(MemoryLabel label) : GlobalGameManager(label)
{
    // Must be set before ResetTime, which divides by it.
    m_FixedTime.m_Delta = kDefaultFixedTimestep;
    ResetTime(IsPlaying());
}

void TimeManager::FinishLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::FinishLoad(mode);
    // Only the delta is serialized, so the values derived from it are rebuilt after a load.
    m_FixedTime.m_SmoothDelta = m_FixedTime.m_Delta;
    m_FixedTime.m_InverseDelta = 1.0f / m_FixedTime.m_Delta;
}

void TimeManager::CheckConsistency()
{
    float& fixed = m_FixedTime.m_Delta;
    if (fixed < kMinimumFixedTimestep)
        fixed = kMinimumFixedTimestep;
    if (fixed > kMaximumFixedTimestep)
        fixed = kMaximumFixedTimestep;
    // Compared after the fixed step is clamped: a fixed step of 20 becomes 10, and a smaller
    // maximum is then raised to 10.
    if (m_MaximumTimestep < fixed)
        m_MaximumTimestep = fixed;
}

// Restores the three serialized settings only; the running clocks are left to ResetTime.
void TimeManager::Reset()
{
    GlobalGameManager::Reset();
    m_FixedTime.m_Delta = kDefaultFixedTimestep;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = kDefaultMaximumTimestep;
}

void TimeManager::ResetTime(bool playing)
{
    m_FixedTime.m_Time = 0.0;
    m_FixedTime.m_PreviousTime = 0.0;
    m_FixedTime.m_InverseDelta = 1.0f / m_FixedTime.m_Delta;

    m_FrameTime.m_Time = 0.0;
    m_FrameTime.m_PreviousTime = 0.0;
    m_FrameTime.m_Delta = playing ? kNominalStep : 0.0f;
    m_FrameTime.m_InverseDelta = playing ? 1.0f / kNominalStep : 0.0f;
    m_FrameTime.m_SmoothDelta = 0.0f;
    m_FrameTime.m_SmoothWeight = 0.0f;

    m_ActiveTime = m_FrameTime;
    // With both flags set, the first AdvanceFrame leaves the frame clock still and the second
    // moves it by the nominal step.
    m_SkipNextAdvance = true;
    m_NominalNextAdvance = true;
    m_FirstFixedStep = true;
    m_FrameCount = 0;
    m_RenderedFrameCount = 0;

    const double now = GetTimeSinceStartup();
    m_ZeroTime = now;
    m_StartupTime = now;
    m_LevelLoadOffset = 0.0;
    m_UnscaledTime = 0.0;
    m_UnscaledDeltaTime = 0.0;
}

void TimeManager::AdvanceFrame()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;

    const double now = GetTimeSinceStartup();
    const double real = now - m_StartupTime;
    // Taken before the skip below, so real time also counts frames in which the frame clock stands
    // still.
    m_UnscaledDeltaTime = real - m_UnscaledTime;
    m_UnscaledTime = real;

    if (m_SkipNextAdvance)
    {
        // The nominal flag stays set, so the next frame takes a fixed-size step and the time that
        // passed meanwhile never enters the frame clock.
        m_SkipNextAdvance = false;
        return;
    }

    // The products below are single precision on purpose: the clock's steps
    // are the float steps that stored timings were measured with.
    const double old = m_FrameTime.m_Time;
    double next;
    if (m_NominalNextAdvance)
    {
        next = old + static_cast<double>(kNominalStep * m_TimeScale);
    }
    else
    {
        // The last measured or nominal advance set the zero time so that now minus zero equals the
        // frame time; the difference is the real time since then.
        const double elapsed = (now - m_ZeroTime) - old;
        // The limits apply to real time before scaling: with a maximum of 0.1 and a scale of 0.5,
        // a stall of 2 seconds moves the clock by 0.05. At scale one the clock is read directly,
        // without a float product.
        if (elapsed > static_cast<double>(m_MaximumTimestep))
            next = old + static_cast<double>(m_MaximumTimestep * m_TimeScale);
        else if (elapsed < static_cast<double>(kMinimumAdvance))
            next = old + static_cast<double>(kMinimumAdvance * m_TimeScale);
        else if (std::fabs(m_TimeScale - 1.0f) <= kTimeScaleOneTolerance)
            next = now - m_ZeroTime;
        else
            next = old + static_cast<double>(m_TimeScale * static_cast<float>(elapsed));
    }

    m_FrameTime.m_PreviousTime = old;
    m_FrameTime.m_Time = next;
    m_FrameTime.m_Delta = static_cast<float>(next - old);
    // A time scale of zero gives a zero delta, which the guard keeps out of the division.
    m_FrameTime.m_InverseDelta = m_FrameTime.m_Delta > kInverseDeltaGuard ? 1.0f / m_FrameTime.m_Delta : 1.0f;

    // From zero the weight goes 0.2, 0.36, 0.488 towards 1. The first blend factor is therefore
    // 0.2 / 0.2 = 1, so the smoothed delta starts at the frame's own delta and not near zero.
    m_FrameTime.m_SmoothWeight = m_FrameTime.m_SmoothWeight * kSmoothingDecay + kSmoothingFactor;
    const float k = kSmoothingFactor / m_FrameTime.m_SmoothWeight;
    m_FrameTime.m_SmoothDelta = (1.0f - k) * m_FrameTime.m_SmoothDelta + k * m_FrameTime.m_Delta;

    m_ActiveTime = m_FrameTime;
    // Real time beyond the maximum step is dropped here: the next frame is
    // measured from the new zero time.
    m_ZeroTime = now - next;

    if (m_NominalNextAdvance)
    {
        m_NominalNextAdvance = false;
        // The frame after a nominal step takes its delta unsmoothed.
        m_FrameTime.m_SmoothWeight = 0.0f;
    }
}

bool TimeManager::NextFixedStep()
{
    const double next = m_FixedTime.m_Time + static_cast<double>(m_FixedTime.m_Delta);
    // With a step of 0.02 and the frame at 0.05, the calls after a reset run at 0, 0.02 and 0.04,
    // then answer false because 0.06 lies ahead of the frame.
    if (next > m_FrameTime.m_Time && !m_FirstFixedStep)
    {
        m_ActiveTime = m_FrameTime;
        m_InFixedStep = false;
        return false;
    }

    m_FixedTime.m_PreviousTime = m_FixedTime.m_Time;
    // The first step after a reset runs at the unchanged fixed time.
    if (!m_FirstFixedStep)
        m_FixedTime.m_Time = next;
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedStep = false;
    return true;
}

void TimeManager::NotifyLevelLoaded()
{
    // Added to the frame time, this gives zero at the moment of the load; the frame clock itself
    // keeps its value.
    m_LevelLoadOffset = -m_FrameTime.m_Time;
    m_SkipNextAdvance = true;
    m_NominalNextAdvance = true;
}

void TimeManager::NotifyPauseChanged()
{
    // The next moving frame ignores measured time and sets a new zero time, so the length of a
    // pause does not show up as a jump.
    m_NominalNextAdvance = true;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    // Reads the clock anew on each call, so it moves on within a frame, unlike m_UnscaledTime.
    return GetTimeSinceStartup() - m_StartupTime;
}

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // These names, spaces included, are the keys in stored data; the safe reader matches fields by
    // them.
    transfer.Transfer(m_FixedTime.m_Delta, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
}

ORVAN_IMPLEMENT_SERIALIZE(TimeManager)
// Also reachable directly, for the records that embed or copy the manager.
template void TimeManager::Transfer(StreamWriteTransfer&);
template void TimeManager::Transfer(StreamReadTransfer&);
template void TimeManager::Transfer(ReferenceRemapTransfer&);
template void TimeManager::Transfer(TypeTreeBuildTransfer&);
template void TimeManager::Transfer(StreamReadSwapTransfer&);
template void TimeManager::Transfer(TypeTreeReadTransfer&);

TimeManager* GetTimeManager()
{
    // The cast is unchecked and relies on this slot holding a TimeManager.
    return static_cast<TimeManager*>(GetGlobalManager(ManagerContext::kTimeManager));
}

void RegisterTimeManagerClass()
{
    RegisterClassCallbacks(TimeManager::kClassID, &ObjectClass<TimeManager>::RegisterRTTI, nullptr, nullptr, nullptr);
}
