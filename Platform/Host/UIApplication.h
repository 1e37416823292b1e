#pragma once
// Stand-in for the device's application object, as far as the engine asks:
// the shared instance and the system idle timer (enabled unless disabled, as
// on the device). Any thread.

#include <atomic>

class UIApplication
{
public:
    static UIApplication& sharedApplication();

    bool idleTimerDisabled() const { return m_IdleTimerDisabled.load(); }
    void setIdleTimerDisabled(bool disabled) { m_IdleTimerDisabled.store(disabled); }

private:
    UIApplication() = default;

    std::atomic<bool> m_IdleTimerDisabled{false};
};
