#pragma once
// Per-frame draw statistics of a device: what was submitted, what dynamic
// batching merged and how long it took, set-pass calls, render-target
// changes, the frame's time, and the screen's memory.
//
// The base device owns two records, the current one and a saved copy; they
// belong to the thread that drives the device. Times come from
// GetTimeSinceStartup.

#include <cstdint>

struct DrawBuffersRange;

class GfxDeviceStats
{
public:
    // Everything ResetFrameStats clears and SaveStats copies (with the times).
    struct Counters
    {
        std::uint32_t renderTargetChanges = 0;
        std::uint32_t vertexBufferUploads = 0;
        std::uint32_t vertexBufferUploadBytes = 0;
        std::uint32_t indexBufferUploads = 0;
        std::uint32_t indexBufferUploadBytes = 0;
        // Written by DrawBuffers.
        std::uint32_t batches = 0;
        std::uint32_t drawCalls = 0;
        std::uint32_t primitives = 0;
        std::uint32_t primitivesSecond = 0;
        std::uint32_t vertices = 0;
        // Written by EndDynamicBatch.
        std::uint32_t dynamicBatches = 0;
        std::uint32_t dynamicBatchedMeshes = 0;
        std::uint32_t dynamicBatchedPrimitives = 0;
        std::uint32_t dynamicBatchedVertices = 0;
        std::uint32_t furtherCounters[8] = {};
        std::uint32_t setPassCalls = 0;
        // Copies of the target into grab textures (counted by the caller).
        std::uint32_t grabs = 0;
        std::uint64_t unnamedCounter = 0;
        std::uint64_t dynamicBatchTicks = 0;
        // Kept by the threaded client across its resets.
        std::uint32_t shadowCasters = 0;
        std::uint64_t clientCounter = 0;
        std::uint64_t clearTicks = 0;
        std::uint8_t furtherBlock[64] = {};
    };

    GfxDeviceStats() = default;
    GfxDeviceStats(const GfxDeviceStats&) = default;
    GfxDeviceStats& operator=(const GfxDeviceStats&) = default;
    virtual ~GfxDeviceStats() = default;

    // A negative byte size or sample count keeps the stored one; then the
    // screen memory is recomputed.
    virtual void SetScreenParams(int width, int height, int colorBytesPerSample, int presentedColorBytes,
                                 int depthBytesPerSample, int samples);
    virtual void SpareOperation() {}

    void ResetFrameStats() { counters = Counters{}; }
    void BeginFrameStats();
    // Adds the time since BeginFrameStats, so several pairs in a frame add up.
    void EndFrameStats();
    // The render worker's end of frame on the real device.
    void EndRenderThreadFrame();
    // The counters and the two frame times; what SaveStats and RestoreStats move.
    void CopyCountersFrom(const GfxDeviceStats& other);

    // One draw record of DrawBuffers: a batch on the first record of a call,
    // a draw call, primitives and vertices times the instance count.
    void AddDrawRecord(const DrawBuffersRange& range, bool indexed, bool firstOfCall);
    // Whole primitives of count indices or vertices in a topology.
    static std::uint32_t PrimitiveCount(int topology, std::uint32_t count);

    Counters counters;

    int screenWidth = 64;
    int screenHeight = 64;
    int presentedColorBytes = 4;
    int colorBytesPerSample = 4;
    int depthBytesPerSample = 4;
    int screenSamples = 0;  // read as 1
    std::uint32_t screenMemoryBytes = 49152;
    // Bytes of the render textures that exist; 64 bits, as large
    // multisampled targets overflow 32.
    std::int64_t renderTextureBytes = 0;
    std::uint64_t unusedField = 0;

    double frameStartTime = 0.0;
    float frameTime = 0.0f;
    float renderThreadFrameTime = 0.0f;
    bool insideFrame = false;
};
