#pragma once
// The GI module's hold on the kit: its allocator, installed at module
// start-up and removed at clean-up, and the commands the engine builds
// itself, handed to the update manager's worker.
//
// Main thread. A command copies its values, so the caller's copies may
// change after enqueueing; buffers it points to must stay valid until it
// has run (a flush guarantees that).

#include "Platform/GIKit/GIKit.h"

#include <cstdint>
#include <vector>

// Allocates the heap allocator (label GI) and installs it; the kit answers
// null to every allocation before this and after removal.
void InstallGIKitAllocator();
void RemoveGIKitAllocator();

// Copies a command into the worker's ring and wakes it when the worker
// queues commands; otherwise runs it on this thread before returning.
template <class Command>
void EnqueueKitCommand(GIKit::MultithreadCpuUpdateManager& manager, const Command& command)
{
    GIKit::Enqueue(manager.GetWorker(), command);
}

void EnqueueSetSystemEnvironment(GIKit::MultithreadCpuUpdateManager& manager, const GIKit::Guid& system, const GIKit::Guid& environment);
void EnqueueSetProbeSetEnvironment(GIKit::MultithreadCpuUpdateManager& manager, const GIKit::Guid& probeSet, const GIKit::Guid& environment);
// The record gets two null pointers, the two buffers, a null pointer and
// the replace flag 1.
void EnqueueSetAlbedoData(GIKit::MultithreadCpuUpdateManager& manager, const GIKit::Guid& system,
                          const GIKit::AlbedoBuffer* albedo, const GIKit::EmissiveBuffer* emission);
// The per-cluster input lighting (4 floats each) of a system the worker
// knows; empty for one it does not. Flushes.
std::vector<float> CopyInputLightingBuffer(GIKit::MultithreadCpuUpdateManager& manager, const GIKit::Guid& system);
