#pragma once
// StreamingInfo: where the bulk data of an asset lies in a resource file:
// "offset" and "size" (unsigned 32-bit) and the file's "path".

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Serialization/SerializeTraits.h"

#include <cstdint>

struct StreamingInfo
{
    static const char* GetTypeString() { return "StreamingInfo"; }
    // The type-tree reader enters a stored record of another type name by
    // field names.
    static constexpr bool kAllowTypeConversion = true;

    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    LabelledString path{kMemSerialization};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        // A string aligns after its characters.
        transfer.Transfer(path, "path");
    }
};
