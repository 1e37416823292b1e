#pragma once
// TimeManager: the global manager (table slot 7) that owns game time: the
// per-frame clock, the fixed-step clock, the time scale, the frame counters
// and the real-time bookkeeping. Every reading of real time goes through
// GetTimeSinceStartup, so a test or headless host steps time by installing
// its own clock.
//
// The frame loop calls AdvanceFrame once at the start of every frame, then
// NextFixedStep until it answers false, running one fixed step per true.
// Everything else reads the active clock, which is the frame clock outside
// fixed steps and the fixed clock during one.
//
// Main thread only; no locks. Out-of-range settings are repaired by
// CheckConsistency, never reported.

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

// One clock.
struct TimeRecord
{
    double m_Time = 0.0;
    double m_PreviousTime = 0.0;
    float m_Delta = 0.0f;
    float m_SmoothDelta = 0.0f;
    float m_SmoothWeight = 0.0f;
    float m_InverseDelta = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(TimeManager, GlobalGameManager, 5, "TimeManager", false)
    // "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale".
    ORVAN_DECLARE_SERIALIZE(TimeManager)

public:
    static constexpr float kNominalStep = 0.02f;
    static constexpr float kMinimumAdvance = 1e-5f;
    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;

    // Sets the fixed clock's smoothed and inverse delta from the timestep.
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Clamps the fixed timestep into [0.0001, 10] and keeps the maximum
    // timestep at least as large.
    void CheckConsistency() override;
    // The serialized defaults: fixed timestep 0.02, time scale 1, maximum
    // timestep 1/3.
    void Reset() override;

    // Appended after the GlobalGameManager operations. Once per frame, before
    // any script runs.
    virtual void AdvanceFrame();

    // Starts game time over; playing gives the first frame the nominal delta.
    void ResetTime(bool playing);
    // True when one more fixed step is to run now; the caller runs the step
    // and asks again until false.
    bool NextFixedStep();
    // After a scene load was integrated: the next frame leaves the clocks
    // standing, the one after advances by the nominal step.
    void NotifyLevelLoaded();
    // On every change of the player's pause state, so the frame clock does
    // not jump over the time spent paused.
    void NotifyPauseChanged();
    // Real seconds since the last ResetTime, computed now.
    double GetRealtimeSinceStartup() const;

    // The active clock (what scripts and the input axes read).
    const TimeRecord& GetActiveTimeRecord() const { return m_ActiveTime; }
    const TimeRecord& GetFrameTimeRecord() const { return m_FrameTime; }
    const TimeRecord& GetFixedTimeRecord() const { return m_FixedTime; }
    double GetCurTime() const { return m_ActiveTime.m_Time; }
    float GetDeltaTime() const { return m_ActiveTime.m_Delta; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDelta; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InverseDelta; }
    double GetFixedTime() const { return m_FixedTime.m_Time; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_Delta; }
    double GetFrameTime() const { return m_FrameTime.m_Time; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    double GetLevelLoadOffset() const { return m_LevelLoadOffset; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_Time + m_LevelLoadOffset; }
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    bool IsInFixedStep() const { return m_InFixedStep; }

    // The serialized settings, for loading and for tools; scripts cannot set
    // them. Values are taken as given: CheckConsistency repairs them.
    void SetFixedDeltaTime(float fixedTimestep) { m_FixedTime.m_Delta = fixedTimestep; }
    void SetMaximumDeltaTime(float maximumTimestep) { m_MaximumTimestep = maximumTimestep; }
    void SetTimeScale(float timeScale) { m_TimeScale = timeScale; }

protected:
    explicit TimeManager(MemoryLabel label);
    ~TimeManager() override = default;

private:
    TimeRecord m_FixedTime;
    TimeRecord m_FrameTime;
    TimeRecord m_ActiveTime;
    bool m_SkipNextAdvance = false;
    bool m_NominalNextAdvance = false;
    bool m_FirstFixedStep = false;
    int m_FrameCount = 0;
    int m_RenderedFrameCount = 0;
    double m_ZeroTime = 0.0;
    double m_StartupTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_UnscaledTime = 0.0;
    double m_UnscaledDeltaTime = 0.0;
    bool m_InFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = kDefaultMaximumTimestep;
};

// Slot 7 of the global manager table; null before the managers are loaded.
TimeManager* GetTimeManager();

// Enters TimeManager into the class registration table (class id 5).
void RegisterTimeManagerClass();
