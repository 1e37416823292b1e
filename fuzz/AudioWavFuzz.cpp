// Arbitrary bytes as a wav sound (see AudioDecodeFuzz.h).

#include "AudioDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OpenBothWays(data, size, AudioKit::SOUND_TYPE_WAV);
    return 0;
}
