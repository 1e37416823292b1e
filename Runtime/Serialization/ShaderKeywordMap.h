#pragma once
// ShaderKeywordMap: the process-wide numbering of shader keyword names.
//
// A name keeps the index it got first; at most kMaxShaderKeywords names
// exist, so every index fits a ShaderKeywordSet. Once the map is full a new
// name is not added: an error naming the limit and the keyword is logged and
// the last index (127) is answered, so such a keyword shares its bit with the
// last one added.
//
// Any thread (internally locked). Separate instances exist only for tests and
// tools; the engine uses the global map through the static Create.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <cstdint>
#include <string_view>

class ShaderKeywordMap
{
public:
    ShaderKeywordMap() = default;
    ShaderKeywordMap(const ShaderKeywordMap&) = delete;
    ShaderKeywordMap& operator=(const ShaderKeywordMap&) = delete;

    // The global map's index for name, adding the name when it is new.
    static int Create(std::string_view name);
    static ShaderKeywordMap& Global();

    int Add(std::string_view name) EXCLUDES(m_Lock);
    // -1 when the name is unknown.
    int Find(std::string_view name) const EXCLUDES(m_Lock);
    int GetCount() const EXCLUDES(m_Lock);

private:
    using Name = LabelledStdString<kMemShader>;

    mutable Mutex m_Lock;
    LabelledVector<Name, kMemShader> m_Names GUARDED_BY(m_Lock);
};
