#pragma once
// The output backends' constructors, one per file, and what they share.

#include "Platform/Audio/AudioOutput.h"

#include <cstdint>

namespace AudioKit
{
enum class Pacing
{
    Clock,    // blocks as the engine's clock advances
    Stepped,  // blocks only inside advance
};

enum class Sink
{
    Discard,
    Memory,
    WavFile,
};

std::unique_ptr<Output> CreateSoftwareOutput(int outputType, Pacing pacing, Sink sink,
                                             const PlatformOutputSettings& settings);
std::unique_ptr<Output> CreateDeviceOutput();

// Clock pacing: the blocks due after elapsed seconds, and where rendering
// resumes when it fell further behind than the device's buffers (the rest
// is lost, as a real device would lose it).
std::uint64_t PacedBlocksDue(double elapsedSeconds, int rate, unsigned blockFrames);
std::uint64_t PacedResumeBlock(std::uint64_t due, std::uint64_t rendered, int numBlocks);

// The fake driver list and its generation (bumped by every change); false
// when no fake list is set.
bool GetPlatformFakeDrivers(std::vector<FakeDriver>& drivers, unsigned& generation);
void RunPlatformDriverListHook();

// A stable GUID made from a driver name (FNV-1a over the bytes, spread over
// the 16 bytes), for drivers that have no identity of their own.
GUID MakeDriverGUID(const char* name);
void CopyDriverName(const std::string& source, char* name, int namelen);
} // namespace AudioKit
