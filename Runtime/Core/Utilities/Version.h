#pragma once
// The engine's version number format: "major.minor.revision<type>patch", for
// instance "2.1.3b7", with release types a, b, f, p and x.

#include <cstdint>

// The engine's own version text; serialized files, archives and downloads
// carry it, and it is parsed once into GetEngineVersion().
inline constexpr const char kOrvanVersionString[] = "1.0.0f1";

enum class VersionReleaseType : std::int32_t
{
    Alpha = 0,
    Beta = 1,
    Final = 2,
    Patch = 3,
    Experimental = 4,
};

struct VersionInfo
{
    std::int32_t m_Major = 0;
    std::int32_t m_Minor = 0;
    std::int32_t m_Revision = 0;
    std::int32_t m_ReleaseType = 0; // a VersionReleaseType value
    std::int32_t m_Patch = 0;

    // Compares the five values in order.
    friend bool operator<(const VersionInfo& a, const VersionInfo& b);
    friend bool operator==(const VersionInfo& a, const VersionInfo& b) = default;
};

// Parses as far as the text is well formed; on a bad character logs
// "Invalid version provided - ... expected, got %c" (mode 1) and keeps the
// fields read so far. Null is treated as the empty text.
VersionInfo ParseVersion(const char* text);

// kOrvanVersionString parsed.
VersionInfo ParseEngineVersion();
// The engine's version, parsed once on first use.
const VersionInfo& GetEngineVersion();
