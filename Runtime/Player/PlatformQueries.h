#pragma once
// Small answers about the running player: the runtime platform, the ISO code
// of a system language, the target frame rate, two input capabilities, the
// frame-timing record, a short sleep and the shader property id of a script
// string. Any thread; the script-string query needs a thread attached to
// the script runtime.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

// The runtime platform number: always the iPhone player.
constexpr std::int32_t kRuntimePlatformIPhonePlayer = 8;
std::int32_t GetRuntimePlatform();

// The two-letter ISO 639-1 code of a system language number (0 to 39); the
// empty text for any other number.
const char* SystemLanguageToISOCode(std::int32_t language);

// -1 (no target): nothing in this player sets one, so the display link runs
// at its default rate.
std::int32_t GetTargetFrameRate();

// Both true on this platform.
bool InputCapabilityA();
bool InputCapabilityB();

// The engine's frame-timing record, copied by those who report a presented
// frame. Nothing in this player writes it, so it stays zero.
struct FrameTimingRecord
{
    std::uint64_t counters[4];
};
FrameTimingRecord* GetFrameTimingRecord();

// Suspends the calling thread for 0.01 seconds.
void SleepBriefly();

// The shader property id of a managed string, adding a new name: -1 for null
// and before the property-id registry exists.
std::int32_t ShaderPropertyIDFromScriptingString(ScriptingStringPtr name);
