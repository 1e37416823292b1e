/*
 * Numbers keyword names by their position in one locked list that grows only at the end, and
 * converts between 128-bit sets and space-separated text through that numbering. Parsing text goes
 * through Create, so a name not seen before is registered on the way; writing text turns each set
 * bit back into its name. Create and GetKeywordName first reseed the global list if it is empty,
 * so the built-ins take the lowest positions again after a clean-up.
 */
#include "Runtime/Serialization/ShaderKeywordMap.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

namespace
{
// In index order: shaders built for the engine rely on these numbers.
constexpr const char* kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_OFF",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE",
    "DYNAMICLIGHTMAP_OFF",
    "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "ORVAN_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "ORVAN_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
};
} // namespace

ShaderKeywordMap::ShaderKeywordMap()
{
    Mutex::AutoLock lock(m_Lock);
    m_Names.reserve(kMaxShaderKeywords);
    SeedLocked();
}

void ShaderKeywordMap::SeedLocked()
{
    // The array position becomes the index, so this must run on an empty list: SPOT gets 0 and
    // ETC1_EXTERNAL_ALPHA gets 28.
    for (const char* name : kBuiltinKeywords)
        m_Names.emplace_back(name);
}

ShaderKeywordMap& ShaderKeywordMap::Global()
{
    static ShaderKeywordMap s_Map;
    return s_Map;
}

void ShaderKeywordMap::Initialize()
{
    ShaderKeywordMap& map = Global();
    Mutex::AutoLock lock(map.m_Lock);
    // Seeding only an empty list makes repeated calls harmless; a second seeding would append
    // duplicates and use up indices.
    if (map.m_Names.empty())
        map.SeedLocked();
}

void ShaderKeywordMap::Cleanup()
{
    Global().Clear();
}

int ShaderKeywordMap::Create(std::string_view name)
{
    // After a clean-up the built-ins come back before any new name.
    Initialize();
    return Global().Add(name);
}

const char* ShaderKeywordMap::GetKeywordName(int index)
{
    Initialize();
    return Global().GetName(index);
}

int ShaderKeywordMap::Add(std::string_view name)
{
    std::string message;
    {
        Mutex::AutoLock lock(m_Lock);
        // Search and append share one lock, so two threads adding the same new name get the same
        // index.
        for (std::size_t i = 0; i < m_Names.size(); ++i)
        {
            if (std::string_view(m_Names[i]) == name)
                return int(i);
        }
        if (m_Names.size() < std::size_t(kMaxShaderKeywords))
        {
            m_Names.emplace_back(name.data(), name.size());
            return int(m_Names.size() - 1);
        }
        char head[512];
        // A string_view need not end in a null, hence the explicit length. The cap of 256
        // characters leaves room in the buffer for the fixed text.
        std::snprintf(head, sizeof(head),
                      "Maximum number (%i) of shader keywords exceeded, keyword %.*s will be ignored.\n"
                      "You will have to delete some shaders or make them use less keywords.\n"
                      "Keywords used in project now:",
                      kMaxShaderKeywords, int(std::min<std::size_t>(name.size(), 256)), name.data());
        message = head;
        // Sorting views leaves m_Names in index order. The views point into its strings, so they
        // are used up before the lock is released.
        LabelledVector<std::string_view, kMemTempAlloc> sorted(m_Names.begin(), m_Names.end());
        std::sort(sorted.begin(), sorted.end());
        for (std::string_view registered : sorted)
        {
            message += ' ';
            message += registered;
        }
    }
    // Logged outside the lock: a log callback may ask for keywords.
    ReportLogEntryOnce(message.c_str(), kLogModeError, 0);
    return -1;
}

int ShaderKeywordMap::Find(std::string_view name) const
{
    Mutex::AutoLock lock(m_Lock);
    for (std::size_t i = 0; i < m_Names.size(); ++i)
    {
        if (std::string_view(m_Names[i]) == name)
            return int(i);
    }
    return -1;
}

const char* ShaderKeywordMap::GetName(int index) const
{
    Mutex::AutoLock lock(m_Lock);
    if (index < 0 || std::size_t(index) >= m_Names.size())
        return "";
    return m_Names[std::size_t(index)].c_str();
}

int ShaderKeywordMap::GetCount() const
{
    Mutex::AutoLock lock(m_Lock);
    return int(m_Names.size());
}

void ShaderKeywordMap::Clear()
{
    Mutex::AutoLock lock(m_Lock);
    m_Names.clear();
}

void SetKeywordsFromString(std::string_view text, ShaderKeywordSet& set)
{
    // Tokens are looked up in place: nothing is copied, so no scratch memory
    // is needed whatever the length.
    set.Reset();
    std::size_t start = 0;
    // A token ends at the next space or at the end of the text. With two spaces in "A  B", start
    // goes 0, 2, 3, 5: the token at 2 is empty and skipped, and 5 exceeds the size of 4, which
    // ends the loop.
    while (start <= text.size())
    {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            set.Enable(ShaderKeywordMap::Create(text.substr(start, end - start)));
        start = end + 1;
    }
}

void GetKeywordNames(const ShaderKeywordSet& set, LabelledVector<LabelledStdString<kMemShader>, kMemShader>& names)
{
    names.clear();
    names.reserve(std::size_t(CountKeywords(set)));
    for (int index = 0; index < kMaxShaderKeywords; ++index)
    {
        if (set.IsEnabled(index))
            names.emplace_back(ShaderKeywordMap::GetKeywordName(index));
    }
    // Indices follow the order of registration, which can differ between runs; sorting by name
    // makes the result independent of it.
    std::sort(names.begin(), names.end());
}

void KeywordSetToString(const ShaderKeywordSet& set, LabelledStdString<kMemShader>& text)
{
    LabelledVector<LabelledStdString<kMemShader>, kMemShader> names;
    GetKeywordNames(set, names);
    // Counts the separators, one fewer than the names. The empty case is handled apart because the
    // unsigned subtraction would wrap around. POINT and SPOT give 1 + 5 + 4 = 10 characters.
    std::size_t length = names.empty() ? 0 : names.size() - 1;
    for (const auto& name : names)
        length += name.size();
    text.clear();
    text.reserve(length);
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            text += ' ';
        text += names[i];
    }
}

int CountKeywords(const ShaderKeywordSet& set)
{
    return std::popcount(set.m_Bits[0]) + std::popcount(set.m_Bits[1]);
}
