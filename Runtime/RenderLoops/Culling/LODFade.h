#pragma once
// LOD cross-fade state of the render loops: the built-in vector
// "orvan_LODFade" and the keyword pair LOD_FADE_PERCENTAGE /
// LOD_FADE_CROSSFADE, with a per-chunk cache that breaks batches only for
// changes the shaders can see (cross-fades in steps of 1/16).
//
// A cache belongs to one loop chunk on one thread.

#include <cstdint>

class GfxDevice;
class ShaderPropertySheet;
struct ShaderKeywordSet;

constexpr int kBuiltinVectorLODFade = 60;
constexpr int kKeywordLODFadePercentage = 24;
constexpr int kKeywordLODFadeCrossfade = 25;

// What the cache needs of the chunk's batch renderer: its pending draws and
// the property sheet the threaded device replays with the next draws.
class LODFadeBatchTarget
{
public:
    virtual ~LODFadeBatchTarget() = default;
    virtual bool HasPendingDraws() const = 0;
    virtual void Flush() = 0;
    virtual ShaderPropertySheet& GetDynamicProperties() = 0;
};

struct LODFadeCache
{
    LODFadeBatchTarget* batchRenderer = nullptr;
    float lastFade = 0.0f;
};

// -1 for a negative fade, 1 for a positive one, 0 for zero (either sign).
int GetLODFadeMode(float fade);
// floor(16 |fade|) / 16, at most 15/16.
float QuantizeLODFade(float fade);

void InitLODFadeCache(LODFadeCache& cache, LODFadeBatchTarget& batchRenderer);
void SetLODFadeBatched(LODFadeCache& cache, float fade);
void SetLODFadeKeywords(ShaderKeywordSet& keywords, int fadeMode);
void ApplyLODFade(GfxDevice& device, ShaderKeywordSet& keywords, float fade);
