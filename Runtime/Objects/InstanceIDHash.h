#pragma once
// The hash of instance ids in the engine's id-keyed hash maps: Robert
// Jenkins' 32-bit integer hash. Run-time ids step by -2 and file ids by +2,
// so the low bits alone would leave half of a power-of-two table empty.

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t HashInstanceID(std::uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

struct InstanceIDHash
{
    std::size_t operator()(int instanceID) const { return HashInstanceID(static_cast<std::uint32_t>(instanceID)); }
};

// The reserved keys of the id-keyed open-addressing maps.
constexpr int kInstanceIDMapEmptyKey = -1;
constexpr int kInstanceIDMapDeletedKey = -2;
