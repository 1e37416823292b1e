#include "Pods/AdMediation/RBHashGenerator.h"

#include "Platform/CommonCrypto/CommonDigest.h"

#include <cstdio>

namespace
{
std::string Hex(const unsigned char* digest, int length)
{
    std::string text;
    text.reserve(std::size_t(length) * 2);
    char pair[3];
    for (int i = 0; i < length; ++i)
    {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}
}  // namespace

std::string RBHashGenerator::SHA1(std::string_view text)
{
    unsigned char digest[CC_SHA1_DIGEST_LENGTH];
    CC_SHA1(text.data(), CC_LONG(text.size()), digest);
    return Hex(digest, CC_SHA1_DIGEST_LENGTH);
}

std::string RBHashGenerator::MD5(std::string_view text)
{
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    CC_MD5(text.data(), CC_LONG(text.size()), digest);
    return Hex(digest, CC_MD5_DIGEST_LENGTH);
}
