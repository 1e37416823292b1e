#pragma once
// Builds byte fixtures field by field, little- or big-endian, so that each
// test can spell out a stored layout with a comment per field.

#include <cstdint>
#include <cstring>
#include <vector>

class ByteBuilder
{
public:
    explicit ByteBuilder(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    ByteBuilder& U8(std::uint8_t v)
    {
        m_Bytes.push_back(v);
        return *this;
    }
    ByteBuilder& U16(std::uint16_t v) { return Integer(v, 2); }
    ByteBuilder& U32(std::uint32_t v) { return Integer(v, 4); }
    ByteBuilder& I32(std::int32_t v) { return Integer(std::uint32_t(v), 4); }
    ByteBuilder& U64(std::uint64_t v) { return Integer(v, 8); }
    ByteBuilder& F32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Integer(bits, 4);
    }
    // The characters and the terminator.
    ByteBuilder& CString(const char* text)
    {
        m_Bytes.insert(m_Bytes.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    // Length, characters, zero padding to a multiple of 4 (absolute).
    ByteBuilder& String(const char* text)
    {
        I32(std::int32_t(std::strlen(text)));
        m_Bytes.insert(m_Bytes.end(), text, text + std::strlen(text));
        return Align();
    }
    ByteBuilder& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    // One blob-layout type-tree node.
    ByteBuilder& Node(std::int16_t version, std::uint8_t level, std::uint8_t isArray, std::uint32_t type,
                      std::uint32_t name, std::int32_t byteSize, std::int32_t index, std::uint32_t metaFlag)
    {
        U16(std::uint16_t(version));
        U8(level);
        U8(isArray);
        U32(type);
        U32(name);
        I32(byteSize);
        I32(index);
        return U32(metaFlag);
    }

    const std::vector<std::uint8_t>& Get() const { return m_Bytes; }
    std::size_t Size() const { return m_Bytes.size(); }

private:
    ByteBuilder& Integer(std::uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i)
        {
            const int shift = m_BigEndian ? (width - 1 - i) * 8 : i * 8;
            m_Bytes.push_back(std::uint8_t(v >> shift));
        }
        return *this;
    }

    std::vector<std::uint8_t> m_Bytes;
    bool m_BigEndian;
};
