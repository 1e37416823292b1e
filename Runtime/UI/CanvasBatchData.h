#pragma once
// What a canvas keeps of its built batches: for now only the bounds of the
// drawn elements and the job fence that readers of the records wait for.
// Batch building and the geometry jobs fill the rest when they exist; until
// then nothing is built and no job is ever pending.
//
// Main thread only.

#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/UI/CanvasRendererRecords.h"

struct CanvasBatchData
{
    MinMaxAABB bounds = EmptyMinMaxAABB();
    bool fencePending = false;

    bool HasPendingFence() const { return fencePending; }
    // Waits for the batch jobs reading the records.
    void SyncFence() { fencePending = false; }
    // Drops the batches and their buffers.
    void Release()
    {
        SyncFence();
        bounds = EmptyMinMaxAABB();
    }
};
