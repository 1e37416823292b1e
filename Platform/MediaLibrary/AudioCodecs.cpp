/*
 * Decodes song files to interleaved 32-bit floats and encodes such floats to 16-bit PCM WAV or
 * AAC. OpenDecoder chooses mpg123 or libsndfile by the path's extension and hands back a Decoder
 * with rate and channels filled in, or null. The Create functions return an Encoder whose file is
 * already open, or null with a text in error. Samples then go in through Write, and Finish ends
 * the file: the AAC encoder holds back samples that do not fill a codec frame, so without Finish
 * the tail and the trailer are not written.
 */
#include "Platform/MediaLibrary/AudioCodecs.h"

#include "Platform/Audio/WavWriter.h"

#include <mpg123.h>
#include <sndfile.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <vector>

namespace MediaCodecs
{
namespace
{
// Both bounds are inclusive. At least one channel keeps the bytes per frame that MpegDecoder::Read
// divides by above zero, and the upper rate lets OpenMpeg narrow the long to int without loss.
bool SaneFormat(long rate, int channels)
{
    return rate >= 1 && rate <= 768000 && channels >= 1 && channels <= 8;
}

class SndfileDecoder final : public Decoder
{
public:
    // Takes over the open handle; the destructor closes it.
    explicit SndfileDecoder(SNDFILE* file) : m_File(file) {}
    ~SndfileDecoder() override { sf_close(m_File); }

    // Counts in frames, so out needs room for frames x channels floats.
    std::size_t Read(float* out, std::size_t frames) override
    {
        const sf_count_t got = sf_readf_float(m_File, out, static_cast<sf_count_t>(frames));
        if (got <= 0)
        {
            // No frames can mean the normal end or a read error; libsndfile's error state tells
            // them apart.
            m_Failed = sf_error(m_File) != SF_ERR_NO_ERROR;
            return 0;
        }
        return static_cast<std::size_t>(got);
    }

private:
    SNDFILE* m_File;
};

class MpegDecoder final : public Decoder
{
public:
    explicit MpegDecoder(mpg123_handle* handle) : m_Handle(handle) {}
    ~MpegDecoder() override { mpg123_delete(m_Handle); }

    // mpg123 counts in bytes: 4096 stereo frames ask for 4096 x 8 = 32768 bytes, and the bytes
    // done are divided by 8 again. The call that meets the end or an error can still return
    // frames, so a count above zero does not rule out m_Failed; the calls after it return 0.
    std::size_t Read(float* out, std::size_t frames) override
    {
        if (m_Ended)
            return 0;
        const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels);
        std::size_t done = 0;
        const int result = mpg123_read(m_Handle, out, frames * frameBytes, &done);
        if (result == MPG123_DONE)
            m_Ended = true;
        else if (result != MPG123_OK)
        {
            // A change of format inside the stream or a broken frame: what
            // was decoded so far stands, the rest is an error.
            m_Ended = true;
            m_Failed = true;
        }
        return done / frameBytes;
    }

private:
    mpg123_handle* m_Handle;
    bool m_Ended = false;
};

// Expects ext in lower case without the dot: "/music/Song.MP3" matches "mp3". A dot followed by a
// slash belongs to a folder, so "/a.b/song" has no extension.
bool HasExtension(const std::string& path, const char* ext)
{
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string found = path.substr(dot + 1);
    // The cast to unsigned char matters for UTF-8 names, as tolower is undefined for negative
    // values other than EOF.
    for (char& c : found)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return found == ext;
}

std::unique_ptr<Decoder> OpenMpeg(const std::string& path)
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Asking for the format here parses the start of the stream and clears the new-format notice,
    // which the first mpg123_read would otherwise return and Read would take for a failure.
    if (mpg123_open(handle, path.c_str()) != MPG123_OK ||
        mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || !SaneFormat(rate, channels))
    {
        mpg123_delete(handle);
        return nullptr;
    }
    // Leaves the format just found as the one allowed output, so the samples keep the rate and
    // channel count stored in the decoder below.
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels, MPG123_ENC_FLOAT_32);
    auto decoder = std::make_unique<MpegDecoder>(handle);
    decoder->rate = static_cast<int>(rate);
    decoder->channels = channels;
    return decoder;
}

std::unique_ptr<Decoder> OpenSndfile(const std::string& path)
{
    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return nullptr;
    if (!SaneFormat(info.samplerate, info.channels))
    {
        // No decoder owns the handle yet, so it is closed by hand.
        sf_close(file);
        return nullptr;
    }
    auto decoder = std::make_unique<SndfileDecoder>(file);
    decoder->rate = info.samplerate;
    decoder->channels = info.channels;
    return decoder;
}

class WavEncoder final : public Encoder
{
public:
    explicit WavEncoder(int channels) : m_Channels(channels) {}

    bool Open(const std::string& path, int rate)
    {
        return m_Writer.Open(path, rate, m_Channels, AudioKit::WavSampleFormat::PCM16);
    }

    bool Write(const float* samples, std::size_t frames) override { return m_Writer.WriteFloat(samples, frames); }

    bool Finish() override { return m_Writer.Close(); }

private:
    int m_Channels;
    AudioKit::WavFileWriter m_Writer;
};

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Cuts the incoming samples into codec frames, encodes them and muxes the packets. Open must
// succeed before Write; after Finish the libav objects are gone.
class AacEncoder final : public Encoder
{
public:
    ~AacEncoder() override { Release(); }

    bool Open(const std::string& path, int rate, int channels, int bitRate, std::string* error)
    {
        m_Channels = channels;
        // The muxer is named outright, so the path's extension does not choose the container.
        int result = avformat_alloc_output_context2(&m_Format, nullptr, "ipod", path.c_str());
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (result < 0 || m_Format == nullptr || codec == nullptr)
            return Fail(error, "The AAC encoder is not available");
        m_Stream = avformat_new_stream(m_Format, nullptr);
        m_Codec = avcodec_alloc_context3(codec);
        if (m_Stream == nullptr || m_Codec == nullptr)
            return Fail(error, "Out of memory");
        m_Codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_Codec->sample_rate = rate;
        av_channel_layout_default(&m_Codec->ch_layout, channels);
        m_Codec->bit_rate = bitRate;
        m_Codec->time_base = AVRational{1, rate};
        // Such containers keep the codec's setup data in their header. The flag must be set before
        // avcodec_open2, which produces that data, and the parameters are copied to the stream
        // only afterwards.
        if (m_Format->oformat->flags & AVFMT_GLOBALHEADER)
            m_Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((result = avcodec_open2(m_Codec, codec, nullptr)) < 0)
            return Fail(error, AvErrorText(result));
        avcodec_parameters_from_context(m_Stream->codecpar, m_Codec);
        // A wish only: avformat_write_header may pick another time base, which is why Send
        // rescales each packet.
        m_Stream->time_base = m_Codec->time_base;
        if ((result = avio_open(&m_Format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
            return Fail(error, AvErrorText(result));
        if ((result = avformat_write_header(m_Format, nullptr)) < 0)
            return Fail(error, AvErrorText(result));
        m_Frame = av_frame_alloc();
        m_Packet = av_packet_alloc();
        if (m_Frame == nullptr || m_Packet == nullptr)
            return Fail(error, "Out of memory");
        // An encoder that takes frames of any length reports 0 here.
        m_FrameSize = m_Codec->frame_size > 0 ? m_Codec->frame_size : 1024;
        return true;
    }

    // Encodes whole blocks and keeps the rest for the next call. With stereo and a frame size of
    // 1024 a block is 2048 floats, so 1500 frames (3000 floats) give one block and leave 952
    // floats, or 476 frames. After a failure nothing more is encoded and each call returns false.
    bool Write(const float* samples, std::size_t frames) override
    {
        m_Pending.insert(m_Pending.end(), samples, samples + frames * static_cast<std::size_t>(m_Channels));
        const std::size_t block = static_cast<std::size_t>(m_FrameSize) * m_Channels;
        std::size_t used = 0;
        while (m_Ok && m_Pending.size() - used >= block)
        {
            m_Ok = Encode(m_Pending.data() + used, m_FrameSize);
            used += block;
        }
        m_Pending.erase(m_Pending.begin(), m_Pending.begin() + static_cast<std::ptrdiff_t>(used));
        return m_Ok;
    }

    // The order is fixed: the remaining samples, the null frame that drains the encoder, the
    // trailer, then the release. A second call finds no format context and returns false.
    bool Finish() override
    {
        if (m_Format == nullptr)
            return false;
        // This block may be shorter than the frame size, which the encoder accepts for the last
        // frame only.
        if (m_Ok && !m_Pending.empty())
            m_Ok = Encode(m_Pending.data(), static_cast<int>(m_Pending.size() / m_Channels));
        m_Pending.clear();
        if (m_Ok)
            m_Ok = Send(nullptr);
        if (m_Ok)
            m_Ok = av_write_trailer(m_Format) == 0;
        Release();
        return m_Ok;
    }

private:
    // Returns false so that Open can report and clean up in one statement, however far it got.
    bool Fail(std::string* error, const std::string& text)
    {
        if (error != nullptr)
            *error = text;
        Release();
        return false;
    }

    // Splits the channels into planes: L0 R0 L1 R1 becomes L0 L1 and R0 R1.
    bool Encode(const float* interleaved, int frames)
    {
        m_Frame->nb_samples = frames;
        m_Frame->format = AV_SAMPLE_FMT_FLTP;
        m_Frame->sample_rate = m_Codec->sample_rate;
        av_channel_layout_copy(&m_Frame->ch_layout, &m_Codec->ch_layout);
        // Allocates by the sample count, format and layout set above, so those come first. Each
        // call gets a new buffer because the encoder may still hold a reference to the previous
        // one.
        if (av_frame_get_buffer(m_Frame, 0) < 0)
            return false;
        for (int c = 0; c < m_Channels; ++c)
        {
            float* plane = reinterpret_cast<float*>(m_Frame->data[c]);
            for (int i = 0; i < frames; ++i)
                plane[i] = interleaved[static_cast<std::size_t>(i) * m_Channels + c];
        }
        // Timestamps count sample frames, matching the codec's time base of 1/rate: 0, 1024, 2048
        // and so on.
        m_Frame->pts = m_NextPts;
        m_NextPts += frames;
        const bool ok = Send(m_Frame);
        av_frame_unref(m_Frame);
        return ok;
    }

    // One frame may yield no packet or several, so packets are fetched until the encoder wants
    // more input (EAGAIN) or, after the null frame, is drained (EOF). Emptying it each time keeps
    // the next avcodec_send_frame from being refused.
    bool Send(const AVFrame* frame)
    {
        if (avcodec_send_frame(m_Codec, frame) < 0)
            return false;
        for (;;)
        {
            const int result = avcodec_receive_packet(m_Codec, m_Packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return false;
            av_packet_rescale_ts(m_Packet, m_Codec->time_base, m_Stream->time_base);
            m_Packet->stream_index = m_Stream->index;
            // Takes over the packet's data and leaves the packet blank for the next round.
            if (av_interleaved_write_frame(m_Format, m_Packet) < 0)
                return false;
        }
    }

    // Runs after a failed Open, in Finish and again in the destructor; the free calls accept null
    // and reset their pointers. The output file is closed before its context goes, as freeing the
    // context does not close it. m_Stream belongs to the context and is freed with it.
    void Release()
    {
        av_frame_free(&m_Frame);
        av_packet_free(&m_Packet);
        avcodec_free_context(&m_Codec);
        if (m_Format != nullptr)
        {
            if (m_Format->pb != nullptr)
                avio_closep(&m_Format->pb);
            avformat_free_context(m_Format);
            m_Format = nullptr;
        }
    }

    AVFormatContext* m_Format = nullptr;
    AVStream* m_Stream = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVFrame* m_Frame = nullptr;
    AVPacket* m_Packet = nullptr;
    int m_Channels = 0;
    int m_FrameSize = 1024;
    std::int64_t m_NextPts = 0;
    std::vector<float> m_Pending;
    // Once false it stays false, and Finish then skips the trailer.
    bool m_Ok = true;
};
} // namespace

// An empty string means the rate is accepted; both limits are themselves allowed.
std::string RefuseSongRate(int rate)
{
    if (rate >= kLowestSongRate && rate <= kHighestSongRate)
        return std::string();
    return "The song's sample rate of " + std::to_string(rate) + " Hz is not one songs have (" +
           std::to_string(kLowestSongRate) + " to " + std::to_string(kHighestSongRate) + " Hz)";
}

// Goes by the name alone: if the chosen library cannot open the file, the other is not tried.
std::unique_ptr<Decoder> OpenDecoder(const std::string& path)
{
    if (HasExtension(path, "mp3"))
        return OpenMpeg(path);
    return OpenSndfile(path);
}

std::unique_ptr<Encoder> CreateWavEncoder(const std::string& path, int rate, int channels, std::string* error)
{
    auto encoder = std::make_unique<WavEncoder>(channels);
    if (!encoder->Open(path, rate))
    {
        if (error != nullptr)
            *error = "The file could not be created";
        return nullptr;
    }
    return encoder;
}

std::unique_ptr<Encoder> CreateAacEncoder(const std::string& path, int rate, int channels, int bitRate, std::string* error)
{
    // The log level is global to libav in the process, so it is set once, not for each encoder.
    static std::once_flag quiet;
    // The encoder's own statistics lines are no concern of the app's log.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    auto encoder = std::make_unique<AacEncoder>();
    if (!encoder->Open(path, rate, channels, bitRate, error))
        return nullptr;
    return encoder;
}
} // namespace MediaCodecs
