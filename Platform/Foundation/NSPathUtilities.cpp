/*
 * Works out the app's home folder and derives the standard folders from it as plain text. The
 * sources are tried in turn at each call, so a changed override counts from the next call on. The
 * override is shared between threads under its own lock, and an empty home passes on as an empty
 * list of folders.
 */
#include "Platform/Foundation/NSPathUtilities.h"

#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstdlib>
#include <mutex>

namespace
{
struct HomeOverride
{
    std::mutex lock;
    std::string path;
};

HomeOverride& GetHomeOverride()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static HomeOverride s_Override;
    return s_Override;
}

std::string GetEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}
} // namespace

std::string NSHomeDirectory()
{
    {
        HomeOverride& homeOverride = GetHomeOverride();
        std::lock_guard<std::mutex> guard(homeOverride.lock);
        if (!homeOverride.path.empty())
            return homeOverride.path;
    }

    std::string fromCommandLine = GetFirstValueForArgument("app-home");
    if (!fromCommandLine.empty())
        return fromCommandLine;

    // The base-directory convention ignores relative values.
    const std::string dataHome = GetEnvironment("XDG_DATA_HOME");
    // With /srv/data the home is /srv/data/orvan; with the relative srv/data the search goes on to
    // HOME.
    if (!dataHome.empty() && dataHome[0] == '/')
        return PathJoin(dataHome, "orvan");

    const std::string home = GetEnvironment("HOME");
    if (!home.empty())
        return PathJoin(home, ".local/share/orvan");
    return std::string();
}

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domainMask, bool /*expandTilde*/)
{
    std::vector<std::string> result;
    if ((domainMask & NSUserDomainMask) == 0)
        return result;
    const std::string home = NSHomeDirectory();
    if (home.empty())
        return result;

    // A value outside these cases adds nothing, so the caller gets an empty list.
    switch (directory)
    {
        case NSDocumentDirectory:
            result.push_back(PathJoin(home, "Documents"));
            break;
        case NSLibraryDirectory:
            result.push_back(PathJoin(home, "Library"));
            break;
        case NSCachesDirectory:
            result.push_back(PathJoin(home, "Library/Caches"));
            break;
        case NSApplicationSupportDirectory:
            result.push_back(PathJoin(home, "Library/Application Support"));
            break;
    }
    return result;
}

void FoundationSetHomeDirectory(const std::string& path)
{
    HomeOverride& homeOverride = GetHomeOverride();
    std::lock_guard<std::mutex> guard(homeOverride.lock);
    homeOverride.path = path;
}
