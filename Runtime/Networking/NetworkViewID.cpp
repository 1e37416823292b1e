/*
 * Packs a view id into a bit stream in 16 or 32 bits and unpacks it again, choosing the short form
 * when the numbers are small enough. A leading 0 bit marks the short form and is followed by the
 * type bit; a leading 1 is followed by a second bit, 0 for the 32-bit form, and then the type bit.
 * Read picks its field widths from these bits, so the widths in Write and Read must change
 * together.
 */
#include "Runtime/Networking/NetworkViewID.h"

#include "Platform/NetKit/BitStream.h"

#include <cstdio>

void NetworkViewID::Write(NetKit::BitStream& stream) const
{
    if (m_Type == kSceneType)
    {
        // Both numbers have to fit for the 16-bit form (2 + 4 + 10 bits): id 1023 with prefix 15
        // takes it, while prefix 16 moves even id 0 to the 32-bit form.
        if (m_ID < 1024 && m_LevelPrefix <= 15)
        {
            stream.WriteBit(false);
            stream.WriteBit(false);
            stream.WriteBits(m_LevelPrefix, 4);
            stream.WriteBits(m_ID, 10);
        }
        else if (m_ID <= 16383 && m_LevelPrefix <= 32767)
        {
            stream.WriteBit(true);
            stream.WriteBit(false);
            stream.WriteBit(false);
            stream.WriteBits(m_LevelPrefix, 15);
            stream.WriteBits(m_ID, 14);
        }
        return;
    }
    if (m_ID <= 16383)
    {
        stream.WriteBit(false);
        stream.WriteBit(true);
        stream.WriteBits(m_ID, 14);
    }
    else if (m_ID <= 536870911)
    {
        stream.WriteBit(true);
        stream.WriteBit(false);
        stream.WriteBit(true);
        stream.WriteBits(m_ID, 29);
    }
}

bool NetworkViewID::Read(NetKit::BitStream& stream)
{
    *this = {};
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool bit = false;
    (void)stream.ReadBit(bit);
    bool longForm = false;
    bool marker = false;
    if (bit)
    {
        bool second = false;
        if (!stream.ReadBit(second))
            return false;
        // Counts what follows the two leading bits: in the 32-bit form, one type bit plus 29 bits
        // of payload, either 15 + 14 or a single 29.
        const std::size_t needed = second ? 62 : 30;
        if (stream.GetNumberOfUnreadBits() < needed)
            return false;
        longForm = !second;
        marker = second;
    }
    bool allocated = false;
    if (!stream.ReadBit(allocated))
        return false;
    m_Type = allocated ? kAllocatedType : kSceneType;
    // The 64-bit marker carries its type bit and nothing more.
    if (marker)
        return true;
    std::uint32_t prefix = 0, id = 0;
    bool ok;
    if (allocated)
        ok = stream.ReadBits(id, longForm ? 29 : 14);
    else
        ok = stream.ReadBits(prefix, longForm ? 15 : 4) && stream.ReadBits(id, longForm ? 14 : 10);
    if (!ok)
    {
        *this = {};
        return false;
    }
    m_LevelPrefix = prefix;
    m_ID = id;
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (m_Type == kSceneType)
        std::snprintf(text, sizeof text, "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    else
        std::snprintf(text, sizeof text, "AllocatedID: %u", m_ID);
    return text;
}
