#pragma once
// The camera's depth texture pass (every opaque object with its shadow-caster
// pass) and the replacement pass behind its depth-normals texture (every
// object with the replacement shader's sub-shader that matches a tag of its
// own shader), over the camera's node queue or over a render object list.
//
// Thread of the camera render; the chunks run through the device's
// asynchronous command on that thread.

#include "Runtime/RenderLoops/RenderLoop.h"

#include <cstdint>

class Shader;
class SharedRendererScene;
struct ShaderPassContext;

struct DepthPassEntry
{
    std::uint64_t key;
    std::int32_t nodeIndex;
    std::int32_t subShaderIndex;
    Shader* shader;
    std::int32_t materialIndex;
    float lodFade;
};

struct ReplacementEntry
{
    std::uint64_t key;
    std::int32_t nodeIndex;
    std::int32_t subShaderIndex;
    Shader* shader;
    std::int32_t materialIndex;
    float lodFade;
    std::uint32_t sortingKey;
    std::uint16_t canvasOrder;
};

// Both passes' sort key of one entry.
std::uint64_t DepthPassSortKey(int subShaderIndex, std::int32_t staticBatchID, float distance,
                               std::int32_t materialID, std::int32_t meshSortID, int materialIndex);

// The entries the passes would draw, in their sorted order (exposed for
// tests; the passes build them the same way).
void BuildDepthPassEntries(RenderNodeQueue& queue, const RenderObjectList* list, const Matrix4x4f& worldToCamera,
                           const ReplacementShaderRecord& replacement, dynamic_array<DepthPassEntry>& out);
void BuildReplacementEntries(RenderNodeQueue& queue, const RenderObjectList* list, const Matrix4x4f& worldToCamera,
                             const Shader* shader, int tag, dynamic_array<ReplacementEntry>& out);

void DepthPassRenderNodes(SharedRendererScene& scene, const ReplacementShaderRecord& replacement,
                          bool skipDynamicBatching, ShaderPassContext& passContext);
void DepthPassRenderList(const RenderObjectList& list, SharedRendererScene& scene,
                         const ReplacementShaderRecord& replacement, bool skipDynamicBatching,
                         ShaderPassContext& passContext);
void ReplacementPassRenderNodes(SharedRendererScene& scene, const Shader* shader, int tag,
                                ShaderPassContext& passContext);
void ReplacementPassRenderList(const RenderObjectList& list, SharedRendererScene& scene, const Shader* shader,
                               int tag, ShaderPassContext& passContext);
