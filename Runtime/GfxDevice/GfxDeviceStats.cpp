/*
 * Keeps the device's frame statistics: an estimate of screen memory, accumulated frame times, and
 * draw counters fed one range at a time. A begin call must come before either end call, since both
 * measure from the start time it stores.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <algorithm>

void GfxDeviceStats::SetScreenParams(int width, int height, int colorBytes, int presentedBytes, int depthBytes,
                                     int samples)
{
    screenWidth = width;
    screenHeight = height;
    // A negative argument keeps the value from an earlier call.
    if (colorBytes >= 0)
        colorBytesPerSample = colorBytes;
    if (presentedBytes >= 0)
        presentedColorBytes = presentedBytes;
    if (depthBytes >= 0)
        depthBytesPerSample = depthBytes;
    if (samples >= 0)
        screenSamples = samples;
    // With 4 presented bytes, 4 samples, and 4 colour and 4 depth bytes this is 4 + 4 * 8 = 36.
    // Zero samples count as one.
    const std::uint32_t perPixel =
        std::uint32_t(presentedColorBytes) +
        std::uint32_t(std::max(screenSamples, 1)) * std::uint32_t(colorBytesPerSample + depthBytesPerSample);
    screenMemoryBytes = std::uint32_t(screenWidth) * std::uint32_t(screenHeight) * perPixel;
}

void GfxDeviceStats::BeginFrameStats()
{
    insideFrame = true;
    frameStartTime = GetTimeSinceStartup();
}

void GfxDeviceStats::EndFrameStats()
{
    insideFrame = false;
    // Adds to the total, so frames sum up.
    frameTime += float(GetTimeSinceStartup() - frameStartTime);
}

void GfxDeviceStats::EndRenderThreadFrame()
{
    insideFrame = false;
    renderThreadFrameTime += float(GetTimeSinceStartup() - frameStartTime);
}

// Screen values, start time and the inside-frame flag keep their own values.
void GfxDeviceStats::CopyCountersFrom(const GfxDeviceStats& other)
{
    counters = other.counters;
    frameTime = other.frameTime;
    renderThreadFrameTime = other.renderThreadFrameTime;
}

std::uint32_t GfxDeviceStats::PrimitiveCount(int topology, std::uint32_t count)
{
    switch (topology)
    {
        case kPrimitiveTriangles:
            return count / 3;
        case kPrimitiveTriangleStrip:
            return count >= 2 ? count - 2 : 0;
        case kPrimitiveQuads:
            // Counted as triangles: 10 vertices give 10 / 4 * 2 = 4.
            return count / 4 * 2;
        case kPrimitiveLines:
            return count / 2;
        case kPrimitiveLineStrip:
            return count >= 1 ? count - 1 : 0;
        case kPrimitivePoints:
            return count;
        default:
            return 0;
    }
}

// A call with three ranges adds one batch and three draw calls. An instance count of zero counts
// as one.
void GfxDeviceStats::AddDrawRecord(const DrawBuffersRange& range, bool indexed, bool firstOfCall)
{
    const std::uint32_t instances = range.instanceCount == 0 ? 1 : range.instanceCount;
    const std::uint32_t primitives = PrimitiveCount(range.topology, indexed ? range.indexCount : range.vertexCount);
    if (firstOfCall)
        ++counters.batches;
    ++counters.drawCalls;
    counters.primitives += primitives * instances;
    counters.primitivesSecond += primitives * instances;
    counters.vertices += range.vertexCount * instances;
}
