// Any bytes as a song file through the asset reader into the writer's
// conversion to a 22050 Hz mono 16-bit WAV, as the music-library plug-in's
// export pumps them. A completed export must hold round(n x 22050 / rate)
// frames of the n frames read.
//
// Input: byte 0 picks the file's extension (odd: mp3, even: wav), the rest is
// the file.

#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Tests/Support/TempFolderAtExit.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::string folder = MakeTempFolderRemovedAtExit("orvan-fuzz-export");
    if (folder.empty())
        std::abort();
    const std::string base = folder + "/song";
    const std::string source = base + ((data[0] & 1) ? ".mp3" : ".wav");
    const std::string target = base + "-out.wav";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL(source);
    auto reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    if (reader == nullptr)
        return 0;
    auto output = AVAssetReaderAudioMixOutput::assetReaderAudioMixOutputWithAudioTracks(asset->tracks(), nullptr);
    reader->addOutput(output);
    AVAudioSettings settings;
    settings.numbers = {{AVFormatIDKey, kAudioFormatLinearPCM}, {AVSampleRateKey, 22050}, {AVNumberOfChannelsKey, 1},
                        {AVLinearPCMBitDepthKey, 16}};
    auto writer = AVAssetWriter::assetWriterWithPath(target, AVFileTypeWAVE, nullptr);
    auto input = AVAssetWriterInput::assetWriterInputWithMediaType(settings);
    if (writer == nullptr || !writer->canAddInput(*input))
        std::abort();
    writer->addInput(input);
    writer->startWriting();
    reader->startReading();
    std::uint64_t frames = 0;
    int rate = 0;
    while (input->isReadyForMoreMediaData())
    {
        CMSampleBufferPtr buffer = output->copyNextSampleBuffer();
        if (buffer == nullptr)
            break;
        frames += buffer->frames();
        rate = buffer->rate;
        if (!input->appendSampleBuffer(*buffer))
            break;
    }
    input->markAsFinished();
    writer->finishWriting();
    if (writer->status() == AVAssetWriterStatusCompleted && rate > 0)
    {
        const std::uint64_t expected = static_cast<std::uint64_t>(std::llround(frames * 22050.0 / rate));
        if (std::filesystem::file_size(target) != 44 + expected * 2)
            std::abort();
    }
    return 0;
}
