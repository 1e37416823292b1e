/*
 * Narrows lists of renderer indices by layer mask, LOD level, planes, layer distance, occlusion
 * and, for shadows, caster rules. The range functions walk [first, end) and fill a list from its
 * front, while most list functions compact an existing list in place through one shared helper, so
 * steps can be chained on the same list. The indices are absolute positions in the parallel node
 * and bounds arrays, whatever range they came from. The shadow caster tests read each node's
 * renderer without a null check, so their lists need to have passed the basic node test first.
 */
#include "Runtime/RenderLoops/Culling/CullingNodeTests.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/RenderLoops/Culling/OcclusionCulling.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/RenderLoops/Geometry/IntersectionInline.h"

namespace
{
// Keeps the passing indices in order, in place. The write position never runs ahead of the read
// position, so a slot is read before it can be overwritten: {4, 7, 9} with 7 refused becomes {4,
// 9} and size 2, while the third slot still holds its old 9.
template <class Keep>
void CompactList(CullingIndexList& list, Keep keep)
{
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < list.size; ++i)
    {
        const std::int32_t index = list.indices[i];
        if (keep(index))
            list.indices[written++] = index;
    }
    list.size = written;
}

bool IntersectSinglePlane(const AABB& box, const Vector3f& normal, float distance)
{
    Plane plane;
    plane.normal = normal;
    plane.distance = distance;
    return !BoxBehindPlaneInline(box, plane);
}
}

// True means the node stays. A node without a renderer or with a pending removal is refused here,
// so tests that run later on the kept list can dereference the renderer.
bool IsNodeCullable(const RendererSceneEntry& node, const SceneCullingParameters& parameters)
{
    if (((1u << (node.layer & 31u)) & parameters.cullingMask) == 0 || node.renderer == nullptr ||
        node.removalPending != 0)
        return false;
    // A zero mask means no LOD restriction, and returning here keeps the manager and group indices
    // of such a node from being used. Otherwise one shared bit is enough: mask 0b010 passes
    // against level mask 0b011 but not against 0b001.
    if (node.lodMask == 0)
        return true;
    const LODCameraResults& lod = parameters.lodData[node.lodManagerIndex];
    return (node.lodMask & lod.levelMasks[node.lodGroupIndex]) != 0;
}

bool IsNodeWithinLayerCullDistance(const RendererSceneEntry& node, const AABB& bounds,
                                   const SceneCullingParameters& parameters)
{
    const float v = parameters.layerFarCullDistances[node.layer & 31u];
    // Zero means no limit for this layer. Only the box's centre is measured: with v = 50, a centre
    // 51 away is refused (2601 > 2500) even if the box itself reaches closer.
    if (parameters.layerCull == kLayerCullSpherical)
        return v == 0.0f || SqrMagnitude(bounds.m_Center - parameters.position) <= v * v;
    // Here the extent of the box counts, not just its centre, and v is used directly as the
    // plane's distance term.
    if (parameters.layerCull == kLayerCullPlanar)
        return IntersectSinglePlane(bounds, parameters.layerCullPlaneNormal, v);
    return true;
}

// outList.indices needs room for end - first entries, since every node may pass.
void CullNodesBasic(const SceneCullingParameters& parameters, const RendererSceneEntry* nodes, int first, int end,
                    CullingIndexList& outList)
{
    std::int32_t written = 0;
    for (int i = first; i < end; ++i)
        if (IsNodeCullable(nodes[i], parameters))
            outList.indices[written++] = i;
    outList.size = written;
}

void CullNodeRangeByPlanes(CullingIndexList& outList, const SceneCullingParameters& parameters, const AABB* bounds,
                           int first, int end)
{
    std::int32_t written = 0;
    for (int i = first; i < end; ++i)
        if (IntersectAABBPackedPlanesInline(bounds[i], parameters.preparedPlanes, parameters.preparedPlaneCount))
            outList.indices[written++] = i;
    outList.size = written;
}

void CullNodesByPlanes(const SceneCullingParameters& parameters, const AABB* bounds, CullingIndexList& list)
{
    CompactList(list, [&](std::int32_t i) {
        return IntersectAABBPackedPlanesInline(bounds[i], parameters.preparedPlanes, parameters.preparedPlaneCount);
    });
}

void CullNodesByLayerDistance(const SceneCullingParameters& parameters, const RendererSceneEntry* nodes,
                              const AABB* bounds, CullingIndexList& list)
{
    // In any other mode the distance test passes every node, so the walk would change nothing.
    if (parameters.layerCull != kLayerCullPlanar && parameters.layerCull != kLayerCullSpherical)
        return;
    CompactList(list,
                [&](std::int32_t i) { return IsNodeWithinLayerCullDistance(nodes[i], bounds[i], parameters); });
}

void CullNodesBasicAndDistance(const SceneCullingParameters& parameters, const RendererSceneEntry* nodes,
                               const AABB* bounds, CullingIndexList& list)
{
    CompactList(list, [&](std::int32_t i) {
        return IsNodeCullable(nodes[i], parameters) && IsNodeWithinLayerCullDistance(nodes[i], bounds[i], parameters);
    });
}

namespace
{
// The plane test is a template parameter, so each caller's lambda gets its own copy of the loop
// and can be inlined into it.
template <class PlanesTest>
void CullNodesBasicPlanesAndDistance(const SceneCullingParameters& parameters, const RendererSceneEntry* nodes,
                                     const AABB* bounds, int first, int end, CullingIndexList& outList,
                                     PlanesTest inPlanes)
{
    const bool layerDistance =
        parameters.layerCull == kLayerCullPlanar || parameters.layerCull == kLayerCullSpherical;
    // Every test runs for every node (they only read) and the index is
    // written whatever the answer: about half the boxes of a scene around
    // the camera are out of view in no order, and a branch on each answer
    // mispredicts that often. The list holds end - first indices.
    std::int32_t written = 0;
    for (int i = first; i < end; ++i)
    {
        // The single & evaluates both sides, unlike &&. That is harmless for a node without a
        // renderer, because neither the plane test nor the distance test touches the renderer.
        const bool keep = IsNodeCullable(nodes[i], parameters) & inPlanes(bounds[i]) &
                          (!layerDistance || IsNodeWithinLayerCullDistance(nodes[i], bounds[i], parameters));
        // A refused index is overwritten by the next one. For the range [10, 13) with 11 refused,
        // the slots receive 10, then 11, then 12 over the 11, giving {10, 12} and size 2.
        outList.indices[written] = i;
        written += keep ? 1 : 0;
    }
    outList.size = written;
}
} // namespace

void CullNodesBasicPlanesAndDistance(const SceneCullingParameters& parameters, const RendererSceneEntry* nodes,
                                     const AABB* bounds, int first, int end, CullingIndexList& outList)
{
    const PackedPlanes* planes = parameters.preparedPlanes;
    // A camera's six planes pack into two groups: the common case, with the
    // planes held in registers over the whole range.
    if (parameters.preparedPlaneCount == 8)
        CullNodesBasicPlanesAndDistance(parameters, nodes, bounds, first, end, outList, [planes](const AABB& box) {
            // Two groups of four planes match the count of 8 checked above; the other branch
            // handles any other count with a loop bound read at run time.
            return IntersectAABBPackedPlanesFixed<2>(box, planes);
        });
    else
        CullNodesBasicPlanesAndDistance(parameters, nodes, bounds, first, end, outList, [&](const AABB& box) {
            return IntersectAABBPackedPlanesInline(box, planes, parameters.preparedPlaneCount);
        });
}

void CullNodesByOcclusion(void* occlusionData, const SceneCullingParameters& parameters, CullingIndexList& list)
{
    if (OcclusionCullingModule* module = GetOcclusionCullingModule())
        module->CullNodes(occlusionData, parameters, list);
}

// Needs a node whose renderer is not null. The checks that need no geometry come first, and the
// layer's shadow distance decides last.
bool IsShadowCasterCandidate(const ShadowCasterCullInput& input, const RendererSceneEntry& node, const AABB& bounds)
{
    const BaseRendererData& data = node.renderer->GetData();
    if (data.GetCastShadows() == 0)
        return false;
    // 0xFFFF marks a renderer without a lightmap, so any other index is refused when lightmapped
    // casters are excluded.
    if (input.excludeLightmapped && data.lightmapIndex != 0xFFFF)
        return false;
    const std::uint32_t layer = node.layer & 31u;
    if (((1u << layer) & input.casterLayerMask) == 0)
        return false;
    const ShadowCullingState& state = *input.shadowCullState;
    const float v = state.layerShadowCullDistances[layer];
    if (v == 0.0f)
        return true;
    if (state.useSphericalShadowLayerCulling)
        return SqrMagnitude(bounds.m_Center - state.position) <= v * v;
    // The layer gets its own far plane, parallel to the camera's: v is an offset added to the base
    // far distance, not a complete plane distance.
    return IntersectSinglePlane(bounds, state.shadowCullPlanes[kFarPlane].normal, v + state.baseFarDistance);
}

void CullShadowCasters(CullingIndexList& list, const RendererSceneEntry* nodes, const AABB* bounds,
                       const ShadowCasterCullInput& input)
{
    CompactList(list, [&](std::int32_t i) { return IsShadowCasterCandidate(input, nodes[i], bounds[i]); });
}

void CullShadowCastersBySphere(CullingIndexList& list, const RendererSceneEntry* nodes, const AABB* bounds,
                               const ShadowCasterCullInput& input)
{
    CompactList(list, [&](std::int32_t i) {
        return IsShadowCasterCandidate(input, nodes[i], bounds[i]) && IntersectAABBSphere(bounds[i], input.lightSphere);
    });
}

void CullShadowCastersByFrustum(CullingIndexList& list, const RendererSceneEntry* nodes, const AABB* bounds,
                                const ShadowCasterCullInput& input)
{
    // The world-to-light matrix applies first and the projection second. The product is the same
    // for every node, so it is built once outside the loop.
    const Matrix4x4f lightMatrix = input.lightMatrices[1] * input.lightMatrices[0];
    CompactList(list, [&](std::int32_t i) {
        if (!IsShadowCasterCandidate(input, nodes[i], bounds[i]) || !IntersectAABBFrustum(bounds[i], input.lightFrustum))
            return false;
        const TransformInfo& info = nodes[i].renderer->GetTransformInfoExpectUpToDate();
        Plane planes[6];
        // Including the world matrix yields the light's planes in the object's local space, where
        // its own box is tight. The world box of a rotated object is looser: a unit cube turned 45
        // degrees about one axis spans about 1.41, so it can touch the frustum when the cube does
        // not.
        ExtractProjectionPlanes(lightMatrix * info.worldMatrix, planes);
        return IntersectAABBFrustum(info.localAABB, planes);
    });
}

bool IsAABBInShadowRange(const ShadowCullingState& shadowCullData, const AABB& worldAABB)
{
    if (!shadowCullData.useSphericalShadowRange)
    {
        const Plane& far = shadowCullData.shadowCullPlanes[kFarPlane];
        return IntersectAABBPlanes(worldAABB, &far, 1);
    }
    const Sphere& sphere = shadowCullData.shadowRangeSphere;
    // A centre inside the range settles the answer cheaply. Otherwise the box may still reach in:
    // with radius 10, a centre 12 away along x and a half-width of 3, the near face is at 9, so
    // the full test accepts it.
    if (SqrMagnitude(worldAABB.m_Center - sphere.center) < shadowCullData.shadowRangeSqrRadius)
        return true;
    return IntersectAABBSphere(worldAABB, sphere);
}
