/*
 * Moves a colour ramp through the transfer system and makes it usable again after a read. Transfer
 * sends all eight colours, then the colour times, the alpha times and the two counts, in that
 * fixed order, whether or not a key is in use. GradientColorKey packs each colour into one integer
 * on the way.
 */
#include "Runtime/Objects/Gradient.h"

#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdio>
#include <type_traits>

namespace
{
// A colour key as gradients store it: a "ColorRGBA" whose "rgba" child is
// hidden too. In every byte order the key is the four bytes r, g, b, a.
struct GradientColorKey
{
    // Refers to the gradient's own key, so a read lands in m_Keys directly.
    ColorRGBA32& color;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        unsigned int rgba = color.GetUInt32();
        transfer.Transfer(rgba, "rgba", kHiddenMetaFlag);
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        {
            // Turns the four bytes round again after a swapped integer read, so that r comes
            // first: 4, 3, 2, 1 becomes 1, 2, 3, 4.
            if (transfer.IsSwapped())
                SwapEndianBytes(rgba);
        }
        if constexpr (TransferFunction::kIsReading)
            color = ColorRGBA32::FromUInt32(rgba);
    }
};
} // namespace

template <class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    char name[16];
    for (int i = 0; i < kMaxKeys; ++i)
    {
        std::snprintf(name, sizeof(name), "key%d", i);
        GradientColorKey key{m_Keys[i]};
        transfer.Transfer(key, name, kHiddenMetaFlag);
    }
    for (int i = 0; i < kMaxKeys; ++i)
    {
        std::snprintf(name, sizeof(name), "ctime%d", i);
        transfer.Transfer(m_ColorTime[i], name, kHiddenMetaFlag);
    }
    for (int i = 0; i < kMaxKeys; ++i)
    {
        std::snprintf(name, sizeof(name), "atime%d", i);
        transfer.Transfer(m_AlphaTime[i], name, kHiddenMetaFlag);
    }
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kHiddenMetaFlag);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kHiddenMetaFlag);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        RepairKeyCounts();
}

// The template body is visible only in this file, so each transfer type used elsewhere needs its
// line here.
template void Gradient::Transfer(StreamWriteTransfer&);
template void Gradient::Transfer(StreamReadTransfer&);
template void Gradient::Transfer(ReferenceRemapTransfer&);
template void Gradient::Transfer(TypeTreeBuildTransfer&);
template void Gradient::Transfer(StreamReadSwapTransfer&);
template void Gradient::Transfer(TypeTreeReadTransfer&);

Gradient::Gradient() : m_Keys{}, m_ColorTime{}, m_AlphaTime{}, m_NumColorKeys(2), m_NumAlphaKeys(2)
{
    m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTime[1] = kEndTime;
    m_AlphaTime[1] = kEndTime;
}

void Gradient::RepairKeyCounts()
{
    // A count of 0 is treated like 1. Only rgb is copied, because the alpha of key 1 may belong to
    // a live alpha key: with 1 colour key and 3 alpha keys, m_Keys[1].a must survive.
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTime[0] = 0;
        m_ColorTime[1] = kEndTime;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTime[0] = 0;
        m_AlphaTime[1] = kEndTime;
    }
}
