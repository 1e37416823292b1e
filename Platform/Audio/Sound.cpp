/*
 * Opens sounds from user callbacks, memory, raw data, WAV or compressed files, and leaves each in
 * a form the voices can read. System::createSound makes the Sound and either runs OpenSound at
 * once or queues it on the loader. OpenSound fills one of three stores: integer samples with a
 * float copy, float samples alone, or a ring whose decoder makes samples during play. FinishOpen
 * publishes the result of a queued open, and Ready holds back the calls that need it. Samples or
 * objects the mixer may be using are changed or freed under the system's m_Lock after
 * WaitForBlockEnd.
 */
#include "Platform/Audio/Sound.h"

#include "Platform/Audio/AudioKitInternal.h"
#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/CompressedDecoders.h"
#include "Platform/Audio/SoundLoader.h"
#include "Platform/Audio/StreamRing.h"
#include "Platform/Audio/VoiceInternal.h"
#include "Platform/Audio/WavReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace AudioKit
{
namespace
{
constexpr unsigned kUserReadBytes = 16384;

// Zero marks a format we can't store. OpenSound relies on that to refuse such formats before it
// divides by a frame size.
unsigned BytesOfFormat(int format)
{
    switch (format)
    {
    case SOUND_FORMAT_PCM8:
        return 1;
    case SOUND_FORMAT_PCM16:
        return 2;
    case SOUND_FORMAT_PCM24:
        return 3;
    case SOUND_FORMAT_PCM32:
    case SOUND_FORMAT_PCMFLOAT:
        return 4;
    default:
        return 0;
    }
}

// Takes little-endian signed samples and scales them by the format's full range, so integer
// formats land in -1 to 1. For PCM16 the bytes 00 40 give 16384 / 32768 = 0.5, and 00 80 give -1.
// Unsigned 8-bit data has to be flipped before it gets here.
float SampleToFloat(const std::uint8_t* p, int format)
{
    switch (format)
    {
    case SOUND_FORMAT_PCM8:
        return static_cast<float>(static_cast<std::int8_t>(p[0])) / 128.0f;
    case SOUND_FORMAT_PCM16:
        return static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
    case SOUND_FORMAT_PCM24:
    {
        // The three bytes go to the top of the word and come back down by 8, which carries the
        // sign along: 00 00 80 becomes -8388608, and so -1.
        const std::int32_t value =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8;
        return static_cast<float>(value) / 8388608.0f;
    }
    case SOUND_FORMAT_PCM32:
    {
        std::int32_t value;
        // A sample may lie at an unaligned address in the byte buffer, so it is copied out rather
        // than read through a cast pointer.
        std::memcpy(&value, p, 4);
        // The division is done in double because a float can't hold every 32-bit integer.
        return static_cast<float>(static_cast<double>(value) / 2147483648.0);
    }
    case SOUND_FORMAT_PCMFLOAT:
    {
        float value;
        std::memcpy(&value, p, 4);
        return value;
    }
    default:
        return 0.0f;
    }
}

// A user's PCM read callback as a stream's decoder: whole frames in reads of
// at most kUserReadBytes, through a buffer made at the open.
class UserReader final : public StreamDecoder
{
public:
    UserReader(Sound* sound, int format, int channelCount, SOUND_PCMREADCALLBACK read, SOUND_PCMSETPOSCALLBACK setPosition)
        : m_Sound(sound), m_Format(format), m_Read(read), m_SetPosition(setPosition),
          m_FrameBytes(BytesOfFormat(format) * static_cast<unsigned>(channelCount)), m_Bytes(kUserReadBytes)
    {
        channels = channelCount;
    }

    // Splits the request into whole-frame reads and converts each before the next overwrites the
    // buffer. The callback's result isn't looked at and count is always returned, so a user stream
    // has no end of its own here.
    std::size_t Decode(float* out, std::size_t count) override
    {
        const std::size_t sampleBytes = BytesOfFormat(m_Format);
        // Rounded down to whole frames: stereo PCM16 has 4-byte frames, so 4096 frames a read, and
        // a request for 10000 frames becomes reads of 4096, 4096 and 1808.
        const std::size_t framesPerRead = std::max<std::size_t>(kUserReadBytes / m_FrameBytes, 1);
        for (std::size_t made = 0; made < count;)
        {
            const std::size_t frames = std::min(count - made, framesPerRead);
            const std::size_t samples = frames * static_cast<std::size_t>(channels);
            m_Read(m_Sound, m_Bytes.data(), static_cast<unsigned>(frames * m_FrameBytes));
            float* to = out + made * static_cast<std::size_t>(channels);
            for (std::size_t i = 0; i < samples; ++i)
                to[i] = SampleToFloat(m_Bytes.data() + i * sampleBytes, m_Format);
            made += frames;
        }
        return count;
    }

    // Without a position callback the stream can't be moved, and the caller is told so by false.
    bool Seek(std::size_t frame) override
    {
        if (m_SetPosition == nullptr)
            return false;
        m_SetPosition(m_Sound, 0, static_cast<unsigned>(frame), TIMEUNIT_PCM);
        return true;
    }

private:
    // Not owned. It is handed to both callbacks so that they can find their user data through the
    // sound.
    Sound* m_Sound;
    int m_Format;
    SOUND_PCMREADCALLBACK m_Read;
    SOUND_PCMSETPOSCALLBACK m_SetPosition;
    std::size_t m_FrameBytes;
    std::vector<std::uint8_t> m_Bytes;
};

// The samples of a WAV file still arriving, read where they lie in the
// file's bytes: the buffer was reserved whole, so it never moves while the
// main thread appends past what the mixer reads.
class ArrivingSamples final : public StreamDecoder
{
public:
    ArrivingSamples(const std::uint8_t* samples, int format, int channelCount, const std::atomic<std::size_t>& arrived)
        : m_Samples(samples), m_Format(format), m_Arrived(arrived)
    {
        channels = channelCount;
        // Tells the ring's side that a short Decode may mean bytes still to come rather than the
        // end. PullStream clears it once the file is complete.
        starves = true;
    }

    std::size_t Decode(float* out, std::size_t count) override
    {
        // Pairs with the release store of PullStream.
        const std::size_t arrived = m_Arrived.load(std::memory_order_acquire);
        // With 1000 frames arrived and m_At at 900, a request for 256 gives 100. A position past
        // what has arrived gives 0 instead of wrapping round.
        const std::size_t frames = std::min(count, arrived > m_At ? arrived - m_At : 0);
        const std::size_t sampleBytes = BytesOfFormat(m_Format);
        const std::size_t first = m_At * static_cast<std::size_t>(channels);
        for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i)
        {
            const std::uint8_t* at = m_Samples + (first + i) * sampleBytes;
            // 8-bit WAV samples are unsigned.
            const std::uint8_t flipped = static_cast<std::uint8_t>(at[0] ^ 0x80);
            out[i] = SampleToFloat(m_Format == SOUND_FORMAT_PCM8 ? &flipped : at, m_Format);
        }
        // Moves on only by what was delivered, so the next call takes up at the first frame that
        // was missing.
        m_At += frames;
        return frames;
    }

    // Any frame is accepted, even one not yet here; Decode then gives nothing until the file has
    // reached it.
    bool Seek(std::size_t frame) override
    {
        m_At = frame;
        return true;
    }

private:
    const std::uint8_t* m_Samples;
    int m_Format;
    // Refers to the counter inside the Sound, so this decoder must not outlive it. The Sound's
    // destructor deletes the ring while its fields still exist.
    const std::atomic<std::size_t>& m_Arrived;
    std::size_t m_At = 0;
};

// Takes over the decoder; the caller owns the ring. The size follows the rate, so streams of
// different rates buffer the same span of time.
StreamRing* MakeRing(StreamDecoder* decoder, float rate)
{
    return new StreamRing(std::unique_ptr<StreamDecoder>(decoder), static_cast<std::size_t>(rate * kStreamRingSeconds));
}

// The whole source: the user's file callbacks, the system's, or the C file API.
RESULT ReadSource(const char* name, const CREATESOUNDEXINFO* info, FILE_OPENCALLBACK open, FILE_CLOSECALLBACK close,
                  FILE_READCALLBACK read, FILE_SEEKCALLBACK seek, const std::atomic<bool>* cancel,
                  std::vector<std::uint8_t>& bytes)
{
    // A null flag means the open can't be cancelled, as in a blocking createSound.
    auto cancelled = [cancel] { return cancel != nullptr && cancel->load(std::memory_order_relaxed); };
    const unsigned offset = info != nullptr ? info->fileoffset : 0;
    const unsigned window = info != nullptr ? info->length : 0;
    // Both callbacks are needed to use this path; with either one absent, the name goes to the C
    // file API below.
    if (open != nullptr && read != nullptr)
    {
        unsigned size = 0;
        void* handle = nullptr;
        void* userData = nullptr;
        if (const RESULT result = open(name, 0, &size, &handle, &userData); result != OK)
            return result;
        RESULT result = OK;
        if (offset != 0)
            result = seek != nullptr ? seek(handle, offset, userData) : ERR_FILE_COULDNOTSEEK;
        // Zero stands for an unknown amount, read until the file ends. A size of 500 with offset
        // 100 wants 400 bytes, and a window of 1000 leaves that at 400; with no size stated, the
        // window alone sets the limit.
        std::size_t want = size > offset ? size - offset : 0;
        if (window != 0)
            want = std::min<std::size_t>(want == 0 ? window : want, window);
        bytes.clear();
        while (result == OK)
        {
            std::uint8_t chunk[16384];
            unsigned asked = sizeof(chunk);
            if (want != 0)
                asked = static_cast<unsigned>(std::min<std::size_t>(asked, want - bytes.size()));
            if (asked == 0)
                break;
            unsigned got = 0;
            const RESULT readResult = read(handle, chunk, asked, &got, userData);
            // A callback may report more than it was asked for. The clamp keeps the insert inside
            // chunk and the total within want.
            got = std::min(got, asked);
            bytes.insert(bytes.end(), chunk, chunk + got);
            // Bytes were appended before the code is examined, so a last chunk that comes together
            // with the end-of-file code is kept and the read still succeeds.
            if (readResult == ERR_FILE_EOF || got == 0)
                break;
            // The cancel flag is polled once a chunk, so a cancelled load stops after at most one
            // more read, and then reports a file error.
            result = cancelled() ? ERR_FILE_BAD : readResult;
        }
        // Reached on every path once open has succeeded, a failed seek included, so the handle
        // isn't leaked.
        if (close != nullptr)
            close(handle, userData);
        return result;
    }
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return ERR_FILE_NOTFOUND;
    RESULT result = OK;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        result = ERR_FILE_COULDNOTSEEK;
    bytes.clear();
    while (result == OK)
    {
        std::uint8_t chunk[16384];
        std::size_t asked = sizeof(chunk);
        // A window of 0 means no limit. Otherwise the last request shrinks to what is left and
        // then to 0, which ends the loop.
        if (window != 0)
            asked = std::min<std::size_t>(asked, window - bytes.size());
        if (asked == 0)
            break;
        const std::size_t got = std::fread(chunk, 1, asked, file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < asked)
            break;
        if (cancelled())
            result = ERR_FILE_BAD;
    }
    std::fclose(file);
    return result;
}
} // namespace

// The open file behind a WAV stream that is still arriving, with the bytes read so far. It lives
// from OpenSound until PullStream finds the stream complete or the Sound is destroyed.
struct Sound::StreamFile
{
    FILE_CLOSECALLBACK close = nullptr;
    FILE_READCALLBACK read = nullptr;
    void* handle = nullptr;
    void* userData = nullptr;
    // The most that raw may hold. OpenSound reserves this much, and Pull stays within it, so
    // appending doesn't reallocate under the mixer.
    std::size_t fileSize = 0;
    std::size_t dataOffset = 0;
    std::vector<std::uint8_t> raw;

    // Reads until the file gives nothing more for now.
    void Pull()
    {
        std::uint8_t chunk[16384];
        // An empty read or any code but OK ends this round, not the stream: the next PullStream
        // starts again from raw.size().
        while (raw.size() < fileSize)
        {
            unsigned got = 0;
            const unsigned asked = static_cast<unsigned>(std::min<std::size_t>(sizeof(chunk), fileSize - raw.size()));
            const RESULT result = read(handle, chunk, asked, &got, userData);
            got = std::min(got, asked);
            raw.insert(raw.end(), chunk, chunk + got);
            if (got == 0 || result != OK)
                break;
        }
    }

    void Close()
    {
        if (close != nullptr && handle != nullptr)
            close(handle, userData);
        // Cleared so that a second Close doesn't call the file's close callback again.
        handle = nullptr;
    }
};

Sound::~Sound()
{
    // The ring goes first because its decoder may read from the stream's raw bytes or from
    // m_Encoded, and both must still be there.
    delete m_Ring;
    if (m_Stream != nullptr)
    {
        m_Stream->Close();
        delete m_Stream;
    }
}

// Takes in newly arrived bytes and publishes them to the mixer as whole frames; once the stream is
// complete it closes the file and drops m_Stream. After that, or for any other kind of sound, it
// returns at once.
void Sound::PullStream()
{
    if (m_Stream == nullptr)
        return;
    m_Stream->Pull();
    const std::size_t frameBytes = BytesPerFrame();
    const std::size_t present = m_Stream->raw.size() > m_Stream->dataOffset ? m_Stream->raw.size() - m_Stream->dataOffset : 0;
    // A partly arrived frame is held back: 1003 bytes of 4-byte frames publish 250 frames, and the
    // last 3 bytes wait for the fourth. Bytes after the sample data aren't counted, as m_Frames is
    // the limit.
    const std::size_t frames = std::min(present / frameBytes, m_Frames);
    const bool complete = frames == m_Frames || m_Stream->raw.size() >= m_Stream->fileSize;
    // The mixer reads the bytes below m_Arrived in place; Pull only appends
    // past them.
    if (frames > m_Arrived.load(std::memory_order_relaxed))
        m_Arrived.store(frames, std::memory_order_release);
    if (complete)
    {
        // What never came is cut off: the stream ends where its file ended.
        std::unique_lock<std::mutex> lock(m_System->m_Lock);
        // m_Frames and starves are also the mixer's concern, so they change between blocks, with
        // the lock held to the end of this scope.
        m_System->WaitForBlockEnd(lock);
        m_Frames = frames;
        m_Ring->Decoder().starves = false;
        // The samples stay where they are; only their owner changes.
        m_Encoded.swap(m_Stream->raw);
        m_Stream->Close();
        delete m_Stream;
        m_Stream = nullptr;
    }
}

// Picks the buffer that lock and unlock expose: the floats for decoded compressed sounds, the
// integer bytes for the rest. StoredSize makes the same choice, and the two must agree.
std::uint8_t* Sound::StoredBytes()
{
    return m_FloatOnly ? reinterpret_cast<std::uint8_t*>(m_Float.data()) : m_Data.data();
}

std::size_t Sound::StoredSize() const
{
    return m_FloatOnly ? m_Float.size() * sizeof(float) : m_Data.size();
}

unsigned Sound::BytesPerFrame() const
{
    // Not zero once a sound is open, as OpenSound takes only known formats and positive channel
    // counts for user and raw sounds. Several divisions depend on it.
    return BytesOfFormat(m_Format) * static_cast<unsigned>(m_Channels);
}

// Rebuilds part of the float copy from m_Data. The range is in frames and is cut off at the end of
// m_Float. It must not be used on float-only sounds, whose m_Data is empty.
void Sound::RefreshFloat(std::size_t firstFrame, std::size_t frameCount)
{
    const unsigned sampleBytes = BytesOfFormat(m_Format);
    const std::size_t first = firstFrame * static_cast<std::size_t>(m_Channels);
    const std::size_t count = frameCount * static_cast<std::size_t>(m_Channels);
    for (std::size_t i = first; i < first + count && i < m_Float.size(); ++i)
        m_Float[i] = SampleToFloat(m_Data.data() + i * sampleBytes, m_Format);
}

RESULT System::createSound(const char* name_or_data, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    if (sound == nullptr)
        return ERR_INVALID_PARAM;
    *sound = nullptr;
    // The caller's structure must have exactly our size; another size would mean its fields lie
    // elsewhere.
    if (exinfo != nullptr && exinfo->cbsize != static_cast<int>(sizeof(CREATESOUNDEXINFO)))
        return ERR_INVALID_PARAM;
    if (!m_Initialized)
        return ERR_UNINITIALIZED;
    if (exinfo != nullptr && exinfo->suggestedsoundtype == SOUND_TYPE_SAMPLEBANK)
        return ERR_FORMAT;  // no sample-bank format of ours: the caller retries untyped

    Sound* made = LibraryNew<Sound>(MEMORY_NORMAL, this);
    if (made == nullptr)
        return ERR_MEMORY;
    made->m_Mode = mode;
    // A user sound's read callback finds its owner through the user data.
    if (exinfo != nullptr)
        made->m_UserData = exinfo->userdata;
    if ((mode & MODE_NONBLOCKING) != 0)
    {
        // The loader opens it; until then the sound answers 54.
        if ((mode & MODE_OPENMEMORY) != 0 && (name_or_data == nullptr || exinfo == nullptr || exinfo->length == 0))
        {
            LibraryDelete(made, MEMORY_NORMAL);
            return ERR_INVALID_PARAM;
        }
        // The state is set before Push, so this store can't overwrite a result the loader has
        // already reported.
        made->m_OpenState.store(OPENSTATE_LOADING, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Sounds.push_back(made);
        }
        StartLoader();
        m_Loader->Push(made, name_or_data, mode, exinfo);
        *sound = made;
        return OK;
    }
    // On failure the sound isn't listed yet, so it can be deleted directly; its destructor frees
    // whatever the open had got as far as making.
    const RESULT result = OpenSound(made, name_or_data, mode, exinfo, nullptr);
    if (result != OK)
    {
        LibraryDelete(made, MEMORY_NORMAL);
        return result;
    }
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Sounds.push_back(made);
    }
    // Takes in what arrived since the open's own Pull. It does nothing unless the sound is a WAV
    // stream still arriving.
    made->PullStream();
    *sound = made;
    return OK;
}

// Fills in a sound made by the caller, who must delete it if this fails, since an early return can
// leave it half filled. The source is turned into bytes first, then the bytes are read as raw, WAV
// or compressed data. User sounds and arriving WAV streams skip the second step.
RESULT System::OpenSound(Sound* made, const char* name_or_data, MODE mode, const CREATESOUNDEXINFO* exinfo,
                         const std::atomic<bool>* cancel)
{
    RESULT result = OK;
    if ((mode & MODE_OPENUSER) != 0)
    {
        // These checks also keep the frame size above zero for the division below.
        if (exinfo == nullptr || exinfo->numchannels <= 0 || exinfo->numchannels > 32 ||
            exinfo->defaultfrequency <= 0 || BytesOfFormat(exinfo->format) == 0)
            result = ERR_INVALID_PARAM;
        else
        {
            made->m_Type = SOUND_TYPE_USER;
            made->m_Format = exinfo->format;
            made->m_Channels = exinfo->numchannels;
            made->m_Frequency = static_cast<float>(exinfo->defaultfrequency);
            // The length of a user sound is in bytes: 176400 bytes of stereo PCM16 make 44100
            // frames. A part frame at the end is dropped.
            made->m_Frames = exinfo->length / made->BytesPerFrame();
            // A user stream is pulled on the mixer thread as it plays, into
            // its ring; a sample's samples are pulled now, in reads of at
            // most 16384 bytes.
            if ((mode & MODE_CREATESTREAM) != 0 && exinfo->pcmreadcallback != nullptr)
                made->m_Ring = MakeRing(new UserReader(made, made->m_Format, made->m_Channels, exinfo->pcmreadcallback,
                                                       exinfo->pcmsetposcallback),
                                        made->m_Frequency);
            else
            {
                // Zeroed first, so a sound without a read callback is silent, with its memory
                // ready for lock to fill.
                made->m_Data.assign(made->m_Frames * made->BytesPerFrame(), 0);
                if (exinfo->pcmreadcallback != nullptr)
                    for (std::size_t at = 0; at < made->m_Data.size() && result == OK;)
                    {
                        const unsigned part =
                            static_cast<unsigned>(std::min<std::size_t>(kUserReadBytes, made->m_Data.size() - at));
                        exinfo->pcmreadcallback(made, made->m_Data.data() + at, part);
                        at += part;
                    }
            }
        }
    }
    else
    {
        std::vector<std::uint8_t> bytes;
        if ((mode & MODE_OPENMEMORY) != 0)
        {
            if (name_or_data == nullptr || exinfo == nullptr || exinfo->length == 0)
                result = ERR_INVALID_PARAM;
            else
                bytes.assign(reinterpret_cast<const std::uint8_t*>(name_or_data),
                             reinterpret_cast<const std::uint8_t*>(name_or_data) + exinfo->length);
        }
        else if (name_or_data == nullptr)
            result = ERR_INVALID_PARAM;
        else if ((mode & MODE_CREATESTREAM) != 0 && (mode & MODE_OPENRAW) == 0 &&
                 (exinfo == nullptr || exinfo->fileoffset == 0) &&
                 ((exinfo != nullptr && exinfo->useropen != nullptr && exinfo->userread != nullptr) ||
                  (m_FileOpen != nullptr && m_FileRead != nullptr)))
        {
            // A stream reads what has arrived; the rest comes in System::update.
            const bool user = exinfo != nullptr && exinfo->useropen != nullptr;
            Sound::StreamFile* stream = new Sound::StreamFile;
            stream->close = user ? exinfo->userclose : m_FileClose;
            stream->read = user ? exinfo->userread : m_FileRead;
            unsigned size = 0;
            result = (user ? exinfo->useropen : m_FileOpen)(name_or_data, 0, &size, &stream->handle, &stream->userData);
            if (result == OK)
            {
                stream->fileSize = exinfo != nullptr && exinfo->length != 0 ? std::min<std::size_t>(size, exinfo->length)
                                                                             : size;
                // Whole, so the samples the mixer reads in place never move.
                stream->raw.reserve(stream->fileSize);
                stream->Pull();
                WavInfo info;
                // Only a file still short of its size, with a WAV header already readable, plays
                // as it arrives. In any other case the bytes read so far go on to the common path
                // below.
                if (stream->raw.size() < stream->fileSize && ReadWavHeader(stream->raw.data(), stream->raw.size(), &info))
                {
                    const std::size_t frameBytes = static_cast<std::size_t>(info.channels) * (info.bits / 8);
                    const std::size_t room = stream->fileSize - info.dataOffset;
                    // The header may state more than the file holds, or nothing at all. With 1044
                    // bytes in the file, data at 44 and 2000 declared, room is 1000, and 4-byte
                    // frames give 250.
                    const std::size_t stated = info.declaredBytes == 0 ? room : std::min(room, info.declaredBytes);
                    made->m_Type = SOUND_TYPE_WAV;
                    made->m_Format = info.format;
                    made->m_Channels = info.channels;
                    made->m_Frequency = static_cast<float>(info.rate);
                    made->m_Frames = stated / frameBytes;
                    made->m_LoopEnd = made->m_Frames > 0 ? static_cast<unsigned>(made->m_Frames - 1) : 0;
                    made->m_Arrived = 0;
                    stream->dataOffset = info.dataOffset;
                    made->m_Ring = MakeRing(new ArrivingSamples(stream->raw.data() + info.dataOffset, info.format,
                                                                info.channels, made->m_Arrived),
                                            made->m_Frequency);
                    made->m_Stream = stream;
                    // The sound owns the stream now; the null makes the delete below do nothing.
                    stream = nullptr;
                }
                else
                {
                    bytes.swap(stream->raw);
                    stream->Close();
                }
            }
            delete stream;
        }
        else if (exinfo != nullptr && exinfo->useropen != nullptr)
            result = ReadSource(name_or_data, exinfo, exinfo->useropen, exinfo->userclose, exinfo->userread,
                                exinfo->userseek, cancel, bytes);
        else
            result = ReadSource(name_or_data, exinfo, m_FileOpen, m_FileClose, m_FileRead, m_FileSeek, cancel, bytes);

        // The header has already filled in everything, so there are no bytes left to interpret.
        if (result == OK && made->m_Stream != nullptr)
        {
        }
        else if (result == OK && (mode & MODE_OPENRAW) != 0)
        {
            // Raw data has no header, so whatever the caller leaves out falls back to 16 bits, two
            // channels and 44100 Hz.
            const int format = exinfo != nullptr && exinfo->format != 0 ? exinfo->format : SOUND_FORMAT_PCM16;
            const int channels = exinfo != nullptr && exinfo->numchannels > 0 ? exinfo->numchannels : 2;
            if (BytesOfFormat(format) == 0 || channels > 32)
                result = ERR_INVALID_PARAM;
            else
            {
                made->m_Type = SOUND_TYPE_RAW;
                made->m_Format = format;
                made->m_Channels = channels;
                made->m_Frequency = exinfo != nullptr && exinfo->defaultfrequency > 0
                                        ? static_cast<float>(exinfo->defaultfrequency)
                                        : 44100.0f;
                made->m_Frames = bytes.size() / made->BytesPerFrame();
                // Cuts off a part frame: 1003 bytes of 4-byte frames keep 1000. Raw 8-bit data is
                // taken as signed already and isn't flipped as WAV data is.
                bytes.resize(made->m_Frames * made->BytesPerFrame());
                made->m_Data.swap(bytes);
            }
        }
        else if (result == OK)
        {
            WavInfo info;
            const int suggested = exinfo != nullptr ? exinfo->suggestedsoundtype : SOUND_TYPE_UNKNOWN;
            const bool isWav = ReadWavHeader(bytes.data(), bytes.size(), &info);
            if (!isWav)
            {
                // Compressed data: the decoder reads the exact length first.
                // A stream keeps its bytes and decodes as it plays; a sample
                // decodes at once, straight into the one buffer the voices
                // read, and the bytes go.
                const bool stream = (mode & MODE_CREATESTREAM) != 0;
                // The bytes move to their lasting place before the decoder opens, because a
                // stream's decoder is given this address and goes on working after this method
                // returns.
                made->m_Encoded.swap(bytes);
                std::unique_ptr<StreamDecoder> decoder;
                // Without a suggestion both decoders are tried, Vorbis first, and the first to
                // open wins. A suggestion leaves only its own decoder, and a type outside this
                // list ends in ERR_FORMAT.
                for (int type : {SOUND_TYPE_OGGVORBIS, SOUND_TYPE_MPEG})
                    if (decoder == nullptr && (suggested == SOUND_TYPE_UNKNOWN || suggested == type))
                    {
                        decoder.reset(OpenStreamDecoder(type, made->m_Encoded.data(), made->m_Encoded.size()));
                        made->m_Type = decoder != nullptr ? type : made->m_Type;
                    }
                if (decoder == nullptr)
                    return ERR_FORMAT;
                made->m_Format = SOUND_FORMAT_PCMFLOAT;
                made->m_Channels = decoder->channels;
                made->m_Frequency = static_cast<float>(decoder->rate);
                made->m_Frames = decoder->frames;
                const std::size_t samples = made->m_Frames * static_cast<std::size_t>(made->m_Channels);
                if (stream)
                    made->m_Ring = MakeRing(decoder.release(), made->m_Frequency);
                else if (samples > kMaxSampleBytes / sizeof(float))
                    return ERR_MEMORY;
                else
                {
                    made->m_Float.resize(samples);
                    const std::size_t decoded = decoder->Decode(made->m_Float.data(), made->m_Frames);
                    // Short of the stated length: silence to the end.
                    std::fill(made->m_Float.begin() + static_cast<std::ptrdiff_t>(decoded * made->m_Channels),
                              made->m_Float.end(), 0.0f);
                    // The decoder goes before the bytes it was opened on.
                    decoder.reset();
                    // The swap with an empty vector gives the memory back; clear would keep the
                    // capacity.
                    std::vector<std::uint8_t>().swap(made->m_Encoded);
                    made->m_FloatOnly = true;
                }
            }
            else
            {
                made->m_Type = SOUND_TYPE_WAV;
                made->m_Format = info.format;
                made->m_Channels = info.channels;
                made->m_Frequency = static_cast<float>(info.rate);
                made->m_Frames = info.frames;
                // BytesPerFrame works from the format and channels set just above, so those lines
                // have to come first.
                const std::size_t dataBytes = info.frames * made->BytesPerFrame();
                made->m_Data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(info.dataOffset),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(info.dataOffset + dataBytes));
                // 8-bit WAV data is unsigned; we keep signed bytes.
                if (info.format == SOUND_FORMAT_PCM8)
                    for (std::uint8_t& b : made->m_Data)
                        b = static_cast<std::uint8_t>(b ^ 0x80);
            }
        }
    }
    if (result != OK)
        return result;
    if (made->m_Stream == nullptr)
    {
        // Integer samples get a float copy for the voices. A ring makes its own floats, and
        // decoded sounds are floats already.
        if (made->m_Ring == nullptr && !made->m_FloatOnly)
        {
            made->m_Float.resize(made->m_Frames * static_cast<std::size_t>(made->m_Channels));
            made->RefreshFloat(0, made->m_Frames);
        }
        // The loop end is the last frame itself, not one past it: 1000 frames loop from 0 to 999.
        // An arriving stream set its own above.
        made->m_LoopEnd = made->m_Frames > 0 ? static_cast<unsigned>(made->m_Frames - 1) : 0;
    }
    made->m_LoopStart = 0;
    if (exinfo != nullptr)
        made->m_UserData = exinfo->userdata;
    return OK;
}

// Made on the first non-blocking open, so a program that only opens blocking sounds has no loader.
// After StopLoader, the next call makes a new one.
void System::StartLoader()
{
    if (m_Loader == nullptr)
        m_Loader = std::make_unique<SoundLoader>(this);
}

void System::StopLoader()
{
    m_Loader.reset();
}

void System::waitForLoads()
{
    if (m_Loader != nullptr)
        m_Loader->WaitIdle();
}

// Unlike release, this neither stops voices nor waits for the block to end, so it is only for a
// sound that no voice plays.
void System::DiscardSound(Sound* sound)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Sounds.erase(std::remove(m_Sounds.begin(), m_Sounds.end(), sound), m_Sounds.end());
    }
    LibraryDelete(sound, MEMORY_NORMAL);
}

void Sound::FinishOpen(RESULT result)
{
    // The result is written before the release store. Ready loads the state with acquire, so
    // whoever sees the new state also sees this result and the fields the open filled.
    m_OpenResult = result;
    m_OpenState.store(result == OK ? OPENSTATE_READY : OPENSTATE_ERROR, std::memory_order_release);
}

// The gate for calls that need an opened sound: not ready while loading, and after a failed open
// that open's own error each time.
RESULT Sound::Ready() const
{
    switch (m_OpenState.load(std::memory_order_acquire))
    {
    case OPENSTATE_READY:
        return OK;
    case OPENSTATE_LOADING:
        return ERR_NOTREADY;
    default:
        return m_OpenResult;
    }
}

RESULT System::createStream(const char* name_or_data, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    return createSound(name_or_data, mode | MODE_CREATESTREAM, exinfo, sound);
}

RESULT Sound::release()
{
    System* system = m_System;
    // Releasing a sound still opening cancels the open.
    if (m_OpenState.load(std::memory_order_acquire) == OPENSTATE_LOADING && system->m_Loader != nullptr &&
        system->m_Loader->Cancel(this))
        return OK;
    // Slots are collected under the lock but stopped after it is dropped; the lock is then taken
    // again for the removal.
    std::vector<int> slots;
    {
        std::lock_guard<std::mutex> guard(system->m_Lock);
        if (system->m_Voices != nullptr)
            system->m_Voices->CollectForSoundLocked(this, slots);
    }
    for (int slot : slots)
        system->StopSlot(slot, true);
    {
        std::unique_lock<std::mutex> lock(system->m_Lock);
        // The mixer may be partway through a block that reads these samples, so the sound is
        // unlisted and freed only after that block.
        system->WaitForBlockEnd(lock);
        system->m_Sounds.erase(std::remove(system->m_Sounds.begin(), system->m_Sounds.end(), this),
                               system->m_Sounds.end());
    }
    LibraryDelete(this, MEMORY_NORMAL);
    return OK;
}

RESULT Sound::getSystemObject(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = m_System;
    return OK;
}

// Answers in every state, without Ready, so that a caller can poll a load. The percentage is only
// ever 0 or 100.
RESULT Sound::getOpenState(int* openstate, unsigned* percentbuffered, bool* starving, bool* diskbusy)
{
    const int state = m_OpenState.load(std::memory_order_acquire);
    if (openstate != nullptr)
        *openstate = state;
    if (percentbuffered != nullptr)
        *percentbuffered = state == OPENSTATE_LOADING ? 0 : 100;
    // True for as long as the WAV file is still arriving, whether or not playback has run short.
    if (starving != nullptr)
        *starving = state == OPENSTATE_READY && m_Stream != nullptr;
    if (diskbusy != nullptr)
        *diskbusy = false;
    return OK;
}

RESULT Sound::getLength(unsigned* length, unsigned lengthtype)
{
    if (const RESULT ready = Ready(); ready != OK)
        return ready;
    if (length == nullptr)
        return ERR_INVALID_PARAM;
    const double frames = static_cast<double>(m_Frames);
    switch (lengthtype)
    {
    case TIMEUNIT_PCM:
        *length = static_cast<unsigned>(std::min<std::size_t>(m_Frames, std::numeric_limits<unsigned>::max()));
        return OK;
    case TIMEUNIT_MS:
        *length = static_cast<unsigned>(frames * 1000.0 / m_Frequency);
        return OK;
    case TIMEUNIT_PCMBYTES:
        *length = static_cast<unsigned>(std::min<std::size_t>(m_Frames * BytesPerFrame(), std::numeric_limits<unsigned>::max()));
        return OK;
    default:
        return ERR_INVALID_PARAM;
    }
}

// Reports how samples are held, not how they were packed: an Ogg or MPEG sound gives its own type,
// but float format and 32 bits.
RESULT Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    if (const RESULT ready = Ready(); ready != OK)
        return ready;
    if (type != nullptr)
        *type = m_Type;
    if (format != nullptr)
        *format = m_Format;
    if (channels != nullptr)
        *channels = m_Channels;
    if (bits != nullptr)
        *bits = static_cast<int>(BytesOfFormat(m_Format) * 8);
    return OK;
}

RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    if (const RESULT ready = Ready(); ready != OK)
        return ready;
    if (frequency != nullptr)
        *frequency = m_Frequency;
    if (volume != nullptr)
        *volume = m_Volume;
    if (pan != nullptr)
        *pan = m_Pan;
    if (priority != nullptr)
        *priority = m_Priority;
    return OK;
}

RESULT Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    if (const RESULT ready = Ready(); ready != OK)
        return ready;
    // Everything is checked before anything is stored, so a refused call changes nothing. The
    // frequency must stay above zero because getLength divides by it. Volume and pan are clamped
    // instead of refused.
    if (frequency <= 0.0f || priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    m_Frequency = frequency;
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    m_Priority = priority;
    return OK;
}

RESULT Sound::setLoopPoints(unsigned loopstart, unsigned loopstarttype, unsigned loopend, unsigned loopendtype)
{
    if (const RESULT ready = Ready(); ready != OK)
        return ready;
    // Both ends are inclusive, so equal points make a loop of one frame. With 1000 frames the
    // largest end is 999, and an empty sound accepts none.
    if (loopstarttype != TIMEUNIT_PCM || loopendtype != TIMEUNIT_PCM || loopstart > loopend || loopend >= m_Frames)
        return ERR_INVALID_PARAM;
    // The lock makes the two points change together for any reader that holds it.
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    m_LoopStart = loopstart;
    m_LoopEnd = loopend;
    return OK;
}

RESULT Sound::getLoopPoints(unsigned* loopstart, unsigned loopstarttype, unsigned* loopend, unsigned loopendtype)
{
    if (const RESULT ready = Ready(); ready != OK)
        return ready;
    if (loopstarttype != TIMEUNIT_PCM || loopendtype != TIMEUNIT_PCM)
        return ERR_INVALID_PARAM;
    if (loopstart != nullptr)
        *loopstart = m_LoopStart;
    if (loopend != nullptr)
        *loopend = m_LoopEnd;
    return OK;
}

RESULT Sound::getMode(MODE* mode)
{
    if (mode == nullptr)
        return ERR_INVALID_PARAM;
    *mode = m_Mode;
    return OK;
}

RESULT Sound::setMode(MODE mode)
{
    // Only the loop bits can change after the open; the rest describe how the sound was made. A
    // mode with no loop bit clears all three.
    m_Mode = (m_Mode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL | MODE_LOOP_BIDI)) |
             (mode & (MODE_LOOP_OFF | MODE_LOOP_NORMAL | MODE_LOOP_BIDI));
    return OK;
}

RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    if (numsubsounds == nullptr)
        return ERR_INVALID_PARAM;
    *numsubsounds = 0;
    return OK;
}

// Sounds here have no subsounds, so every index is refused, and the caller's pointer is cleared
// first.
RESULT Sound::getSubSound(int index, Sound** subsound)
{
    (void)index;
    if (subsound != nullptr)
        *subsound = nullptr;
    return ERR_INVALID_PARAM;
}

// Gives direct access to the stored samples as up to two parts, the second wrapping round to the
// start. Offsets and lengths are in bytes. Streams keep nothing in either buffer, so their size is
// 0 and they are refused.
RESULT Sound::lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2)
{
    if (const RESULT ready = Ready(); ready != OK)
        return ready;
    if (ptr1 == nullptr || ptr2 == nullptr || len1 == nullptr || len2 == nullptr)
        return ERR_INVALID_PARAM;
    std::uint8_t* data = StoredBytes();
    const std::size_t size = StoredSize();
    if (offset >= size || length == 0)
        return ERR_INVALID_PARAM;
    const std::size_t first = std::min<std::size_t>(length, size - offset);
    // With 1000 bytes, offset 900 and length 300, the first part is 100 bytes at 900 and the
    // second 200 bytes at 0. The cap at offset keeps the parts from overlapping.
    const std::size_t second = std::min<std::size_t>(length - first, offset);
    *ptr1 = data + offset;
    *len1 = static_cast<unsigned>(first);
    *ptr2 = second != 0 ? data : nullptr;
    *len2 = static_cast<unsigned>(second);
    return OK;
}

// Must follow every write made through lock, or the voices go on playing the old float copy.
RESULT Sound::unlock(void* ptr1, void* ptr2, unsigned len1, unsigned len2)
{
    if (const RESULT ready = Ready(); ready != OK)
        return ready;
    const std::size_t frameBytes = BytesPerFrame();
    const std::uint8_t* base = StoredBytes();
    auto refresh = [&](void* ptr, unsigned len) {
        if (ptr == nullptr || len == 0)
            return true;
        const std::uint8_t* at = static_cast<const std::uint8_t*>(ptr);
        // Only ranges inside this sound's own buffer are accepted, since the pointer is turned
        // into a frame index below.
        if (at < base || at + len > base + StoredSize())
            return false;
        // The voices read these samples themselves.
        if (m_FloatOnly)
            return true;
        const std::size_t firstFrame = static_cast<std::size_t>(at - base) / frameBytes;
        // Rounds outwards to whole frames: 5 bytes from offset 6 with 4-byte frames touch frames 1
        // and 2, so first is 1, last is (6 + 5 + 3) / 4 = 3, and two frames are refreshed.
        const std::size_t lastFrame = (static_cast<std::size_t>(at - base) + len + frameBytes - 1) / frameBytes;
        RefreshFloat(firstFrame, lastFrame - firstFrame);
        return true;
    };
    // The voices read the float copy: refresh it between blocks.
    std::unique_lock<std::mutex> lock(m_System->m_Lock);
    m_System->WaitForBlockEnd(lock);
    // The parts are handled in order, so if the second is refused the first has already been
    // refreshed.
    if (!refresh(ptr1, len1) || !refresh(ptr2, len2))
        return ERR_INVALID_PARAM;
    return OK;
}

RESULT Sound::setUserData(void* userdata)
{
    m_UserData = userdata;
    return OK;
}

RESULT Sound::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = m_UserData;
    return OK;
}
} // namespace AudioKit
