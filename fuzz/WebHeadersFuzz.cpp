// Arbitrary bytes as a response head rendered by the shell, as script
// header names and values, and as body chunks given to the transport's
// callbacks. The first byte says where the head ends, the second where the
// name ends within the rest. Accepted headers never carry a line break or
// NUL; parsed names and values never span lines; the buffer holds exactly
// the bytes delivered outside a redirect.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/HeaderHelper.h"
#include "Runtime/Web/ResponseHelper.h"
#include "Runtime/Web/ShellConnection.h"
#include "Runtime/Web/TransportiPhone.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{
bool HasBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A shell whose connections never run: the callbacks are driven here.
int s_Connection;
const WWWConnectionFunctions kIdleShell = {
    [](void*, const char*, const NSMutableDictionary*, const char*) -> void* { return &s_Connection; },
    [](void*, const void*, std::uint32_t, bool) {},
    [](void*) { return true; },
    [](void*) {},
    [](void*) {},
    [](void*) {},
};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetWWWConnectionFunctions(&kIdleShell);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(bytes) + 2, size - 2);
    const std::size_t headEnd = std::min<std::size_t>(input.size(), std::size_t(bytes[0]) * 4);
    const std::string head(input.substr(0, headEnd));
    const std::string_view rest = input.substr(headEnd);
    const std::size_t nameEnd = std::min<std::size_t>(rest.size(), bytes[1]);
    const std::string_view name = rest.substr(0, nameEnd);
    const std::string_view value = rest.substr(nameEnd);

    HeaderHelper parsed;
    parsed.ParseHeaders(head);
    for (const auto& [key, text] : parsed.GetMap())
        Check(key.find_first_of("\r\n") == std::string::npos && text.find_first_of("\r\n") == std::string::npos);

    HeaderHelper set;
    const std::int32_t result = set.SetHeader(name, value, false);
    if (result == 0)
    {
        Check(!HasBreakOrNul(name) && !HasBreakOrNul(value) && !HeaderHelper::IsProtectedHeaderName(name));
        Check(set.GetHeader(name).has_value());
        const std::string lines = set.FormatHeaders();
        Check(lines.find("\r\n") == lines.size() - 2);
    }
    else
        Check(set.Empty() && (result == 32 || result == 33 || result == 34));
    if (HeaderHelper::IsValidHeaderValue(value))
        Check(!HasBreakOrNul(value));
    if (HeaderHelper::IsValidHeaderName(name))
        Check(!HasBreakOrNul(name));

    // The callbacks of one hop, with no connection behind them.
    TransportiPhone transport;
    ResponseRecord record;
    DownloadHandlerBuffer* handler = new DownloadHandlerBuffer;
    transport.Start("", 0, 0, "", false, false, nullptr, nullptr, handler, &record, true);
    const std::int32_t status = 100 + std::int32_t(bytes[0]) * 2;
    transport.OnResponse(status, std::uint32_t(value.size()), head.c_str());
    std::uint64_t delivered = 0;
    for (std::size_t at = 0; at < value.size(); at += bytes[1] + 1u)
    {
        const std::size_t length = std::min<std::size_t>(value.size() - at, bytes[1] + 1u);
        transport.OnData(value.data() + at, std::uint32_t(length), std::uint32_t(value.size()));
        delivered += length;
    }
    const bool redirect = StatusHelper::IsRedirectStatus(status);
    Check(handler->GetSize() == (redirect ? 0 : delivered));
    const float progress = handler->GetProgress();
    Check(progress >= 0.0f && progress <= 1.0f);
    handler->Release();
    return 0;
}
