#pragma once
// The asynchronous upload manager: lets an object that was just read start
// an upload of its data to the GPU, and tells when that upload finished.
// Until the graphics device exists no object starts an upload, and every
// upload counts as finished.
//
// Threads: QueueUploadForObject on the loading thread, IsUploadComplete and
// ApplyAsyncUploadQualitySettings on the main thread; an implementation must
// allow both at once. A replacement installed by tests must outlive its use.

#include <cstdint>

class Object;

struct AsyncUploadTicket
{
    std::uint64_t handle0 = 0;
    std::uint64_t handle1 = 0;
    bool started = false;
};

class AsyncUploadManager
{
public:
    AsyncUploadManager() = default;
    virtual ~AsyncUploadManager() = default;
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Starts no upload.
    virtual AsyncUploadTicket QueueUploadForObject(Object& object);
    // True when the upload named by the two handles has finished.
    virtual bool IsUploadComplete(std::uint64_t handle0, std::uint64_t handle1);
};

AsyncUploadManager& GetAsyncUploadManager();
// Installs a replacement (null restores the built-in manager).
void SetAsyncUploadManager(AsyncUploadManager* manager);

// Passes the current quality level's upload time slice and buffer size to
// the graphics device; nothing to pass until the device and the quality
// settings exist. Defined with the quality settings.
void ApplyAsyncUploadQualitySettings();
