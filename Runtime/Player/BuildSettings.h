#pragma once
// BuildSettings: the scenes of the build, in build order: their paths and
// the parallel list of their level file names ("level0", "level1", ...).
//
// Not loaded from the global managers yet: the player (or a test) sets the
// scene list. One record per process; main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BuildSettings
{
public:
    // Replaces the scene list; level file i is "level<i>".
    void SetScenes(const std::vector<std::string>& scenePaths);
    void Clear();

    std::size_t GetSceneCount() const { return m_Scenes.size(); }
    const std::vector<std::string>& GetScenePaths() const { return m_Scenes; }
    const std::vector<std::string>& GetLevelFileNames() const { return m_LevelFiles; }

    // The build index of a scene given by its path (with or without the
    // extension) or its name (last path component without extension); -1
    // when it is not in the list. Exact, case-sensitive comparison.
    std::int32_t GetSceneIndex(const char* nameOrPath) const;

private:
    std::vector<std::string> m_Scenes;
    std::vector<std::string> m_LevelFiles;
};

BuildSettings& GetBuildSettings();
