#pragma once
// Fixtures of the media library's tests, benchmark and fuzz seeds: tones,
// MP3 files by libmp3lame (with the info frame that makes decoding exact),
// 16-bit WAV files, tags written by TagLib, and measures of decoded audio.

#include <cstdint>
#include <string>
#include <vector>

struct AVAudioSettings;

namespace MediaTest
{
struct Tags
{
    std::string title, artist, album, genre, composer;
};

// Interleaved frames of a sine of that frequency, the same on every channel.
std::vector<float> Tone(float frequency, int rate, int frames, int channels, float amplitude);
bool WriteMp3(const std::string& path, const std::vector<float>& interleaved, int rate, int channels);
bool WriteWav16(const std::string& path, const std::vector<std::int16_t>& interleaved, int rate, int channels);
bool WriteTags(const std::string& path, const Tags& tags);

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
