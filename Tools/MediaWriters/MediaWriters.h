#pragma once
// Writers of the sound files the media library reads, for the demo songs
// tool and the media tests' fixtures: tones, MP3 files by libmp3lame (with
// the info frame that makes decoding exact), 16-bit PCM WAV files, and tags
// written by TagLib.

#include <cstdint>
#include <string>
#include <vector>

namespace MediaWriters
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
} // namespace MediaWriters
