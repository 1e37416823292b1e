#include "Runtime/GfxDevice/GfxShellQueries.h"

#include <atomic>

namespace
{
// Installed before the device exists and read afterwards, possibly by the
// render worker: acquire loads pair with the release stores of the setter.
std::atomic<GfxShellApiQuery> s_RequestedApi{nullptr};
std::atomic<GfxShellMemoryQuery> s_PhysicalMemory{nullptr};
}

void SetGfxShellQueries(GfxShellApiQuery requestedApi, GfxShellMemoryQuery physicalMemoryMB)
{
    s_RequestedApi.store(requestedApi, std::memory_order_release);
    s_PhysicalMemory.store(physicalMemoryMB, std::memory_order_release);
}

int GetGfxShellRequestedApi()
{
    GfxShellApiQuery query = s_RequestedApi.load(std::memory_order_acquire);
    return query != nullptr ? query() : 3;
}

int GetGfxShellPhysicalMemoryMB()
{
    GfxShellMemoryQuery query = s_PhysicalMemory.load(std::memory_order_acquire);
    return query != nullptr ? query() : 0;
}
