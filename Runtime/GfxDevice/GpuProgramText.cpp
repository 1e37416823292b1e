#include "Runtime/GfxDevice/GpuProgramText.h"

#include <cstring>

namespace
{
constexpr std::string_view kIfdef = "#ifdef ";
constexpr std::string_view kIf = "#if";
constexpr std::string_view kEndif = "#endif";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The position of the "#endif" that closes the block whose body starts at
// body, or npos when the text ends first. The search starts after the
// block's name: a name may hold "#if" or "#endif" itself.
std::size_t FindClosingEndif(std::string_view source, std::size_t body)
{
    int depth = 1;
    std::size_t position = body;
    for (;;)
    {
        const std::size_t nextIf = source.find(kIf, position);
        const std::size_t nextEndif = source.find(kEndif, position);
        if (nextEndif == std::string_view::npos)
            return std::string_view::npos;
        if (nextIf < nextEndif)
        {
            ++depth;
            position = nextIf + kIf.size();
            continue;
        }
        if (--depth <= 0)
            return nextEndif;
        position = nextEndif + kEndif.size();
    }
}
} // namespace

std::string ExtractSection(std::string_view name, std::string_view source, std::string* remainder)
{
    std::string section;
    std::size_t copied = 0;  // the end of the text already given to the remainder
    std::size_t search = 0;
    for (;;)
    {
        const std::size_t open = source.find(kIfdef, search);
        if (open == std::string_view::npos)
            break;
        const std::size_t nameAt = open + kIfdef.size();
        const std::size_t bodyAt = nameAt + name.size();
        if (source.compare(nameAt, name.size(), name) != 0 || bodyAt >= source.size() || !IsSpace(source[bodyAt]))
        {
            search = nameAt;
            continue;
        }
        if (remainder != nullptr)
            remainder->append(source.substr(copied, open - copied));
        const std::size_t close = FindClosingEndif(source, bodyAt);
        if (close == std::string_view::npos)
        {
            section.append(source.substr(bodyAt));
            copied = source.size();
            break;
        }
        section.append(source.substr(bodyAt, close - bodyAt));
        copied = close + kEndif.size();
        search = copied;
    }
    if (remainder != nullptr)
        remainder->append(source.substr(copied));
    return section;
}

bool IsArrayParameterName(const char* name, std::size_t length, int arraySize, bool& endsWithZeroIndex)
{
    endsWithZeroIndex = length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    return endsWithZeroIndex || arraySize > 1;
}
