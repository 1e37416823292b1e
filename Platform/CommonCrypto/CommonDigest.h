#pragma once
// Stand-in for the system's one-shot message digests, computed by OpenSSL.
// Each writes the digest of len bytes at data into md (which holds the
// digest's length) and answers md; null data digests nothing (len 0). Any
// thread.

#include <cstdint>

using CC_LONG = std::uint32_t;

inline constexpr int CC_MD5_DIGEST_LENGTH = 16;
inline constexpr int CC_SHA1_DIGEST_LENGTH = 20;

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);
unsigned char* CC_SHA1(const void* data, CC_LONG len, unsigned char* md);
