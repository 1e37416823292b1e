/*
 * Streams interleaved samples to a WAV file through one memory buffer. Open writes a header with a
 * data size of zero, the write calls add samples through the buffer and count frames, and Close
 * flushes the rest and writes the header again from that count. m_Failed gathers the result of
 * every file operation after the open and stays set until the next successful Open, so one late
 * check of it covers the whole file.
 */
#include "Platform/Audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace AudioKit
{
namespace
{
void PutLE16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Shifting gives little-endian bytes whatever the machine's order: 44100 (0xAC44) is stored as 44
// AC 00 00.
void PutLE32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace

bool WavFileWriter::Open(const std::string& path, int rate, int channels, WavSampleFormat format)
{
    Close();
    m_File = std::fopen(path.c_str(), "wb");
    if (m_File == nullptr)
        return false;
    m_Rate = rate;
    m_Channels = channels;
    m_Format = format;
    m_Frames = 0;
    m_Failed = false;
    m_Used = 0;
    if (!m_Buffer)
        m_Buffer = std::make_unique<unsigned char[]>(kBufferBytes);
    // The writer's own buffer takes the place of the stream's.
    std::setvbuf(m_File, nullptr, _IONBF, 0);
    // Takes up the first 44 bytes, so samples start right behind them. It has to follow setvbuf,
    // which is only allowed before any other operation on the stream.
    WriteHeader();
    return !m_Failed;
}

std::int16_t FloatToPcm16(float sample)
{
    // std::clamp passes NaN through, and lrint has no defined result for it.
    if (std::isnan(sample))
        return 0;
    // Clamped before the conversion so that the result fits: 1.0 scales to 32768 and becomes
    // 32767, 0.5 gives 16384, -1.0 gives -32768.
    return static_cast<std::int16_t>(std::lrint(std::clamp(sample * 32768.0f, -32768.0f, 32767.0f)));
}

bool WavFileWriter::WriteFloat(const float* samples, std::size_t frames)
{
    if (m_File == nullptr)
        return false;
    const std::size_t count = frames * static_cast<std::size_t>(m_Channels);
    if (m_Format == WavSampleFormat::Float32)
        Append(samples, count * sizeof(float));
    else
    {
        // Converted straight into the buffer, a buffer's worth at a time.
        for (std::size_t done = 0; done < count;)
        {
            // Leaves room for at least one sample, so every pass makes progress. With 262140 of
            // 262144 bytes used, two samples fit and the next pass flushes.
            if (m_Used + sizeof(std::int16_t) > kBufferBytes)
                Flush();
            const std::size_t room = (kBufferBytes - m_Used) / sizeof(std::int16_t);
            const std::size_t n = std::min(room, count - done);
            for (std::size_t i = 0; i < n; ++i)
            {
                const std::int16_t value = FloatToPcm16(samples[done + i]);
                std::memcpy(m_Buffer.get() + m_Used + i * sizeof value, &value, sizeof value);
            }
            m_Used += n * sizeof(std::int16_t);
            done += n;
        }
    }
    m_Frames += frames;
    return !m_Failed;
}

bool WavFileWriter::WritePcm16(const std::int16_t* samples, std::size_t frames)
{
    // Nothing is converted here, so a float file refuses the block; m_Failed is left alone.
    if (m_File == nullptr || m_Format != WavSampleFormat::PCM16)
        return false;
    const std::size_t count = frames * static_cast<std::size_t>(m_Channels);
    // The file is little-endian, as is every machine this runs on.
    Append(samples, count * sizeof(std::int16_t));
    m_Frames += frames;
    return !m_Failed;
}

void WavFileWriter::Append(const void* bytes, std::size_t size)
{
    const auto* from = static_cast<const unsigned char*>(bytes);
    // Older bytes must go out first to keep the sample order. With 200000 bytes waiting, a block
    // of 100000 flushes them and then starts the empty buffer.
    if (m_Used + size > kBufferBytes)
    {
        Flush();
        // A piece larger than the buffer goes out as it is.
        if (size >= kBufferBytes)
        {
            m_Failed |= std::fwrite(from, 1, size, m_File) != size;
            return;
        }
    }
    std::memcpy(m_Buffer.get() + m_Used, from, size);
    m_Used += size;
}

void WavFileWriter::Flush()
{
    if (m_Used > 0)
        m_Failed |= std::fwrite(m_Buffer.get(), 1, m_Used, m_File) != m_Used;
    // Emptied after a failed write too, since Append and WriteFloat count on having the whole
    // buffer free after a flush.
    m_Used = 0;
}

bool WavFileWriter::Close()
{
    // A second call, such as the destructor's, touches nothing and repeats the last outcome.
    if (m_File == nullptr)
        return !m_Failed;
    Flush();
    WriteHeader();
    m_Failed |= std::fclose(m_File) != 0;
    m_File = nullptr;
    return !m_Failed;
}

void WavFileWriter::WriteHeader()
{
    const bool isFloat = m_Format == WavSampleFormat::Float32;
    const std::uint32_t bytesPerSample = isFloat ? 4 : 2;
    const std::uint64_t dataBytes64 = m_Frames * static_cast<std::uint64_t>(m_Channels) * bytesPerSample;
    // Held 36 below the 32-bit limit, because the RIFF size written below adds the 36 header bytes
    // that follow that field and would wrap.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes64, 0xFFFFFFFFu - 36));
    unsigned char header[44];
    std::memcpy(header, "RIFF", 4);
    PutLE32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLE32(header + 16, 16);
    PutLE16(header + 20, isFloat ? 3 : 1);
    PutLE16(header + 22, static_cast<std::uint16_t>(m_Channels));
    PutLE32(header + 24, static_cast<std::uint32_t>(m_Rate));
    // Bytes per second: 48000 Hz stereo at 16 bits gives 48000 x 2 x 2 = 192000, with a frame of 4
    // bytes in the next field.
    PutLE32(header + 28, static_cast<std::uint32_t>(m_Rate) * m_Channels * bytesPerSample);
    PutLE16(header + 32, static_cast<std::uint16_t>(m_Channels * bytesPerSample));
    PutLE16(header + 34, static_cast<std::uint16_t>(bytesPerSample * 8));
    std::memcpy(header + 36, "data", 4);
    PutLE32(header + 40, dataBytes);
    m_Failed |= std::fseek(m_File, 0, SEEK_SET) != 0;
    m_Failed |= std::fwrite(header, 1, sizeof(header), m_File) != sizeof(header);
    // Back to the end, so that samples written after Open's header do not land on top of it.
    m_Failed |= std::fseek(m_File, 0, SEEK_END) != 0;
}
} // namespace AudioKit
