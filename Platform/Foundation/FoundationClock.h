#pragma once
// The one clock behind every delay and wall-clock reading of the Foundation
// stand-in: CFAbsoluteTimeGetCurrent, a thread's sleep and the delayed
// submissions of the dispatch queues. By default the system's real time;
// tests install a manual clock, whose sleeps move it forward at once, so
// nothing waits for time. Any thread.

// Seconds between 1970-01-01 and 2001-01-01 00:00 UTC (the reference date).
inline constexpr double kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

class FoundationClock
{
public:
    virtual ~FoundationClock() = default;
    // Wall-clock seconds since the reference date.
    virtual double absoluteTime() = 0;
    // Blocks the calling thread for the interval; nothing for 0 or less.
    virtual void sleepForTimeInterval(double seconds) = 0;
};

// The clock in use; SetFoundationClock(nullptr) returns to the system clock.
// The clock installed must outlive every use of it.
FoundationClock& GetFoundationClock();
void SetFoundationClock(FoundationClock* clock);

// A clock that moves only when told: a sleep moves it by the interval and
// returns at once. Locked, so background queues may sleep on it.
class FoundationManualClock final : public FoundationClock
{
public:
    explicit FoundationManualClock(double start = 0.0) : m_Now(start) {}
    double absoluteTime() override;
    void sleepForTimeInterval(double seconds) override;
    void setAbsoluteTime(double seconds);
    void advance(double seconds);
    // Sum of every interval slept on this clock.
    double sleptSeconds();

private:
    double m_Now;
    double m_Slept = 0.0;
};

// CFAbsoluteTimeGetCurrent.
double CFAbsoluteTimeGetCurrent();
// [NSThread sleepForTimeInterval:]
void NSThreadSleepForTimeInterval(double seconds);
