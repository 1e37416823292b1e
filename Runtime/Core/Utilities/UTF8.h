#pragma once
// Strict UTF-8 to UTF-16 conversion, shared by the engine's UTF-16 strings and
// the scripting bridge. Any thread; no state.

#include <cstddef>

// Decodes length bytes of source into destination, which must have room for
// length code units (UTF-8 never yields more units than bytes). Writes the
// units and their count and returns true. Refuses anything that is not valid
// UTF-8 (stray or missing continuation bytes, overlong forms, surrogate code
// points, values above U+10FFFF, truncated sequences): returns false with
// outLength 0. Code points above U+FFFF become surrogate pairs.
bool ConvertUTF8toUTF16(const char* source, int length, char16_t* destination, int& outLength);

// The lenient converters between managed (UTF-16) strings and UTF-8.
//
// Utf16ToUtf8 converts [source, sourceEnd) into [destination,
// destinationEnd), moving both positions on. A surrogate pair is one code
// point; a lone surrogate stands for itself (3 bytes) unless strict is set,
// which stops with kUtf8SourceIllegal before it. A code point that does not
// fit stops with kUtf8TargetExhausted, the source left on it.
constexpr int kUtf8ConversionOK = 0;
constexpr int kUtf8SourceExhausted = 1;
constexpr int kUtf8TargetExhausted = 2;
constexpr int kUtf8SourceIllegal = 3;
int Utf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd, char*& destination, char* destinationEnd,
                bool strict);
// Converts [source, sourceEnd) into destination, which holds as many units
// as the source has bytes. A sequence cut off by the end stops with
// kUtf8SourceExhausted (the units so far stay); a malformed one with
// kUtf8SourceIllegal. Code points above U+FFFF become U+FFFD (one unit);
// surrogate code points become U+FFFD, or kUtf8SourceIllegal when strict.
int Utf8ToUtf16(const unsigned char*& source, const unsigned char* sourceEnd, char16_t*& destination, bool strict);
// A well-formed UTF-8 sequence of length 1 to 4.
bool IsLegalUtf8(const unsigned char* bytes, int length);
// A whole string, leniently, into destination (4 bytes per unit); the byte
// count.
int ConvertUtf16ToUtf8(const char16_t* source, int length, char* destination);
