#include "Runtime/Platform/iOS/SearchPathFolders.h"

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"

#include <cstring>
#include <mutex>
#include <string>

namespace
{
// A copy handed out, with the one it replaced: callers keep the pointers for
// the process's life, so no copy is ever freed, and each stays reachable
// through its successor rather than lost when the home or bundle changes.
struct KeptPath
{
    const KeptPath* replaced;
    const char* text;
};

struct CachedFolder
{
    std::mutex lock;
    std::string source;  // the home or bundle the copy was made for
    const char* path = nullptr;
    const KeptPath* kept = nullptr;
};

const char* Remember(CachedFolder& cache, const std::string& source, const std::string& path)
{
    if (path.empty())
    {
        cache.path = nullptr;
        return nullptr;
    }
    cache.source = source;
    cache.kept = new KeptPath{cache.kept, ::strdup(path.c_str())};
    cache.path = cache.kept->text;
    return cache.path;
}

const char* GetSearchPathFolder(CachedFolder& cache, NSSearchPathDirectory directory)
{
    std::lock_guard<std::mutex> guard(cache.lock);
    const std::string home = NSHomeDirectory();
    if (cache.path != nullptr && cache.source == home)
        return cache.path;
    const std::vector<std::string> paths = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, true);
    return Remember(cache, home, paths.empty() ? std::string() : paths.front());
}
} // namespace

const char* GetBundlePath()
{
    static CachedFolder s_Bundle;
    std::lock_guard<std::mutex> guard(s_Bundle.lock);
    const std::string bundle = NSBundle::mainBundle().bundlePath();
    if (s_Bundle.path != nullptr && s_Bundle.source == bundle)
        return s_Bundle.path;
    return Remember(s_Bundle, bundle, bundle);
}

const char* GetDocumentsPath()
{
    static CachedFolder s_Documents;
    return GetSearchPathFolder(s_Documents, NSDocumentDirectory);
}

const char* GetLibraryPath()
{
    static CachedFolder s_Library;
    return GetSearchPathFolder(s_Library, NSLibraryDirectory);
}

const char* GetCachesPath()
{
    static CachedFolder s_Caches;
    return GetSearchPathFolder(s_Caches, NSCachesDirectory);
}
