/*
 * Matches the switch value against its accepted forms and edits a local copy of the platform
 * output settings, which goes back to the audio library in one call at the end. A refused value
 * returns before that call, so no half-made change is ever applied.
 */
#include "Classes/PlayerAudioOutput.h"

#include "Platform/Audio/AudioOutput.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace
{
void Report(const std::string& text, std::uint32_t mode)
{
    ReportLogEntry(text.c_str(), 0, "", 0, mode, 0);
}

// Whether the sound device layer lists at least one output device; asked
// through the output itself, so the answer is the one the audio library
// gets when it opens the device.
bool HasSoundDevice()
{
    // This output exists only to count drivers and is released on return; a null one counts as no
    // device.
    const std::unique_ptr<AudioKit::Output> device = AudioKit::CreateOutput(AudioKit::OUTPUTTYPE_DEVICE);
    return device != nullptr && device->GetNumDrivers() > 0;
}
} // namespace

bool ApplyAudioOutputSwitch(const std::string& value)
{
    AudioKit::PlatformOutputSettings settings = AudioKit::GetPlatformOutput();
    // sizeof counts the closing null, so the prefix length used below is 5 - 1 = 4: "wav:a.wav"
    // gives "a.wav", while a bare "wav:" falls through to the error.
    static const char kWavPrefix[] = "wav:";
    if (value == "nosound")
    {
        settings.outputType = AudioKit::OUTPUTTYPE_NOSOUND;
    }
    else if (value == "device")
    {
        if (HasSoundDevice())
        {
            settings.outputType = AudioKit::OUTPUTTYPE_DEVICE;
        }
        else
        {
            Report("Audio output: no sound device found; playing on the no-sound output", kLogModeWarning);
            settings.outputType = AudioKit::OUTPUTTYPE_NOSOUND;
        }
    }
    else if (value.rfind(kWavPrefix, 0) == 0 && value.size() > sizeof(kWavPrefix) - 1)
    {
        std::error_code ignored;
        settings.outputType = AudioKit::OUTPUTTYPE_WAVWRITER;
        settings.wavPath = std::filesystem::absolute(value.substr(sizeof(kWavPrefix) - 1), ignored).string();
        Report("Audio output: writing the sound to " + settings.wavPath, kLogModeLog);
    }
    else
    {
        Report("Audio output: unknown -audio-output '" + value + "' (nosound, wav:PATH or device)", kLogModeError);
        return false;
    }
    AudioKit::SetPlatformOutput(settings);
    return true;
}
