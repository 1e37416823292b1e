#pragma once
// Small text helpers shared by the whole engine: comparison, number
// conversion, hex text, joining, trimming, splitting and byte-count text.
// Any thread; no state. ASCII case folding only changes 'A'-'Z' / 'a'-'z'.
// C texts must not be null.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True when text starts with prefix; an empty prefix always matches.
bool StrBeginsWith(const char* text, const char* prefix);

// True when the text of the given length ends with the suffix.
bool StrEndsWith(const char* text, std::size_t length, const char* suffix, std::size_t suffixLength);
bool StrIEndsWith(const char* text, std::size_t length, const char* suffix, std::size_t suffixLength);

// Difference of the first differing bytes taken unsigned; 0 when equal.
int StrCmp(const char* a, const char* b);
// The same after folding both sides to lower case.
int StrICmp(const char* a, const char* b);

char ToLower(char c);
char ToUpper(char c);
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// Decimal parse as the C library's integer parsing with base 10 (leading
// white space and a sign accepted, stops at the first non-digit; 0 when no
// digit). Out-of-range values saturate as the C library does.
std::int64_t StringToInt(const char* text);
std::uint64_t StringToUInt64(const char* text);

std::string IntToString(int value);
std::string UnsignedToString(unsigned value);
std::string UInt64ToString(std::uint64_t value);

// Optional '+' or '-', decimal digits, optionally '.' and more digits; no
// exponent and no leading blanks. charactersUsed (may be null) receives the
// number of characters consumed, 0 when the text holds no digit at all.
float StringToFloat(const char* text, int* charactersUsed);

// The value of one hex digit (either case), -1 for any other character.
int HexDigitValue(char c);
// n bytes from 2n hex digits (either case, high digit first). False, with out
// left partly written, when a character is no hex digit.
bool HexStringToBytes(const char* text, std::size_t n, void* out);
// 2n lower-case hex digits for n bytes, in memory order.
std::string BytesToHex(const void* bytes, std::size_t n);
// 32 lower-case hex digits for 16 bytes.
std::string BytesToHexString(const void* bytes16);
// The 16 bytes of the four words in memory order, as BytesToHexString.
std::string Hash128ToString(const std::uint32_t words[4]);

std::string StringConcat(const char* a, const char* b);
std::string StringConcatStd(const std::string& text, const char* b);

// a, then separator only when both a and b are non-empty, then b.
std::string JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view b);

// text without its leading and trailing characters that occur in set.
std::string TrimChars(std::string_view text, std::string_view set);

// Appends to out the non-empty pieces between occurrences of separator. With
// maximum n >= 1 the n-th piece is the rest of the text, separators included;
// maximum 0 or less means no limit.
void SplitString(std::string_view text, char separator, std::vector<std::string>& out, int maximum = 0);

// Human-readable byte count: "Unknown", "%lld B", "%01.1f KB", "%01.1f MB" or
// "%01.2f GB".
std::string FormatBytes(std::int64_t count);

constexpr std::uint32_t BitSetWordCount(std::uint32_t bits)
{
    return static_cast<std::uint32_t>((std::uint64_t(bits) + 31) / 32);
}
