#pragma once
// The one WAV file writer of the audio stand-in: a 44-byte RIFF header
// (format 1 for 16-bit PCM, 3 for float32) that is rewritten with the data
// size whenever the file is closed, and interleaved sample blocks appended in
// between. Used by the WAV writer outputs and by the media library's export.
// Samples gather in a buffer of its own and reach the file in pieces of
// kBufferBytes, whatever size the blocks come in; a write that failed is
// reported by the next write or by Close. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace AudioKit
{
enum class WavSampleFormat
{
    Float32,
    PCM16,
};

// One float sample as 16-bit PCM: scaled by 32768 and rounded to nearest,
// so it inverts the readers' s / 32768 exactly; saturated to -32768..32767,
// NaN 0. Every 16-bit writer uses it.
std::int16_t FloatToPcm16(float sample);

class WavFileWriter
{
public:
    WavFileWriter() = default;
    ~WavFileWriter() { Close(); }
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates (or truncates) the file and writes a header of no data. False
    // when the file cannot be created.
    bool Open(const std::string& path, int rate, int channels, WavSampleFormat format);
    bool IsOpen() const { return m_File != nullptr; }
    static constexpr std::size_t kBufferBytes = 256 * 1024;

    // Whole frames of interleaved samples in the file's format. Float blocks
    // into a 16-bit file go through FloatToPcm16.
    bool WriteFloat(const float* samples, std::size_t frames);
    bool WritePcm16(const std::int16_t* samples, std::size_t frames);
    // Rewrites the header with the frames written and closes the file; false
    // when any write or the close failed.
    bool Close();
    std::uint64_t FramesWritten() const { return m_Frames; }

private:
    void WriteHeader();
    void Append(const void* bytes, std::size_t size);
    void Flush();

    std::FILE* m_File = nullptr;
    int m_Rate = 0;
    int m_Channels = 0;
    WavSampleFormat m_Format = WavSampleFormat::PCM16;
    std::uint64_t m_Frames = 0;
    bool m_Failed = false;
    std::unique_ptr<unsigned char[]> m_Buffer;
    std::size_t m_Used = 0;
};
} // namespace AudioKit
