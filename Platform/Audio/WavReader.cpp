/*
 * Walks the chunks of a WAVE image held in memory and fills a WavInfo from the format chunk and
 * the first data chunk behind it. The format chunk has to come first, because the size of a frame
 * and the sample format used to measure the data are taken from it. Samples are neither read nor
 * copied here; the caller gets their offset and the number of whole frames.
 */
#include "Platform/Audio/WavReader.h"

#include "Platform/Audio/AudioKitTypes.h"

#include <cstring>

namespace AudioKit
{
namespace
{
std::uint32_t Read32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Read16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint16_t kTagPCM = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
} // namespace

// On false, info may already hold some format fields, so its contents count only after true.
bool ReadWavHeader(const std::uint8_t* data, std::size_t size, WavInfo* info)
{
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    std::uint16_t tag = 0;
    std::size_t blockAlign = 0;
    std::size_t at = 12;
    // at never passes size: it starts at 12 with size at least 12, and every step is checked
    // against available, so the unsigned subtraction cannot wrap.
    while (size - at >= 8)
    {
        const std::uint8_t* chunk = data + at;
        const std::size_t declared = Read32(chunk + 4);
        const std::size_t body = at + 8;
        const std::size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // declared is what the chunk claims, available what the buffer holds; both must cover
            // the 16 bytes read below.
            if (declared < 16 || available < 16)
                return false;
            tag = Read16(chunk + 8);
            info->channels = Read16(chunk + 10);
            info->rate = static_cast<int>(Read32(chunk + 12));
            blockAlign = Read16(chunk + 20);
            info->bits = Read16(chunk + 22);
            if (tag == kTagExtensible)
            {
                if (declared < 40 || available < 40)
                    return false;
                tag = Read16(chunk + 8 + 24);  // the sub-format GUID starts with the plain tag
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return false;
            info->declaredBytes = declared == 0xFFFFFFFFu ? 0 : declared;
            std::size_t bytes = declared;
            // Zero or unfinished sizes (streamed writers) mean "to the end".
            if (bytes == 0 || bytes > available)
                bytes = available;
            // A stored rate too large for int arrives here negative and is refused as well. At
            // least one channel also keeps frameBytes above zero for the division.
            if (info->channels <= 0 || info->channels > 32 || info->rate <= 0 || info->rate > 384000)
                return false;
            if (tag == kTagPCM && (info->bits == 8 || info->bits == 16 || info->bits == 24 || info->bits == 32))
                info->format = info->bits == 8    ? SOUND_FORMAT_PCM8
                               : info->bits == 16 ? SOUND_FORMAT_PCM16
                               : info->bits == 24 ? SOUND_FORMAT_PCM24
                                                  : SOUND_FORMAT_PCM32;
            else if (tag == kTagFloat && info->bits == 32)
                info->format = SOUND_FORMAT_PCMFLOAT;
            else
                return false;
            const std::size_t frameBytes = static_cast<std::size_t>(info->channels) * (info->bits / 8);
            // Refuses samples kept in wider containers: 24-bit stereo in 4-byte slots has a
            // blockAlign of 8 against a frameBytes of 6.
            if (blockAlign != frameBytes)
                return false;
            info->dataOffset = body;
            // The division drops a partial last frame: 1003 bytes of 16-bit stereo give 250
            // frames.
            info->frames = bytes / frameBytes;
            return true;
        }
        // Odd-sized chunks are followed by a pad byte.
        const std::size_t step = declared + (declared & 1);
        if (step > available)
            return false;
        at = body + step;
    }
    return false;
}
} // namespace AudioKit
