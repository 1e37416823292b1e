#pragma once
// Decoders for MPEG audio and Ogg Vorbis, answering interleaved floats; the
// other sources a stream plays from (a user's reader, the bytes of a file
// still arriving) answer through the same interface.
// They decode piece by piece (OpenStreamDecoder): streams on the mixer
// thread as they play, samples all at once at the open. The open reads the
// headers and the exact length (libmpg123 scans the frames over a seekable
// memory reader; Vorbis asks its page index), and Decode allocates nothing
// of ours.

#include <cstddef>
#include <cstdint>

namespace AudioKit
{
class StreamDecoder
{
public:
    virtual ~StreamDecoder() = default;
    // Up to frames frames into out; fewer only at the end (0 after it).
    virtual std::size_t Decode(float* out, std::size_t frames) = 0;
    // The next Decode starts at frame, giving the samples a decode from the
    // start would give there; false when the data cannot go there.
    virtual bool Seek(std::size_t frame) = 0;

    int channels = 0;
    int rate = 0;
    std::size_t frames = 0;  // the stated length
    // Short of the stated length means "not yet" (a file still arriving),
    // not the end. Changed only between mixer blocks.
    bool starves = false;
};

// A decoder over data (kept by the caller while the decoder lives) for the
// given sound type (SOUND_TYPE_MPEG or SOUND_TYPE_OGGVORBIS); null when the
// data is not of that type.
StreamDecoder* OpenStreamDecoder(int type, const std::uint8_t* data, std::size_t size);

bool LooksLikeOgg(const std::uint8_t* data, std::size_t size);
} // namespace AudioKit
