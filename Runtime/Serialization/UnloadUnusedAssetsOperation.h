#pragma once
// UnloadUnusedAssetsOperation: closes the files nothing needs open on the
// loading thread, then destroys the unused assets on the main thread. The
// loading thread waits meanwhile, so no load overlaps the collection.
//
// Threads: see PreloadManagerOperation. Created with
// CreateUnloadUnusedAssetsOperation.

#include "Runtime/Serialization/PreloadManager.h"

#include <cstdint>

class UnloadUnusedAssetsOperation final : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(std::uint8_t flag) : m_Flag(flag) {}

    void Perform() override;
    bool CanThreadContinue() const override { return false; }
    void IntegrateMainThread() override;

    std::uint8_t GetFlag() const { return m_Flag; }

private:
    ~UnloadUnusedAssetsOperation() override = default;

    std::uint8_t m_Flag;
};

// Creates the operation (one reference for the caller), stores the flag
// handed to the collection and enqueues it on the global preload manager.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(int flag);
