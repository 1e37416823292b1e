#pragma once
// Builds ETC1 and ETC2 colour blocks of a chosen mode for the decoder tests.
// Blocks are 64-bit values written big-endian; the mode of a differential
// block is steered by the bits that the chosen mode leaves free.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace EtcTest
{
enum class Mode
{
    Individual,
    Differential,
    T,
    H,
    Planar,
};

inline std::uint64_t SetBits(std::uint64_t block, int high, int low, std::uint64_t value)
{
    const std::uint64_t mask = ((std::uint64_t(1) << (high - low + 1)) - 1) << low;
    return (block & ~mask) | ((value << low) & mask);
}

inline int Field(std::uint64_t block, int high, int low)
{
    return static_cast<int>((block >> low) & ((std::uint64_t(1) << (high - low + 1)) - 1));
}

// The mode a block selects, worked out from the format definition.
inline Mode ModeOf(std::uint64_t block)
{
    if (Field(block, 33, 33) == 0)
        return Mode::Individual;
    auto overflows = [&](int high) {
        const int base = Field(block, high, high - 4);
        int delta = Field(block, high - 5, high - 7);
        if (delta >= 4)
            delta -= 8;
        return base + delta < 0 || base + delta > 31;
    };
    if (overflows(63))
        return Mode::T;
    if (overflows(55))
        return Mode::H;
    if (overflows(47))
        return Mode::Planar;
    return Mode::Differential;
}

// Tries every value of the free bits (the mode's don't-care bits) until the
// block selects the wanted mode; the payload bits stay as given.
inline std::uint64_t SteerToMode(std::uint64_t block, Mode mode, std::initializer_list<int> freeBits)
{
    const std::vector<int> bits(freeBits);
    for (std::uint32_t combo = 0; combo < (1u << bits.size()); ++combo)
    {
        std::uint64_t candidate = block;
        for (std::size_t i = 0; i < bits.size(); ++i)
            candidate = SetBits(candidate, bits[i], bits[i], (combo >> i) & 1);
        if (ModeOf(candidate) == mode)
            return candidate;
    }
    return block;
}

// payload: any 64-bit pattern; the differential (or opaque) bit is set as
// asked and the mode is steered.
inline std::uint64_t MakeBlock(Mode mode, std::uint64_t payload, bool differentialBit = true)
{
    std::uint64_t block = SetBits(payload, 33, 33, mode == Mode::Individual ? 0 : (differentialBit ? 1 : 0));
    if (mode == Mode::Individual)
        return block;
    // ModeOf reads bit 33 as "differential"; punch-through blocks steer with
    // it set and clear it afterwards.
    block = SetBits(block, 33, 33, 1);
    switch (mode)
    {
        case Mode::Differential: block = SteerToMode(block, mode, {63, 55, 47, 62, 54, 46}); break;
        case Mode::T: block = SteerToMode(block, mode, {63, 62, 61, 58}); break;
        case Mode::H: block = SteerToMode(block, mode, {63, 55, 54, 53, 50}); break;
        case Mode::Planar: block = SteerToMode(block, mode, {63, 55, 47, 46, 45, 42}); break;
        default: break;
    }
    return SetBits(block, 33, 33, differentialBit ? 1 : 0);
}

inline void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (int i = 7; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
} // namespace EtcTest
