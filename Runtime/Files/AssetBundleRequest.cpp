#include "Runtime/Files/AssetBundleRequest.h"

#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Objects/Object.h"

void CollectAssetLoadPreload(AssetLoadOperation& operation, dynamic_array<int>& out)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    const std::vector<std::string> noDependencies;
    const std::vector<std::string>& dependencies =
        operation.m_Bundle != nullptr ? operation.m_Bundle->m_Dependencies : noDependencies;
    manager.CollectPreloadData(operation.m_Bundle, dependencies, kPreloadAll, operation.m_InstanceIDs);
    manager.CollectPreloadData(operation.m_Bundle, dependencies, kPreloadAll, operation.m_DependencyIDs);
    out.assign(operation.m_InstanceIDs.begin(), operation.m_InstanceIDs.end());
}

void CompleteAssetLoadSynchronously(AssetLoadOperation& operation)
{
    dynamic_array<int> ids(kMemTempAlloc);
    CollectAssetLoadPreload(operation, ids);
    for (int instanceID : ids)
        (void)DereferenceInstanceID(instanceID);
}

void AssetBundleRequestResults(AssetLoadOperation& operation, dynamic_array<Object*>& out, bool firstOnly)
{
    out.clear();
    // A result asked for before the loading thread finished is loaded now,
    // so it is the same result a finished request gives.
    if (!operation.IsDone())
        CompleteAssetLoadSynchronously(operation);
    for (auto entry = operation.m_Begin; entry != operation.m_End; ++entry)
    {
        Object* object = DereferenceInstanceID(entry->second.asset.GetInstanceID());
        if (object == nullptr || !object->IsDerivedFrom(operation.m_RequestedClassID))
            continue;
        out.push_back(object);
        if (firstOnly)
            return;
    }
}

Object* GetAssetBundleRequestAsset(AssetLoadOperation& operation)
{
    dynamic_array<Object*> results(kMemTempAlloc);
    AssetBundleRequestResults(operation, results, true);
    return results.empty() ? nullptr : results[0];
}

void GetAssetBundleRequestAllAssets(AssetLoadOperation& operation, dynamic_array<Object*>& out)
{
    AssetBundleRequestResults(operation, out, false);
}
