#pragma once
// Test support for the frame managers: the object model started with the
// real time, delayed-call and input managers registered (not stand-ins),
// one of each placed in its manager slot, and a stepped clock installed as
// the engine's time source.

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/TimeManager.h"

#include <gtest/gtest.h>

#include <cstdint>

// The engine clock under test control: time moves only when told to.
class SteppedClock
{
public:
    // Installs itself; the engine clock reads 0 right after.
    void Install();
    // Restores the system clock.
    void Uninstall();
    void Advance(double seconds);

private:
    static std::uint64_t Read(void* userData);
    std::uint64_t m_Nanoseconds = 1'000'000'000;
};

class FrameManagersTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame's clock step: real time moves by seconds, then AdvanceFrame.
    void AdvanceFrame(double seconds);

    SteppedClock m_Clock;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    InputManager* m_Input = nullptr;
};
