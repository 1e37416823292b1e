#pragma once
// 128-bit identifier: four 32-bit words; all zero means "no GUID".
// Text form: 32 lower-case hex digits, the words in order, each written most
// significant digit first. Value type; any thread.

#include <cstdint>
#include <string>

struct GUID
{
    std::uint32_t data[4];

    GUID() : data{0, 0, 0, 0} {}
    GUID(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) : data{a, b, c, d} {}

    // Fills the four words with the 16 bytes of a new system UUID.
    void Init();
    void Clear() { data[0] = data[1] = data[2] = data[3] = 0; }
    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }

    friend bool operator==(const GUID& a, const GUID& b)
    {
        return a.data[0] == b.data[0] && a.data[1] == b.data[1] && a.data[2] == b.data[2] && a.data[3] == b.data[3];
    }
    friend bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
    friend bool operator<(const GUID& a, const GUID& b)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        }
        return false;
    }
};

std::string GUIDToString(const GUID& guid);
