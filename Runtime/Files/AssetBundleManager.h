#pragma once
// AssetBundleManager: what the loaded asset bundles provide to scene loading:
// the path under which a bundle provides a scene, and the ordering of a
// preload list with the assets' bundle dependencies.
//
// No asset bundle registers scenes yet: FindScenePath answers empty and
// CollectPreloadDependencies keeps the list as it is.
//
// One manager per process, created on first use; main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <string>
#include <vector>

class AssetBundle;

class AssetBundleManager
{
public:
    // The path of the scene in a loaded bundle; empty when no loaded bundle
    // provides a scene of that name or path.
    std::string FindScenePath(const char* sceneNameOrPath) const;

    // Completes and orders instanceIDs (in/out) with the dependencies named;
    // bundle may be null. An empty list is returned unchanged.
    void CollectPreloadDependencies(AssetBundle* bundle, const std::vector<std::string>& dependencyNames, int flags,
                                    dynamic_array<int>& instanceIDs) const;
};

AssetBundleManager& GetAssetBundleManager();
