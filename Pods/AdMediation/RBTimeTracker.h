#pragma once
// Measures active time across pauses, on the wall clock (seconds since the
// reference date through the Foundation clock, so a change of the device's
// clock changes what is measured). start and stop each succeed once per
// tracker; a second call raises an internal-inconsistency exception and
// changes nothing. Any thread: every operation takes the tracker's lock.

#include <mutex>

class RBTimeTracker
{
public:
    RBTimeTracker() = default;

    void start();
    void stop();
    void pause();
    void resume();

    double activeTime() const;
    bool isPaused() const;
    bool isStopped() const;
    bool isStarted() const;
    double currentTime() const;

private:
    mutable std::recursive_mutex m_Lock;
    double m_ActiveTime = 0.0;
    double m_StartTime = 0.0;
    bool m_IsStopped = false;
    bool m_IsStarted = false;
    bool m_IsPaused = false;
};
