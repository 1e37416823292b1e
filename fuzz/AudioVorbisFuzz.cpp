// Arbitrary bytes as a vorbis sound (see AudioDecodeFuzz.h).

#include "AudioDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OpenBothWays(data, size, AudioKit::SOUND_TYPE_OGGVORBIS);
    return 0;
}
