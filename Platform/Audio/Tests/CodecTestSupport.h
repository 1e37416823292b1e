#pragma once
// Compressed fixtures made by the tests: an MP3 tone from libmp3lame behind
// an ID3v2 tag, and an Ogg Vorbis tone from libvorbisenc.

#include <cstdint>
#include <vector>

namespace AudioKitTest
{
std::vector<float> Tone(float frequency, int rate, int frames, float amplitude = 0.5f);
std::vector<std::uint8_t> EncodeMp3(const std::vector<float>& mono, int rate, bool id3Tag);
// seconds of a tone at 32 kbit/s, without tags: one second encoded once and
// repeated, since MP3 frames that start a stream stand alone. Cheap to make
// at any length.
std::vector<std::uint8_t> LongMp3(int rate, int seconds);
std::vector<std::uint8_t> EncodeOgg(const std::vector<float>& mono, int rate);
} // namespace AudioKitTest
