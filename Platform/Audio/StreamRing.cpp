#include "Platform/Audio/StreamRing.h"

#include <algorithm>
#include <cstring>

namespace AudioKit
{
namespace
{
// A compressed stream that must decode decodes a run of frames: the
// decoder's tables stay in cache across it instead of being evicted by the
// mix after every block.
constexpr std::size_t kDecodeRunFrames = 8192;
} // namespace

StreamRing::StreamRing(std::unique_ptr<StreamDecoder> decoder, std::size_t capacity)
    : m_Decoder(std::move(decoder)), m_Capacity(std::max<std::size_t>(capacity, 4 * kDecodeRunFrames)),
      m_Channels(static_cast<std::size_t>(std::max(m_Decoder->channels, 1))),
      m_Samples(new float[m_Capacity * m_Channels]())
{
}

void StreamRing::Restart(std::size_t first)
{
    // A decoder that cannot seek (a user's reader without a set-position
    // callback) goes on where it was: its next frames count as these.
    m_Decoder->Seek(first);
    m_Start = first;
    m_End = first;
    m_Dry = false;
}

void StreamRing::FillTo(std::size_t target)
{
    while (m_End < target)
    {
        const std::size_t slot = m_End % m_Capacity;
        const std::size_t piece = std::min(target - m_End, m_Capacity - slot);
        float* out = m_Samples.get() + slot * m_Channels;
        const std::size_t made = m_Dry ? 0 : m_Decoder->Decode(out, piece);
        if (made < piece && m_Decoder->starves)
        {
            m_End += made;
            break;
        }
        if (made < piece)
        {
            std::fill(out + made * m_Channels, out + piece * m_Channels, 0.0f);
            m_Dry = true;
        }
        m_End += piece;
    }
    m_Start = std::max(m_Start, m_End > m_Capacity ? m_End - m_Capacity : 0);
}

std::size_t StreamRing::Ensure(std::size_t first, std::size_t count, std::size_t length)
{
    const std::size_t want = std::min(first + std::min(count, m_Capacity / 2), length);
    if (first >= want)
        return first;
    // Behind the window, or so far ahead that decoding up to it costs more
    // than a seek.
    const bool restart = first < m_Start || first > m_End + m_Capacity / 4;
    if (restart)
        Restart(first);
    if (want <= m_End)
        return want;
    // Right after a seek only what is asked for: two voices far apart in one
    // stream seek every block, and a run each time would be thrown away.
    const std::size_t run = restart ? want : std::max(want, m_End + kDecodeRunFrames);
    FillTo(std::min({length, run, first + m_Capacity}));
    return std::min(want, m_End);
}
} // namespace AudioKit
