/*
 * Resets the analytics flags and recovers a user id from a values file on disk. The parameterless
 * overload supplies the persistent folder and the project id, the other one builds the candidate
 * paths, and FindStoredUserId cuts the id out of the text. A missing file, a missing pattern and a
 * refused id all come back as an empty string.
 */
#include "Runtime/Web/Analytics/OrvanAnalyticsSettings.h"

#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Player/PlayerSettings.h"

#include <cstdio>

namespace OrvanEngine::Analytics
{
void OrvanAnalyticsSettings::ResetToDefaults()
{
    enabled = false;
    initializeOnStartup = true;
    testMode = false;
}

namespace
{
bool ReadValuesFile(const std::string& path, std::string& text)
{
    File file;
    if (!file.Open(path.c_str(), kFileModeRead, 0))
        return false;
    text.resize(kMaxStoredValuesBytes);
    text.resize(std::size_t(file.ReadAt(0, text.data(), text.size())));
    file.Close();
    return true;
}
} // namespace

std::string FindStoredUserId(const std::string& text)
{
    static constexpr char kPattern[] = "\"userid\":\"";
    const std::size_t start = text.find(kPattern);
    if (start == std::string::npos)
        return {};
    // sizeof counts the terminating zero, hence the minus one. In {"userid":"ab"} the
    // ten-character pattern matches at 1, so begin is 11 and end is 13.
    const std::size_t begin = start + sizeof(kPattern) - 1;
    const std::size_t end = text.find('"', begin);
    if (end == std::string::npos || end - begin > kMaxStoredUserIdBytes)
        return {};
    for (std::size_t i = begin; i < end; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E)
            return {};
    }
    return text.substr(begin, end - begin);
}

std::string ReadStoredAnalyticsUserId(const std::string& persistentFolder, const std::string& projectId)
{
    static constexpr const char* kFolders[] = {"%s/Orvan/%s/Analytics", "%s/Orvan/%s/Cloud/Analytics"};
    for (const char* format : kFolders)
    {
        // The first call only measures; its result leaves out the terminator, which the second
        // call writes over the string's own closing zero.
        const int length = std::snprintf(nullptr, 0, format, persistentFolder.c_str(), projectId.c_str());
        std::string folder(std::size_t(length), '\0');
        std::snprintf(folder.data(), folder.size() + 1, format, persistentFolder.c_str(), projectId.c_str());
        std::string text;
        // A file that opens ends the search, even when no usable id is found in it.
        if (ReadValuesFile(PathJoin(folder, "values"), text))
            return FindStoredUserId(text);
    }
    return {};
}

std::string ReadStoredAnalyticsUserId()
{
    const std::string project = GetPlayerSettingsRaw() != nullptr ? GetPlayerSettings().cloudProjectId : std::string();
    return ReadStoredAnalyticsUserId(GetPersistentDataFolder(), project);
}
} // namespace OrvanEngine::Analytics
