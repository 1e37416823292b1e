#pragma once
// AssetLoadOperation: the native side of a script's asset request from a
// bundle: the bundle, the class the results must derive from, the run of
// container entries the request matched, and the two id lists that the
// load expands and keeps alive while it is pending.
//
// How an operation is created, matched and run on the loading thread is the
// business of its creator; here is only how its results are handed out.
// Results are read on the main thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Serialization/AsyncOperation.h"

#include <atomic>

class AssetLoadOperation : public AsyncOperation
{
public:
    AssetLoadOperation(AssetBundle* bundle, int requestedClassID, AssetBundle::Container::const_iterator begin,
                       AssetBundle::Container::const_iterator end)
        : m_Bundle(bundle), m_RequestedClassID(requestedClassID), m_Begin(begin), m_End(end)
    {
    }

    bool IsDone() const override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() const override { return IsDone() ? 1.0f : 0.0f; }
    void SetDone() { m_Done.store(true, std::memory_order_release); }

    AssetBundle* m_Bundle;
    int m_RequestedClassID;
    AssetBundle::Container::const_iterator m_Begin;
    AssetBundle::Container::const_iterator m_End;
    // Parentheses: braces would make a list holding the label.
    dynamic_array<int> m_InstanceIDs = dynamic_array<int>(kMemDynamicArray);
    dynamic_array<int> m_DependencyIDs = dynamic_array<int>(kMemDynamicArray);

protected:
    ~AssetLoadOperation() override = default;

private:
    std::atomic<bool> m_Done{false};
};

// Expands both id lists in place (the bundle's dependencies, every object),
// then copies the first to out.
void CollectAssetLoadPreload(AssetLoadOperation& operation, dynamic_array<int>& out);
// Loads every object of the expanded first list at once.
void CompleteAssetLoadSynchronously(AssetLoadOperation& operation);
// The matched assets that derive from the requested class, completing the
// load first when it is not done; firstOnly stops at the first.
void AssetBundleRequestResults(AssetLoadOperation& operation, dynamic_array<Object*>& out, bool firstOnly);
Object* GetAssetBundleRequestAsset(AssetLoadOperation& operation);
void GetAssetBundleRequestAllAssets(AssetLoadOperation& operation, dynamic_array<Object*>& out);
