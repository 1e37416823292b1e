#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

void BuildSettings::SetScenes(const std::vector<std::string>& scenePaths)
{
    m_Scenes = scenePaths;
    m_LevelFiles.clear();
    for (std::size_t i = 0; i < m_Scenes.size(); ++i)
        m_LevelFiles.push_back(Format("level%d", static_cast<int>(i)));
}

void BuildSettings::Clear()
{
    m_Scenes.clear();
    m_LevelFiles.clear();
}

std::int32_t BuildSettings::GetSceneIndex(const char* nameOrPath) const
{
    if (nameOrPath == nullptr || nameOrPath[0] == '\0')
        return -1;
    const std::string key(nameOrPath);
    for (std::size_t i = 0; i < m_Scenes.size(); ++i)
    {
        const std::string& path = m_Scenes[i];
        const std::string withoutExtension = PathRemoveExtension(path);
        if (key == path || key == withoutExtension || key == PathLastComponent(withoutExtension))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

BuildSettings& GetBuildSettings()
{
    static BuildSettings s_Settings;
    return s_Settings;
}
