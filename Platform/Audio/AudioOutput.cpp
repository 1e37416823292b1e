/*
 * Keeps the process-wide output settings, fake drivers and driver-list hook behind one mutex, and
 * turns an output type into a concrete Output. The setters and getters copy whole values under the
 * lock, so callers hold no reference into the shared state. CreateOutput works from such a copy
 * and picks pacing and sink for the software kinds.
 */
#include "Platform/Audio/AudioOutput.h"

#include "Platform/Audio/OutputInternal.h"

#include <mutex>

namespace AudioKit
{
namespace
{
struct PlatformState
{
    std::mutex lock;
    PlatformOutputSettings settings;
    bool hasFakes = false;
    std::vector<FakeDriver> fakes;
    unsigned fakeGeneration = 0;
    void (*driverListHook)(void*) = nullptr;
    void* driverListContext = nullptr;
};

// A function-local static is built on first use, so a call from another file's static initializer
// finds it ready.
PlatformState& GetPlatformState()
{
    static PlatformState s_State;
    return s_State;
}
} // namespace

void SetPlatformOutput(const PlatformOutputSettings& settings)
{
    PlatformState& state = GetPlatformState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.settings = settings;
}

PlatformOutputSettings GetPlatformOutput()
{
    PlatformState& state = GetPlatformState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.settings;
}

void SetPlatformFakeDrivers(const std::vector<FakeDriver>& drivers)
{
    PlatformState& state = GetPlatformState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.hasFakes = true;
    state.fakes = drivers;
    // Clearing bumps the count too, so comparing generations reveals a swap even when the new list
    // equals the old.
    ++state.fakeGeneration;
}

void ClearPlatformFakeDrivers()
{
    PlatformState& state = GetPlatformState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.hasFakes = false;
    state.fakes.clear();
    ++state.fakeGeneration;
}

void SetPlatformDriverListHook(void (*hook)(void* context), void* context)
{
    PlatformState& state = GetPlatformState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.driverListHook = hook;
    state.driverListContext = context;
}

void RunPlatformDriverListHook()
{
    PlatformState& state = GetPlatformState();
    void (*hook)(void*) = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        hook = state.driverListHook;
        context = state.driverListContext;
    }
    // Called after the lock is released: the mutex is not recursive, and a hook that set fake
    // drivers would otherwise block on it.
    if (hook != nullptr)
        hook(context);
}

bool GetPlatformFakeDrivers(std::vector<FakeDriver>& drivers, unsigned& generation)
{
    PlatformState& state = GetPlatformState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Written before the early return, so a caller also sees the change made by
    // ClearPlatformFakeDrivers.
    generation = state.fakeGeneration;
    if (!state.hasFakes)
        return false;
    drivers = state.fakes;
    return true;
}

const std::vector<float>& Output::captured() const
{
    // Static, so the returned reference stays valid after the call.
    static const std::vector<float> s_None;
    return s_None;
}

std::unique_ptr<Output> CreateOutput(int outputType)
{
    const PlatformOutputSettings settings = GetPlatformOutput();
    // Resolved once: if the setting is itself AUTODETECT, the switch falls to default and the
    // caller gets null.
    if (outputType == OUTPUTTYPE_AUTODETECT)
        outputType = settings.outputType;
    switch (outputType)
    {
    case OUTPUTTYPE_NOSOUND:
        return CreateSoftwareOutput(outputType, Pacing::Clock, Sink::Discard, settings);
    case OUTPUTTYPE_WAVWRITER:
        return CreateSoftwareOutput(outputType, Pacing::Clock, Sink::WavFile, settings);
    case OUTPUTTYPE_CAPTURE:
        return CreateSoftwareOutput(outputType, Pacing::Stepped, Sink::Memory, settings);
    case OUTPUTTYPE_WAVWRITER_NRT:
        return CreateSoftwareOutput(outputType, Pacing::Stepped, Sink::WavFile, settings);
    case OUTPUTTYPE_DEVICE:
        return CreateDeviceOutput();
    default:
        return nullptr;
    }
}
} // namespace AudioKit
