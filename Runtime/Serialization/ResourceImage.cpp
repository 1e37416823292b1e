/*
 * Serves bounds-checked copies out of the memory images attached to a transfer as its user data.
 */
#include "Runtime/Serialization/ResourceImage.h"

#include "Runtime/Serialization/TransferBase.h"

#include <cstring>

bool ReadResourceImageBytes(const TransferBase& transfer, int index, std::uint64_t offset, std::uint64_t size,
                            void* out)
{
    const auto* group = static_cast<const ResourceImageGroup*>(transfer.GetUserData());
    if (group == nullptr || group->images == nullptr || index < 0 || index >= kMaxResourceImages)
        return false;
    const ResourceImage& image = group->images[index];
    // Subtracting avoids the wrap of offset + size: in a 100-byte image, offset 90 with size 20
    // fails as 20 > 10.
    if (image.bytes == nullptr || offset > image.size || size > image.size - offset)
        return false;
    if (size != 0)
        std::memcpy(out, image.bytes + offset, std::size_t(size));
    return true;
}
