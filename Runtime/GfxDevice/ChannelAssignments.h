#pragma once
// Which source vertex channel feeds each shader input of a program: the
// record a program's creation fills, draws pass to the device and the
// threaded command stream copies as its 36 bytes (two masks, then one signed
// byte per input, -1 for none).
//
// Plain value type, any thread. Bind with an input outside -1..27 changes
// nothing and answers false.

#include <cstdint>

constexpr int kShaderInputSlotCount = 28;

// The one binding rule, for this record and for the channel table of a
// program's stored record (GpuProgramChannels): unless the input is -1 it
// takes the channel and its bit is set in the input mask; the channel's bit
// (channel mod 32) is set in the source mask in every case.
template <typename Slot>
inline bool BindShaderInput(Slot (&inputs)[kShaderInputSlotCount], std::uint32_t& inputMask,
                            std::uint32_t& sourceMask, int channel, int input)
{
    if (input < -1 || input >= kShaderInputSlotCount)
        return false;
    if (input != -1)
    {
        inputs[input] = Slot(channel);
        inputMask |= std::uint32_t(1) << input;
    }
    sourceMask |= std::uint32_t(1) << (std::uint32_t(channel) % 32u);
    return true;
}

struct ChannelAssignments
{
    // Bit i set when shader input i is fed.
    std::uint32_t m_TargetMask = 0;
    // Bit c set when source channel c is read.
    std::uint32_t m_SourceMask = 0;
    // Source channel per shader input, -1 when none.
    std::int8_t m_Channels[kShaderInputSlotCount];

    ChannelAssignments() { Clear(); }

    void Clear();
    bool Bind(int channel, int input) { return BindShaderInput(m_Channels, m_TargetMask, m_SourceMask, channel, input); }
    // The source channel of an input; -1 when it is not fed or out of range.
    int GetSourceChannel(int input) const;
};

static_assert(sizeof(ChannelAssignments) == 36, "the command stream copies 36 bytes");

// The source channel of a vertex input semantic, compared upper-cased:
// VERTEX 0, NORMAL 1, COLOR 2, TEXCOORD 3, TEXCOORD1 4, TEXCOORD2 5,
// TEXCOORD3 6, TANGENT 7; -1 for any other name or null.
int VertexSemanticToChannel(const char* name);
