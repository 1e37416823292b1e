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
    WriteHeader();
    return !m_Failed;
}

std::int16_t FloatToPcm16(float sample)
{
    if (std::isnan(sample))
        return 0;
    return static_cast<std::int16_t>(std::lrint(std::clamp(sample * 32768.0f, -32768.0f, 32767.0f)));
}

bool WavFileWriter::WriteFloat(const float* samples, std::size_t frames)
{
    if (m_File == nullptr)
        return false;
    const std::size_t count = frames * static_cast<std::size_t>(m_Channels);
    if (m_Format == WavSampleFormat::Float32)
    {
        m_Failed |= std::fwrite(samples, sizeof(float), count, m_File) != count;
        m_Frames += frames;
        return !m_Failed;
    }
    std::vector<std::int16_t> pcm(count);
    for (std::size_t i = 0; i < count; ++i)
        pcm[i] = FloatToPcm16(samples[i]);
    return WritePcm16(pcm.data(), frames);
}

bool WavFileWriter::WritePcm16(const std::int16_t* samples, std::size_t frames)
{
    if (m_File == nullptr || m_Format != WavSampleFormat::PCM16)
        return false;
    const std::size_t count = frames * static_cast<std::size_t>(m_Channels);
    // The file is little-endian, as is every machine this runs on.
    m_Failed |= std::fwrite(samples, sizeof(std::int16_t), count, m_File) != count;
    m_Frames += frames;
    return !m_Failed;
}

bool WavFileWriter::Close()
{
    if (m_File == nullptr)
        return !m_Failed;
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
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes64, 0xFFFFFFFFu - 36));
    unsigned char header[44];
    std::memcpy(header, "RIFF", 4);
    PutLE32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLE32(header + 16, 16);
    PutLE16(header + 20, isFloat ? 3 : 1);
    PutLE16(header + 22, static_cast<std::uint16_t>(m_Channels));
    PutLE32(header + 24, static_cast<std::uint32_t>(m_Rate));
    PutLE32(header + 28, static_cast<std::uint32_t>(m_Rate) * m_Channels * bytesPerSample);
    PutLE16(header + 32, static_cast<std::uint16_t>(m_Channels * bytesPerSample));
    PutLE16(header + 34, static_cast<std::uint16_t>(bytesPerSample * 8));
    std::memcpy(header + 36, "data", 4);
    PutLE32(header + 40, dataBytes);
    m_Failed |= std::fseek(m_File, 0, SEEK_SET) != 0;
    m_Failed |= std::fwrite(header, 1, sizeof(header), m_File) != sizeof(header);
    m_Failed |= std::fseek(m_File, 0, SEEK_END) != 0;
}
} // namespace AudioKit
