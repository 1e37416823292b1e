#include "Platform/CommonCrypto/CommonDigest.h"

#include <openssl/evp.h>

namespace
{
unsigned char* Digest(const EVP_MD* type, const void* data, CC_LONG len, unsigned char* md)
{
    static const unsigned char kNothing = 0;
    if (data == nullptr)
        data = &kNothing, len = 0;
    unsigned int written = 0;
    // EVP_Digest only fails when the library cannot allocate; the digest is
    // then all zero rather than stale memory.
    if (EVP_Digest(data, len, md, &written, type, nullptr) != 1)
    {
        for (int i = 0, n = EVP_MD_get_size(type); i < n; ++i)
            md[i] = 0;
    }
    return md;
}
}  // namespace

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md)
{
    return Digest(EVP_md5(), data, len, md);
}

unsigned char* CC_SHA1(const void* data, CC_LONG len, unsigned char* md)
{
    return Digest(EVP_sha1(), data, len, md);
}
