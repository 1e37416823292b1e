// Any bytes as a movie file through the asset and the asset reader's video
// track output, as texture playback reads it: every frame handed out is a
// BGRA pixel buffer within the frame-size limit, in the reader's time range.
//
// Input: byte 0 sets the time range (0: all of the movie; n: from n tenths
// of a second, for n tenths), the rest is the file.

#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Platform/MediaLibrary/MovieCodecs.h"
#include "Tests/Support/TempFolderAtExit.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::string folder = MakeTempFolderRemovedAtExit("orvan-fuzz-movie");
    if (folder.empty())
        std::abort();
    const std::string path = folder + "/movie.mkv";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL(path);
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    auto reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    if (reader == nullptr || video.empty())
        return 0;
    CMTimeRange range = {kCMTimeZero, kCMTimePositiveInfinity};
    if (data[0] != 0)
        range = CMTimeRangeMake(CMTimeMake(data[0], 10), CMTimeMake(data[0], 10));
    reader->timeRange = range;
    auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video.front(), nullptr);
    if (!reader->canAddOutput(*output))
        std::abort();
    reader->addOutput(output);
    if (!reader->startReading())
        return 0;
    // A movie of many tiny frames would take long: a few hundred tell enough.
    for (int frames = 0; frames < 256; ++frames)
    {
        CMSampleBufferPtr buffer = output->copyNextSampleBuffer();
        if (buffer == nullptr)
            break;
        const CVPixelBuffer* image = CMSampleBufferGetImageBuffer(*buffer);
        if (image == nullptr ||
            !MediaCodecs::MovieFrameSizeAllowed(std::int64_t(CVPixelBufferGetWidth(image)),
                                                std::int64_t(CVPixelBufferGetHeight(image))) ||
            CVPixelBufferGetPixelFormatType(image) != kCVPixelFormatType_32BGRA)
            std::abort();
        if (data[0] != 0 && !CMTimeRangeContainsTime(range, buffer->presentationTimeStamp))
            std::abort();
    }
    reader->cancelReading();
    return 0;
}
