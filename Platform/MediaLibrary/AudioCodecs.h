#pragma once
// The media library's decoders and encoders of audio files: reading by
// libsndfile (WAV, AIFF, FLAC, Ogg and what else it knows) and libmpg123
// (MPEG audio), writing 16-bit WAV through the audio stand-in's WAV writer
// and AAC in M4A through libavcodec and libavformat. Internal to the folder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace MediaCodecs
{
class Decoder
{
public:
    virtual ~Decoder() = default;
    // Up to frames interleaved frames into out; 0 at the end. failed() tells
    // an error from the end.
    virtual std::size_t Read(float* out, std::size_t frames) = 0;
    bool failed() const { return m_Failed; }

    int rate = 0;
    int channels = 0;

protected:
    bool m_Failed = false;
};

// Null when the file is no audio either library reads (or has no channels,
// more than 8 channels, or a rate outside 1 Hz to 768 kHz).
std::unique_ptr<Decoder> OpenDecoder(const std::string& path);

// Songs are recorded at 1 kHz to 384 kHz. A file that declares a rate
// outside that is refused for export: converted, its few frames at 1 Hz
// would become minutes of output at the target rate. Empty for a rate in
// range, else the message saying why the song is refused.
constexpr int kLowestSongRate = 1000;
constexpr int kHighestSongRate = 384000;
std::string RefuseSongRate(int rate);

class Encoder
{
public:
    virtual ~Encoder() = default;
    // Interleaved float frames of the encoder's channel count.
    virtual bool Write(const float* samples, std::size_t frames) = 0;
    // Completes and closes the file; false when anything failed.
    virtual bool Finish() = 0;
};

// 16-bit PCM: each sample rounded from x * 32768 to the nearest integer and
// clamped, no dither.
std::unique_ptr<Encoder> CreateWavEncoder(const std::string& path, int rate, int channels, std::string* error);
std::unique_ptr<Encoder> CreateAacEncoder(const std::string& path, int rate, int channels, int bitRate, std::string* error);
} // namespace MediaCodecs
