/*
 * Parses version texts into five numbers and orders them. ParseVersion moves one pointer through
 * the text, and the helpers ReadNumber and ReadSeparator advance it, both accepting the end of the
 * text, so a short version is valid and its remaining numbers stay 0. The first unexpected
 * character is logged and ends the parse.
 */
#include "Runtime/Core/Utilities/Version.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"

#include <climits>

// The first differing field decides, so 2.1.3b7 is below 2.1.3f1: type 1 against 2 settles it
// before the patch is looked at.
bool operator<(const VersionInfo& a, const VersionInfo& b)
{
    if (a.m_Major != b.m_Major)
        return a.m_Major < b.m_Major;
    if (a.m_Minor != b.m_Minor)
        return a.m_Minor < b.m_Minor;
    if (a.m_Revision != b.m_Revision)
        return a.m_Revision < b.m_Revision;
    if (a.m_ReleaseType != b.m_ReleaseType)
        return a.m_ReleaseType < b.m_ReleaseType;
    return a.m_Patch < b.m_Patch;
}

namespace
{
void ReportVersionError(const char* expected, char got)
{
    const std::string message = Format("Invalid version provided - %s or end of string expected, got %c", expected, got);
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
}

// A run of digits; the end of the text counts as 0. False (logged) when
// another character stands where the number should be.
bool ReadNumber(const char*& p, std::int32_t& out)
{
    // out is left untouched here, so the caller must have set its default.
    if (*p == '\0')
        return true;
    if (*p < '0' || *p > '9')
    {
        ReportVersionError("number digit(0 - 9)", *p);
        return false;
    }
    // Saturate rather than overflow on absurdly long digit runs.
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        // Clamping on each digit keeps the next step at 21474836479 or less, well inside long
        // long.
        if (value > INT_MAX)
            value = INT_MAX;
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

// The end of the text, or a '.' that is skipped.
bool ReadSeparator(const char*& p)
{
    if (*p == '\0')
        return true;
    if (*p != '.')
    {
        ReportVersionError("separator (.)", *p);
        return false;
    }
    ++p;
    return true;
}
} // namespace

VersionInfo ParseVersion(const char* text)
{
    VersionInfo version;
    const char* p = text != nullptr ? text : "";

    if (!ReadNumber(p, version.m_Major))
        return version;
    // The || order matters: the number is read only once the separator has been skipped.
    if (!ReadSeparator(p) || !ReadNumber(p, version.m_Minor))
        return version;
    if (!ReadSeparator(p) || !ReadNumber(p, version.m_Revision))
        return version;

    // Only ASCII capitals are lowered, so "1.0.0F1" parses like "1.0.0f1".
    const char letter = (*p >= 'A' && *p <= 'Z') ? char(*p + ('a' - 'A')) : *p;
    switch (letter)
    {
        // A text without a type counts as final: "2.1" equals "2.1.0f0".
        case '\0':
            version.m_ReleaseType = static_cast<std::int32_t>(VersionReleaseType::Final);
            break;
        case 'a':
        case 'b':
        case 'f':
        case 'p':
            version.m_ReleaseType = letter == 'a'   ? 0
                                    : letter == 'b' ? 1
                                    : letter == 'f' ? 2
                                                    : 3;
            ++p;
            break;
        // Returns without reading a patch, so whatever follows the x is ignored and m_Patch stays
        // 0.
        case 'x':
            version.m_ReleaseType = static_cast<std::int32_t>(VersionReleaseType::Experimental);
            return version;
        default:
            ReportVersionError("release type(a|b|f|p|x)", *p);
            return version;
    }

    // The result isn't needed, as both outcomes return the same version; text after the patch
    // digits is not looked at.
    ReadNumber(p, version.m_Patch);
    return version;
}

VersionInfo ParseEngineVersion()
{
    return ParseVersion(kOrvanVersionString);
}

const VersionInfo& GetEngineVersion()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the reference stays valid afterwards.
    static const VersionInfo s_EngineVersion = ParseEngineVersion();
    return s_EngineVersion;
}
