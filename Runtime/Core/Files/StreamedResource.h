#pragma once
// StreamedResource: the serialized reference to a byte range of a resource
// file (streamed texture and mesh data), read later through the asynchronous
// read manager. Fields in serialized order: the file's path, then offset and
// size in bytes.

#include "Runtime/Core/Containers/LabelledString.h"

#include <cstdint>

struct StreamedResource
{
    LabelledString m_Source{kMemFile};
    std::uint64_t m_Offset = 0;
    std::uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }
    // The safe reader enters a stored record of another layout field by field.
    static constexpr bool kAllowTypeConversion = true;

    // The visitor is a template argument so the core needs no serialization
    // header; a string aligns after its characters, so the two 8-byte values
    // start on a 4-byte boundary. Nothing here holds object references.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }

    // Equal when source text, offset and size are equal.
    friend bool operator==(const StreamedResource& a, const StreamedResource& b)
    {
        return a.m_Offset == b.m_Offset && a.m_Size == b.m_Size && a.m_Source == b.m_Source;
    }
    friend bool operator!=(const StreamedResource& a, const StreamedResource& b) { return !(a == b); }
};
