/*
 * Encodes flat-coloured frames and optional silence into a Matroska file through libavcodec and
 * libavformat. WriteTestMovie sets up an encoder and a stream per track, opens the file, then
 * writes header, video, audio and trailer in that order. A Writer owns the FFmpeg objects, so an
 * early return with an error text also frees them. Both tracks share its one frame and one packet.
 */
#include "Tests/Support/MovieWriter.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
struct Writer
{
    // Works after a failure at any step, as the free calls accept null. The file is closed before
    // its context goes, because avformat_free_context leaves pb open.
    ~Writer()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr)
        {
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends a frame (null flushes) and writes every packet that comes out.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* input)
    {
        if (avcodec_send_frame(codec, input) < 0)
            return false;
        for (;;)
        {
            const int got = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants another frame, EOF that a flush is complete. Draining
            // to this point each time keeps the encoder ready for the next avcodec_send_frame.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            // The encoder counts in its own time base, but avformat_write_header may have changed
            // the stream's. Matroska uses milliseconds, so at 10 frames per second frame 3 goes
            // from pts 3 to 300.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank for reuse. It also queues
            // packets to order them across streams, so all video can be submitted before any
            // audio.
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }

    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
};
} // namespace

std::string WriteTestMovie(const std::string& path, const TestMovie& movie)
{
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, "matroska", path.c_str()) < 0)
        return "no matroska muxer";
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    if (movie.video)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
        if (codec == nullptr)
            return "no FFV1 encoder";
        videoStream = avformat_new_stream(w.format, nullptr);
        w.video = avcodec_alloc_context3(codec);
        w.video->width = movie.width;
        w.video->height = movie.height;
        w.video->pix_fmt = AV_PIX_FMT_0RGB32;
        w.video->time_base = AVRational{1, movie.framesPerSecond};
        w.video->framerate = AVRational{movie.framesPerSecond, 1};
        w.video->thread_count = 1;
        if (avcodec_open2(w.video, codec, nullptr) < 0)
            return "FFV1 encoder refused the settings";
        // Has to follow avcodec_open2: FFV1 creates its extradata on opening, and a decoder needs
        // that from the file.
        avcodec_parameters_from_context(videoStream->codecpar, w.video);
        videoStream->time_base = w.video->time_base;
        videoStream->avg_frame_rate = w.video->framerate;
    }
    if (movie.audio)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        audioStream = avformat_new_stream(w.format, nullptr);
        w.audio = avcodec_alloc_context3(codec);
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        w.audio->sample_rate = 8000;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&w.audio->ch_layout, &mono);
        w.audio->time_base = AVRational{1, 8000};
        if (avcodec_open2(w.audio, codec, nullptr) < 0)
            return "PCM encoder refused the settings";
        avcodec_parameters_from_context(audioStream->codecpar, w.audio);
        audioStream->time_base = w.audio->time_base;
    }
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return "cannot create " + path;
    if (avformat_write_header(w.format, nullptr) < 0)
        return "cannot write the header";

    if (movie.video)
    {
        for (std::size_t i = 0; i < movie.frames.size(); ++i)
        {
            // Drops the previous buffer and resets the fields, so format and size are set again
            // for each frame.
            av_frame_unref(w.frame);
            w.frame->format = AV_PIX_FMT_0RGB32;
            w.frame->width = movie.width;
            w.frame->height = movie.height;
            if (av_frame_get_buffer(w.frame, 0) < 0)
                return "no frame buffer";
            const TestMovieColour& c = movie.frames[i];
            for (int y = 0; y < movie.height; ++y)
            {
                // Rows may be padded for alignment, so they are stepped by linesize, not by width
                // times 4.
                std::uint8_t* row = w.frame->data[0] + std::ptrdiff_t(y) * w.frame->linesize[0];
                for (int x = 0; x < movie.width; ++x)
                {
                    // 0RGB32 is B, G, R, 0 in memory on this machine.
                    row[x * 4 + 0] = c.blue;
                    row[x * 4 + 1] = c.green;
                    row[x * 4 + 2] = c.red;
                    row[x * 4 + 3] = 0;
                }
            }
            w.frame->pts = std::int64_t(i);
            if (!w.Encode(w.video, videoStream, w.frame))
                return "video encoding failed";
        }
        if (!w.Encode(w.video, videoStream, nullptr))
            return "video flush failed";
    }
    if (movie.audio)
    {
        // With video, the silence lasts as long as the picture: 5 frames at 10 per second make 0.5
        // s, 4000 samples, five blocks. Alone, 0.25 s gives blocks of 800, 800 and 400.
        const double seconds = movie.video ? double(movie.frames.size()) / movie.framesPerSecond : movie.audioSeconds;
        const int total = int(seconds * 8000);
        const int block = 800;
        for (int done = 0; done < total; done += block)
        {
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_S16;
            w.frame->sample_rate = 8000;
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            av_channel_layout_copy(&w.frame->ch_layout, &mono);
            w.frame->nb_samples = std::min(block, total - done);
            if (av_frame_get_buffer(w.frame, 0) < 0)
                return "no audio buffer";
            std::memset(w.frame->data[0], 0, std::size_t(w.frame->nb_samples) * 2);
            w.frame->pts = done;
            if (!w.Encode(w.audio, audioStream, w.frame))
                return "audio encoding failed";
        }
        if (!w.Encode(w.audio, audioStream, nullptr))
            return "audio flush failed";
    }
    // Writes out packets still queued, so it comes after both flushes and before Writer closes the
    // file.
    if (av_write_trailer(w.format) < 0)
        return "cannot write the trailer";
    return {};
}
