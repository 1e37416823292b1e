#pragma once
// Hash128: a 128-bit hash as sixteen bytes. All zero is "no hash".
//
// Ordering compares two 64-bit words, the first eight bytes and then the
// last eight, each read in the machine's byte order: the order the stored
// hash tables of the build settings are sorted in.
//
// Stored as the sixteen "UInt8" fields "bytes[0]" to "bytes[15]" (in
// streams the bytes in order). Value type; any thread.

#include <cstdint>
#include <cstring>

struct Hash128
{
    std::uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }

    std::uint64_t Word(int index) const
    {
        std::uint64_t word;
        std::memcpy(&word, bytes + 8 * index, sizeof(word));
        return word;
    }
    bool IsValid() const { return (Word(0) | Word(1)) != 0; }

    friend bool operator==(const Hash128& a, const Hash128& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
    friend bool operator<(const Hash128& a, const Hash128& b)
    {
        if (a.Word(0) != b.Word(0))
            return a.Word(0) < b.Word(0);
        return a.Word(1) < b.Word(1);
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                                   "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                                   "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                                   "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};
