/*
 * Reverses the bytes of 2-, 4- and 8-byte values, with the width picked from the type's size at
 * compile time. The swapping stream reader runs each multi-byte value through it right after
 * reading it.
 */
#pragma once
// Byte reversal of the multi-byte values of big-endian data.

#include <cstdint>
#include <cstring>
#include <type_traits>

inline std::uint16_t SwapEndianBytes16(std::uint16_t v)
{
    return __builtin_bswap16(v);
}
inline std::uint32_t SwapEndianBytes32(std::uint32_t v)
{
    return __builtin_bswap32(v);
}
inline std::uint64_t SwapEndianBytes64(std::uint64_t v)
{
    return __builtin_bswap64(v);
}

// Reverses the bytes of a 2-, 4- or 8-byte value in place; 1-byte values
// stay.
template <class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 2)
    {
        // The bytes go through an integer of the same width by memcpy, so a float can be swapped
        // without breaking the aliasing rules; 0x0102 becomes 0x0201.
        std::uint16_t bits;
        std::memcpy(&bits, &value, 2);
        bits = SwapEndianBytes16(bits);
        std::memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        bits = SwapEndianBytes32(bits);
        std::memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        bits = SwapEndianBytes64(bits);
        std::memcpy(&value, &bits, 8);
    }
    else
    {
        static_assert(sizeof(T) == 1, "only 1-, 2-, 4- and 8-byte values are swapped");
    }
}
