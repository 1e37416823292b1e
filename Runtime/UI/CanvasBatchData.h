#pragma once
// What a canvas keeps of its built geometry: the batch groups (one material
// each, or the place of a nested canvas), the batches with their pooled
// property sheets and draw ranges, the bounds of the drawn elements, and the
// device side: one vertex buffer and one 16-bit index buffer shared with
// intermediate renderers, their layout, the fence of the batch-building jobs
// and the handle of the pending buffer write.
//
// Main thread, except while the batch fence is pending: then the batch job
// fills groups, batches and bounds, and nothing else may touch them.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/UI/CanvasRendererRecords.h"

#include <cstdint>

class ShaderPropertySheet;
class SharedGfxBuffer;
class VertexDeclaration;

// Position, normal, colour, two texture coordinates and tangent in one
// stream: 60 bytes a vertex.
constexpr std::uint32_t kCanvasVertexChannelMask = 159;
constexpr std::uint32_t kCanvasVertexStride = 60;

// What a rebuild needs of its canvas besides the records.
struct CanvasGeometryParameters
{
    // False only for world-space canvases.
    bool screenSpace = true;
    // The root's sorting bucket size (0.1 when it is 0).
    float sortingBucketSize = 0.1f;
    int minCellSize = 1;
};

struct CanvasBatch
{
    // One reference while the batch lives.
    ShaderPropertySheet* properties;
    DrawBuffersRange range;
};

struct CanvasBatchGroup
{
    std::uint8_t nested;
    std::int32_t materialID;
    std::int32_t firstBatch;
    std::int32_t batchCount;
};

// What a pooled sheet was last filled from, and its version after that fill
// (0 before one). A batch whose first element gives the same values finds
// the sheet as a fill would leave it, unless something wrote it since.
struct CanvasSheetFill
{
    std::uint64_t version = 0;
    std::int32_t textureID = 0;
    std::int32_t alphaTextureID = 0;
    Vector4f texelSize;
    Rectf clipRect;
    std::uint32_t alphaOnly = 0;
    std::uint32_t clip = 0;
};

struct CanvasBatchData
{
    CanvasBatchData();
    ~CanvasBatchData();
    CanvasBatchData(const CanvasBatchData&) = delete;
    CanvasBatchData& operator=(const CanvasBatchData&) = delete;

    dynamic_array<CanvasBatchGroup> groups;
    dynamic_array<CanvasBatch> batches;
    // Sheets live here until Release; a batch (and an intermediate renderer
    // drawing it) adds a reference, so a sheet the pool alone holds is free.
    dynamic_array<ShaderPropertySheet*> sheetPool;
    // One per pooled sheet, in the pool's order.
    dynamic_array<CanvasSheetFill> sheetFills;
    MinMaxAABB bounds = EmptyMinMaxAABB();

    SharedGfxBuffer* vertexBuffer = nullptr;
    SharedGfxBuffer* indexBuffer = nullptr;
    std::uint32_t vertexStride = 0;
    VertexDeclaration* vertexDeclaration = nullptr;
    JobFence batchFence;
    GeometryJobFenceID writeHandle = 0;

    bool HasPendingFence() const { return !batchFence.IsEmpty(); }
    // Waits for the batch jobs reading the records.
    void SyncFence();
    // Waits for the batch jobs, then ends the pending buffer write.
    void CompleteGeometryWrite();
    // Drops the batches' sheet references and empties groups, batches and
    // bounds.
    void ResetBatches();
    // Makes both buffers unique and large enough (they only grow); builds
    // the vertex layout on first use.
    void PrepareBuffers(std::uint32_t vertexTotal, std::uint32_t indexTotal);
    // Completes the pending write and lets go of batches, sheets, buffers
    // and the layout; the next rebuild starts from nothing.
    void Release();
};
