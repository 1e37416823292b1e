#pragma once
// The per-node tests that renderer, shadow-caster and light culling jobs are
// built from. Pure functions over a renderer list's entries and its parallel
// world bounds; each call writes only the index list it is given, so any job
// worker may run them. A box or sphere that straddles a plane counts as
// inside.

#include "Runtime/Camera/SceneCullingParameters.h"

#include <cstdint>

struct ShadowCullingState;

// What caster culling reads besides the node: the camera's shadow record,
// the exclude-lightmapped flag and the layers both the camera and the light
// see; point lights add their range sphere, spot lights their matrices and
// frustum planes.
struct ShadowCasterCullInput
{
    const ShadowCullingState* shadowCullState = nullptr;
    bool excludeLightmapped = false;
    std::uint32_t casterLayerMask = 0;
    Sphere lightSphere;
    Matrix4x4f lightMatrices[2];  // world-to-light, then projection x z-flip
    Plane lightFrustum[6];
};

bool IsNodeCullable(const RendererSceneEntry& node, const SceneCullingParameters& parameters);
bool IsNodeWithinLayerCullDistance(const RendererSceneEntry& node, const AABB& bounds,
                                   const SceneCullingParameters& parameters);

// Writes the indices of [first, end) that pass IsNodeCullable from the front
// of outList and sets its size.
void CullNodesBasic(const SceneCullingParameters& parameters, const RendererSceneEntry* nodes, int first, int end,
                    CullingIndexList& outList);
// Writes the indices of [first, end) whose bounds are not outside the planes.
void CullNodeRangeByPlanes(CullingIndexList& outList, const SceneCullingParameters& parameters, const AABB* bounds,
                           int first, int end);
// These keep, in order, the listed indices that pass.
void CullNodesByPlanes(const SceneCullingParameters& parameters, const AABB* bounds, CullingIndexList& list);
void CullNodesByLayerDistance(const SceneCullingParameters& parameters, const RendererSceneEntry* nodes,
                              const AABB* bounds, CullingIndexList& list);
void CullNodesBasicAndDistance(const SceneCullingParameters& parameters, const RendererSceneEntry* nodes,
                               const AABB* bounds, CullingIndexList& list);
// CullNodesBasic, CullNodesByPlanes and CullNodesByLayerDistance over
// [first, end) in one pass, with the same result. Slots of outList past its
// final size, within end - first, may have been written.
void CullNodesBasicPlanesAndDistance(const SceneCullingParameters& parameters, const RendererSceneEntry* nodes,
                                     const AABB* bounds, int first, int end, CullingIndexList& outList);
// Hands the list to the occlusion module's node query; keeps it as it is
// when no module is registered.
void CullNodesByOcclusion(void* occlusionData, const SceneCullingParameters& parameters, CullingIndexList& list);

bool IsShadowCasterCandidate(const ShadowCasterCullInput& input, const RendererSceneEntry& node, const AABB& bounds);
void CullShadowCasters(CullingIndexList& list, const RendererSceneEntry* nodes, const AABB* bounds,
                       const ShadowCasterCullInput& input);
void CullShadowCastersBySphere(CullingIndexList& list, const RendererSceneEntry* nodes, const AABB* bounds,
                               const ShadowCasterCullInput& input);
void CullShadowCastersByFrustum(CullingIndexList& list, const RendererSceneEntry* nodes, const AABB* bounds,
                                const ShadowCasterCullInput& input);

bool IsAABBInShadowRange(const ShadowCullingState& shadowCullData, const AABB& worldAABB);
