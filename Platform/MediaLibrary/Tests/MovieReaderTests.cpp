/*
 * Checks the movie reading path from file to pixels: a test writes a small movie into a temporary
 * folder, opens it as an asset, and pulls frames out through a reader and its track output. The
 * fixture owns the folder and the shared read loop, ReadAll, which returns the frames and reports
 * the reader's final status and error separately. The remaining tests cover time ranges, the frame
 * size limit, damaged files and asynchronous key loading.
 */
#include "Platform/Host/RunLoop.h"
#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Platform/MediaLibrary/MovieCodecs.h"
#include "Tests/Support/MovieWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
// In each colour the red and blue values differ, so frames delivered with those two channels
// swapped would fail IsFlat.
const TestMovieColour kRed{200, 10, 20};
const TestMovieColour kGreen{5, 180, 40};
const TestMovieColour kBlue{30, 60, 250};

// Gives each test its own folder, so file names such as three.mkv can repeat between tests.
class MovieReaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern must be a writable string,
        // and afterwards it holds the real folder path. If it fails, the fatal assertion leaves
        // SetUp and the test body does not run.
        std::string pattern = (fs::temp_directory_path() / "orvan-movies-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // The error_code overload reports a failed removal through its argument instead of
        // throwing, so leftover files do not fail a test.
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
        MainRunLoop::main().reset();
    }

    // A write error is recorded without stopping the test, and the path is returned either way.
    std::string Write(const char* name, const TestMovie& movie)
    {
        const std::string path = (m_Folder / name).string();
        const std::string error = WriteTestMovie(path, movie);
        EXPECT_EQ(error, "") << name;
        return path;
    }

    // The tests rely on the default size and frame time of TestMovie: 16 x 16 pixels and 0.1 s per
    // frame, so frames start at 0.0, 0.1 and 0.2.
    std::string ThreeColours()
    {
        TestMovie movie;
        movie.frames = {kRed, kGreen, kBlue};
        return Write("three.mkv", movie);
    }

    // The frames the asset's first video track gives over the range.
    std::vector<CMSampleBufferPtr> ReadAll(const std::string& path, const CMTimeRange* range,
                                           AVAssetReaderStatus* status)
    {
        AVAssetPtr asset = AVURLAsset::URLAssetWithURL("file://" + path);
        std::string error;
        std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, &error);
        EXPECT_NE(reader, nullptr) << error;
        // Here *status and m_Error keep their earlier values, which is why callers start status at
        // Unknown.
        if (reader == nullptr)
            return {};
        // The range is set before startReading; a null range leaves the reader's own default in
        // place.
        if (range != nullptr)
            reader->timeRange = *range;
        auto output =
            AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracksWithMediaType(AVMediaTypeVideo).at(0),
                                                                      nullptr);
        EXPECT_TRUE(reader->canAddOutput(*output));
        reader->addOutput(output);
        std::vector<CMSampleBufferPtr> frames;
        if (!reader->startReading())
        {
            *status = reader->status();
            m_Error = reader->error();
            return frames;
        }
        // A null buffer ends the loop both at the end of the movie and on a failure, so the status
        // must be read afterwards to tell the two apart.
        while (CMSampleBufferPtr buffer = output->copyNextSampleBuffer())
            frames.push_back(buffer);
        *status = reader->status();
        m_Error = reader->error();
        return frames;
    }

    fs::path m_Folder;
    // The reader's error text from the latest ReadAll, kept because the reader itself is gone when
    // ReadAll returns.
    std::string m_Error;
};

// True when every pixel is exactly the given colour and opaque. Bytes are compared in B, G, R, A
// order, so kRed must appear as 20, 10, 200, 255. The comparison is exact and leaves no room for
// lossy decoding.
bool IsFlat(const CMSampleBuffer& frame, TestMovieColour c)
{
    CVPixelBuffer* image = CMSampleBufferGetImageBuffer(frame);
    if (image == nullptr || CVPixelBufferLockBaseAddress(image, kCVPixelBufferLock_ReadOnly) != kCVReturnSuccess)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(CVPixelBufferGetBaseAddress(image));
    // Covers whole rows, which works because these buffers have no padding between rows: 16 x 16
    // gives 64 * 16 = 1024 bytes.
    const std::size_t size = CVPixelBufferGetBytesPerRow(image) * CVPixelBufferGetHeight(image);
    // Starting from size > 0 keeps an empty image from passing without one comparison.
    bool flat = size > 0;
    for (std::size_t i = 0; i + 3 < size; i += 4)
        flat = flat && bytes[i] == c.blue && bytes[i + 1] == c.green && bytes[i + 2] == c.red && bytes[i + 3] == 255;
    CVPixelBufferUnlockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
    return flat;
}
} // namespace

TEST_F(MovieReaderTest, AMovieAssetHasItsVideoTrackDurationAndFramesInBGRA)
{
    const std::string path = ThreeColours();
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL("file://" + path);
    EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded);
    EXPECT_TRUE(asset->isPlayable());
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].naturalSize, (CGSize{16, 16}));
    EXPECT_TRUE(asset->tracksWithMediaType(AVMediaTypeAudio).empty());
    EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), 0.3, 1e-9);

    AVAssetReaderStatus status = AVAssetReaderStatusUnknown;
    const std::vector<CMSampleBufferPtr> frames = ReadAll(path, nullptr, &status);
    // Fatal, because the loop below indexes three frames.
    ASSERT_EQ(frames.size(), 3u);
    const TestMovieColour colours[] = {kRed, kGreen, kBlue};
    for (std::size_t i = 0; i < 3; ++i)
    {
        ASSERT_NE(CMSampleBufferGetImageBuffer(*frames[i]), nullptr) << i;
        EXPECT_EQ(CVPixelBufferGetWidth(CMSampleBufferGetImageBuffer(*frames[i])), 16u) << i;
        EXPECT_EQ(CVPixelBufferGetHeight(CMSampleBufferGetImageBuffer(*frames[i])), 16u) << i;
        EXPECT_TRUE(IsFlat(*frames[i], colours[i])) << "frame " << i;
        EXPECT_NEAR(CMTimeGetSeconds(CMSampleBufferGetPresentationTimeStamp(*frames[i])), 0.1 * double(i), 1e-9);
        EXPECT_NEAR(CMTimeGetSeconds(frames[i]->duration), 0.1, 1e-9) << i;
    }
    EXPECT_EQ(status, AVAssetReaderStatusCompleted);
}

TEST_F(MovieReaderTest, TheTimeRangeLimitsTheFrames)
{
    const std::string path = ThreeColours();
    struct Case
    {
        const char* name;
        CMTimeRange range;
        std::vector<double> times;
    };
    // A frame belongs to a range when its start time does, and the end is exclusive: from 0.1 for
    // 0.1 s gives the frame at 0.1 but not the one at 0.2. An empty range still completes, with no
    // frames.
    const Case cases[] = {
        {"from the second frame", CMTimeRangeMake(CMTimeMake(1, 10), kCMTimePositiveInfinity), {0.1, 0.2}},
        {"the second frame alone", CMTimeRangeMake(CMTimeMake(1, 10), CMTimeMake(1, 10)), {0.1}},
        {"up to the movie's duration", CMTimeRangeMake(kCMTimeZero, CMTimeMake(3, 10)), {0.0, 0.1, 0.2}},
        {"an empty range", CMTimeRangeMake(kCMTimeZero, kCMTimeZero), {}},
    };
    for (const Case& c : cases)
    {
        AVAssetReaderStatus status = AVAssetReaderStatusUnknown;
        const std::vector<CMSampleBufferPtr> frames = ReadAll(path, &c.range, &status);
        // Times are rounded to tenths so that they can be compared exactly with literals such as
        // 0.2.
        std::vector<double> times;
        for (const CMSampleBufferPtr& frame : frames)
            times.push_back(std::round(CMTimeGetSeconds(frame->presentationTimeStamp) * 10.0) / 10.0);
        EXPECT_EQ(times, c.times) << c.name;
        EXPECT_EQ(status, AVAssetReaderStatusCompleted) << c.name;
    }
}

TEST_F(MovieReaderTest, FrameSizesAreCheckedInSixtyFourBitsAndLargeFramesRefused)
{
    struct Case
    {
        std::int64_t width;
        std::int64_t height;
        bool allowed;
    };
    // At 4 bytes per pixel, 4096 x 4096 is 67108864 bytes, and one more row adds 16384. The two
    // largest cases catch wrapped products: 65536 * 65536 * 4 is 2^34, whose low 32 bits are zero,
    // and 2^40 * 2^40 is 2^80, whose low 64 bits are zero. Either would look tiny after wrapping.
    const Case cases[] = {
        {4096, 4096, true},           // exactly 64 MiB
        {4096, 4097, false},          // one row over
        {1, 1, true},
        {0, 16, false},
        {16, -1, false},
        {65536, 65536, false},        // 16 GiB: past 32 bits
        {std::int64_t(1) << 40, std::int64_t(1) << 40, false},  // past 64 bits once multiplied
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaCodecs::MovieFrameSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;

    // A real movie of frames one row over the limit: the asset tells its
    // size, reading refuses it.
    TestMovie big;
    big.width = 4096;
    big.height = 4097;
    big.frames = {kRed};
    const std::string path = Write("big.mkv", big);
    AVAssetReaderStatus status = AVAssetReaderStatusUnknown;
    // ReadAll also expects a reader to be created, so the refusal has to come from reading and not
    // from opening.
    EXPECT_TRUE(ReadAll(path, nullptr, &status).empty());
    EXPECT_EQ(status, AVAssetReaderStatusFailed);
    EXPECT_EQ(m_Error, "Cannot Decode");
}

TEST_F(MovieReaderTest, BytesThatAreNoMovieOrAreCutShortFailWithoutACrash)
{
    const std::string whole = ThreeColours();
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::string garbage = (m_Folder / "garbage.mkv").string();
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the asset opens it.
    std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a');
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL(garbage);
    // Loaded means only that the key has an answer, here an empty track list. The absent file
    // further down gives Failed instead.
    EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded);
    EXPECT_FALSE(asset->isPlayable());
    EXPECT_TRUE(asset->tracks().empty());
    std::string error;
    EXPECT_EQ(AVAssetReader::assetReaderWithAsset(asset, &error), nullptr);
    EXPECT_EQ(error, "Cannot Open");

    AVAssetPtr missing = AVURLAsset::URLAssetWithURL((m_Folder / "none.mkv").string());
    EXPECT_EQ(missing->statusOfValueForKey("playable", &error), AVKeyValueStatusFailed);
    EXPECT_EQ(error, "The requested URL was not found on this server.");

    // Cut at every 97th byte: whatever opens reads some frames and ends.
    for (std::size_t size = 1; size < bytes.size(); size += 97)
    {
        const std::string cut = (m_Folder / "cut.mkv").string();
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, size);
        AVAssetPtr cutAsset = AVURLAsset::URLAssetWithURL(cut);
        std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(cutAsset, nullptr);
        const std::vector<AVAssetTrack> video = cutAsset->tracksWithMediaType(AVMediaTypeVideo);
        // A cut before the track data may leave nothing to open, which is an accepted outcome
        // here, unlike in ReadAll.
        if (reader == nullptr || video.empty())
            continue;
        auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], nullptr);
        reader->addOutput(output);
        if (!reader->startReading())
            continue;
        int frames = 0;
        while (output->copyNextSampleBuffer() != nullptr)
            ++frames;
        // A shortened file cannot yield more than the three frames written, and once the output
        // returns null the reader must have left the Reading state.
        EXPECT_LE(frames, 3) << size;
        EXPECT_NE(reader->status(), AVAssetReaderStatusReading) << size;
    }
}

TEST_F(MovieReaderTest, KeysLoadAsynchronouslyOnTheMainQueue)
{
    const std::string path = ThreeColours();
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL(path);
    bool answered = false;
    // The block captures a local by reference, so it has to run before this test returns;
    // runPendingBlocks below sees to that.
    asset->loadValuesAsynchronouslyForKeys({"tracks", "playable"}, [&] { answered = true; });
    EXPECT_FALSE(answered) << "never inside the call";
    MainRunLoop::main().runPendingBlocks();
    EXPECT_TRUE(answered);
}
