#pragma once
// The forward loop over one render object list of a camera: per object the
// sub-shader and the forward passes, its lights, one pass entry per used
// pass, sorted (one order for opaque, one for transparent objects) and drawn
// through the batch renderer: base and unlit passes in batches, additive
// passes once per extra per-pixel light under its scissor. Queue callback
// nodes draw between objects as the queue advances.
//
// Runs on the thread that renders the camera; the chunks run through the
// device's asynchronous command on that thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class Texture;
struct CullResults;
struct ForwardLightRecord;
namespace Quillmark
{
class Pass;
}

struct ForwardPassEntry
{
    enum : std::uint32_t
    {
        kPassIndexMask = 0xFFu,
        kLightModeShift = 8,
        kFirstUsedPass = 1u << 24,
        kSeveralUsedPasses = 1u << 25,
    };
    Quillmark::Pass* pass;
    std::int32_t renderObjectIndex;
    std::uint32_t flags;

    int GetPassIndex() const { return int(flags & kPassIndexMask); }
    int GetLightMode() const { return int((flags >> kLightModeShift) & 0xFFu); }
};

// A loop chunk's record: its own copy of the global pass context, so that
// what drawing changes there does not leak into the caller's state.
struct RenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit RenderLoopScratch(const ShaderPassContext& global);
    ShaderPassContext passContext;
};

class ForwardShaderRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    enum : std::uint8_t
    {
        kFlagShadowMaps = 1,
        kFlagDynamicBatching = 2,
        kFlagSoftShadows = 8,
    };

    // opaque selects the list's order and queues; clearTarget clears the
    // camera's target first.
    static void Render(RenderLoopContext& context, const RenderObjectList& list, CullResults& cullResults,
                       bool opaque, bool deferredLeftovers, bool clearTarget, int setupFlags);

    RenderLoopContext* context = nullptr;
    const Texture* spotCookie = nullptr;
    const Texture* attenuation = nullptr;
    RenderObjectList objects{kMemTempJobAlloc};
    dynamic_array<std::uint32_t> lightOffsets{kMemTempJobAlloc};
    dynamic_array<std::uint8_t> lightBlocks{kMemTempJobAlloc};
    dynamic_array<ForwardPassEntry> entries{kMemTempJobAlloc};
    LightProbeSnapshot probes;
    bool opaque = true;
    bool distanceSort = true;
    int startQueue = 0;
    int endQueue = 2501;
    std::uint8_t flags = 0;

    const ForwardLightRecord& GetLights(int objectIndex) const;

protected:
    ~ForwardShaderRenderLoop() override = default;
};

struct ForwardShaderRenderLoopScratch : RenderLoopScratch
{
    ForwardShaderRenderLoopScratch(const ShaderPassContext& global, RenderLoopContext& context);
    ~ForwardShaderRenderLoopScratch() override;
    // Drops the chunk's reference on the context.
    void OnComplete() override;

    RenderLoopContext* context;
    std::uint32_t firstEntry = 0;
    std::uint32_t endEntry = 0;
    std::uint32_t firstCallbackNode = 0;
    std::int32_t currentQueue = 0;
    std::int32_t startQueue = 0;
    std::int32_t endQueue = 0;
    bool lastChunk = true;
};

// The pass filter of the forward loop.
bool IsForwardPassUsed(bool softVegetation, std::uint32_t passFlags, int lightMode, bool lightmapped, bool rgbm,
                       bool vertexLit, bool hasAdditionalPixelLights);

struct ForwardPassSortState
{
    const ForwardShaderRenderLoop* loop;
    bool distanceSort;
};
bool CompareForwardPassesOpaque(const ForwardPassSortState& state, const ForwardPassEntry& a,
                                const ForwardPassEntry& b);
bool CompareForwardPassesTransparent(const ForwardPassSortState& state, const ForwardPassEntry& a,
                                     const ForwardPassEntry& b);
