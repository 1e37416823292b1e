/*
 * Reads movies through the libav libraries, either to describe their streams or to decode one
 * video track into BGRA frames. Both paths open the location through OpenInput, and a track id
 * from ProbeMovie is what Open takes to find the stream again. Next then runs a loop that asks the
 * decoder for a frame, feeds it packets when it wants more, filters by the time range and has
 * Convert write the pixels. State owns the libav objects of one decoder, and its destructor frees
 * them on every way out. After the end or an error, Next keeps returning false.
 */
#include "Platform/MediaLibrary/MovieCodecs.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <limits>
#include <mutex>

namespace MediaCodecs
{
namespace
{
// The library's own console lines would interleave with the engine's; what
// failed is answered through the results instead.
void QuietLibrary()
{
    // The log level holds for the whole process, and probes and decoders may start on different
    // threads, so the setup is run once under a flag.
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        avformat_network_init();
    });
}

AVFormatContext* OpenInput(const std::string& location, std::string* error)
{
    QuietLibrary();
    AVFormatContext* format = nullptr;
    // On failure avformat_open_input frees the context itself, so there is nothing to close here;
    // after it succeeds, a later failure has to close it.
    if (avformat_open_input(&format, location.c_str(), nullptr, nullptr) < 0)
    {
        *error = "Cannot Open";
        return nullptr;
    }
    if (avformat_find_stream_info(format, nullptr) < 0)
    {
        avformat_close_input(&format);
        *error = "Cannot Open";
        return nullptr;
    }
    return format;
}

// A time in a stream's base as a media time; invalid when it does not fit.
CMTime StreamTime(std::int64_t value, AVRational base)
{
    // The denominator becomes the timescale below, so a base that is not positive cannot make a
    // time.
    if (value == AV_NOPTS_VALUE || base.num <= 0 || base.den <= 0)
        return kCMTimeInvalid;
    // A 64-bit value times the numerator can pass 64 bits, so the product is formed in 128 and
    // checked before narrowing. Value 30 in base 1001/30000 gives 30030/30000, or 1.001 seconds.
    const __int128 scaled = static_cast<__int128>(value) * base.num;
    if (scaled > std::numeric_limits<std::int64_t>::max() || scaled < std::numeric_limits<std::int64_t>::min())
        return kCMTimeInvalid;
    return CMTimeMake(static_cast<std::int64_t>(scaled), base.den);
}
} // namespace

bool MovieFrameSizeAllowed(std::int64_t width, std::int64_t height)
{
    // Tested before the casts, which would turn a negative size into a huge one.
    if (width <= 0 || height <= 0)
        return false;
    // Each side under 2^31 keeps the product of both and 4 inside 64 bits.
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u;
    // The limit itself is allowed: 4096 by 4096 is exactly 64 MiB and passes, 4097 by 4096 does
    // not. For a side of 2^31 or more the product may have wrapped, but the side tests refuse it
    // anyway.
    return width < (std::int64_t(1) << 31) && height < (std::int64_t(1) << 31) && bytes <= kMaxMovieFrameBytes;
}

MovieInfo ProbeMovie(const std::string& location)
{
    MovieInfo info;
    AVFormatContext* format = OpenInput(location, &info.error);
    if (format == nullptr)
        return info;
    info.opened = true;
    CMTime videoDuration = kCMTimeInvalid;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        // A song's cover picture is a one-frame video stream, not a track.
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
            continue;
        MovieStream found;
        // Skipped streams leave gaps in the ids: with a cover picture as stream 0 and audio as
        // stream 1, the audio is track 2. Open subtracts the 1 again, so the two have to change
        // together.
        found.trackID = static_cast<int>(i) + 1;
        // This tells only that a decoder exists; Open can still refuse the track, for example for
        // its frame size.
        found.decodable = avcodec_find_decoder(parameters->codec_id) != nullptr;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            found.video = true;
            found.width = parameters->width;
            found.height = parameters->height;
            // The first video stream with a usable duration supplies the fallback below.
            if (!CMTIME_IS_VALID(videoDuration))
                videoDuration = StreamTime(stream->duration, stream->time_base);
        }
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
        {
            found.sampleRate = parameters->sample_rate;
            found.channels = parameters->ch_layout.nb_channels;
        }
        else
            continue;
        info.streams.push_back(found);
    }
    // The container's duration comes first, counted in AV_TIME_BASE units: 2500000 is 2.5 seconds.
    // With neither duration known, the result stays invalid.
    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0)
        info.duration = CMTimeMake(format->duration, AV_TIME_BASE);
    else if (CMTIME_IS_VALID(videoDuration))
        info.duration = videoDuration;
    avformat_close_input(&format);
    return info;
}

struct MovieFrameDecoder::State
{
    // The pointers start out null and these calls accept null, so a State that Open filled only in
    // part can be destroyed as it is.
    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int streamIndex = -1;
    AVRational timeBase{0, 1};
    AVRational frameRate{0, 1};
    CMTimeRange range;
    // Set once the decoder has been sent its null packet; no more packets are read after that.
    bool flushed = false;
    // Stays set, so calls to Next after the end return false without touching the decoder.
    bool ended = false;
};

MovieFrameDecoder::MovieFrameDecoder(std::unique_ptr<State> state) : m_State(std::move(state))
{
}

// Defaulted here, where State is complete: the unique_ptr member needs its full definition to
// delete it.
MovieFrameDecoder::~MovieFrameDecoder() = default;

std::unique_ptr<MovieFrameDecoder> MovieFrameDecoder::Open(const std::string& location, int trackID,
                                                           const CMTimeRange& range, std::string* error)
{
    auto state = std::make_unique<State>();
    state->format = OpenInput(location, error);
    if (state->format == nullptr)
        return nullptr;
    const int index = trackID - 1;
    // The id comes from the caller, so 0, a number past the last stream and a track that is not
    // video are refused before the stream is used.
    if (index < 0 || static_cast<unsigned>(index) >= state->format->nb_streams ||
        state->format->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    {
        *error = "Cannot Open";
        return nullptr;
    }
    AVStream* stream = state->format->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr || !MovieFrameSizeAllowed(parameters->width, parameters->height))
    {
        *error = "Cannot Decode";
        return nullptr;
    }
    state->codec = avcodec_alloc_context3(decoder);
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    if (state->codec == nullptr || state->packet == nullptr || state->frame == nullptr ||
        avcodec_parameters_to_context(state->codec, parameters) < 0)
    {
        *error = "Cannot Decode";
        return nullptr;
    }
    // Frames are decoded on the reading thread alone.
    state->codec->thread_count = 1;
    // The stream's parameters and the thread count have to be in the context by now, since opening
    // the decoder uses them.
    if (avcodec_open2(state->codec, decoder, nullptr) < 0)
    {
        *error = "Cannot Decode";
        return nullptr;
    }
    state->streamIndex = index;
    state->timeBase = stream->time_base;
    state->frameRate = stream->avg_frame_rate;
    state->range = range;
    // The start in the stream's base, when it fits: a range from a later
    // point seeks there first (frames before it are still skipped).
    const double start = CMTimeGetSeconds(range.start) * state->timeBase.den / state->timeBase.num;
    // In a 1/90000 base a start of 2 seconds is 180000. The upper bound keeps the cast inside 64
    // bits, and a NaN or an infinity fails the test, so no seek is made. Seeking backward lands on
    // a key frame at or before the start, which later frames need in order to decode.
    if (start > 0.0 && start < 9.2e18)
        av_seek_frame(state->format, index, static_cast<std::int64_t>(start), AVSEEK_FLAG_BACKWARD);
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<MovieFrameDecoder>(new MovieFrameDecoder(std::move(state)));
}

bool MovieFrameDecoder::Next(MovieFrame& frame)
{
    State& s = *m_State;
    while (!s.ended && m_Error.empty())
    {
        // Frames are taken before more packets are sent, because one packet can yield several
        // frames and a full decoder refuses input.
        const int received = avcodec_receive_frame(s.codec, s.frame);
        if (received == 0)
        {
            const std::int64_t pts = s.frame->best_effort_timestamp;
            frame.presentationTime = StreamTime(pts, s.timeBase);
            // A frame without a usable time cannot be placed in the range, so it is dropped and
            // the loop goes on.
            if (!CMTIME_IS_VALID(frame.presentationTime))
            {
                av_frame_unref(s.frame);
                continue;
            }
            if (CMTIME_IS_VALID(s.range.start) && CMTimeCompare(frame.presentationTime, s.range.start) < 0)
            {
                av_frame_unref(s.frame);
                continue;
            }
            // The start is inside the range and the end is not: from 1 second for 2 seconds, a
            // frame at 1.0 is kept and one at 3.0 ends the track. Without a numeric duration there
            // is no upper end.
            if (CMTIME_IS_NUMERIC(s.range.duration) &&
                CMTimeCompare(frame.presentationTime, CMTimeRangeGetEnd(s.range)) >= 0)
            {
                av_frame_unref(s.frame);
                s.ended = true;
                return false;
            }
            // Without a duration of its own, a frame lasts one period of the average rate:
            // 30000/1001 frames a second gives 1001/30000 of a second.
            frame.duration = s.frame->pkt_duration > 0 ? StreamTime(s.frame->pkt_duration, s.timeBase)
                             : (s.frameRate.num > 0 && s.frameRate.den > 0)
                                 ? CMTimeMake(s.frameRate.den, s.frameRate.num)
                                 : kCMTimeInvalid;
            // Convert reads the decoded frame, so that is released only afterwards. When this
            // returns false, the caller's frame may be partly filled.
            const bool converted = Convert(frame);
            av_frame_unref(s.frame);
            return converted;
        }
        if (received == AVERROR_EOF)
        {
            s.ended = true;
            return false;
        }
        if (received != AVERROR(EAGAIN))
        {
            m_Error = "Cannot Decode";
            return false;
        }
        // A decoder that asks for input after the flush gets none; ending here keeps the loop from
        // running on.
        if (s.flushed)
        {
            s.ended = true;
            return false;
        }
        const int read = av_read_frame(s.format, s.packet);
        if (read < 0)
        {
            // The end of the file, or bytes that end in the middle: what was
            // decoded so far stands, and the decoder gives out what it holds.
            s.flushed = true;
            // The null packet switches the decoder to draining: the next rounds receive the frames
            // it held back, then AVERROR_EOF.
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.streamIndex)
        {
            const int sent = avcodec_send_packet(s.codec, s.packet);
            // A packet with damaged data is passed over and decoding goes on with the next one;
            // other errors stop the loop through m_Error.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                m_Error = "Cannot Decode";
        }
        // Packets of other streams are released here too, before the packet is filled again.
        av_packet_unref(s.packet);
    }
    return false;
}

bool MovieFrameDecoder::Convert(MovieFrame& frame)
{
    State& s = *m_State;
    const AVFrame& source = *s.frame;
    // A stream may change its size between frames: each frame is checked.
    if (!MovieFrameSizeAllowed(source.width, source.height) || source.format < 0)
    {
        m_Error = "Cannot Decode";
        return false;
    }
    // The cached context is reused while size and format stay the same and replaced otherwise, so
    // the old pointer must not be kept. Source and target sizes are equal: only the pixel format
    // changes.
    s.scaler = sws_getCachedContext(s.scaler, source.width, source.height, static_cast<AVPixelFormat>(source.format),
                                    source.width, source.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                    nullptr);
    if (s.scaler == nullptr)
    {
        m_Error = "Cannot Decode";
        return false;
    }
    frame.width = source.width;
    frame.height = source.height;
    const std::size_t rowBytes = static_cast<std::size_t>(source.width) * 4;
    frame.bgra.assign(rowBytes * static_cast<std::size_t>(source.height), 0);
    std::uint8_t* planes[4] = {frame.bgra.data(), nullptr, nullptr, nullptr};
    // The size check above keeps a row within an int; a width of 1920 gives 7680 bytes.
    int strides[4] = {static_cast<int>(rowBytes), 0, 0, 0};
    if (sws_scale(s.scaler, source.data, source.linesize, 0, source.height, planes, strides) != source.height)
    {
        m_Error = "Cannot Decode";
        return false;
    }
    return true;
}
} // namespace MediaCodecs
