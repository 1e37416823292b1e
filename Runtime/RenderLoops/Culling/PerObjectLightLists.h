#pragma once
// Per render node, the active lights that touch it, most important first:
// built by jobs over the camera's nodes while the main thread goes on, and
// read by the forward loop after the lists' fence.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>

class RenderNodeQueue;
struct ActiveLights;
struct RenderNodeMaterial;

struct ForwardLightEntry
{
    std::int32_t lightIndex;
    float importance;
};

// Bit 31 of a node's offset: an off-screen light was added to the node.
constexpr std::uint32_t kOffScreenLightFlag = 0x80000000u;
constexpr int kPerObjectLightWorkPerJob = 500;

struct PerObjectLightLists
{
    JobFence fence;
    dynamic_array<ForwardLightEntry> lights{kMemTempJobAlloc};
    // One per node plus the total; node k's lights run from offset k to
    // offset k + 1, both without bit 31.
    dynamic_array<std::uint32_t> offsets{kMemTempJobAlloc};

    int GetLightCount(int node) const
    {
        return int((offsets[std::size_t(node) + 1] & ~kOffScreenLightFlag) - (offsets[std::size_t(node)] & ~kOffScreenLightFlag));
    }
    const ForwardLightEntry* GetLights(int node) const
    {
        return lights.data() + (offsets[std::size_t(node)] & ~kOffScreenLightFlag);
    }
};

// The render queue of a material slot (its custom queue, or its shader's)
// and whether its shader has a sub-shader for the deferred rendering path.
using ForwardLightMaterialQuery = void(const RenderNodeMaterial& slot, int renderingPath, int& queue,
                                       bool& hasPathSubShader);
void QueryMaterialForForwardLights(const RenderNodeMaterial& slot, int renderingPath, int& queue,
                                   bool& hasPathSubShader);

struct ForwardLightSettings
{
    // The light probe data's first and second counts are above 0.
    bool probesInUse = false;
    bool realtimeGIInUse = false;
    ForwardLightMaterialQuery* materialQuery = &QueryMaterialForForwardLights;
};

// Schedules the jobs and their merge into output.fence; returns at once.
// Nothing happens without nodes or lights (the lists stay empty).
// renderingPath: 0 vertex lit, 1 forward, 2 legacy deferred, 3 deferred.
void ScheduleForwardLightCulling(int renderingPath, const RenderNodeQueue& renderNodeQueue,
                                 const ActiveLights& activeLights, PerObjectLightLists& output,
                                 const ForwardLightSettings& settings = ForwardLightSettings());

// 1 / (1 + 25 d^2 / r^2).
float LightAttenuationApprox(float sqrDistance, float sqrRange);
float GetLightRenderModeBias(int renderMode);
