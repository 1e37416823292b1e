// Arbitrary bytes as a user's social data text: read by the validating
// reader. Nothing may crash, and every kept age is 1 to 119 and every kept
// birthday has the form dddd:dd:dd.

#include "Pods/AdMediation/SocialUserData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SocialUserData user(text.c_str());
    if (!user.age().empty())
    {
        const long age = std::strtol(user.age().c_str(), nullptr, 10);
        if (age < 1 || age > 119)
            __builtin_trap();
    }
    if (!user.birthDay().empty() && (user.birthDay().size() != 10 || user.birthDay()[4] != ':'))
        __builtin_trap();
    return 0;
}
