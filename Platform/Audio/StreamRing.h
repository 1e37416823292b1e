#pragma once
// A stream's decoded samples: a ring of a few seconds holding one window of
// frames [start, end) of the stream, frame i in slot i % capacity. The
// mixer thread fills it from the stream's decoder just ahead of what a
// voice reads, and seeks the decoder when a voice asks for a frame outside
// the window (a loop, a backward seek, a second voice elsewhere in the
// stream); a window is whole frames of the decoder, so every voice reads
// what a decode from the start gives there.
//
// Thread contract: made and destroyed with its sound (main or loader
// thread); Ensure and Frame on the mixer thread only. Nothing here
// allocates after the ring is made.

#include "Platform/Audio/CompressedDecoders.h"

#include <cstddef>
#include <memory>

namespace AudioKit
{
// How much of a stream is kept decoded.
constexpr float kStreamRingSeconds = 3.0f;

class StreamRing
{
public:
    // Owns the decoder; capacity in frames.
    StreamRing(std::unique_ptr<StreamDecoder> decoder, std::size_t capacity);

    // Makes frames [first, first + count) present, count at most half the
    // ring, within a stream of length frames. Answers the end of what is
    // present from first on: first + count (cut at length), or less when the
    // decoder starves (a file still arriving). A decoder that ends short of
    // length leaves silence to length.
    std::size_t Ensure(std::size_t first, std::size_t count, std::size_t length);
    // The samples of a present frame.
    const float* Frame(std::size_t frame) const { return m_Samples.get() + (frame % m_Capacity) * m_Channels; }
    // The first frame past frame whose slot is the ring's first again: a
    // run of frames is contiguous in memory until there.
    std::size_t RunEnd(std::size_t frame) const { return (frame / m_Capacity + 1) * m_Capacity; }
    std::size_t Capacity() const { return m_Capacity; }
    StreamDecoder& Decoder() { return *m_Decoder; }

private:
    void Restart(std::size_t first);
    void FillTo(std::size_t target);

    std::unique_ptr<StreamDecoder> m_Decoder;
    std::size_t m_Capacity;
    std::size_t m_Channels;
    std::unique_ptr<float[]> m_Samples;
    std::size_t m_Start = 0;
    std::size_t m_End = 0;
    // The decoder gave all it had: the rest to the stated length is silence.
    bool m_Dry = false;
};
} // namespace AudioKit
