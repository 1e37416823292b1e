#pragma once
// ShaderKeywordMap: the process-wide numbering of shader keyword names, and
// the conversions between keyword sets and the space-separated strings
// materials keep.
//
// A name keeps the index it got first (names compare case-sensitively); the
// 29 built-in keywords hold indices 0..28 in a fixed order, so project
// keywords start at 29. At most kMaxShaderKeywords names exist, so every
// index fits a ShaderKeywordSet. Once the map is full a new name is not
// added: an error naming the limit, the keyword and every registered name is
// logged once per text, and -1 is answered. A -1 sets no bit in a
// ShaderKeywordSet, so such a keyword never switches on a keyword that holds
// a real index.
//
// Any thread (internally locked). Separate instances exist only for tests and
// tools; the engine uses the global map through the static functions. Names
// handed out by GetKeywordName stay valid until Cleanup.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <cstdint>
#include <string_view>

constexpr int kBuiltinShaderKeywordCount = 29;

class ShaderKeywordMap
{
public:
    // Seeded with the built-in keywords.
    ShaderKeywordMap();
    ShaderKeywordMap(const ShaderKeywordMap&) = delete;
    ShaderKeywordMap& operator=(const ShaderKeywordMap&) = delete;

    // Seeds the global map with the built-in keywords when it was cleaned up;
    // Cleanup forgets every name.
    static void Initialize();
    static void Cleanup();
    // The global map's index for name, adding the name when it is new; -1
    // when the map is full.
    static int Create(std::string_view name);
    // The global map's name of index; "" when no name has it.
    static const char* GetKeywordName(int index);
    static ShaderKeywordMap& Global();

    int Add(std::string_view name) EXCLUDES(m_Lock);
    // -1 when the name is unknown.
    int Find(std::string_view name) const EXCLUDES(m_Lock);
    const char* GetName(int index) const EXCLUDES(m_Lock);
    int GetCount() const EXCLUDES(m_Lock);
    void Clear() EXCLUDES(m_Lock);

private:
    using Name = LabelledStdString<kMemShader>;

    void SeedLocked() REQUIRES(m_Lock);

    mutable Mutex m_Lock;
    // Reserved to the limit once, so the names never move.
    LabelledVector<Name, kMemShader> m_Names GUARDED_BY(m_Lock);
};

// Clears set, then enables every keyword named in text; names are separated
// by the space character only and empty names are skipped.
void SetKeywordsFromString(std::string_view text, ShaderKeywordSet& set);
// The names of the enabled keywords, sorted byte-wise.
void GetKeywordNames(const ShaderKeywordSet& set, LabelledVector<LabelledStdString<kMemShader>, kMemShader>& names);
// The sorted names joined by single spaces; "" for the empty set.
void KeywordSetToString(const ShaderKeywordSet& set, LabelledStdString<kMemShader>& text);
int CountKeywords(const ShaderKeywordSet& set);
