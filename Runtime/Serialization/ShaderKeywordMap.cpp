#include "Runtime/Serialization/ShaderKeywordMap.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <string>

ShaderKeywordMap& ShaderKeywordMap::Global()
{
    // Built on first use: keyword names arrive only once shaders load.
    static ShaderKeywordMap s_Map;
    return s_Map;
}

int ShaderKeywordMap::Create(std::string_view name)
{
    return Global().Add(name);
}

int ShaderKeywordMap::Add(std::string_view name)
{
    {
        Mutex::AutoLock lock(m_Lock);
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
    }
    // Logged outside the lock: a log callback may ask for keywords.
    const std::string message = "Shader keyword limit of " + std::to_string(kMaxShaderKeywords) +
                                " reached; keyword '" + std::string(name) + "' is not added";
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
    return kMaxShaderKeywords - 1;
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

int ShaderKeywordMap::GetCount() const
{
    Mutex::AutoLock lock(m_Lock);
    return int(m_Names.size());
}
