#pragma once
// The output layer: where mixed blocks go and what paces the mixer.
//
// Every output renders interleaved float32 stereo blocks of the system's DSP
// buffer length by calling its Renderer, on a thread of its own (the mixer
// thread) or the device's callback thread. Kinds (AudioKitTypes.h): no-sound
// (paced by the engine's clock), capture (renders only inside advance), the
// WAV writer (float32 or 16-bit, paced or stepped like capture) and the
// machine's sound device on SDL2. Which one AUTODETECT takes is a process-
// wide platform setting (SetPlatformOutput).
//
// Tests give the capture outputs fake drivers (names, GUIDs, caps, speaker
// modes, a result for opening) and announce device-list changes with
// SetPlatformFakeDrivers; the system reports a change as callback type 0 from
// its update.
//
// Thread contract: the system calls an output on the main thread; advance is
// called by the test or offline runner on the main thread and returns once
// the blocks are rendered. After stop returns, no render runs.

#include "Platform/Audio/AudioKitTypes.h"
#include "Platform/Audio/WavWriter.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace AudioKit
{
// What the output asks for: one block of blockFrames x channels floats.
class Renderer
{
public:
    virtual void RenderBlock(float* out) = 0;

protected:
    ~Renderer() = default;
};

struct FakeDriver
{
    std::string name;
    GUID guid;
    int caps = CAPS_NONE;
    int speakerMode = SPEAKERMODE_STEREO;
    int rate = 48000;
    RESULT openResult = OK;  // what opening this driver answers
};

struct PlatformOutputSettings
{
    int outputType = OUTPUTTYPE_NOSOUND;  // what AUTODETECT picks
    std::string wavPath = "output.wav";
    WavSampleFormat wavFormat = WavSampleFormat::Float32;
};

void SetPlatformOutput(const PlatformOutputSettings& settings);
PlatformOutputSettings GetPlatformOutput();

// Fake drivers of the capture outputs (CAPTURE and WAVWRITER_NRT); an empty
// list means no driver at all. Replacing the list counts as a device-list
// change. ClearPlatformFakeDrivers returns to the one built-in driver.
void SetPlatformFakeDrivers(const std::vector<FakeDriver>& drivers);
void ClearPlatformFakeDrivers();
// Runs each time a capture output lists its fake drivers, as a device layer
// would be listing devices; null for none.
void SetPlatformDriverListHook(void (*hook)(void* context), void* context);

class Output
{
public:
    virtual ~Output() = default;

    virtual int GetOutputType() const = 0;
    virtual int GetNumDrivers() = 0;
    virtual RESULT GetDriverInfo(int id, char* name, int namelen, GUID* guid) = 0;
    virtual RESULT GetDriverCaps(int id, int* caps, int* rate, int* speakermode) = 0;
    // Prepares the driver for blocks of blockFrames; 60 when it cannot.
    virtual RESULT Open(int driver, int rate, int channels, unsigned blockFrames, int numBlocks) = 0;
    virtual RESULT Start(Renderer* renderer) = 0;
    // Returns once no render runs any more.
    virtual void Stop() = 0;
    virtual void Close() = 0;
    // True once after the driver list changed.
    virtual bool PollDeviceListChanged() { return false; }

    // Stepped outputs only (others answer 80): renders whole blocks until at
    // least frames more were produced, on the mixer thread, and returns when
    // they are done.
    virtual RESULT advance(unsigned frames)
    {
        (void)frames;
        return ERR_UNSUPPORTED;
    }
    // CAPTURE keeps every rendered sample (interleaved); others keep none.
    virtual const std::vector<float>& captured() const;
    virtual void clearCaptured() {}
};

std::unique_ptr<Output> CreateOutput(int outputType);
} // namespace AudioKit
