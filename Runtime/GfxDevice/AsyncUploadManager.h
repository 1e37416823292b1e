#pragma once
// The asynchronous upload manager: textures whose pixels stay in a stream
// file queue a request; each pass (Process, on the thread that drives the
// device) reads queued data into one shared power-of-two ring through the
// asynchronous read thread, converts it on a job where the device cannot
// take it as stored, and uploads finished requests within a time slice. The
// ring grows to fit the largest request and is freed whenever nothing is in
// flight.
//
// Threads: AcquireRequest, QueueRequest and QueueUploadForObject from any
// thread (the loading thread); IsUploadComplete on the main thread; Process
// and WaitForOldestRead on the thread that drives the device. A replacement
// installed by tests must outlive its use.

#include "Runtime/Core/Jobs/JobTypes.h"

#include <atomic>
#include <cstdint>
#include <string>

class GfxDevice;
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
    int format = 0;  // the stored pixels' TextureFormat number

    // The manager's part: the data's place in the ring (and the copies'
    // places after it), the conversion job, and the serial that changes
    // once the request finished, uploaded or not.
    std::uint8_t* data = nullptr;
    std::uint32_t allocatedSize = 0;
    std::uint8_t* scaledData = nullptr;
    std::uint8_t* paddedData = nullptr;
    JobFence fence;
    bool conversionScheduled = false;
    std::uint32_t queuedSerial = 0;
    std::atomic<std::uint32_t> completionSerial{0};

    int GetMipCount() const { return int(packed & 0xFFu); }
    int GetDimension() const { return int((packed >> 14) & 0xFu); }
    int GetUsageMode() const { return int((packed >> 18) & 0xFu); }
    int GetColorSpace() const { return int((packed >> 27) & 0x3u); }
    bool NeedsConversion() const { return (packed & kConversionBit) != 0; }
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
    static constexpr int kReadSlotCount = 32;

    AsyncUploadManager();
    virtual ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // An object whose upload is pending (a streamed texture) is started:
    // the ticket names its request and the serial it had when queued.
    // Nothing starts while no device exists to drive the passes.
    virtual AsyncUploadTicket QueueUploadForObject(Object& object);
    // True when the upload named by the two handles has finished.
    virtual bool IsUploadComplete(std::uint64_t handle0, std::uint64_t handle1);

    // A free request record for a streamed texture (a new one when the pool
    // is empty).
    virtual AsyncUploadRequest* AcquireRequest();
    // Queues a filled request; handle0 names it, handle1 is the completion
    // serial it had when queued.
    virtual AsyncUploadTicket QueueRequest(AsyncUploadRequest* request);

    // One pass: pump finished reads, upload ready requests for at most
    // sliceMs, size or free the ring, issue reads into it.
    void Process(GfxDevice& device, int sliceMs, int bufferSizeMB);
    // While requests are queued, blocks until the oldest issued read ended.
    void WaitForOldestRead();

    // Size of the ring in bytes; 0 while none is held.
    std::uint32_t GetRingSize() const;
    std::uint32_t GetLargestRingSize() const;

private:
    struct State;
    State& GetState();

    State* m_State = nullptr;
};

AsyncUploadManager& GetAsyncUploadManager();
// Installs a replacement (null restores the built-in manager).
void SetAsyncUploadManager(AsyncUploadManager* manager);

// The pending upload request of a texture of the Texture2D family; null for
// any other object.
AsyncUploadRequest* GetTextureAsyncUploadData(Object& object);

// Passes the current quality level's upload time slice and buffer size to
// the graphics device; nothing to pass until the device and the quality
// settings exist. Defined with the quality settings.
void ApplyAsyncUploadQualitySettings();
// The current quality level's upload buffer size in MB (4 without quality
// settings). Defined with the quality settings.
int GetAsyncUploadBufferSizeSetting();
