/*
 * Answers platform questions mostly from constants and one static record. Only the sleep and the
 * shader property lookup call into other engine code.
 */
#include "Runtime/Player/PlatformQueries.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

namespace
{
// The position is the language number, so reordering or inserting entries changes every later
// answer: 10 gives "en" and 22 gives "ja".
constexpr const char* kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl",  // 0-9
    "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",  // 10-19
    "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro",  // 20-29
    "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",  // 30-39
};
constexpr std::int32_t kLanguageCount = std::int32_t(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]));

constexpr std::int32_t kNoTargetFrameRate = -1;
constexpr double kBriefSleepSeconds = 0.01;

FrameTimingRecord s_FrameTimingRecord = {};
} // namespace

std::int32_t GetRuntimePlatform()
{
    return kRuntimePlatformIPhonePlayer;
}

const char* SystemLanguageToISOCode(std::int32_t language)
{
    if (language < 0 || language >= kLanguageCount)
        return "";
    return kLanguageCodes[language];
}

std::int32_t GetTargetFrameRate()
{
    return kNoTargetFrameRate;
}

bool InputCapabilityA()
{
    return true;
}

bool InputCapabilityB()
{
    return true;
}

FrameTimingRecord* GetFrameTimingRecord()
{
    // Every caller gets the same record, which has static storage and must not be freed.
    return &s_FrameTimingRecord;
}

void SleepBriefly()
{
    Thread::Sleep(kBriefSleepSeconds);
}

std::int32_t ShaderPropertyIDFromScriptingString(ScriptingStringPtr name)
{
    if (IsScriptingStringNull(name))
        return -1;
    // The temporary UTF-8 string lives until the end of this full expression, so its c_str pointer
    // stays valid throughout Lookup.
    return ShaderPropertyID::Lookup(ScriptingStringToUTF8(name).c_str());
}
