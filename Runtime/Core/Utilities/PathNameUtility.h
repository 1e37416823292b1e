#pragma once
// Path text helpers. '/' is the only separator; none of these touches the disk.
// Any thread. Results are fresh strings so no caller holds a view into a
// temporary; only SkipPathPrefix points into its argument, as callers expect.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// b when a is empty, a when b is empty, otherwise a and b with exactly one '/'
// between them when exactly one or neither side has it; a trailing '/' of a and
// a leading '/' of b collapse into one.
std::string PathJoin(std::string_view a, std::string_view b);

// path + "." + ext; path unchanged when ext is empty.
std::string PathAppendExtension(std::string_view path, std::string_view ext);

// The text after the last '.' that lies after the last '/'; empty when none.
std::string GetPathNameExtension(std::string_view path);

// path without that extension and its '.'; unchanged when there is none.
std::string PathRemoveExtension(std::string_view path);

// Trailing '/' are dropped, then the last component together with the '/' run
// before it. "/" when only separators remained before it, empty without a '/'.
std::string PathParent(std::string_view path);
inline std::string DeleteLastPathNameComponent(std::string_view path)
{
    return PathParent(path);
}

// The text after the last '/', or the whole text.
std::string PathLastComponent(std::string_view path);

// The text after the first '/', or empty.
std::string GetPathAfterFirstSeparator(std::string_view path);

// Drops the leading '/' of "/x..." ; "/" alone and "//x" stay as they are.
std::string StripLeadingSlash(std::string_view path);

// Replaces every backslash by '/' in place. A null C text is ignored.
void ConvertSeparatorsToForward(std::string& path);
void ConvertSeparatorsToForward(char* path);

// atStart: past the prefix when text begins with it; otherwise past its first
// occurrence anywhere. Without a match the text itself. In every case the
// position then moves past any '/'. Returns a pointer into text.
const char* SkipPathPrefix(const char* text, const char* prefix, std::size_t prefixLength, bool atStart);

// The non-empty pieces of text between separators, in order.
std::vector<std::string> FindSeparatedPathComponents(const char* text, std::size_t length, char separator);
