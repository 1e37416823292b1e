#pragma once
// Text helpers for program sources and reflected names. Pure functions, any
// thread. Program source is outside data: nothing here reads past the text.

#include <cstddef>
#include <string>
#include <string_view>

// The bodies of every "#ifdef <name>" block of the source, concatenated. A
// block opens at "#ifdef " + name + one white-space character (a longer name
// that starts with this one opens none) and ends at the "#endif" that closes
// it, counting every "#if..." inside as a nested block; its body is the text
// between the name and that "#endif". With remainder, the text outside the
// blocks (the source without each "#ifdef <name>" ... "#endif") is stored
// there; it is the whole source when no block opens. A block left open takes
// the rest of the text.
std::string ExtractSection(std::string_view name, std::string_view source, std::string* remainder);

// Whether a reflected uniform name is an array: it ends with "[0]" (names of
// four characters or more) or its array size is above 1. endsWithZeroIndex
// tells whether the name ends with "[0]".
bool IsArrayParameterName(const char* name, std::size_t length, int arraySize, bool& endsWithZeroIndex);
