// Arbitrary bytes as a finished request's response head and error text. The
// first byte says where the head ends; its top bit says whether there is an
// error text at all. Parsed names are upper-case and free of line breaks,
// values never span lines, and the status is never negative.

#include "Runtime/Web/CloudServices/RestClient.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool hasError = (data[0] & 0x80) != 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t headEnd = rest.empty() ? 0 : (std::size_t(data[0] & 0x7F) * rest.size()) / 127;
    const std::string head = rest.substr(0, headEnd);
    const std::string error = rest.substr(headEnd);
    const OrvanEngine::CloudWebService::RestResponse response =
        OrvanEngine::CloudWebService::ParseRestResponse(head, hasError ? error.c_str() : nullptr);
    if (response.status < 0)
        __builtin_trap();
    for (const auto& [name, value] : response.headers)
    {
        if (name.find('\n') != std::string::npos || value.find('\n') != std::string::npos)
            __builtin_trap();
        for (const char c : name)
        {
            if (c >= 'a' && c <= 'z')
                __builtin_trap();
        }
    }
    return 0;
}
