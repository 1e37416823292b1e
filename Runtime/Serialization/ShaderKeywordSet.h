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

    // An index outside 0..127 (a keyword the full map refused) sets nothing.
    void Enable(int index)
    {
        if (index >= 0 && index < kMaxShaderKeywords)
            m_Bits[index >> 6] |= std::uint64_t(1) << (index & 63);
    }
    void Disable(int index)
    {
        if (index >= 0 && index < kMaxShaderKeywords)
            m_Bits[index >> 6] &= ~(std::uint64_t(1) << (index & 63));
    }
    void Set(int index, bool on)
    {
        if (on)
            Enable(index);
        else
            Disable(index);
    }
    bool IsEnabled(int index) const
    {
        return index >= 0 && index < kMaxShaderKeywords && ((m_Bits[index >> 6] >> (index & 63)) & 1) != 0;
    }
    void Reset() { m_Bits[0] = m_Bits[1] = 0; }
    bool IsEmpty() const { return m_Bits[0] == 0 && m_Bits[1] == 0; }
    bool operator==(const ShaderKeywordSet& other) const = default;
};
