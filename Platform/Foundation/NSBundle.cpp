#include "Platform/Foundation/NSBundle.h"

#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <mutex>
#include <unistd.h>

namespace
{
struct BundleOverride
{
    std::mutex lock;
    std::string path;
};

BundleOverride& GetBundleOverride()
{
    static BundleOverride s_Override;
    return s_Override;
}

std::string ExecutableFolder()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return PathParent(std::string_view(buffer, std::size_t(length)));
}
} // namespace

NSBundle& NSBundle::mainBundle()
{
    static NSBundle s_MainBundle;
    return s_MainBundle;
}

std::string NSBundle::bundlePath() const
{
    {
        BundleOverride& bundleOverride = GetBundleOverride();
        std::lock_guard<std::mutex> guard(bundleOverride.lock);
        if (!bundleOverride.path.empty())
            return bundleOverride.path;
    }
    return ExecutableFolder();
}

void FoundationSetMainBundlePath(const std::string& path)
{
    BundleOverride& bundleOverride = GetBundleOverride();
    std::lock_guard<std::mutex> guard(bundleOverride.lock);
    bundleOverride.path = path;
}
