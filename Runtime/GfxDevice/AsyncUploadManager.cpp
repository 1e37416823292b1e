#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <atomic>

AsyncUploadTicket AsyncUploadManager::QueueUploadForObject(Object& object)
{
    (void)object;
    return AsyncUploadTicket{};
}

bool AsyncUploadManager::IsUploadComplete(std::uint64_t handle0, std::uint64_t handle1)
{
    (void)handle0;
    (void)handle1;
    return true;
}

AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    return nullptr;
}

AsyncUploadTicket AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    (void)request;
    return AsyncUploadTicket{};
}

namespace
{
AsyncUploadManager& BuiltInManager()
{
    static AsyncUploadManager s_Manager;
    return s_Manager;
}

// Read by the loading thread while the main thread may install a test
// replacement; acquire pairs with the release store in the setter.
std::atomic<AsyncUploadManager*> s_Replacement{nullptr};
} // namespace

AsyncUploadManager& GetAsyncUploadManager()
{
    AsyncUploadManager* replacement = s_Replacement.load(std::memory_order_acquire);
    return replacement != nullptr ? *replacement : BuiltInManager();
}

void SetAsyncUploadManager(AsyncUploadManager* manager)
{
    s_Replacement.store(manager, std::memory_order_release);
}
