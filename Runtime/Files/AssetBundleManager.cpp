#include "Runtime/Files/AssetBundleManager.h"

std::string AssetBundleManager::FindScenePath(const char* sceneNameOrPath) const
{
    (void)sceneNameOrPath;
    return std::string();
}

void AssetBundleManager::CollectPreloadDependencies(AssetBundle* bundle,
                                                    const std::vector<std::string>& dependencyNames, int flags,
                                                    dynamic_array<int>& instanceIDs) const
{
    // No bundle contributes dependencies yet: the list already is in load order.
    (void)bundle;
    (void)dependencyNames;
    (void)flags;
    (void)instanceIDs;
}

AssetBundleManager& GetAssetBundleManager()
{
    // Stateless so far: a function-local object needs no start-up order.
    static AssetBundleManager s_Manager;
    return s_Manager;
}
