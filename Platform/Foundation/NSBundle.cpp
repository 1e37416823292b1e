#include "Platform/Foundation/NSBundle.h"

#include <filesystem>

#include "Platform/Foundation/NSPropertyList.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"


#include <mutex>
#include <unistd.h>

namespace
{
struct BundleOverride
{
    std::mutex lock;
    std::string path;
    std::string dataFolder;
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

std::optional<NSPropertyListValue> NSBundle::infoDictionaryValue(std::string_view key) const
{
    static constexpr std::size_t kMaxInfoSize = 1u << 20;
    const std::string folder = bundlePath();
    if (folder.empty())
        return std::nullopt;
    const std::optional<std::string> text = NSPropertyListReadFile(folder + "/Info.plist", kMaxInfoSize);
    if (!text)
        return std::nullopt;
    const std::optional<NSPropertyListValue> info = NSPropertyListFromXML(*text);
    const NSPropertyListValue* value = info ? info->objectForKey(key) : nullptr;
    if (value == nullptr)
        return std::nullopt;
    return *value;
}

std::optional<std::string> NSBundle::objectForInfoDictionaryKey(std::string_view key) const
{
    std::optional<NSPropertyListValue> value = infoDictionaryValue(key);
    if (!value || value->kind != NSPropertyListValue::Kind::String)
        return std::nullopt;
    return std::move(value->text);
}

std::optional<std::string> NSBundle::pathForResource(std::string_view name, std::string_view type) const
{
    const std::string folder = bundlePath();
    if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos ||
        type.find('/') != std::string_view::npos)
        return std::nullopt;
    std::string path = folder + "/" + std::string(name);
    if (!type.empty())
        path += "." + std::string(type);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    return path;
}

std::optional<std::string> NSBundle::bundleIdentifier() const
{
    return objectForInfoDictionaryKey("CFBundleIdentifier");
}

void FoundationSetMainBundleDataFolder(const std::string& path)
{
    BundleOverride& bundleOverride = GetBundleOverride();
    std::lock_guard<std::mutex> guard(bundleOverride.lock);
    bundleOverride.dataFolder = path;
}

std::string NSBundle::pathInBundle(std::string_view relative) const
{
    {
        BundleOverride& bundleOverride = GetBundleOverride();
        std::lock_guard<std::mutex> guard(bundleOverride.lock);
        if (!bundleOverride.dataFolder.empty() && this == &mainBundle())
        {
            if (relative == "Data")
                return bundleOverride.dataFolder;
            if (relative.substr(0, 5) == "Data/")
                return bundleOverride.dataFolder + std::string(relative.substr(4));
        }
    }
    const std::string base = bundlePath();
    return base.empty() ? std::string() : base + "/" + std::string(relative);
}

void FoundationSetMainBundlePath(const std::string& path)
{
    BundleOverride& bundleOverride = GetBundleOverride();
    std::lock_guard<std::mutex> guard(bundleOverride.lock);
    bundleOverride.path = path;
}
