/*
 * Checks a JSON tone description and renders it as a complete WAV file in memory.
 * CheckToneDescription must pass first: MakeToneSound reads the members without testing them
 * again, and its integer arithmetic relies on the limits checked there. Rendering writes a 44-byte
 * header, then the samples frame by frame, through little-endian helpers that append to the same
 * byte vector.
 */
#include "Tools/DataBuilder/ToneSound.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDefaultLevel = 0.25;
constexpr double kFadeSeconds = 0.005;

double Level(const rapidjson::Value& description)
{
    return description.HasMember("level") ? description["level"].GetDouble() : kDefaultLevel;
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Low byte first, as WAV needs on every host: 0x1234 is stored as 34 12. Bits above the low 16
    // are dropped.
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}
} // namespace

bool CheckToneDescription(const rapidjson::Value& d, std::string* reason)
{
    const auto fail = [reason](const char* text) {
        *reason = text;
        return false;
    };
    if (!d.IsObject())
        return fail(": expected an object with tones, seconds, rate and channels");
    // Unknown names are refused, so a misspelt optional "level" is reported instead of silently
    // giving the default.
    for (auto member = d.MemberBegin(); member != d.MemberEnd(); ++member)
    {
        const std::string name = member->name.GetString();
        if (name != "tones" && name != "seconds" && name != "rate" && name != "channels" && name != "level")
            return fail(": has a part that is not tones, seconds, rate, channels or level");
    }
    if (!d.HasMember("tones") || !d["tones"].IsArray() || d["tones"].Empty())
        return fail(".tones: expected a list of frequencies");
    for (const rapidjson::Value& tone : d["tones"].GetArray())
    {
        // The type test comes first because rapidjson's GetDouble needs a number. The same order
        // is kept for the other members below.
        if (!tone.IsNumber() || !std::isfinite(tone.GetDouble()) || tone.GetDouble() <= 0.0 || tone.GetDouble() > 20000.0)
            return fail(".tones: expected frequencies above 0 up to 20000 Hz");
    }
    if (!d.HasMember("seconds") || !d["seconds"].IsNumber() || !std::isfinite(d["seconds"].GetDouble()) ||
        d["seconds"].GetDouble() <= 0.0 || d["seconds"].GetDouble() > 600.0)
        return fail(".seconds: expected a length above 0 up to 600 s");
    if (!d.HasMember("rate") || !d["rate"].IsInt() || d["rate"].GetInt() < 8000 || d["rate"].GetInt() > 96000)
        return fail(".rate: expected 8000 to 96000 frames per second");
    if (!d.HasMember("channels") || !d["channels"].IsInt() || (d["channels"].GetInt() != 1 && d["channels"].GetInt() != 2))
        return fail(".channels: expected 1 or 2");
    if (d.HasMember("level") && (!d["level"].IsNumber() || !std::isfinite(d["level"].GetDouble()) ||
                                 d["level"].GetDouble() <= 0.0 || d["level"].GetDouble() > 1.0))
        return fail(".level: expected a peak above 0 up to 1");
    return true;
}

ToneSound MakeToneSound(const rapidjson::Value& d)
{
    ToneSound sound;
    sound.rate = d["rate"].GetInt();
    sound.channels = d["channels"].GetInt();
    // Rounding can give 0 for a very short sound: 0.00001 s at 8000 frames per second is 0.08
    // frames. At least one frame is made.
    sound.frames = std::max(1, int(std::lround(d["seconds"].GetDouble() * sound.rate)));
    const rapidjson::Value& tones = d["tones"];
    const double level = Level(d);
    // Whole frames per tone; the last tone takes the remainder. With 100 frames and 3 tones this
    // is 33, and the last gets 34. The minimum of 1 keeps the division in the sample loop from
    // being by zero when there are more tones than frames.
    const std::int32_t perTone = std::max<std::int32_t>(1, sound.frames / std::int32_t(tones.Size()));
    const double fade = kFadeSeconds * sound.rate;

    // The checked limits keep this in 32 bits: 600 s at 96000 frames, 2 channels and 2 bytes is
    // 230,400,000 bytes.
    const std::uint32_t dataBytes = std::uint32_t(sound.frames) * std::uint32_t(sound.channels) * 2u;
    std::vector<std::uint8_t>& out = sound.wav;
    out.reserve(44 + dataBytes);
    for (char c : std::string("RIFF"))
        out.push_back(std::uint8_t(c));
    // The RIFF size leaves out its own 8 bytes of tag and size, so it is the 44-byte header less
    // 8, plus the samples.
    Put32(out, 36 + dataBytes);
    for (char c : std::string("WAVEfmt "))
        out.push_back(std::uint8_t(c));
    // The format chunk: 16 bytes long, coding 1 for PCM, channels, frame rate, bytes per second,
    // bytes per frame and bits per sample.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, std::uint32_t(sound.channels));
    Put32(out, std::uint32_t(sound.rate));
    Put32(out, std::uint32_t(sound.rate * sound.channels * 2));
    Put16(out, std::uint32_t(sound.channels * 2));
    Put16(out, 16);
    for (char c : std::string("data"))
        out.push_back(std::uint8_t(c));
    Put32(out, dataBytes);
    for (std::int32_t i = 0; i < sound.frames; ++i)
    {
        // Frames left over by the division stay with the last tone. For 100 frames and 3 tones,
        // frame 99 gives 99 / 33 = 3, held to index 2, so into is 33 and length is 34.
        const std::int32_t index = std::min<std::int32_t>(i / perTone, std::int32_t(tones.Size()) - 1);
        const std::int32_t into = i - index * perTone;
        const std::int32_t length = index == std::int32_t(tones.Size()) - 1 ? sound.frames - index * perTone : perTone;
        // The smallest of full level, the rise and the fall wins. At 8000 frames per second the
        // fade is 40 frames, so frame 20 of a long tone has 0.5. A tone shorter than two fades
        // never reaches full level.
        const double envelope = std::min({1.0, double(into) / fade, double(length - into) / fade});
        const double value = level * envelope * std::sin(2.0 * M_PI * tones[index].GetDouble() * double(into) / sound.rate);
        const auto sample = std::int16_t(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
        for (std::int32_t c = 0; c < sound.channels; ++c)
            Put16(out, std::uint16_t(sample));
    }
    return sound;
}
