/*
 * Splits the unload into a stream-closing step and a collection step, and reports full progress
 * only once the collection has returned.
 */
#include "Runtime/Serialization/UnloadUnusedAssetsOperation.h"

#include "Runtime/Player/UnusedAssets.h"
#include "Runtime/Serialization/PersistentManager.h"

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadNonDirtyStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UnloadUnusedAssets(m_Flag != 0);
    m_Progress = 1.0f;
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(int flag)
{
    // Only the low 8 bits of the flag are kept: 1 stays true, while 256 becomes 0 and reads as
    // false.
    auto* operation = CreateAsyncOperation<UnloadUnusedAssetsOperation>(kMemSerialization, std::uint8_t(flag));
    // A failed creation enqueues nothing and returns null to the caller.
    if (operation != nullptr)
        GetPreloadManager().Enqueue(operation);
    return operation;
}
