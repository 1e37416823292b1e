/*
 * Turns sound files into numbers a test can compare: a song is pumped through an asset reader into
 * a writer, and the WAV that comes out is loaded and reduced to a pitch and a level. The steps
 * chain through files and sample vectors and share no state. Failures come back as a status, an
 * empty Pcm or 0.0, so the caller has to check.
 */
#include "MediaFixtures.h"

#include "Platform/MediaLibrary/AVAssetReaderWriter.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace MediaTest
{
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
    // A null buffer or a refused append ends the pump; either way the input is marked finished
    // before the writer closes its file.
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
    // The size test comes first because the fixed offsets after it need 44 bytes. A file with
    // another chunk before "data" gives an empty Pcm.
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || le16(20) != 1 || le16(34) != 16 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0)
        return pcm;
    const std::uint32_t dataBytes = le32(40);
    // The subtraction cannot wrap: at least 44 bytes are known to be there.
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
    // N crossings enclose N - 1 periods: crossings at 100, 200 and 300 at 44100 Hz give 2 * 44100
    // / 200 = 441 Hz.
    return (count - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

double RmsLevel(const std::vector<std::int16_t>& mono)
{
    if (mono.empty())
        return 0.0;
    double sum = 0.0;
    // -32768 maps to -1, so a sine of amplitude 0.5 measures about 0.354.
    for (std::int16_t s : mono)
        sum += (s / 32768.0) * (s / 32768.0);
    return std::sqrt(sum / mono.size());
}
} // namespace MediaTest
