/*
 * Generates sine samples, encodes interleaved samples to MP3 through LAME or stores them as 16-bit
 * WAV, and tags the result through TagLib. WriteTags opens a file that already exists, so it has
 * to follow one of the two writers. The file functions report failure by returning false.
 */
#include "Tools/MediaWriters/MediaWriters.h"

#include <lame/lame.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace MediaWriters
{
std::vector<float> Tone(float frequency, int rate, int frames, int channels, float amplitude)
{
    std::vector<float> out(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
    {
        // The phase is computed in double from the frame index, so rounding does not build up over
        // a long tone.
        const float v = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * i / rate));
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(i) * channels + c] = v;
    }
    return out;
}

bool WriteMp3(const std::string& path, const std::vector<float>& interleaved, int rate, int channels)
{
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, channels);
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0)
    {
        lame_close(lame);
        return false;
    }
    const int frames = static_cast<int>(interleaved.size() / channels);
    std::vector<float> left(frames), right(frames);
    for (int i = 0; i < frames; ++i)
    {
        left[i] = interleaved[static_cast<std::size_t>(i) * channels];
        // With one channel the offset is 0 and right repeats left; in stereo, frame 3 reads
        // samples 6 and 7.
        right[i] = interleaved[static_cast<std::size_t>(i) * channels + (channels - 1)];
    }
    // LAME's worst case is 1.25 bytes per frame plus 7200; the extra 16384 leaves room for the
    // flush. 44100 frames give 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(frames) * 5 / 4 + 7200 + 16384);
    int written = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), frames, buffer.data(),
                                                static_cast<int>(buffer.size()));
    // A negative result is an error code, not a length, so it counts as zero bytes here.
    std::size_t at = static_cast<std::size_t>(std::max(written, 0));
    at += static_cast<std::size_t>(lame_encode_flush(lame, buffer.data() + at, static_cast<int>(buffer.size() - at)));
    buffer.resize(at);
    // The info frame at the start carries the encoder delay and padding.
    std::vector<unsigned char> info(2880);
    // LAME reserved this frame at the start of the stream, and its contents are final only after
    // the flush. It must be fetched before lame_close, and it overwrites the placeholder without
    // moving the audio.
    const std::size_t infoBytes = lame_get_lametag_frame(lame, info.data(), info.size());
    if (infoBytes > 0 && infoBytes <= buffer.size())
        std::memcpy(buffer.data(), info.data(), infoBytes);
    lame_close(lame);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    return static_cast<bool>(out);
}

bool WriteWav16(const std::string& path, const std::vector<std::int16_t>& interleaved, int rate, int channels)
{
    // Shifting out the low byte first gives WAV's little-endian order on any host.
    const auto le32 = [](std::ofstream& o, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            o.put(static_cast<char>(v >> (8 * i)));
    };
    const auto le16 = [](std::ofstream& o, std::uint16_t v) {
        o.put(static_cast<char>(v));
        o.put(static_cast<char>(v >> 8));
    };
    const std::uint32_t bytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    le32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    le32(out, 16);
    le16(out, 1);
    le16(out, static_cast<std::uint16_t>(channels));
    le32(out, static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    le32(out, static_cast<std::uint32_t>(rate * channels * 2));
    le16(out, static_cast<std::uint16_t>(channels * 2));
    le16(out, 16);
    out.write("data", 4);
    le32(out, bytes);
    for (std::int16_t s : interleaved)
        le16(out, static_cast<std::uint16_t>(s));
    return static_cast<bool>(out);
}

bool WriteTags(const std::string& path, const Tags& tags)
{
    TagLib::FileRef file(path.c_str());
    if (file.isNull() || file.tag() == nullptr)
        return false;
    // Without the explicit UTF8, TagLib reads a std::string as Latin-1 and garbles accents and
    // CJK.
    const auto text = [](const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); };
    TagLib::PropertyMap properties;
    properties.insert("TITLE", TagLib::StringList(text(tags.title)));
    properties.insert("ARTIST", TagLib::StringList(text(tags.artist)));
    properties.insert("ALBUM", TagLib::StringList(text(tags.album)));
    properties.insert("GENRE", TagLib::StringList(text(tags.genre)));
    properties.insert("COMPOSER", TagLib::StringList(text(tags.composer)));
    // The property map carries the composer, which TagLib's basic Tag interface has no setter for.
    // Nothing reaches the disk until save.
    file.file()->setProperties(properties);
    return file.save();
}

} // namespace MediaWriters
