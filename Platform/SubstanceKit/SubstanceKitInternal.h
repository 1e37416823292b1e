#pragma once
// Pieces the package and linked-binary forms share: a bounded little-endian
// reader, the writers of numbers and strings, and the graph record.

#include "Platform/SubstanceKit/SubstanceKitPackage.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace SubstanceKit
{
// A cursor that never reads past its end: every read says whether it fit
// and, when it did not, leaves the cursor where it was.
class Reader
{
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}

    bool U32(std::uint32_t& value)
    {
        if (!Take(4))
            return false;
        const std::uint8_t* p = m_Data + m_Position - 4;
        value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        return true;
    }
    bool I32(std::int32_t& value)
    {
        std::uint32_t bits = 0;
        if (!U32(bits))
            return false;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    bool F32(float& value)
    {
        std::uint32_t bits = 0;
        if (!U32(bits))
            return false;
        std::memcpy(&value, &bits, 4);
        return true;
    }
    bool String(std::string& text, std::string& error)
    {
        std::uint32_t length = 0;
        if (!U32(length))
            return false;
        if (length > kMaxNameBytes)
        {
            error = "name of " + std::to_string(length) + " bytes is too long";
            return false;
        }
        if (!Take(length))
            return false;
        text.assign(reinterpret_cast<const char*>(m_Data + m_Position - length), length);
        return true;
    }
    std::uint64_t Remaining() const { return m_Size - m_Position; }
    bool AtEnd() const { return m_Position == m_Size; }

private:
    bool Take(std::uint64_t bytes)
    {
        if (bytes > Remaining())
            return false;
        m_Position += bytes;
        return true;
    }

    const std::uint8_t* m_Data;
    std::uint64_t m_Size;
    std::uint64_t m_Position = 0;
};

inline void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void PutF32(std::vector<std::uint8_t>& bytes, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(bytes, bits);
}

inline void PutString(std::vector<std::uint8_t>& bytes, const std::string& text)
{
    PutU32(bytes, static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

bool ReadFloats(Reader& reader, float* values, int count, std::string& error, const char* what);
// One graph record (name, inputs, outputs) as the package form stores it.
bool ReadGraph(Reader& reader, Graph& graph, std::string& error);
void WriteGraph(std::vector<std::uint8_t>& bytes, const Graph& graph);
} // namespace SubstanceKit
