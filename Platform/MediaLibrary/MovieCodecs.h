#pragma once
// The media framework's movie side over libavformat, libavcodec and
// libswscale: what a movie file (or a URL libavformat reads) holds, and the
// decoder of one video track into 32-bit BGRA frames. A frame is refused when
// its four bytes a pixel come to more than kMaxMovieFrameBytes: the sizes in
// a file are the file's word, and a frame takes that much memory twice.
// Internal to the folder. One decoder is used by one thread at a time.

#include "Platform/MediaLibrary/CMTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MediaCodecs
{
inline constexpr std::uint64_t kMaxMovieFrameBytes = 64ull * 1024 * 1024;

// Width by height at four bytes a pixel, in 64 bits; false for sizes of 0
// or less and for frames over kMaxMovieFrameBytes.
bool MovieFrameSizeAllowed(std::int64_t width, std::int64_t height);

struct MovieStream
{
    int trackID = 0;  // the stream's index + 1
    bool video = false;
    bool decodable = false;  // a decoder for its codec exists
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
};

struct MovieInfo
{
    bool opened = false;
    // Why the movie could not be opened; empty when it was.
    std::string error;
    CMTime duration = kCMTimeInvalid;
    std::vector<MovieStream> streams;
};

// Opens the location (a file path or a URL libavformat reads) and reads what
// its streams are; never throws.
MovieInfo ProbeMovie(const std::string& location);

struct MovieFrame
{
    std::vector<std::uint8_t> bgra;  // rows of width * 4 bytes, no padding
    int width = 0;
    int height = 0;
    CMTime presentationTime = kCMTimeInvalid;
    CMTime duration = kCMTimeInvalid;
};

class MovieFrameDecoder
{
public:
    // Null, with the reason, when the location or the track cannot be
    // decoded. Frames outside range are skipped.
    static std::unique_ptr<MovieFrameDecoder> Open(const std::string& location, int trackID, const CMTimeRange& range,
                                                   std::string* error);
    ~MovieFrameDecoder();
    MovieFrameDecoder(const MovieFrameDecoder&) = delete;
    MovieFrameDecoder& operator=(const MovieFrameDecoder&) = delete;

    // The next frame in presentation order; false at the end of the track
    // or of the range, and on a failure (failed() then tells, error() why).
    bool Next(MovieFrame& frame);
    bool failed() const { return !m_Error.empty(); }
    const std::string& error() const { return m_Error; }

private:
    struct State;
    explicit MovieFrameDecoder(std::unique_ptr<State> state);
    bool Convert(MovieFrame& frame);

    std::unique_ptr<State> m_State;
    std::string m_Error;
};
} // namespace MediaCodecs
