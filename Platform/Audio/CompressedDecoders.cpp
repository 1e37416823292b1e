#include "Platform/Audio/CompressedDecoders.h"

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

bool InitMpegLibrary()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

struct MemoryReader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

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

bool LooksLikeOgg(const std::uint8_t* data, std::size_t size)
{
    return size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

bool DecodeMpeg(const std::uint8_t* data, std::size_t size, DecodedAudio* out)
{
    if (data == nullptr || size == 0 || !InitMpegLibrary())
        return false;
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return false;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    bool ok = mpg123_open_feed(handle) == MPG123_OK;
    out->samples.clear();
    out->channels = 0;
    std::size_t fed = 0;
    unsigned char buffer[16384];
    while (ok)
    {
        std::size_t done = 0;
        const int result = mpg123_read(handle, buffer, sizeof(buffer), &done);
        if (result == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            // The format stays what the first frame said; a change mid-file is refused.
            if (out->channels != 0 && (out->channels != channels || out->rate != rate))
            {
                ok = false;
                break;
            }
            out->channels = channels;
            out->rate = static_cast<int>(rate);
        }
        const float* decoded = reinterpret_cast<const float*>(buffer);
        if (out->samples.size() + done / sizeof(float) > kMaxSamples)
        {
            ok = false;
            break;
        }
        out->samples.insert(out->samples.end(), decoded, decoded + done / sizeof(float));
        if (result == MPG123_NEED_MORE)
        {
            if (fed >= size)
                break;
            const std::size_t part = std::min<std::size_t>(size - fed, 65536);
            if (mpg123_feed(handle, data + fed, part) != MPG123_OK)
                ok = false;
            fed += part;
        }
        else if (result == MPG123_DONE)
            break;
        else if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            ok = false;
    }
    mpg123_delete(handle);
    if (out->channels <= 0 || out->rate <= 0 || out->samples.empty())
        return false;
    out->samples.resize(out->samples.size() - out->samples.size() % static_cast<std::size_t>(out->channels));
    return ok || !out->samples.empty();
}

bool DecodeVorbis(const std::uint8_t* data, std::size_t size, DecodedAudio* out)
{
    if (!LooksLikeOgg(data, size))
        return false;
    MemoryReader reader{data, size, 0};
    const ov_callbacks callbacks = {&ReadMemory, &SeekMemory, nullptr, &TellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return false;
    const vorbis_info* info = ov_info(&file, -1);
    bool ok = info != nullptr && info->channels > 0 && info->channels <= 32 && info->rate > 0;
    if (ok)
    {
        out->channels = info->channels;
        out->rate = static_cast<int>(info->rate);
        out->samples.clear();
    }
    while (ok)
    {
        float** pcm = nullptr;
        int section = 0;
        const long frames = ov_read_float(&file, &pcm, 4096, &section);
        if (frames == 0)
            break;
        if (frames < 0)
        {
            if (frames == OV_HOLE)
                continue;
            break;  // keep what decoded before the damage
        }
        const vorbis_info* now = ov_info(&file, -1);
        if (now == nullptr || now->channels != out->channels ||
            out->samples.size() + static_cast<std::size_t>(frames) * out->channels > kMaxSamples)
            break;
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < out->channels; ++c)
                out->samples.push_back(pcm[c][f]);
    }
    ov_clear(&file);
    return ok && !out->samples.empty();
}
} // namespace AudioKit
