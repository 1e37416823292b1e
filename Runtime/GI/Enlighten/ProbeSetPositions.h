#pragma once
// The positions of one light-probe set as its "pos" file stores them: 16
// bytes per probe in the kit's vector form, handed to the kit unchanged.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

namespace GIKit
{
class IGeoStream;
}

struct alignas(16) ProbePosition
{
    float x, y, z, w;
};

class ProbeSetPositions
{
public:
    // Made and freed through the kit's allocation entries; null without one.
    static ProbeSetPositions* Create();
    static void Destroy(ProbeSetPositions* positions);

    // The count, then that many records; the count is bounded by the bytes
    // left before anything is allocated. True when every record was read.
    bool Read(GIKit::IGeoStream& stream);

    const dynamic_array<ProbePosition>& GetPositions() const { return m_Positions; }

private:
    dynamic_array<ProbePosition> m_Positions{kMemDynamicArray};
};
