#pragma once
// ShaderKeywordSet: the keywords of one program variant as 128 bits, one per
// global keyword index (ShaderKeywordMap).

#include <cstdint>

constexpr int kMaxShaderKeywords = 128;

// The keywords of one program variant: bit k set when the keyword whose
// global index is k belongs to it.
struct ShaderKeywordSet
{
    std::uint64_t m_Bits[2] = {0, 0};

    void Enable(int index) { m_Bits[(index >> 6) & 1] |= std::uint64_t(1) << (index & 63); }
    bool IsEnabled(int index) const { return (m_Bits[(index >> 6) & 1] >> (index & 63)) & 1; }
    void Reset() { m_Bits[0] = m_Bits[1] = 0; }
    bool IsEmpty() const { return m_Bits[0] == 0 && m_Bits[1] == 0; }
    bool operator==(const ShaderKeywordSet& other) const = default;
};
