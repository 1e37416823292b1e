#pragma once
// The sound of a built-in clip, made by the builder: an "audioSource" is
//   {"tones": [frequencies in Hz, played one after the other, each for an
//    equal share of the time], "seconds": length, "rate": frames per second
//    (8000 to 96000), "channels": 1 or 2, optional "level": peak, above 0
//    up to 1 (0.25)}
// and becomes the bytes of a 16-bit PCM WAV file. Each tone fades in and
// out over a few milliseconds, so the joins do not click.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

struct ToneSound
{
    std::vector<std::uint8_t> wav;
    std::int32_t rate = 0;
    std::int32_t channels = 0;
    std::int32_t frames = 0;
};

// False with a reason (": expected ...", to follow the entry's path).
[[nodiscard]] bool CheckToneDescription(const rapidjson::Value& description, std::string* reason);
// The sound of a checked description.
ToneSound MakeToneSound(const rapidjson::Value& description);
