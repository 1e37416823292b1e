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
#include <string>

class Object;

// A texture whose pixels stay in a stream file, as the texture describes it
// on the loading thread: the bytes to read, the copies to make of them (a
// scaled and a padded one when the device cannot take the pixels as they
// are) and the ids to upload into.
struct AsyncUploadRequest
{
    // The packed word: bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension,
    // 18-21 usage mode, 22-24 filter, 25-26 wrap, 27-28 colour space, 29 a
    // scaled and a padded copy are needed, 30 the padded copy goes to the
    // second id, 31 the source has more than one mip.
    static constexpr std::uint32_t kConversionBit = 1u << 29;
    static constexpr std::uint32_t kPaddedUploadBit = 1u << 30;
    static constexpr std::uint32_t kSourceMipsBit = 1u << 31;

    int dataWidth = 0;
    int dataHeight = 0;
    std::int64_t imageSize = 0;
    int imageCount = 0;
    std::string path;
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    int scaledWidth = 0;
    int scaledHeight = 0;
    int scaledFormat = 0;
    std::int64_t scaledImageSize = 0;
    int paddedWidth = 0;
    int paddedHeight = 0;
    int paddedFormat = 0;
    std::int64_t paddedImageSize = 0;
    std::uint32_t textureID = 0;
    std::uint32_t secondaryTextureID = 0;
    std::uint32_t uploadFlags = 0;
    float mipBias = 0.0f;
    Object* owner = nullptr;
    std::uint32_t packed = 0;
};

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

    // A free request record for a streamed texture; null while nothing is
    // streamed (the built-in manager), and the texture then loads its pixels
    // itself.
    virtual AsyncUploadRequest* AcquireRequest();
    // Queues a filled request; handle0 names it, handle1 is its status.
    virtual AsyncUploadTicket QueueRequest(AsyncUploadRequest* request);
};

AsyncUploadManager& GetAsyncUploadManager();
// Installs a replacement (null restores the built-in manager).
void SetAsyncUploadManager(AsyncUploadManager* manager);

// Passes the current quality level's upload time slice and buffer size to
// the graphics device; nothing to pass until the device and the quality
// settings exist. Defined with the quality settings.
void ApplyAsyncUploadQualitySettings();
// The current quality level's upload buffer size in MB (4 without quality
// settings). Defined with the quality settings.
int GetAsyncUploadBufferSizeSetting();
