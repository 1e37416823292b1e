/*
 * Decodes MPEG and Ogg Vorbis data held in memory to interleaved float frames, through libmpg123
 * and vorbisfile. OpenStreamDecoder picks the class by sound type and signature, and Open must
 * succeed before Decode or Seek is used, as it sets channels, rate and frames. Both libraries pull
 * their input through callbacks on a MemoryReader inside the decoder. Decode returns fewer frames
 * than asked for only once the stream has ended, and Seek lifts that end again.
 */
#include "Platform/Audio/CompressedDecoders.h"

#include "Platform/Audio/Sound.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace AudioKit
{
namespace
{
// Decoded sounds above this many samples are refused (a broken header must
// not make us allocate without bound).
constexpr std::size_t kMaxSamples = std::size_t{1} << 28;

// Initialises the library once per process, whichever thread opens the first stream. The outcome
// is kept, so after a failure later MPEG opens fail as well.
bool InitMpegLibrary()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

// A read position over borrowed bytes, which must outlive the decoder. The functions below keep at
// <= size, so size - at cannot wrap. The libraries hold the address of the decoder's reader, so a
// decoder must stay where it was built.
struct MemoryReader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

// Follows fread: the result counts whole items. With 10 bytes left, size 4 and count 5 it copies 8
// bytes and returns 2. Size 0 is answered early because it would divide by zero.
std::size_t ReadMemory(void* buffer, std::size_t size, std::size_t count, void* source)
{
    MemoryReader* reader = static_cast<MemoryReader*>(source);
    if (size == 0)
        return 0;
    const std::size_t items = std::min(count, (reader->size - reader->at) / size);
    std::memcpy(buffer, reader->data + reader->at, items * size);
    reader->at += items * size;
    return items;
}

// Follows fseek: 0 on success, -1 on failure with the position unchanged. The end itself is a
// valid target; vorbisfile goes there and then asks TellMemory for the length.
int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    MemoryReader* reader = static_cast<MemoryReader*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(reader->at);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(reader->size);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(reader->size))
        return -1;
    reader->at = static_cast<std::size_t>(target);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<MemoryReader*>(source)->at);
}
} // namespace

namespace
{
// libmpg123 over memory: reads and seeks through our own reader.
mpg123_ssize_t ReadMpegMemory(void* source, void* buffer, std::size_t size)
{
    MemoryReader* reader = static_cast<MemoryReader*>(source);
    // At the end of the data this gives 0, which libmpg123 takes as end of file.
    const std::size_t count = std::min(size, reader->size - reader->at);
    std::memcpy(buffer, reader->data + reader->at, count);
    reader->at += count;
    return static_cast<mpg123_ssize_t>(count);
}

off_t SeekMpegMemory(void* source, off_t offset, int whence)
{
    MemoryReader* reader = static_cast<MemoryReader*>(source);
    // libmpg123 expects lseek's answer, the new position, where SeekMemory gives 0.
    return SeekMemory(source, offset, whence) == 0 ? static_cast<off_t>(reader->at) : -1;
}

class MpegStream final : public StreamDecoder
{
public:
    MpegStream(const std::uint8_t* data, std::size_t size) : m_Reader{data, size, 0} {}
    ~MpegStream() override
    {
        if (m_Handle != nullptr)
            mpg123_delete(m_Handle);
    }

    bool Open()
    {
        int error = 0;
        if (!InitMpegLibrary() || (m_Handle = mpg123_new(nullptr, &error)) == nullptr)
            return false;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
        mpg123_param(m_Handle, MPG123_PREFRAMES, 4, 0.0);
        // The reader must be in place before the handle is opened. The scan then walks all the
        // frames, which yields an exact length and the index Seek relies on.
        if (mpg123_replace_reader_handle(m_Handle, &ReadMpegMemory, &SeekMpegMemory, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, &m_Reader) != MPG123_OK || mpg123_scan(m_Handle) != MPG123_OK)
            return false;
        long sampleRate = 0;
        int encoding = 0;
        if (mpg123_getformat(m_Handle, &sampleRate, &channels, &encoding) != MPG123_OK || channels <= 0 ||
            sampleRate <= 0)
            return false;
        // The format stays what the first frame said.
        mpg123_format_none(m_Handle);
        // Must follow the clearing call, which would otherwise wipe it. With one format allowed,
        // Decode can count on float samples and a fixed stride.
        mpg123_format(m_Handle, sampleRate, channels, MPG123_ENC_FLOAT_32);
        rate = static_cast<int>(sampleRate);
        const off_t length = mpg123_length(m_Handle);
        // The limit counts samples over all channels: 2^28 allows 134217728 stereo frames. Testing
        // for length <= 0 first also keeps an error code from turning into a huge size in the
        // cast.
        if (length <= 0 || static_cast<std::size_t>(length) * static_cast<std::size_t>(channels) > kMaxSamples)
            return false;
        frames = static_cast<std::size_t>(length);
        // Room for one decoded frame, for the frame that straddles the end
        // of a request.
        m_Spare.resize(mpg123_outblock(m_Handle) / sizeof(float));
        return !m_Spare.empty();
    }

    // Frames decode straight into out while a whole frame fits there (no
    // copy out of the library's own buffer); the one that does not fit
    // decodes into m_Spare and its rest leads the next request. The
    // library's float synthesis stores unaligned, so any frame will do.
    std::size_t Decode(float* out, std::size_t count) override
    {
        const std::size_t stride = static_cast<std::size_t>(channels);
        const std::size_t outBlock = mpg123_outblock(m_Handle);
        // Frames left by the last request go out first. If they cover the whole request, the loop
        // does not run.
        std::size_t made = std::min(count, m_SpareFrames);
        std::memcpy(out, m_Spare.data() + m_SpareAt, made * stride * sizeof(float));
        m_SpareAt += made * stride;
        m_SpareFrames -= made;
        // Entered only when the leftovers are used up, so m_Spare is free to be overwritten.
        while (made < count && !m_Ended)
        {
            float* target = out + made * stride;
            const std::size_t room = (count - made) * stride * sizeof(float);
            const bool direct = room >= outBlock;
            // Set anew on each pass, because the target moves on and the buffer may switch between
            // out and m_Spare.
            mpg123_replace_buffer(m_Handle, direct ? target : m_Spare.data(),
                                  direct ? room : m_Spare.size() * sizeof(float));
            off_t frame = 0;
            unsigned char* audio = nullptr;
            std::size_t bytes = 0;
            const int result = mpg123_decode_frame(m_Handle, &frame, &audio, &bytes);
            // A notice rather than an end; audio comes with a later call.
            if (result == MPG123_NEW_FORMAT)
                continue;
            if (result != MPG123_OK)
            {
                // Both the normal end and an error stop the stream, and later calls return just
                // the leftovers until Seek clears this.
                m_Ended = true;
                break;
            }
            const float* decoded = reinterpret_cast<const float*>(audio);
            const std::size_t got = decoded == nullptr ? 0 : bytes / (stride * sizeof(float));
            const std::size_t used = std::min(got, count - made);
            // Skipped when the frame was decoded in place. memmove allows for audio that starts
            // further inside the same memory.
            if (used > 0 && decoded != target)
                std::memmove(target, decoded, used * stride * sizeof(float));
            made += used;
            if (got > used)
            {
                // Reached only for frames decoded into m_Spare, as a direct one fits by its room
                // check. For 2000 stereo frames at 1152 per block, the first block goes straight
                // out; the second supplies 848 and leaves 304, starting at sample 848 * 2 = 1696.
                // Taking the offset from decoded covers audio that does not begin at the buffer's
                // start.
                m_SpareAt = static_cast<std::size_t>(decoded - m_Spare.data()) + used * stride;
                m_SpareFrames = got - used;
            }
        }
        return made;
    }

    // The scan's frame index finds the frame of the target; the library
    // decodes frames before it again (preframes) so the bit reservoir and
    // the overlap hold what a straight decode left there. Its synthesis
    // filter starts over, though: past a seek the samples may differ from a
    // straight decode's in their last bits (a few units of 1e-8).
    bool Seek(std::size_t frame) override
    {
        // Leftovers belong to the old position and would otherwise lead the next request.
        m_SpareFrames = 0;
        m_Ended = false;
        return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) == static_cast<off_t>(frame);
    }

private:
    MemoryReader m_Reader;
    mpg123_handle* m_Handle = nullptr;
    bool m_Ended = false;
    std::vector<float> m_Spare;
    std::size_t m_SpareAt = 0;  // in samples
    std::size_t m_SpareFrames = 0;
};

class VorbisStream final : public StreamDecoder
{
public:
    VorbisStream(const std::uint8_t* data, std::size_t size) : m_Reader{data, size, 0} {}
    ~VorbisStream() override
    {
        // A failed open has already been cleaned up by vorbisfile, so only an opened file is
        // cleared.
        if (m_Open)
            ov_clear(&m_File);
    }

    bool Open()
    {
        // No close callback, since the bytes are not the decoder's to free.
        const ov_callbacks callbacks = {&ReadMemory, &SeekMemory, nullptr, &TellMemory};
        if (ov_open_callbacks(&m_Reader, &m_File, nullptr, 0, callbacks) != 0)
            return false;
        // Set before the checks below, so that a stream they refuse is still cleared by the
        // destructor.
        m_Open = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        // With -1 the total covers all the links of a chained stream.
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        if (info == nullptr || info->channels <= 0 || info->channels > 32 || info->rate <= 0 || total <= 0 ||
            static_cast<std::size_t>(total) * static_cast<std::size_t>(info->channels) > kMaxSamples)
            return false;
        channels = info->channels;
        rate = static_cast<int>(info->rate);
        frames = static_cast<std::size_t>(total);
        return true;
    }

    std::size_t Decode(float* out, std::size_t count) override
    {
        std::size_t made = 0;
        while (made < count && !m_Ended)
        {
            float** pcm = nullptr;
            int section = 0;
            // May give fewer frames than asked for, hence the loop.
            const long got = ov_read_float(&m_File, &pcm, static_cast<int>(std::min<std::size_t>(count - made, 4096)),
                                           &section);
            // A gap in the data is skipped and decoding goes on behind it.
            if (got == OV_HOLE)
                continue;
            // Asked after the read, because the read may have crossed into another link.
            const vorbis_info* now = ov_info(&m_File, -1);
            // Damage or a chained stream of another shape ends it.
            if (got <= 0 || now == nullptr || now->channels != channels)
            {
                m_Ended = true;
                break;
            }
            // vorbisfile keeps one array per channel, in memory of its own, so the samples are
            // interleaved into out before the next read. In stereo with made = 100, frame 2 of
            // channel 1 lands at (100 + 2) * 2 + 1 = 205.
            for (long f = 0; f < got; ++f)
                for (int c = 0; c < channels; ++c)
                    out[(made + static_cast<std::size_t>(f)) * channels + c] = pcm[c][f];
            made += static_cast<std::size_t>(got);
        }
        return made;
    }

    bool Seek(std::size_t frame) override
    {
        m_Ended = false;
        return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0;
    }

private:
    MemoryReader m_Reader;
    OggVorbis_File m_File = {};
    bool m_Open = false;
    bool m_Ended = false;
};
} // namespace

// The caller owns the decoder returned and must keep data alive as long as it. Null stands for
// every refusal: empty input, another type, a signature that does not fit the type, or a failed
// Open.
StreamDecoder* OpenStreamDecoder(int type, const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;
    if (type == SOUND_TYPE_OGGVORBIS && LooksLikeOgg(data, size))
    {
        VorbisStream* decoder = new VorbisStream(data, size);
        if (decoder->Open())
            return decoder;
        // The destructors cope with an Open that stopped half way.
        delete decoder;
    }
    else if (type == SOUND_TYPE_MPEG && !LooksLikeOgg(data, size))
    {
        MpegStream* decoder = new MpegStream(data, size);
        if (decoder->Open())
            return decoder;
        delete decoder;
    }
    return nullptr;
}

bool LooksLikeOgg(const std::uint8_t* data, std::size_t size)
{
    // The size test comes first, so shorter data is never read.
    return size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}
} // namespace AudioKit
