/*
 * Builds the commands the engine itself sends to the kit and manages the allocator the kit draws
 * on. Each enqueue function packs a target guid, its data and a pointer to a kit member function
 * into a command for EnqueueKitCommand. The setters do not flush, while the lighting read-back
 * must, because it needs the worker's answer. The allocator goes in first and comes out last,
 * since the kit gets no memory without it.
 */
#include "Runtime/GI/Enlighten/GIKitCommands.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>

void InstallGIKitAllocator()
{
    if (GIKit::GetAllocator() != nullptr)
        return;
    void* memory = LabelledNew(sizeof(GIKit::HeapAllocator), kMemGI, 16, __FILE__, __LINE__);
    GIKit::SetAllocator(new (memory) GIKit::HeapAllocator);
}

void RemoveGIKitAllocator()
{
    // Assumes the installed allocator came from InstallGIKitAllocator, because it is freed under
    // kMemGI. The kit's pointer is cleared first, so it never refers to a destroyed object.
    GIKit::MemoryAllocator* allocator = GIKit::GetAllocator();
    if (allocator == nullptr)
        return;
    GIKit::SetAllocator(nullptr);
    allocator->~MemoryAllocator();
    LabelledFree(allocator, kMemGI);
}

void EnqueueSetSystemEnvironment(GIKit::MultithreadCpuUpdateManager& manager, const GIKit::Guid& system, const GIKit::Guid& environment)
{
    EnqueueKitCommand(manager, GIKit::SetParameterCommand<GIKit::BaseSystem, GIKit::Guid>(system, environment, &GIKit::BaseSystem::SetEnvironment));
}

void EnqueueSetProbeSetEnvironment(GIKit::MultithreadCpuUpdateManager& manager, const GIKit::Guid& probeSet, const GIKit::Guid& environment)
{
    EnqueueKitCommand(manager, GIKit::SetParameterCommand<GIKit::BaseProbeSet, GIKit::Guid>(probeSet, environment, &GIKit::BaseProbeSet::SetEnvironment));
}

void EnqueueSetAlbedoData(GIKit::MultithreadCpuUpdateManager& manager, const GIKit::Guid& system,
                          const GIKit::AlbedoBuffer* albedo, const GIKit::EmissiveBuffer* emission)
{
    GIKit::SystemAlbedoData data;
    data.albedo = albedo;
    data.emission = emission;
    data.replace = 1;
    EnqueueKitCommand(manager, GIKit::SetParameterCommand<GIKit::BaseSystem, GIKit::SystemAlbedoData>(system, data, &GIKit::BaseSystem::SetAlbedoData));
}

std::vector<float> CopyInputLightingBuffer(GIKit::MultithreadCpuUpdateManager& manager, const GIKit::Guid& system)
{
    float* copy = nullptr;
    std::uint32_t clusterCount = 0;
    // The command carries the addresses of these two locals, so the worker writes into this stack
    // frame. The flush has to finish before either is read or the function returns.
    GIKit::CopyInputLightingBufferInfo info{system, &copy, &clusterCount};
    EnqueueKitCommand(manager, GIKit::WorkerFunctionParameterCommand<GIKit::CopyInputLightingBufferInfo>(
                                   &GIKit::UpdateManagerWorker::CopyInputLightingBuffer, info));
    manager.Flush();
    std::vector<float> lighting;
    if (copy != nullptr)
        lighting.assign(copy, copy + std::size_t(clusterCount) * 4);
    GIKit::Free(copy);
    return lighting;
}
