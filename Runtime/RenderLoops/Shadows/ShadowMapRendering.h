#pragma once
// Drawing a prepared shadow map: the texture, the jobs that share the caster
// records (cube faces for a point light, record ranges otherwise) handed to
// the device as one asynchronous command, and the caster drawing of one
// cascade, face or view sorted by state and depth.
//
// RenderShadowMap runs on the main thread; the jobs run on the device's
// thread against the device given in their record.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

struct CachedShadowData;

class RenderTexture;

struct ShadowMapJobHeaderScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit ShadowMapJobHeaderScratch(const ShaderPassContext& global);

    RenderTexture* shadowMap = nullptr;
    ShaderPassContext passContext;
    dynamic_array<ShadowCasterRecord> casters{kMemTempJobAlloc};
    bool dynamicBatching = true;
    std::int32_t firstFace = 0;
    std::int32_t lastFace = 5;
};

struct ShadowDrawSortEntry
{
    std::uint64_t key;
    std::int32_t casterIndex;
    std::int64_t drawIndex;
};

// Null when the texture cannot be created.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext);
// Renders the job's map and takes its cascade matrices, split distances and
// split spheres, as a light's cached shadow record holds them.
void RenderShadowMapInto(ShadowMapJobHeader& header, ShaderPassContext& passContext, CachedShadowData& out);
void RenderShadowMapJob(GfxDeviceAsyncCommand* scratch, const void* header);
void RenderShadowCasters(int index, const ShadowCullingState& culling, ShaderPassContext& passContext,
                         const ShadowCasterRecord* casters, int casterCount, const ShadowCasterDraw* draws,
                         RenderNodeQueue& queue, bool dynamicBatching);
// Ascending by key; equal keys in no defined order.
void SortShadowDraws(ShadowDrawSortEntry* first, ShadowDrawSortEntry* last, std::size_t count);

// How many jobs share the casters, and for a point light the faces of job j:
// 6 / count x j to 6 / count x (j + 1) - 1.
int CalculateShadowJobCount(int lightType, int workers, int casterCount);
