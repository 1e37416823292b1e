#pragma once
// Whole-file decoders for MPEG audio (libmpg123's feed API, which skips tags
// and searches for the first frame) and Ogg Vorbis (libvorbisfile over a
// memory reader). Both answer interleaved float samples.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AudioKit
{
struct DecodedAudio
{
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;  // interleaved
};

bool LooksLikeOgg(const std::uint8_t* data, std::size_t size);
bool DecodeMpeg(const std::uint8_t* data, std::size_t size, DecodedAudio* out);
bool DecodeVorbis(const std::uint8_t* data, std::size_t size, DecodedAudio* out);
} // namespace AudioKit
