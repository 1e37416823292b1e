#include "MediaFixtures.h"

#include "Platform/MediaLibrary/AVAssetReaderWriter.h"

#include <lame/lame.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace MediaTest
{
std::vector<float> Tone(float frequency, int rate, int frames, int channels, float amplitude)
{
    std::vector<float> out(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
    {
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
        right[i] = interleaved[static_cast<std::size_t>(i) * channels + (channels - 1)];
    }
    std::vector<unsigned char> buffer(static_cast<std::size_t>(frames) * 5 / 4 + 7200 + 16384);
    int written = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), frames, buffer.data(),
                                                static_cast<int>(buffer.size()));
    std::size_t at = static_cast<std::size_t>(std::max(written, 0));
    at += static_cast<std::size_t>(lame_encode_flush(lame, buffer.data() + at, static_cast<int>(buffer.size() - at)));
    buffer.resize(at);
    // The info frame at the start carries the encoder delay and padding.
    std::vector<unsigned char> info(2880);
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
    le32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    le32(out, 16);
    le16(out, 1);
    le16(out, static_cast<std::uint16_t>(channels));
    le32(out, static_cast<std::uint32_t>(rate));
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
    const auto text = [](const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); };
    TagLib::PropertyMap properties;
    properties.insert("TITLE", TagLib::StringList(text(tags.title)));
    properties.insert("ARTIST", TagLib::StringList(text(tags.artist)));
    properties.insert("ALBUM", TagLib::StringList(text(tags.album)));
    properties.insert("GENRE", TagLib::StringList(text(tags.genre)));
    properties.insert("COMPOSER", TagLib::StringList(text(tags.composer)));
    file.file()->setProperties(properties);
    return file.save();
}

int Transcode(const std::string& url, const std::string& outPath, const AVAudioSettings& settings, const char* fileType)
{
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL(url);
    auto reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    if (reader == nullptr)
        return AVAssetWriterStatusUnknown;
    auto output = AVAssetReaderAudioMixOutput::assetReaderAudioMixOutputWithAudioTracks(asset->tracks(), nullptr);
    reader->addOutput(output);
    auto writer = AVAssetWriter::assetWriterWithPath(outPath, fileType, nullptr);
    auto input = AVAssetWriterInput::assetWriterInputWithMediaType(settings);
    if (writer == nullptr || !writer->canAddInput(*input))
        return AVAssetWriterStatusUnknown;
    writer->addInput(input);
    writer->startWriting();
    reader->startReading();
    while (input->isReadyForMoreMediaData())
    {
        CMSampleBufferPtr buffer = output->copyNextSampleBuffer();
        if (buffer == nullptr || !input->appendSampleBuffer(*buffer))
            break;
    }
    input->markAsFinished();
    writer->finishWriting();
    return writer->status();
}

Pcm ReadWav16(const std::string& path)
{
    Pcm pcm;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto le16 = [&](std::size_t at) { return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8); };
    const auto le32 = [&](std::size_t at) { return le16(at) | le16(at + 2) << 16; };
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || le16(20) != 1 || le16(34) != 16 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0)
        return pcm;
    const std::uint32_t dataBytes = le32(40);
    if (dataBytes > bytes.size() - 44)
        return pcm;
    pcm.channels = static_cast<int>(le16(22));
    pcm.rate = static_cast<int>(le32(24));
    pcm.samples.resize(dataBytes / 2);
    std::memcpy(pcm.samples.data(), bytes.data() + 44, pcm.samples.size() * 2);
    return pcm;
}

double ToneFrequency(const std::vector<std::int16_t>& mono, int rate)
{
    // Between the first and last rising crossing, skipping the edges.
    std::size_t first = 0, last = 0, count = 0;
    for (std::size_t i = 1; i < mono.size(); ++i)
        if (mono[i - 1] < 0 && mono[i] >= 0)
        {
            if (count == 0)
                first = i;
            last = i;
            ++count;
        }
    if (count < 2)
        return 0.0;
    return (count - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

double RmsLevel(const std::vector<std::int16_t>& mono)
{
    if (mono.empty())
        return 0.0;
    double sum = 0.0;
    for (std::int16_t s : mono)
        sum += (s / 32768.0) * (s / 32768.0);
    return std::sqrt(sum / mono.size());
}
} // namespace MediaTest
