#pragma once
// Compressed fixtures made by the tests: an MP3 tone from libmp3lame behind
// an ID3v2 tag, and an Ogg Vorbis tone from libvorbisenc.

#include <cstdint>
#include <vector>

namespace AudioKitTest
{
std::vector<float> Tone(float frequency, int rate, int frames, float amplitude = 0.5f);
std::vector<std::uint8_t> EncodeMp3(const std::vector<float>& mono, int rate, bool id3Tag);
std::vector<std::uint8_t> EncodeOgg(const std::vector<float>& mono, int rate);
} // namespace AudioKitTest
