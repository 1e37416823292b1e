// Arbitrary bytes as a remote-notification payload: read as JSON into
// platform objects and parsed into the record scripts read. Nothing may
// crash, and the user info never holds the "aps" key or more keys than the
// payload.

#include "Runtime/Platform/iOS/NotificationServices.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<NSPropertyListObject> payload =
        NSPropertyListObjectFromJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!payload)
        return 0;
    const RemoteNotificationRecord record = ParseRemoteNotificationPayload(*payload);
    if (record.userInfo)
    {
        if (record.userInfo->objectForKey("aps") != nullptr || record.userInfo->count() > payload->count())
            __builtin_trap();
    }
    return 0;
}
