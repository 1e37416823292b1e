#pragma once
// StreamedResource: the serialized reference to a byte range of a resource
// file (streamed texture and mesh data), read later through the asynchronous
// read manager. Fields in serialized order: the file's path, then offset and
// size in bytes.
//
// FIXME: the transfer routine (stream layout with alignment after the path,
// type tree, per-field conversion of the safe reader) comes with the
// serialization transfers.

#include "Runtime/Core/Containers/LabelledString.h"

#include <cstdint>

struct StreamedResource
{
    LabelledString m_Source{kMemFile};
    std::uint64_t m_Offset = 0;
    std::uint64_t m_Size = 0;

    // Equal when source text, offset and size are equal.
    friend bool operator==(const StreamedResource& a, const StreamedResource& b)
    {
        return a.m_Offset == b.m_Offset && a.m_Size == b.m_Size && a.m_Source == b.m_Source;
    }
    friend bool operator!=(const StreamedResource& a, const StreamedResource& b) { return !(a == b); }
};
