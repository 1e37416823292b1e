// Arbitrary text as an XML property list (the bundle's information list, a
// provisioning profile with its signature around the list): parsed, walked,
// and read for the install mode as the device information reads a profile.
// Nothing may crash or read past the text; the tree is never deeper than
// the parser's limit, and it holds no text longer than the input.

#include "Platform/Foundation/NSPropertyList.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Walk(const NSPropertyListValue& value, std::size_t depth, std::size_t size)
{
    Check(depth <= kNSPropertyListMaxDepth + 1);
    Check(value.text.size() <= size);
    for (const NSPropertyListValue& item : value.items)
        Walk(item, depth + 1, size);
    for (const NSPropertyListEntry& entry : value.entries)
    {
        Check(entry.first.size() <= size);
        Walk(entry.second, depth + 1, size);
        // A key a dictionary holds is found.
        Check(value.objectForKey(entry.first) != nullptr);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<NSPropertyListValue> root = NSPropertyListFromXML(text))
        Walk(*root, 0, size);
    const std::int32_t mode = InstallModeForProfile(&text);
    Check(mode >= 0 && mode <= 4);
    return 0;
}
