#pragma once
// Hex digests of a text's UTF-8 bytes, in lower-case hexadecimal (the
// collector's hashed identifiers). No state; any thread.

#include <string>
#include <string_view>

class RBHashGenerator
{
public:
    // 40 hexadecimal digits.
    static std::string SHA1(std::string_view text);
    // 32 hexadecimal digits.
    static std::string MD5(std::string_view text);
};
