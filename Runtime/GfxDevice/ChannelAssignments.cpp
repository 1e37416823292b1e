/*
 * Resets and reads the record of which channel feeds which shader input, and turns a vertex
 * semantic's text into a channel number.
 */
#include "Runtime/GfxDevice/ChannelAssignments.h"

#include "Runtime/Core/Utilities/StringUtility.h"

#include <cstring>

void ChannelAssignments::Clear()
{
    m_TargetMask = 0;
    m_SourceMask = 0;
    // Bytes of 0xFF read as -1 in the signed slots, so no input counts as fed.
    std::memset(m_Channels, 0xFF, sizeof(m_Channels));
}

int ChannelAssignments::GetSourceChannel(int input) const
{
    if (input < 0 || input >= kShaderInputSlotCount)
        return -1;
    return m_Channels[input];
}

int VertexSemanticToChannel(const char* name)
{
    static const char* const kSemantics[] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                             "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    if (name == nullptr)
        return -1;
    // The longest semantic has nine characters: anything longer names none.
    char upper[16];
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length)
    {
        // The last byte is kept for the terminator: fifteen characters fit, a sixteenth gives -1.
        if (length + 1 >= sizeof(upper))
            return -1;
        upper[length] = ToUpper(name[length]);
    }
    upper[length] = '\0';
    for (int channel = 0; channel < int(sizeof(kSemantics) / sizeof(kSemantics[0])); ++channel)
    {
        // The match is exact, so "texcoord" gives 3 while "texcoord0" gives -1.
        if (std::strcmp(upper, kSemantics[channel]) == 0)
            return channel;
    }
    return -1;
}
