#pragma once
// Field values of one object's data, walked with the type tree it was
// stored with: name, type and value of every field, arrays shortened to
// their first elements and a count.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TypeTree;

enum class FieldDumpStyle
{
    Text, // one indented line per field
    Json, // one JSON array of field records
};

// Arrays show at most this many elements; the count says how many there are.
constexpr std::uint32_t kFieldDumpShownElements = 8;
// Texts longer than this are cut.
constexpr std::size_t kFieldDumpShownTextLength = 200;

// The data is never read outside [data, data + size); where the tree and the
// data disagree the dump says so and stops. filePosition: where data[0]
// lies in its file, since alignment is to file positions.
std::string DumpFields(const TypeTree& tree, const std::uint8_t* data, std::size_t size, std::uint64_t filePosition,
                       bool bigEndian, FieldDumpStyle style);

// A JSON string literal of text (quotes and escapes included).
std::string JsonString(std::string_view text);
