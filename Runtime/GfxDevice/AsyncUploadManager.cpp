/*
 * Texture bytes are read from disk into one shared ring buffer, resampled or padded by a job where
 * needed, and uploaded to the graphics device a time slice at a time. Callers take a record with
 * AcquireRequest, fill it and hand it to QueueRequest; the device thread then drives everything
 * from Process, which collects finished reads, uploads, resizes the ring and issues new reads.
 * Ring space is given back in the order it was reserved, so reads are collected and uploaded in
 * that order as well. A request is finished when its completionSerial no longer equals the serial
 * in its ticket.
 */
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Pools/AtomicNodePool.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/AsyncUploadRing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <new>

namespace
{
// Records made up front; AcquireRequest makes more whenever the pool is empty.
constexpr int kInitialRequestCount = 32;
constexpr std::uint32_t kCopyAlignment = 16;

// Rounds up to the next multiple of 16: 100 becomes 115 with the low four bits cleared, which is
// 112, while 96 stays 96.
std::uint32_t AlignCopy(std::int64_t bytes)
{
    return std::uint32_t((std::uint64_t(bytes) + kCopyAlignment - 1) & ~std::uint64_t(kCopyAlignment - 1));
}

bool IsPowerOfTwoSide(int side)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32. Zero
    // would pass that test, so it is ruled out first.
    return side > 0 && (side & (side - 1)) == 0;
}

// Levels of a chain, at most wanted, whose bytes lie within size.
int LevelsWithin(int width, int height, TextureFormat format, int wanted, std::int64_t size)
{
    // Starts at one level without testing that it fits, so callers check the first level
    // themselves. A 4x4 RGBA32 chain takes 64, 80 and 84 bytes for one, two and three levels, so a
    // size of 80 gives 2.
    int levels = 1;
    while (levels < wanted && CalculateMipMapSize(width, height, format, levels + 1) <= size)
        ++levels;
    return levels;
}

// Ring bytes of a request: the read data, then the two copies of a
// converted request, each starting 16-byte aligned.
constexpr std::uint32_t kMaxRingBytes = 1u << 31;

// The layout here must match the pointers IssueReads sets up. With 100 bytes read, one image, a
// scaled copy of 64 and a padded copy of 256, the sum is 112 + 64 + 256 = 432 before the ring's
// own rounding.
std::uint32_t TotalRingSize(const AsyncUploadRequest& request)
{
    // Summed in 64 bits, so that a huge request does not wrap round and look small.
    std::uint64_t total = request.size;
    if (request.NeedsConversion())
    {
        // An image count of 0 stands for a single image, here and in the conversion and issue
        // steps.
        const int images = std::max(1, request.imageCount);
        total = AlignCopy(std::int64_t(total));
        total += AlignCopy(request.scaledImageSize * images);
        total += AlignCopy(request.paddedImageSize * images);
    }
    // The clamp comes before the narrowing to 32 bits; an oversized sum stays large, and
    // IssueReads turns down totals above kMaxRingBytes.
    return AsyncUploadRing::RoundUp(std::uint32_t(std::min<std::uint64_t>(total, 0xFFFFFFF0u)));
}

// One image level of the read data as RGBA32 or as stored: compressed
// levels are decoded into holder.
bool SourceLevel(const AsyncUploadRequest& request, int image, int mip, Image& holder, ImageReference& level)
{
    const TextureFormat format = TextureFormat(request.format);
    // Without the flag the data counts as one level and each mip is made from it. With the flag, a
    // mip beyond the stored chain falls back to the smallest stored level: with three levels, mip
    // 5 reads level 2.
    const int sourceLevels = (request.packed & AsyncUploadRequest::kSourceMipsBit) != 0
                                 ? LevelsWithin(request.dataWidth, request.dataHeight, format,
                                                CalculateFullMipCount(request.dataWidth, request.dataHeight),
                                                request.imageSize)
                                 : 1;
    const int sourceMip = std::min(mip, sourceLevels - 1);
    // The shift can take the shorter side to zero, so it is held at 1: an 8x2 image at level 2 is
    // 2x1.
    const int width = std::max(1, request.dataWidth >> sourceMip);
    const int height = std::max(1, request.dataHeight >> sourceMip);
    const std::int64_t offset =
        sourceMip == 0 ? 0 : CalculateMipMapSize(request.dataWidth, request.dataHeight, format, sourceMip);
    const std::int64_t imageStart = request.imageSize * image;
    // A level that would start at or past the end of the read data reports failure, and
    // ConvertRequest moves on to the next level.
    if (imageStart + offset >= std::int64_t(request.size))
        return false;
    std::uint8_t* bytes = request.data + imageStart + offset;
    if (IsCompressedTextureFormat(format))
    {
        // Compressed pixels come in 4x4 blocks, so the decode target is rounded up to whole
        // blocks: a width of 5 needs 8. The sub-image below cuts the result back to the real size.
        const int paddedWidth = (width + 3) & ~3;
        const int paddedHeight = (height + 3) & ~3;
        holder = Image(paddedWidth, paddedHeight, TextureFormat::RGBA32);
        if (!DecompressNativeTextureFormat(format, width, height, bytes,
                                           std::size_t(std::int64_t(request.size) - imageStart - offset), paddedWidth,
                                           paddedHeight, holder.GetImageData()))
            return false;
        level = holder.GetSubImage(0, 0, width, height);
        return true;
    }
    // Uncompressed pixels are not copied; the reference points straight into the ring.
    level = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, format), format, bytes);
    return true;
}

// The conversion job: the resampled copy (RGBA32 for compressed pixels) for
// the main id and the copy padded at the origin for the second id, or, in
// the usage mode that never resamples, the padded copy alone.
void ConvertRequest(void* userData)
{
    // Runs on a job thread, or inside PumpReads when there are no job threads. It writes only to
    // the ring bytes reserved for its own request, so jobs of different requests do not meet.
    // Upload syncs the fence before it reads the results.
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(userData);
    const TextureFormat format = TextureFormat(request.format);
    const bool paddedOnly = request.GetUsageMode() == kUsageModePaddedNoResample;
    const bool wantPadded = paddedOnly || (request.packed & AsyncUploadRequest::kPaddedUploadBit) != 0;
    const int images = std::max(1, request.imageCount);
    for (int image = 0; image < images; ++image)
    {
        for (int mip = 0; mip < std::max(1, request.GetMipCount()); ++mip)
        {
            // Declared beside source because a decoded level lies in holder's pixels, which must
            // live until the blits below are done.
            Image holder;
            ImageReference source;
            if (!SourceLevel(request, image, mip, holder, source))
                continue;
            ImageReference destination;
            if (!paddedOnly &&
                GetImageReferenceFromBuffer(&destination, request.scaledData + request.scaledImageSize * image,
                                            request.scaledImageSize, request.scaledWidth, request.scaledHeight,
                                            TextureFormat(request.scaledFormat), mip))
                destination.BlitImage(source, ImageBlitMode::Bilinear);
            if (!wantPadded)
                continue;
            std::uint8_t* padded = request.paddedData + request.paddedImageSize * image;
            const int width = std::max(1, request.paddedWidth >> mip);
            const int height = std::max(1, request.paddedHeight >> mip);
            // The padded copy of a compressed texture stays compressed, so it is built from the
            // stored blocks. The decoded source serves only for its width and height here.
            if (IsCompressedTextureFormat(format))
            {
                const std::int64_t offset =
                    mip == 0 ? 0 : CalculateMipMapSize(request.paddedWidth, request.paddedHeight, format, mip);
                const std::int64_t sourceOffset =
                    mip == 0 ? 0 : CalculateMipMapSize(request.dataWidth, request.dataHeight, format, mip);
                // Keeps the copy inside the read data: a level whose bytes would end past
                // request.size is left out of the padded chain.
                if (request.imageSize * image + sourceOffset + CalculateImageSize(source.GetWidth(), source.GetHeight(), format) >
                    std::int64_t(request.size))
                    continue;
                CopyCompressedImageWithPadding(format, request.data + request.imageSize * image + sourceOffset,
                                               source.GetWidth(), source.GetHeight(), padded + offset, width, height,
                                               true);
            }
            else if (GetImageReferenceFromBuffer(&destination, padded, request.paddedImageSize, request.paddedWidth,
                                                 request.paddedHeight, TextureFormat(request.paddedFormat), mip))
            {
                destination.BlitImage(source, ImageBlitMode::Copy);
                // The source size tells the padding step where the copied pixels end and the
                // border begins.
                PadImageEdges(destination, source.GetWidth(), source.GetHeight());
            }
        }
    }
}

// Takes the sampler settings out of the packed word: aniso in bits 8 to 13, filter mode in bits 22
// to 24, wrap mode in bits 25 and 26. A word of (1 << 25) | (2 << 22) | (4 << 8) gives wrap 1,
// filter 2 and aniso 4. Width and height are those of the uploaded copy, so the non-power-of-two
// flag can differ between the main and the second texture; 64x48 sets it.
void ApplyRequestSettings(GfxDevice& device, const AsyncUploadRequest& request, TextureID texture, int width,
                          int height, int mipCount)
{
    GLTextureSettings settings;
    settings.m_FilterMode = std::int32_t((request.packed >> 22) & 0x7u);
    settings.m_Aniso = std::int32_t((request.packed >> 8) & 0x3Fu);
    settings.m_MipBias = request.mipBias;
    settings.m_WrapMode = std::int32_t((request.packed >> 25) & 0x3u);
    settings.Apply(device, texture, request.GetDimension(), mipCount > 1, request.GetColorSpace(), 0,
                   !IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height));
}

// Chooses one of three sources for the main texture: the padded copy alone, the scaled copy, or
// the bytes as read. A false result makes Upload log an error, but the request still completes.
bool Upload2D(GfxDevice& device, const AsyncUploadRequest& request)
{
    const bool converted = request.NeedsConversion();
    const bool paddedOnly = request.GetUsageMode() == kUsageModePaddedNoResample;
    UploadTextureDataParams params;
    params.textureID = request.textureID;
    params.uploadFlags = request.uploadFlags;
    params.usageMode = request.GetUsageMode();
    params.colorSpace = request.GetColorSpace();
    params.masterTextureLimit = GetMasterTextureLimit();
    params.device = &device;
    const int wanted = std::max(1, request.GetMipCount());
    if (converted && paddedOnly)
    {
        params.data = request.paddedData;
        params.dataSize = request.paddedImageSize;
        params.width = request.paddedWidth;
        params.height = request.paddedHeight;
        params.format = TextureFormat(request.paddedFormat);
        params.mipCount = wanted;
    }
    else if (converted)
    {
        params.data = request.scaledData;
        params.dataSize = request.scaledImageSize;
        params.width = request.scaledWidth;
        params.height = request.scaledHeight;
        params.format = TextureFormat(request.scaledFormat);
        params.mipCount = wanted;
    }
    else
    {
        params.data = request.data;
        // Only the first image is uploaded, so the size is cut to one image. An imageSize of 0
        // means the whole read: of 1000 bytes, imageSize 400 gives 400 and 0 gives 1000.
        params.dataSize = std::min<std::int64_t>(request.size, request.imageSize > 0 ? request.imageSize : request.size);
        params.width = request.dataWidth;
        params.height = request.dataHeight;
        params.format = TextureFormat(request.format);
        // Unconverted data may hold fewer levels than were asked for, so the count is cut to what
        // fits in dataSize; the converted copies were laid out for the full count.
        params.mipCount = (request.packed & AsyncUploadRequest::kSourceMipsBit) != 0
                              ? LevelsWithin(params.width, params.height, params.format, wanted, params.dataSize)
                              : 1;
    }
    // LevelsWithin takes the first level for granted, so this is where a read too short for it is
    // turned away.
    if (params.data == nullptr || params.width <= 0 || params.height <= 0 ||
        params.dataSize < CalculateImageSize(params.width, params.height, params.format))
        return false;
    UploadTexture2DData(params);
    ApplyRequestSettings(device, request, request.textureID, params.width, params.height, params.mipCount);

    // The second texture takes the padded copy. The params are reused, so the usage mode, colour
    // space and master texture limit carry over from the first upload.
    if (converted && !paddedOnly && (request.packed & AsyncUploadRequest::kPaddedUploadBit) != 0)
    {
        params.textureID = request.secondaryTextureID;
        // The readable flag goes with the main texture only.
        params.uploadFlags = request.uploadFlags & ~kUploadTextureReadable;
        params.data = request.paddedData;
        params.dataSize = request.paddedImageSize;
        params.width = request.paddedWidth;
        params.height = request.paddedHeight;
        params.format = TextureFormat(request.paddedFormat);
        params.mipCount = wanted;
        UploadTexture2DData(params);
        ApplyRequestSettings(device, request, request.secondaryTextureID, params.width, params.height,
                             params.mipCount);
    }
    return true;
}

// The six faces lie one after another in equal parts, each with its own mip chain. For 4x4 RGBA32
// faces with three levels, 504 bytes make a faceSize of 84, and all three levels fit.
bool UploadCube(GfxDevice& device, const AsyncUploadRequest& request)
{
    const TextureFormat format = TextureFormat(request.format);
    constexpr std::uint32_t kFaceCount = 6;
    const std::uint32_t faceSize = request.size / kFaceCount;
    const int side = request.dataWidth;
    if (request.data == nullptr || side <= 0 || faceSize < CalculateImageSize(side, side, format))
        return false;
    const int mipCount = LevelsWithin(side, side, format, std::max(1, request.GetMipCount()), faceSize);
    if (!UploadCubemapData(request.textureID, request.data, request.size, faceSize, side, format, mipCount,
                           request.uploadFlags, request.GetColorSpace(), device))
        return false;
    ApplyRequestSettings(device, request, request.textureID, side, side, mipCount);
    return true;
}

// A slot is free while its command is in the not-started state. The command borrows the path
// string of the request, so the record must stay alive for as long as the read runs.
struct ReadSlot
{
    AsyncReadCommand command;
    AsyncUploadRequest* request = nullptr;
};
} // namespace

// Everything the manager owns, made on first use by GetState. The pool lists need poolMutex, the
// request queue and the queued count are shared with the threads that queue, and the remaining
// members belong to the device thread.
struct AsyncUploadManager::State
{
    // The queue starts with a dummy node taken from the node pool. Members are initialised in
    // declaration order, so nodes must stay declared ahead of requestQueue.
    State() : nodes(64, kMemGfxDevice), requestQueue(nodes.Allocate())
    {
        // Nothing else can reach the object yet; the lock is there because NewRequest requires it.
        Mutex::AutoLock lock(poolMutex);
        for (int i = 0; i < kInitialRequestCount; ++i)
            freeRequests.push_back(NewRequest());
    }
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Each record is entered in allRequests and is freed only with the manager. That is what lets
    // IsUploadComplete look at a record long after its upload has ended.
    AsyncUploadRequest* NewRequest() REQUIRES(poolMutex)
    {
        void* memory = LabelledAlloc(sizeof(AsyncUploadRequest), alignof(AsyncUploadRequest), kMemGfxDevice,
                                     kAllocateOptionNone, __FILE__, __LINE__);
        auto* request = new (memory) AsyncUploadRequest();
        allRequests.push_back(request);
        return request;
    }

    // Back to the pool with a fresh record; only the serial carries over,
    // so a waiter holding the record sees it changed.
    void ReturnRequest(AsyncUploadRequest* request)
    {
        // The record is destroyed and rebuilt at the same address, so the serial has to be saved
        // first and put back after.
        const std::uint32_t serial = request->completionSerial.load();
        request->~AsyncUploadRequest();
        new (request) AsyncUploadRequest();
        request->completionSerial.store(serial);
        Mutex::AutoLock lock(poolMutex);
        freeRequests.push_back(request);
    }

    // Must be called in the order the ring space was reserved. The allocated size is read first,
    // because ReturnRequest wipes the record; the serial goes up by one to release whoever holds a
    // ticket.
    void Complete(AsyncUploadRequest* request)
    {
        ring.GiveBack(request->allocatedSize);
        ++completed;
        request->completionSerial.fetch_add(1);
        ReturnRequest(request);
    }

    // A request that can never be read into a ring completes as failed, so
    // whoever waits on its serial is released. It counts as issued too: the
    // idle check balances queued, issued and completed requests.
    void Fail(AsyncUploadRequest* request)
    {
        ReportLogEntry("AsyncResourceUpload failed.", 0, __FILE__, __LINE__, kLogModeError, 0);
        ++issued;
        Complete(request);
    }

    AsyncUploadRequest* PopQueued()
    {
        AtomicNode* node = requestQueue.Dequeue();
        if (node == nullptr)
            return nullptr;
        // The payload is read before the node goes back to the pool, where QueueRequest could take
        // it and overwrite it.
        auto* request = static_cast<AsyncUploadRequest*>(node->m_Data[0]);
        nodes.Free(node);
        return request;
    }

    void PumpReads();
    void Upload(GfxDevice& device, AsyncUploadRequest* request);
    void Resize(int bufferSizeMB);
    void IssueReads();

    Mutex poolMutex;
    dynamic_array<AsyncUploadRequest*> freeRequests GUARDED_BY(poolMutex){kMemGfxDevice};
    // The owning list; freeRequests holds just the records not in use.
    dynamic_array<AsyncUploadRequest*> allRequests GUARDED_BY(poolMutex){kMemGfxDevice};
    AtomicNodePool nodes;
    AtomicQueue requestQueue;

    // Device thread only from here on.
    dynamic_array<AsyncUploadRequest*> ready{kMemGfxDevice};
    // Runs parallel to ready: entry i tells whether the read of ready[i] failed. The two lists are
    // always pushed to and erased from together.
    dynamic_array<bool> readyFailed{kMemGfxDevice};
    // Index of the first ready entry not yet handled; entries before it are finished and wait to
    // be erased by Process.
    std::size_t readyHead = 0;
    // A request already taken off the queue that found no free slot or ring space. It is tried
    // first in the next pass, which keeps the order.
    AsyncUploadRequest* stalled = nullptr;
    ReadSlot slots[kReadSlotCount];
    AsyncUploadRing ring;
    // When issued equals completed, no read, conversion or upload still uses the ring, so it may
    // be freed or replaced.
    std::uint32_t issued = 0;
    std::uint32_t completed = 0;
    // Atomic because any queueing thread raises it, unlike issued and completed. It goes back to 0
    // only in Resize, together with those two.
    std::atomic<std::uint32_t> queued{0};
    // The ring size to aim for. IssueReads raises it for a request too big for the current ring,
    // and Resize acts on it in a later pass.
    std::uint32_t largestRequest = 0;
    // Set when the last pass could not allocate the ring it wanted.
    bool ringRefused = false;
    // The largest size the ring has had; it is kept when the ring is freed.
    std::uint32_t largestRing = 0;
    // The slot of the oldest read not yet collected. issueIndex is the next slot to fill; both
    // step round the array, so reads are collected in the order they were issued.
    int readIndex = 0;
    int issueIndex = 0;
};

AsyncUploadManager::State::~State()
{
    // Reads still in flight write into the ring: let them end first.
    for (ReadSlot& slot : slots)
    {
        if (slot.command.GetStatus() == kAsyncReadInProgress && GetAsyncReadManager() != nullptr)
            AsyncReadWaitDone(slot.command);
        // Conversion jobs write into the ring too, so they also have to end before it is
        // destroyed.
        if (slot.request != nullptr && !slot.request->fence.IsEmpty())
            SyncFence(slot.request->fence);
    }
    for (std::size_t i = readyHead; i < ready.size(); ++i)
    {
        if (!ready[i]->fence.IsEmpty())
            SyncFence(ready[i]->fence);
    }
    // Only returns the nodes to their pool; the requests themselves are freed through allRequests
    // below.
    while (PopQueued() != nullptr)
    {
    }
    // The dummy came from the same pool, so it is handed back once the queue is empty.
    nodes.Free(requestQueue.GetDummy());
    Mutex::AutoLock lock(poolMutex);
    for (AsyncUploadRequest* request : allRequests)
    {
        request->~AsyncUploadRequest();
        LabelledFree(request, kMemGfxDevice);
    }
}

// Goes at most once round the slots and stops at the first one that is not finished. If slot 3 is
// still reading and slot 4 is done, slot 4 waits, because ring space must be given back in order.
void AsyncUploadManager::State::PumpReads()
{
    for (int handled = 0; handled < kReadSlotCount; ++handled)
    {
        ReadSlot& slot = slots[readIndex];
        const AsyncReadStatus status = slot.command.GetStatus();
        AsyncUploadRequest* request = slot.request;
        if (status == kAsyncReadCompleted)
        {
            if (request->NeedsConversion())
            {
                // A slot can be seen in several passes while its job runs; the flag makes sure the
                // conversion starts only once.
                if (!request->conversionScheduled)
                {
                    request->conversionScheduled = true;
                    // Without job threads the conversion runs right here and the fence stays
                    // empty, so the request becomes ready in the same pass.
                    if (GetJobQueueThreadCount() > 0)
                        ScheduleJob(request->fence, &ConvertRequest, request);
                    else
                        ConvertRequest(request);
                }
                // Only polls, so the device thread is not held up; the slot keeps its place and is
                // looked at again in the next pass.
                if (!request->fence.IsEmpty() && !IsJobFenceDone(request->fence))
                    break;
            }
            ready.push_back(request);
            readyFailed.push_back(false);
        }
        else if (status == kAsyncReadFailed)
        {
            ReportLogEntry(Format("async texture load: failed to load %s from %s\n", request->name.c_str(),
                                  request->path.c_str())
                               .c_str(),
                           0, __FILE__, __LINE__, kLogModeLog, 0);
            // Its ring space is given back in reservation order, after the
            // requests read before it.
            ready.push_back(request);
            readyFailed.push_back(true);
        }
        else
        {
            break;
        }
        // Frees the slot; IssueReads takes the not-started status as the sign that it can be used
        // again.
        slot.request = nullptr;
        slot.command.status.store(kAsyncReadNotStarted);
        readIndex = (readIndex + 1) % kReadSlotCount;
    }
}

void AsyncUploadManager::State::Upload(GfxDevice& device, AsyncUploadRequest* request)
{
    // The converted pixels are read below, so the job that writes them must have ended.
    if (!request->fence.IsEmpty())
        SyncFence(request->fence);
    const int dimension = request->GetDimension();
    bool uploaded = false;
    // Dimension 2 is a flat texture and 4 a cube map; another value leaves uploaded false and is
    // logged as a failure.
    if (dimension == 2)
        uploaded = Upload2D(device, *request);
    else if (dimension == 4)
        uploaded = UploadCube(device, *request);
    if (!uploaded)
        ReportLogEntry("AsyncResourceUpload failed.", 0, __FILE__, __LINE__, kLogModeError, 0);
    if (!request->name.empty())
        device.SetTextureName(request->textureID, request->name.c_str());
    // Done after a failed upload as well, so the ring space comes back and waiters are released.
    // It has to be last, since it wipes the record, name included.
    Complete(request);
}

// Frees the ring when there is no work left, and otherwise grows it when it is too small and holds
// nothing. It runs before IssueReads, so new reads go into the new ring.
void AsyncUploadManager::State::Resize(int bufferSizeMB)
{
    ringRefused = false;
    if (completed == issued)
    {
        std::uint32_t expected = issued;
        // Succeeds only if every queued request has also been issued. With 5 queued, issued and
        // completed, the ring is freed; if another thread has just queued a sixth, the exchange
        // fails and the counts are kept, so that request is not lost from the balance.
        if (queued.compare_exchange_strong(expected, 0))
        {
            ring.Free();
            issued = 0;
            completed = 0;
            return;
        }
    }
    // Megabytes to bytes in 64 bits, with a negative setting taken as 0: 4 gives 4194304. A larger
    // request seen earlier wins over the setting, and kMaxRingBytes caps both.
    const std::uint64_t configured = std::uint64_t(std::max(bufferSizeMB, 0)) << 20;
    const std::uint32_t wanted =
        std::uint32_t(std::min<std::uint64_t>(std::max<std::uint64_t>(configured, largestRequest), kMaxRingBytes));
    // Remembered, so a lower setting later on does not bring the target down.
    largestRequest = wanted;
    // A ring that still holds reads in flight is never replaced: it grows
    // once everything issued into it has completed.
    if (ring.GetSize() < wanted && completed == issued)
    {
        if (ring.Allocate(wanted))
        {
            largestRing = std::max(largestRing, ring.GetSize());
        }
        else
        {
            // The requests waiting for it fail in this pass; later ones
            // start again from the configured size.
            ringRefused = true;
            largestRequest = std::uint32_t(std::min<std::uint64_t>(configured, 1u << 31));
        }
    }
}

// Fills read slots in queue order until requests, slots or ring space run out. With no ring and no
// refusal it does nothing, and the requests stay queued for a later pass.
void AsyncUploadManager::State::IssueReads()
{
    while (ring.IsAllocated() || ringRefused)
    {
        AsyncUploadRequest* request = stalled != nullptr ? stalled : PopQueued();
        if (request == nullptr)
            return;
        stalled = nullptr;
        // No ring grows past 2 GB, and a refused one holds nothing.
        if (TotalRingSize(*request) > kMaxRingBytes || !ring.IsAllocated())
        {
            Fail(request);
            continue;
        }
        ReadSlot& slot = slots[issueIndex];
        // The slot next in turn is still in use, so the request is held back for the next pass.
        if (slot.command.GetStatus() != kAsyncReadNotStarted)
        {
            stalled = request;
            return;
        }
        const std::uint32_t total = TotalRingSize(*request);
        // Makes Resize ask for a bigger ring. A 6 MB request facing a 4 MB ring is stalled below,
        // and the ring is replaced once the reads already issued have completed.
        if (total >= ring.GetSize())
            largestRequest = std::max(largestRequest, total);
        std::uint8_t* at = ring.Reserve(total);
        if (at == nullptr)
        {
            stalled = request;
            return;
        }
        request->data = at;
        request->allocatedSize = total;
        if (request->NeedsConversion())
        {
            const int images = std::max(1, request->imageCount);
            // Same layout as in TotalRingSize: with 100 bytes read and a scaled copy of 64, the
            // scaled copy starts at offset 112 and the padded copy at 176.
            request->scaledData = at + AlignCopy(request->size);
            request->paddedData = request->scaledData + AlignCopy(request->scaledImageSize * images);
        }
        slot.request = request;
        slot.command.buffer = at;
        // Only the stored bytes are read from the file; the rest of the reservation is for the
        // converted copies.
        slot.command.size = request->size;
        slot.command.offset = request->offset;
        slot.command.path = request->path.c_str();
        // With no read manager the slot is marked failed at once. PumpReads then passes it through
        // the normal failure path, which gives back its ring space and releases its waiters.
        if (GetAsyncReadManager() != nullptr)
            AsyncReadRequest(slot.command);
        else
            slot.command.status.store(kAsyncReadFailed);
        ++issued;
        issueIndex = (issueIndex + 1) % kReadSlotCount;
    }
}

// AsyncUploadManager ---------------------------------------------------------

AsyncUploadManager::AsyncUploadManager() = default;

AsyncUploadManager::~AsyncUploadManager()
{
    if (m_State == nullptr)
        return;
    // The state was built in place in labelled memory, so it is destroyed by hand and freed under
    // the same label.
    m_State->~State();
    LabelledFree(m_State, kMemGfxDevice);
}

// Built on first use, so a manager that is never used allocates no records and no ring.
AsyncUploadManager::State& AsyncUploadManager::GetState()
{
    if (m_State == nullptr)
    {
        void* memory =
            LabelledAlloc(sizeof(State), alignof(State), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
        m_State = new (memory) State();
    }
    return *m_State;
}

// Queues nothing itself: it makes a ticket for the request the texture already holds. Without a
// device or a request the caller gets an empty ticket.
AsyncUploadTicket AsyncUploadManager::QueueUploadForObject(Object& object)
{
    if (GetGfxDevice() == nullptr)
        return AsyncUploadTicket{};
    AsyncUploadRequest* request = GetTextureAsyncUploadData(object);
    if (request == nullptr)
        return AsyncUploadTicket{};
    return AsyncUploadTicket{reinterpret_cast<std::uintptr_t>(request), request->queuedSerial, true};
}

// A ticket made at serial 7 is complete once the record shows 8 or a later value, even if the
// record has been reused since. A null handle counts as complete. The handle is a plain pointer to
// the record, so it must not be used after the manager is gone.
bool AsyncUploadManager::IsUploadComplete(std::uint64_t handle0, std::uint64_t handle1)
{
    const auto* request = reinterpret_cast<const AsyncUploadRequest*>(static_cast<std::uintptr_t>(handle0));
    return request == nullptr || request->completionSerial.load() != std::uint32_t(handle1);
}

// The record belongs to the caller until QueueRequest takes it. The pool grows when it is empty,
// so this does not wait for an upload to finish.
AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    State& state = GetState();
    Mutex::AutoLock lock(state.poolMutex);
    if (state.freeRequests.empty())
        return state.NewRequest();
    AsyncUploadRequest* request = state.freeRequests.back();
    state.freeRequests.pop_back();
    return request;
}

AsyncUploadTicket AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    if (request == nullptr)
        return AsyncUploadTicket{};
    State& state = GetState();
    AtomicNode* node = state.nodes.Allocate();
    // Without a node nothing has been queued or counted, and the ticket is empty.
    if (node == nullptr)
        return AsyncUploadTicket{};
    request->queuedSerial = request->completionSerial.load();
    node->m_Data[0] = request;
    // Counted before it is put in the queue. The other way round, the device thread could issue
    // and complete the request while queued still left it out, and the idle check in Resize would
    // compare the wrong numbers.
    state.queued.fetch_add(1);
    state.requestQueue.Enqueue(node);
    return AsyncUploadTicket{reinterpret_cast<std::uintptr_t>(request), request->queuedSerial, true};
}

// One pass on the device thread. Reads are collected first so that they can be uploaded in this
// pass; the resize follows the uploads because they may have emptied the ring, and new reads come
// last.
void AsyncUploadManager::Process(GfxDevice& device, int sliceMs, int bufferSizeMB)
{
    State& state = GetState();
    const double start = GetTimeSinceStartup();
    const double slice = sliceMs / 1000.0;
    state.PumpReads();

    for (;;)
    {
        // Failed reads need no device work, so they are completed ahead of the time check, still
        // in their turn.
        while (state.readyHead < state.ready.size() && state.readyFailed[state.readyHead])
            state.Complete(state.ready[state.readyHead++]);
        // The time is checked before each upload and not during it, so the last one may overrun
        // the slice. A slice of 0 uploads nothing, but reads are still collected and issued.
        if (GetTimeSinceStartup() - start >= slice || state.readyHead == state.ready.size())
            break;
        state.Upload(device, state.ready[state.readyHead++]);
    }
    // Uploaded entries leave the front of the ready list.
    if (state.readyHead == state.ready.size() || state.readyHead >= kReadSlotCount)
    {
        // Erased in one go when the list is used up or the head has moved kReadSlotCount entries,
        // to save shifting the rest after each upload.
        state.ready.erase(state.ready.begin(), state.ready.begin() + std::ptrdiff_t(state.readyHead));
        state.readyFailed.erase(state.readyFailed.begin(), state.readyFailed.begin() + std::ptrdiff_t(state.readyHead));
        state.readyHead = 0;
    }

    state.Resize(bufferSizeMB);
    state.IssueReads();
}

// Blocks until the oldest read has ended, and its conversion if one has been started. It uploads
// nothing and leaves the slot as it is, so the caller has to run Process afterwards to move the
// request on.
void AsyncUploadManager::WaitForOldestRead()
{
    State& state = GetState();
    if (state.queued.load() == 0)
        return;
    ReadSlot& slot = state.slots[state.readIndex];
    if (slot.command.GetStatus() == kAsyncReadInProgress && GetAsyncReadManager() != nullptr)
        AsyncReadWaitDone(slot.command);
    if (slot.request != nullptr && !slot.request->fence.IsEmpty())
        WaitForJobFence(slot.request->fence);
}

std::uint32_t AsyncUploadManager::GetRingSize() const
{
    return m_State != nullptr ? m_State->ring.GetSize() : 0;
}

std::uint32_t AsyncUploadManager::GetLargestRingSize() const
{
    return m_State != nullptr ? m_State->largestRing : 0;
}

AsyncUploadRequest* GetTextureAsyncUploadData(Object& object)
{
    // The class check makes the cast below valid; other objects have no upload request and get
    // null.
    if (!object.IsDerivedFrom(Texture2D::kClassID))
        return nullptr;
    return static_cast<Texture2D&>(object).GetAsyncUploadRequest();
}

namespace
{
AsyncUploadManager* s_BuiltIn = nullptr;

// Clears the pointer after freeing, so a second call does nothing and a later BuiltInManager call
// builds a new manager.
void DestroyBuiltInManager(void*)
{
    if (s_BuiltIn == nullptr)
        return;
    s_BuiltIn->~AsyncUploadManager();
    LabelledFree(s_BuiltIn, kMemDefault);
    s_BuiltIn = nullptr;
}

// Exists only for its initialiser, which registers the cleanup while statics are set up.
[[maybe_unused]] const int s_Registered =
    RegisterInitCleanupStatic(0, nullptr, &DestroyBuiltInManager, 0, nullptr);

// The lock keeps two threads that both ask for the first time from each building a manager.
AsyncUploadManager& BuiltInManager()
{
    static Mutex s_Mutex;
    Mutex::AutoLock lock(s_Mutex);
    if (s_BuiltIn == nullptr)
    {
        void* memory = LabelledAlloc(sizeof(AsyncUploadManager), alignof(AsyncUploadManager), kMemDefault,
                                     kAllocateOptionNone, __FILE__, __LINE__);
        s_BuiltIn = new (memory) AsyncUploadManager();
    }
    return *s_BuiltIn;
}

// Read by the loading thread while the main thread may install a test
// replacement; acquire pairs with the release store in the setter.
std::atomic<AsyncUploadManager*> s_Replacement{nullptr};
} // namespace

// The built-in manager is not created as long as a replacement is set.
AsyncUploadManager& GetAsyncUploadManager()
{
    AsyncUploadManager* replacement = s_Replacement.load(std::memory_order_acquire);
    return replacement != nullptr ? *replacement : BuiltInManager();
}

// Null brings the built-in manager back. The replacement is not owned here, and requests queued on
// one manager are not moved to another.
void SetAsyncUploadManager(AsyncUploadManager* manager)
{
    s_Replacement.store(manager, std::memory_order_release);
}
