#pragma once
// Fixtures of the media library's tests, benchmark and fuzz seeds: the
// writers of sound files and tags (Tools/MediaWriters), transcodes, and
// measures of decoded audio.

#include "Tools/MediaWriters/MediaWriters.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVAudioSettings;

namespace MediaTest
{
using MediaWriters::Tags;
using MediaWriters::Tone;
using MediaWriters::WriteMp3;
using MediaWriters::WriteTags;
using MediaWriters::WriteWav16;

struct Pcm
{
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
    std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};
// Runs an asset's reader into a writer of those settings as the
// music-library plug-in's pump does; the writer's final status (0, unknown,
// when the reader or writer could not be set up).
int Transcode(const std::string& url, const std::string& outPath, const AVAudioSettings& settings,
              const char* fileType);

// A 16-bit PCM WAV file as written (header fields and data); empty on error.
Pcm ReadWav16(const std::string& path);
// The frequency of a mono tone by its rising zero crossings, and its RMS
// level (full scale 1).
double ToneFrequency(const std::vector<std::int16_t>& mono, int rate);
double RmsLevel(const std::vector<std::int16_t>& mono);
} // namespace MediaTest
