#pragma once
// Our bounded RIFF/WAVE reader: 8/16/24/32-bit integer and 32-bit float
// samples, the extensible header, LIST and other chunks skipped, odd chunk
// sizes padded, a data size of zero or past the end taken as "to the end",
// and truncated files cut to their whole frames. Every read is checked
// against the buffer; nothing else is trusted.

#include <cstddef>
#include <cstdint>

namespace AudioKit
{
struct WavInfo
{
    int format = 0;  // SOUND_FORMAT_*; 8-bit data is unsigned in the file
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::size_t dataOffset = 0;
    std::size_t frames = 0;          // whole frames present
    std::size_t declaredBytes = 0;   // the data chunk's stated size (0: to the end)
};

// True when data holds a WAVE file we can play; info describes its samples.
bool ReadWavHeader(const std::uint8_t* data, std::size_t size, WavInfo* info);
} // namespace AudioKit
