#include "Runtime/Platform/iOS/SearchPathFolders.h"

#include "Platform/Foundation/NSPathUtilities.h"

#include <mutex>
#include <string>

namespace
{
struct CachedFolder
{
    std::mutex lock;
    std::string home; // the home the folder was computed for
    std::string path;
    bool known = false;
};

const char* GetFolder(CachedFolder& cache, NSSearchPathDirectory directory)
{
    std::lock_guard<std::mutex> guard(cache.lock);
    const std::string home = NSHomeDirectory();
    if (!cache.known || cache.home != home)
    {
        const std::vector<std::string> paths = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, true);
        cache.known = !paths.empty();
        cache.home = home;
        cache.path = cache.known ? paths.front() : std::string();
    }
    return cache.known ? cache.path.c_str() : nullptr;
}
} // namespace

const char* GetDocumentsFolder()
{
    static CachedFolder s_Documents;
    return GetFolder(s_Documents, NSDocumentDirectory);
}

const char* GetCachesFolder()
{
    static CachedFolder s_Caches;
    return GetFolder(s_Caches, NSCachesDirectory);
}
