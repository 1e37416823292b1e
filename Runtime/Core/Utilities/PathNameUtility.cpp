/*
 * Builds and takes apart path text by searching for '/' and '.' and copying the chosen part into a
 * new string. GetPathNameExtension and PathRemoveExtension share FindExtensionDot, so they agree
 * on where an extension starts. The searches for '/' do not recognise a backslash, so text that
 * may hold one has to go through ConvertSeparatorsToForward first.
 */
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstring>

std::string PathJoin(std::string_view a, std::string_view b)
{
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);

    const bool aEnds = a.back() == '/';
    const bool bStarts = b.front() == '/';
    std::string result;
    result.reserve(a.size() + b.size() + 1);
    result.append(a);
    // Only one '/' is dropped: "a/" and "/b" give "a/b", but "a//" and "/b" give "a//b".
    if (aEnds && bStarts)
        result.append(b.substr(1));
    else if (aEnds || bStarts)
        result.append(b);
    else
    {
        result.push_back('/');
        result.append(b);
    }
    return result;
}

std::string PathAppendExtension(std::string_view path, std::string_view ext)
{
    std::string result(path);
    if (!ext.empty())
    {
        result.push_back('.');
        result.append(ext);
    }
    return result;
}

namespace
{
// Position of the extension's '.', or npos when the last component has none.
std::size_t FindExtensionDot(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    const std::size_t slash = path.rfind('/');
    // A '.' before the last '/' belongs to a directory name: in "v1.2/readme" dot is 2 and slash
    // is 4, so there is no extension.
    if (slash != std::string_view::npos && slash > dot)
        return std::string_view::npos;
    return dot;
}
} // namespace

std::string GetPathNameExtension(std::string_view path)
{
    const std::size_t dot = FindExtensionDot(path);
    if (dot == std::string_view::npos)
        return std::string();
    return std::string(path.substr(dot + 1));
}

std::string PathRemoveExtension(std::string_view path)
{
    const std::size_t dot = FindExtensionDot(path);
    if (dot == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string PathParent(std::string_view path)
{
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const std::string_view trimmed = path.substr(0, end);

    const std::size_t slash = trimmed.rfind('/');
    // Text made only of '/' was trimmed to nothing, so it ends here as an empty string, not as
    // "/".
    if (slash == std::string_view::npos)
        return std::string();

    // "/a//b/" is trimmed to "/a//b", slash is 3 and cut moves back to 2, which leaves "/a". For
    // "/a" cut is 0 and the root is returned.
    std::size_t cut = slash;
    while (cut > 0 && trimmed[cut - 1] == '/')
        --cut;
    if (cut == 0)
        return std::string("/");
    return std::string(trimmed.substr(0, cut));
}

std::string PathLastComponent(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string GetPathAfterFirstSeparator(std::string_view path)
{
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(slash + 1));
}

std::string StripLeadingSlash(std::string_view path)
{
    // The size test comes first because it keeps path[1] in range.
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return std::string(path.substr(1));
    return std::string(path);
}

void ConvertSeparatorsToForward(std::string& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

void ConvertSeparatorsToForward(char* path)
{
    if (path == nullptr)
        return;
    for (; *path != '\0'; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
}

const char* SkipPathPrefix(const char* text, const char* prefix, std::size_t prefixLength, bool atStart)
{
    const std::string_view haystack(text);
    const std::string_view needle(prefix, prefixLength);

    const char* position = text;
    if (atStart)
    {
        if (haystack.substr(0, needle.size()) == needle)
            position = text + needle.size();
    }
    else
    {
        const std::size_t found = haystack.find(needle);
        if (found != std::string_view::npos)
            position = text + found + needle.size();
    }
    // This also runs without a match, so "//x" comes back as "x".
    while (*position == '/')
        ++position;
    return position;
}

std::vector<std::string> FindSeparatedPathComponents(const char* text, std::size_t length, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // i goes one past the last character so that the end closes the final piece; the length test
    // comes first, so text[length] is not read. In "a//b" the second '/' finds i equal to start
    // and adds nothing.
    for (std::size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}
