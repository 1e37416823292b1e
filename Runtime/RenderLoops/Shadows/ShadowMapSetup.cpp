/*
 * Turns one shadowed light into a job header from which its shadow map can be drawn.
 * PrepareShadowMap runs first: it waits for the light's caster culling, notifies callbacks, works
 * out splits, size and format while the caster nodes are extracted, and then schedules the set-up
 * job. The job copies the light's values into the header, turns nodes into caster and draw
 * records, and computes the matrices for the light's type. The header is the shared state
 * throughout, so the order matters: the nodes must be finished before the casters, the casters
 * before their bounds, and the bounds before the directional cascades.
 */
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The face cameras look along minus z; rows of their rotation.
struct CubeFace
{
    // direction is the negated z row, the way the face looks: the first face has z (-1, 0, 0) and
    // direction (1, 0, 0). The table runs +x, -x, +y, -y, +z, -z, and SetupPoint uses the same
    // index for views, projections and directions.
    Vector3f x, y, z, direction;
};
const CubeFace kCubeFaces[6] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}},  {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}},    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}},   {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
};

// Clip space to texture space.
Matrix4x4f TextureScaleBias()
{
    // Scale 0.5 plus offset 0.5 on each axis, depth included: clip -1 becomes 0, 0 becomes 0.5 and
    // 1 becomes 1.
    Matrix4x4f m;
    m.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
    m.SetPosition(Vector3f(0.5f, 0.5f, 0.5f));
    return m;
}

// The power of two at or above the integer part of x; 0 for 0.
int PowerOfTwoAtOrAbove(double x)
{
    // The fraction is dropped before rounding up, so 1000.7 gives 1024 and 1024.9 stays 1024.
    // Negative input gives 0, and growth stops at 2^30 so the result fits an int.
    const long long v = static_cast<long long>(x);
    if (v <= 0)
        return 0;
    long long p = 1;
    while (p < v && p < (1LL << 30))
        p <<= 1;
    return int(p);
}

// Inverted infinite corners: the first box merged in replaces both, because any finite value is
// below +infinity and above -infinity.
MinMaxAABB EmptyBounds() { return MinMaxAABB{Vector3f(kInfinity, kInfinity, kInfinity), Vector3f(-kInfinity, -kInfinity, -kInfinity)}; }

// Recognises the untouched corners of EmptyBounds by exact comparison. One untouched corner is
// enough; a box inverted with finite values does not count as empty.
bool IsEmpty(const MinMaxAABB& b)
{
    return (b.m_Min.x == kInfinity && b.m_Min.y == kInfinity && b.m_Min.z == kInfinity) ||
           (b.m_Max.x == -kInfinity && b.m_Max.y == -kInfinity && b.m_Max.z == -kInfinity);
}

void Encapsulate(MinMaxAABB& b, const AABB& box)
{
    b.m_Min = Min(b.m_Min, box.m_Center - box.m_Extent);
    b.m_Max = Max(b.m_Max, box.m_Center + box.m_Extent);
}

// Merging an empty box changes nothing, since its infinities lose every Min and Max.
// CalculateCasterBounds relies on this when there is nothing to fall back on.
void Encapsulate(MinMaxAABB& b, const MinMaxAABB& other)
{
    b.m_Min = Min(b.m_Min, other.m_Min);
    b.m_Max = Max(b.m_Max, other.m_Max);
}

// Gives the cascade a well-formed basis and projection although nothing will be rendered with
// them. worldToShadow is left alone here; SetupDirectional replaces the matrix of a disabled
// cascade afterwards.
void DisableCascade(ShadowCascade& cascade)
{
    cascade.enabled = false;
    cascade.lightBasis.SetIdentity();
    cascade.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
}

// The label has to match the one PrepareShadowMap allocates the header with.
void ReleaseHeader(ShadowMapJobHeader* header) { header->Release(kMemTempJobAlloc); }

void SetupShadowMapJobFunc(void* userData) { SetupShadowMapJob(static_cast<ShadowMapJobHeader*>(userData)); }

// Flattens the extracted nodes into draws, one per material that has a usable shadow caster pass,
// and one caster record per node that yielded at least one draw. A record's draws are the
// half-open range from firstDraw to endDraw: if 5 draws exist and a node adds 2 of its 3
// materials, its range is 5 to 7.
void GatherCasters(ShadowMapJobHeader& header)
{
    const Shader* replacement = header.culling.replacementShader;
    RenderNodeQueue& queue = header.casterNodes;
    const int nodeCount = queue.GetNodeCount();
    for (int i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        const std::int64_t first = std::int64_t(header.draws.size());
        for (int j = 0; j < node.materialCount; ++j)
        {
            const SharedMaterialData* data = node.materials[j].sharedMaterialData;
            if (data == nullptr || data->shader == nullptr)
                continue;
            // With a replacement shader the draw uses that shader, but the subshader is still
            // chosen per material by matching the material's own shader against the replacement
            // tag. A negative index means no match, and the material casts nothing.
            Shader* shader = replacement != nullptr ? const_cast<Shader*>(replacement) : data->shader;
            const int subShader = replacement != nullptr
                                      ? GetReplacementSubShaderIndex(*data->shader, replacement,
                                                                     header.culling.replacementTag, data)
                                      : data->shader->GetActiveSubShaderIndex();
            if (subShader < 0)
                continue;
            int passIndex = -1;
            if (shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
                continue;
            // Nodes without a subset table map material j to submesh j.
            const std::int32_t subMesh = node.subsetIndices != nullptr ? node.subsetIndices[j] : j;
            header.draws.push_back(ShadowCasterDraw{subMesh, subShader, shader, data});
        }
        const std::int64_t end = std::int64_t(header.draws.size());
        // The record points at the node's world box instead of copying it, so the node queue must
        // stay unchanged for as long as the casters are used. The mask starts as 1, cascade 0
        // only, which is already right for a single cascade that ComputeCasterCascadeMasks leaves
        // untouched.
        if (end > first)
            header.casters.push_back(ShadowCasterRecord{&node.rendererData.transformInfo.worldAABB, node.lodFade, i, 1,
                                                        first, end});
    }
}

// For a directional light the bounds cover the casters that meet the camera frustum; the rest are
// gathered separately and used only if none did. For other light types every caster goes the
// second way, so the result is the union of them all.
void CalculateCasterBounds(ShadowMapJobHeader& header)
{
    MinMaxAABB outside = EmptyBounds();
    Plane planes[6];
    std::copy(header.culling.cameraCullPlanes, header.culling.cameraCullPlanes + 6, planes);
    // The far plane at the far clip distance.
    const Vector3f farPoint = header.culling.position + header.culling.viewDirection * header.culling.farClip;
    // A plane holds the points where Dot(normal, p) + distance is 0, so the negated dot product
    // moves it through farPoint without turning it.
    planes[kFarPlane].distance = -Dot(planes[kFarPlane].normal, farPoint);
    for (const ShadowCasterRecord& caster : header.casters)
    {
        if (header.lightType == kLightDirectional && IntersectAABBFrustum(*caster.bounds, planes))
            Encapsulate(header.casterBounds, *caster.bounds);
        else
            Encapsulate(outside, *caster.bounds);
    }
    if (IsEmpty(header.casterBounds))
        Encapsulate(header.casterBounds, outside);
}

// The light's own near plane, but no less than 1% of the range, with that floor itself limited to
// 0.1. With a setting of 0.02, a range of 5 gives 0.05 and a range of 50 gives 0.1; a setting of
// 0.2 wins in both cases. The header's range must already be set.
float ShadowNearPlane(const ShadowMapJobHeader& header)
{
    return std::max(header.light->m_Shadows.m_NearPlane, std::min(0.01f * header.range, 0.1f));
}

// Also serves area lights. The light looks along its local +z while the projection expects a view
// along -z, hence the flip applied after the world-to-local matrix.
void SetupSpot(ShadowMapJobHeader& header)
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    header.SpotView() = flip * header.light->m_WorldToLocal;
    header.SpotProjection().SetPerspectiveCotan(header.light->m_CotanHalfSpotAngle, ShadowNearPlane(header),
                                               header.range);
    header.worldToShadow[0] = TextureScaleBias() * header.SpotProjection() * header.SpotView();
}

// Six 90 degree square views meet edge to edge and cover every direction around the light.
void SetupPoint(ShadowMapJobHeader& header)
{
    const float nearPlane = ShadowNearPlane(header);
    for (int f = 0; f < 6; ++f)
    {
        const CubeFace& face = kCubeFaces[f];
        Matrix4x4f rotation;
        for (int c = 0; c < 3; ++c)
        {
            rotation.Get(0, c) = face.x[c];
            rotation.Get(1, c) = face.y[c];
            rotation.Get(2, c) = face.z[c];
        }
        Matrix4x4f translation;
        // The translation is applied first, bringing the light to the origin, so that the face
        // rotation turns the scene about the light and not about the world origin.
        translation.SetTranslate(-header.position);
        header.faceViews[f] = rotation * translation;
        // The far plane lies 1% past the range, 10.1 for a range of 10, so that surfaces right at
        // the range are not clipped.
        header.faceProjections[f].SetPerspective(90.0f, 1.0f, nearPlane, 1.01f * header.range);
        header.faceDirections[f] = face.direction;
    }
}

// Fits an orthographic light view around slice k of the camera frustum. Projection type 1 fits a
// bounding sphere, type 0 fits the hull of the lit receivers, and other values fit the slice's
// corners. Tile sizes, split fractions and caster bounds must be in the header beforehand.
void SetupDirectionalCascade(ShadowMapJobHeader& header, int k)
{
    ShadowCascade& cascade = header.cascades[k];
    // Starting from defaults means that an early return leaves no values of an earlier set-up
    // behind.
    cascade = ShadowCascade();
    if (IsEmpty(header.casterBounds))
    {
        DisableCascade(cascade);
        return;
    }
    const ShadowCullingState& culling = header.culling;
    const bool stable = header.projectionType == 1;
    const float pn = culling.projectionNear;
    const float pf = culling.projectionFar;
    Matrix4x4f inverseProjection;
    if (stable)
        Matrix4x4f::Invert(header.cameraProjection, inverseProjection);

    // f corrects the shadow distance for the stable fit. In units of that distance, picture a
    // sphere centred on the view axis at depth c with radius 1 - c; f is the depth at which the
    // ray through the frustum corner leaves it, the positive root of l2*f*f - 2*c*f + c*c = (1 -
    // c)*(1 - c). With c = 0 and a ratio of 1.25, f is 1.25 / 1.5625 = 0.8. It stays 1 when w is
    // too small to divide by.
    float f = 1.0f;
    if (stable)
    {
        const Vector4f v = inverseProjection.MultiplyVector4(Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        if (v.w > 1e-7f)
        {
            const Vector3f corner(v.x / v.w, v.y / v.w, v.z / v.w);
            const float ratio = Magnitude(corner) / pf;
            const float l2 = ratio * ratio;
            const float c = ShadowRangeSphereFactor(culling.isOrthographic, culling.fieldOfView);
            f = (c + std::sqrt(c * c + l2 * ((1.0f - c) * (1.0f - c) - c * c))) / l2;
        }
    }
    // The share of the camera's near-to-far range that receives shadows. With near 0.3, far 100.3,
    // shadow distance 50.3 and f = 1, a is 0.5, and a split fraction of 0.25 then lies at 0.3 +
    // 100 * 0.5 * 0.25 = 12.8. A shadow distance that does not get past the near plane gives zero
    // or less, and the cascade is disabled.
    const float a = (culling.shadowDistance * f - pn) / (pf - pn);
    if (a <= 1e-5f)
    {
        DisableCascade(cascade);
        return;
    }
    cascade.nearSplit = pn + (pf - pn) * a * header.splitFractions[k];
    cascade.farSplit = pn + (pf - pn) * a * header.splitFractions[k + 1];
    Vector3f corners[8];
    // The stable path takes the corners in camera space, so the slice does not depend on where the
    // camera is or how it is turned; the other paths take them in world space. Whatever reads
    // slice below must keep to the matching space.
    GetFrustumCornersFromInverseMatrix(stable ? inverseProjection : culling.shadowClipToWorld, corners);
    Vector3f slice[8];
    LerpFrustumCorners(corners, slice, a * header.splitFractions[k], a * header.splitFractions[k + 1]);

    const Matrix4x4f& lightMatrix = header.light->m_LocalToWorld;
    // Normalised because the axes serve as a measuring frame: any scale in the light's matrix
    // would otherwise distort the extents and texel sizes.
    const Vector3f right = Normalize(lightMatrix.GetAxisX());
    const Vector3f up = Normalize(lightMatrix.GetAxisY());
    const Vector3f forward = Normalize(lightMatrix.GetAxisZ());

    dynamic_array<Vector3f> hull(kMemTempAlloc);
    if (header.projectionType == 0)
    {
        CalculateLightExtrudedHullPoints(slice, header.direction, *header.receiverBounds, hull);
        // No hull points means there is nothing to fit the map around, so the cascade is dropped
        // before the extents could stay infinite.
        if (hull.empty())
        {
            DisableCascade(cascade);
            return;
        }
    }

    const Vector3f casterCentre = (header.casterBounds.m_Min + header.casterBounds.m_Max) * 0.5f;
    const float halfDiagonal = Magnitude(header.casterBounds.m_Max - header.casterBounds.m_Min) * 0.5f;
    // A reference point behind the casters from which all extents are measured. It is added back
    // when centre is built, so its exact distance does not decide where the map ends up.
    const Vector3f origin = casterCentre - forward * (1.2f * halfDiagonal);

    // Depth has to span casters and receivers together, whatever the slice covers, since a caster
    // outside the slice can still throw a shadow into it. With distances from 2 to 12, the half
    // depth h is 5 and the middle z is 7.
    MinMaxAABB all = header.casterBounds;
    Encapsulate(all, *header.receiverBounds);
    Vector3f boxCorners[8];
    GetMinMaxAABBCorners(all, boxCorners);
    float dMin = kInfinity, dMax = -kInfinity;
    for (const Vector3f& p : boxCorners)
    {
        const float d = Dot(p - origin, forward);
        dMin = std::min(dMin, d);
        dMax = std::max(dMax, d);
    }
    const float h = (dMax - dMin) * 0.5f;
    const float z = (dMin + dMax) * 0.5f;

    float minX = kInfinity, maxX = -kInfinity, minY = kInfinity, maxY = -kInfinity;
    auto grow = [&](const Vector3f& p) {
        const Vector3f r = p - origin;
        minX = std::min(minX, Dot(r, right));
        maxX = std::max(maxX, Dot(r, right));
        minY = std::min(minY, Dot(r, up));
        maxY = std::max(maxY, Dot(r, up));
    };
    if (header.projectionType == 0)
    {
        for (const Vector3f& p : hull)
            grow(p);
    }
    else if (stable)
    {
        // A sphere has the same width from every direction, so the map's extent stays constant
        // while the camera turns. The slice is in camera space here, so the centre needs
        // cameraToWorld before it can be compared with the light's axes.
        Vector3f centre;
        float radius = 0.0f;
        CalculateFrustumSliceBoundingSphere(slice, centre, radius);
        // The sphere reaches deeper than the slice it encloses, so the far split moves out to its
        // far end, capped at the shadow distance. fabs turns the signed camera-space z into a
        // depth. ComputeCasterCascadeMasks later culls with this value.
        cascade.farSplit = std::min(std::fabs(centre.z) + radius, culling.shadowDistance);
        const Vector3f worldCentre = header.cameraToWorld.MultiplyPoint3(centre);
        cascade.splitSphereCentre = worldCentre;
        cascade.splitSphereRadius = radius;
        const Vector3f r = worldCentre - origin;
        minX = Dot(r, right) - radius;
        maxX = Dot(r, right) + radius;
        minY = Dot(r, up) - radius;
        maxY = Dot(r, up) + radius;
    }
    else
    {
        for (const Vector3f& p : slice)
            grow(p);
    }

    float w = maxX - minX;
    float ht = maxY - minY;
    // Tiles that share an atlas get a margin of ten texels in total, five on each side, because
    // the centre does not move. A width of 50 over 1000 texels grows by 0.5 to 50.5. This must
    // come before the texel sizes, which depend on the widened extent.
    if (header.cascadeCount >= 2)
    {
        w += w / float(header.tileWidth) * 10.0f;
        ht += ht / float(header.tileHeight) * 10.0f;
    }
    cascade.texelSizeX = w / float(header.tileWidth);
    cascade.texelSizeY = ht / float(header.tileHeight);

    const Vector3f centre = origin + right * ((minX + maxX) * 0.5f) + up * ((minY + maxY) * 0.5f) + forward * z;
    // Whole texels: the map does not shimmer as the camera moves.
    const float rx = float(std::fmod(double(Dot(centre, right)), double(cascade.texelSizeX)));
    // Subtracting the remainder puts the centre on a multiple of the texel size: with texels of
    // 0.5, a position of 10.3 has remainder 0.3 and moves to 10.0. The remainder is taken in
    // double to limit rounding when the position is large against the texel.
    const float ry = float(std::fmod(double(Dot(centre, up)), double(cascade.texelSizeY)));
    const Vector3f lightPosition = centre - right * rx - up * ry - forward * (1.1f * h);
    cascade.lightBasis.SetAxesAndPosition(lightPosition, right, up, forward);

    // The light sits 1.1h behind the centre, so casters and receivers lie between 0.1h and 2.1h
    // and the far plane leaves a little room. For h = 10 that is near 1, contents up to 21 and far
    // 22. A positive offset pulls the near plane back, and 3 gives -2, which an orthographic
    // projection allows.
    cascade.nearPlane = 0.1f * h - std::max(header.nearPlaneOffset, 0.0f);
    cascade.farPlane = 2.2f * h;
    cascade.projection.SetOrtho(-w * 0.5f, w * 0.5f, -ht * 0.5f, ht * 0.5f, cascade.nearPlane, cascade.farPlane);
    Matrix4x4f flipped;
    // The view looks along -z, so it is built from a basis with forward negated, whereas
    // lightBasis keeps the light's true forward axis.
    flipped.SetAxesAndPosition(lightPosition, right, up, -forward);
    Matrix4x4f::Invert(flipped, cascade.view);
    cascade.viewProjection = cascade.projection * cascade.view;
    cascade.worldToShadow = TextureScaleBias() * cascade.viewProjection;
    // Set last, so that every early return above leaves the cascade disabled.
    cascade.enabled = true;
}

void SetupDirectional(ShadowMapJobHeader& header)
{
    const int count = header.cascadeCount;
    // Four cascades share the map as 2 by 2 tiles and two lie side by side. PrepareShadowMap has
    // halved the height for two, so a 2048 by 1024 map still yields square tiles of 1024. The tile
    // sizes must be known before the loop, which derives texel sizes from them.
    header.atlasColumns = count == 4 || count == 2 ? 2 : 1;
    header.atlasRows = count == 4 ? 2 : 1;
    header.tileWidth = header.width / header.atlasColumns;
    header.tileHeight = header.height / header.atlasRows;
    for (int k = 0; k < count; ++k)
    {
        SetupDirectionalCascade(header, k);
        const ShadowCascade& cascade = header.cascades[k];
        header.worldToShadow[k] = cascade.worldToShadow;
        header.splitSpheres[k][0] = cascade.splitSphereCentre.x;
        header.splitSpheres[k][1] = cascade.splitSphereCentre.y;
        header.splitSpheres[k][2] = cascade.splitSphereCentre.z;
        header.splitSpheres[k][3] = cascade.splitSphereRadius * cascade.splitSphereRadius;
    }
    // Runs after the loop because it reads the split distances and spheres that the cascade set-up
    // has just written.
    ComputeCasterCascadeMasks(header.casters.data(), int(header.casters.size()), header.cascades, count,
                              header.light->m_LocalToWorld, header.direction, header.culling, header.projectionType);

    int lowest = -1;
    for (int k = 0; k < count; ++k)
    {
        const ShadowCascade& cascade = header.cascades[k];
        if (!cascade.enabled)
        {
            std::fill(header.worldToShadow[k].GetPtr(), header.worldToShadow[k].GetPtr() + 16, 0.0f);
            continue;
        }
        if (lowest < 0)
            lowest = k;
        // Shrinks the cascade's 0 to 1 range into its tile. With four cascades, cascade 3 lies in
        // column 1, row 1, so x and y are scaled by 0.5 and offset by 0.5; depth is unchanged.
        const int column = k % header.atlasColumns;
        const int row = k / header.atlasColumns;
        Matrix4x4f atlas;
        atlas.SetScale(Vector3f(1.0f / float(header.atlasColumns), 1.0f / float(header.atlasRows), 1.0f));
        atlas.SetPosition(Vector3f(float(column) / float(header.atlasColumns), float(row) / float(header.atlasRows), 0.0f));
        header.worldToShadow[k] = atlas * cascade.worldToShadow;
    }
    // Slots with no usable cascade repeat the matrix of the lowest enabled one, so indexing past
    // the count still gives a defined matrix. With none enabled, slot 3 is all zeros, either from
    // the constructor or from the fill above, and every slot becomes zero.
    const Matrix4x4f fallback = header.worldToShadow[lowest >= 0 ? lowest : 3];
    for (int k = 0; k < kMaxShadowCascades; ++k)
        if (k >= count || !header.cascades[k].enabled)
            header.worldToShadow[k] = fallback;
}
} // namespace

// The culling state is copied, but the receiver bounds are kept as a pointer, so the caller must
// keep them alive until the set-up job has finished.
ShadowMapJobHeader::ShadowMapJobHeader(const ShadowCullingState& cullingState, SharedLightData& lightData,
                                       const MinMaxAABB& receivers)
    : light(&lightData), receiverBounds(&receivers), casterBounds(EmptyBounds()), culling(cullingState)
{
    light->AddRef();
    for (int k = 0; k < kMaxShadowCascades; ++k)
    {
        std::fill(worldToShadow[k].GetPtr(), worldToShadow[k].GetPtr() + 16, 0.0f);
        splitSpheres[k][0] = splitSpheres[k][1] = splitSpheres[k][2] = 0.0f;
        // A squared radius of minus infinity means that no distance can fall inside an unset
        // sphere.
        splitSpheres[k][3] = -kInfinity;
    }
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    casterNodes.Clear();
    // Balances the AddRef in the constructor; the job reads the light through this reference.
    light->ReleaseRecord();
}

void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header)
{
    if (header != nullptr)
        ReleaseHeader(header);
}

int GetLightShadowResolution(const SharedLightData& light, const QualitySetting& quality)
{
    return light.m_Shadows.m_Resolution == -1 ? quality.shadowResolution : light.m_Shadows.m_Resolution;
}

int CalculateShadowMapSize(int lightType, int customResolution, int resolution, float pixelWidth,
                           float pixelHeight, float screenU, float screenV, const GraphicsCaps& caps)
{
    // Area lights use a fixed size and ignore the custom resolution, the quality setting and the
    // device caps.
    if (lightType == kLightArea)
        return 128;
    // Each resolution step below 3 halves the size: 3 shifts by 0 and 0 shifts by 3, an eighth.
    // The clamp keeps the shift from going negative, which would be undefined.
    const int shift = std::clamp(3 - resolution, 0, 30);
    // Screen extent in pixels, the larger of the two axes. A spot light 0.5 wide and 1.0 high on
    // 1920 by 1080 gives 1080; doubled to 2160 it rounds up to 4096, and resolution 2 halves that
    // to 2048. A directional light ignores the extent: 1920 * 3.8 = 7296 rounds up to 8192, and
    // resolution 2 makes it 4096.
    const float screen = std::max(screenU * pixelWidth, screenV * pixelHeight);
    int c;
    if (customResolution > 0)
        c = PowerOfTwoAtOrAbove(customResolution);
    else if (lightType == kLightSpot)
        c = PowerOfTwoAtOrAbove(double(screen) * 2.0) >> shift;
    else if (lightType == kLightDirectional)
        c = PowerOfTwoAtOrAbove(std::trunc(double(std::max(pixelWidth, pixelHeight))) * 3.8) >> shift;
    else
        c = PowerOfTwoAtOrAbove(screen) >> shift;
    // The upper limits depend on the light type and double from 480 MB of video memory upwards.
    // They apply to custom resolutions too. The lower limits also catch a size of 0, from a light
    // with no screen extent or from the shift.
    const bool large = caps.videoMemoryMB >= 480.0f;
    if (lightType == kLightSpot)
        return c <= 15 ? 16 : std::min({c, caps.maxRenderTextureSize, large ? 2048 : 1024});
    if (lightType == kLightDirectional)
        return c < 32 ? 32 : std::min({c, caps.maxRenderTextureSize, large ? 4096 : 2048});
    return c <= 15 ? 16 : std::min({c, caps.maxCubeMapSize, large ? 1024 : 512});
}

int CalculateShadowSplits(int lightType, bool orthographic, int qualityCascades, bool cascadesAllowed,
                          float nearClip, float shadowDistance, float cascade2Split, const Vector3f& cascade4Split,
                          float distances[kMaxShadowCascades + 1], float fractions[kMaxShadowCascades + 1])
{
    int count = 1;
    // Only directional lights under a perspective camera are split; every other case gets one
    // cascade from the near clip to the shadow distance.
    if (lightType == kLightDirectional && !orthographic)
        count = std::clamp(cascadesAllowed ? qualityCascades : 1, 1, kMaxShadowCascades);
    std::fill(fractions, fractions + kMaxShadowCascades + 1, 0.0f);
    fractions[count] = 1.0f;
    if (count == 4)
    {
        fractions[1] = cascade4Split.x;
        fractions[2] = cascade4Split.y;
        fractions[3] = cascade4Split.z;
    }
    else if (count == 2)
        fractions[1] = cascade2Split;
    for (int k = 0; k <= count; ++k)
        distances[k] = nearClip + (shadowDistance - nearClip) * fractions[k];
    // Slots past the last cascade grow by 1% each, so they do not repeat the final distance. With
    // near 0, distance 100 and two cascades split at 0.3, the distances are 0, 30, 100, 101 and
    // 102.01.
    for (int k = count + 1; k <= kMaxShadowCascades; ++k)
    {
        distances[k] = distances[k - 1] * 1.01f;
        fractions[k] = fractions[k - 1] * 1.01f;
    }
    return count;
}

bool FitShadowMapToMemory(int& width, int& height, int format, bool cube, float videoMemoryMB,
                          std::int64_t usedBytes)
{
    // The budget in KB: with 1024 MB of memory and 200 MB in use, 0.3 * (1048576 - 204800) is
    // about 253133. It can be zero or negative when usage reaches the total, and then no size
    // fits.
    const double budgetKB = 0.3 * (double(videoMemoryMB) * 1024.0 - double(usedBytes) / 1024.0);
    while (double(RenderTexture::EstimateMemorySize(width, height, format, 1, cube)) / 1024.0 >= budgetKB)
    {
        // Decided before halving, so the loop ends even if the budget can never be met: 16 becomes
        // 8, then 8 becomes 4 and the loop stops, which the final test rejects.
        const bool last = height < 10 || width <= 9;
        width /= 2;
        height /= 2;
        if (last)
            break;
    }
    return width > 4 && height > 4;
}

int ChooseShadowMapFormat(int lightType, const GraphicsCaps& caps)
{
    // Point lights render into cube maps and need a colour format the device supports; the others
    // prefer a native shadow map and fall back to a depth texture.
    if (lightType != kLightPoint)
        return caps.hasNativeShadowMap ? kShadowFormatShadowMap : kShadowFormatDepth;
    if (!caps.hasCubeRenderTexture)
        return -1;
    if (caps.isES)
        return caps.supportsRenderTextureFormat[kShadowFormatARGB32] ? kShadowFormatARGB32 : -1;
    // Listed in order of preference; the first supported format wins.
    for (int format : {kShadowFormatRFloat, kShadowFormatRGFloat, kShadowFormatRHalf})
        if (caps.supportsRenderTextureFormat[format])
            return format;
    return -1;
}

void InvokeShadowCasterTypeCallbacks(const ShadowCasterCullEntry& entry, const RendererCullingList* rendererLists,
                                     const SharedLightData& light)
{
    if (rendererLists == nullptr)
        return;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    dynamic_array<BaseRenderer*> casters(kMemTempAlloc);
    for (int type = 0; type < kCullingCallbackTypeCount; ++type)
    {
        // Kinds without listeners are skipped before the lists are walked, as each kind costs a
        // full pass over the light's casters.
        if (callbacks.rendererTypeVisible[type].IsEmpty())
            continue;
        // One array is reused for every kind, so it must be emptied first or a callback would
        // receive casters of an earlier kind.
        casters.clear();
        for (int list = 0; list < kRendererListCount; ++list)
        {
            const CullingIndexList& indices = entry.casterLists[list];
            const RendererSceneEntry* nodes = rendererLists[list].nodes;
            for (std::int32_t i = 0; i < indices.size && nodes != nullptr; ++i)
            {
                BaseRenderer* renderer = nodes[indices.indices[i]].renderer;
                if (renderer != nullptr && renderer->GetRendererType() == type)
                    casters.push_back(renderer);
            }
        }
        if (!casters.empty())
            InvokeRendererTypeCallbacks(callbacks.rendererTypeVisible[type], casters.data(), int(casters.size()),
                                        camera, light.m_WorldToLocal);
    }
}

ShadowMapJobHeader* PrepareShadowMap(const ShadowMapRequest& request)
{
    if (request.receiverBounds == nullptr || IsEmpty(*request.receiverBounds) || request.light == nullptr ||
        request.light->light == nullptr || request.culling == nullptr || request.casterEntry == nullptr)
        return nullptr;
    // The caster lists may still be being written by culling, so the wait has to precede every
    // read of them below, the callbacks included.
    SyncFence(request.casterEntry->fence);
    {
        // Engine code that culls on its own hears of the light's casters,
        // then each renderer kind of the casters it must ready.
        ShadowCasterCullEntry& casters = *request.casterEntry;
        CullingOutput output;
        for (int list = 0; list < 2; ++list)
        {
            output.visible[list] = casters.casterLists[list].indices;
            output.visibleCount[list] = casters.casterLists[list].size;
        }
        InvokeCullingDoneCallbacks(GlobalCallbacks::Get().cullingFinished, &output, &casters.lightCullingParameters);
        InvokeShadowCasterTypeCallbacks(casters, request.rendererLists, *request.light->light);
    }

    const QualitySetting& quality =
        request.quality != nullptr ? *request.quality : GetQualitySettings().GetCurrent();
    const GraphicsCaps& caps = request.caps != nullptr ? *request.caps : GetGraphicsCaps();
    const bool tierCascades = request.tierCascadedShadows >= 0
                                  ? request.tierCascadedShadows != 0
                                  : GetGraphicsSettings().GetActiveTierSettings().useCascadedShadowMaps;
    const ActiveLight& active = *request.light;
    SharedLightData& light = *active.light;
    const ShadowCullingState& culling = *request.culling;

    // From here on, each path that gives up must release the header, which also drops its
    // reference on the light.
    ShadowMapJobHeader* header =
        NewThreadSharedObject<ShadowMapJobHeader>(kMemTempJobAlloc, culling, light, *request.receiverBounds);
    if (header == nullptr)
        return nullptr;
    header->lightType = light.m_Type;
    header->cascadeCount = CalculateShadowSplits(
        light.m_Type, culling.isOrthographic, quality.shadowCascades, tierCascades, culling.nearClip,
        culling.shadowDistance, quality.shadowCascade2Split, quality.shadowCascade4Split, header->splitDistances,
        header->splitFractions);
    header->projectionType = quality.shadowProjection;
    // Only the stable fit works in camera space and reads these two matrices.
    if (header->projectionType == 1)
    {
        header->cameraProjection = culling.projection;
        header->cameraToWorld = culling.cameraToWorld;
    }
    header->cascadedShadowsAllowed = tierCascades;
    header->qualityShadows = quality.shadows;
    header->qualityShadowDistance = quality.shadowDistance;
    header->nearPlaneOffset = quality.shadowNearPlaneOffset;

    // These views live on the stack and only borrow the caster entry's index arrays, so the
    // extraction that reads them has to finish before this function returns.
    VisibleIndexList visible[kRendererListCount];
    for (int i = 0; i < kRendererListCount; ++i)
        visible[i] = VisibleIndexList{request.casterEntry->casterLists[i].indices,
                                      request.casterEntry->casterLists[i].size};
    RenderNodeExtractionHeader* extraction =
        ScheduleRenderNodeExtraction(header->casterNodes, request.rendererLists, visible, nullptr,
                                     kExtractShadowCastersOnly, request.jobQueue);
    if (extraction == nullptr)
    {
        ReleaseHeader(header);
        return nullptr;
    }

    const int resolution = GetLightShadowResolution(light, quality);
    header->resolutionShift = 3 - resolution;
    header->customResolution = light.m_Shadows.m_CustomResolution;
    float u = active.screenRects[0].width, v = active.screenRects[0].height;
    // In stereo the larger of the two eyes' extents counts, so that neither eye gets too small a
    // map.
    if (active.stereo)
    {
        u = std::max(u, active.screenRects[1].width);
        v = std::max(v, active.screenRects[1].height);
    }
    int size = CalculateShadowMapSize(light.m_Type, header->customResolution, resolution, request.pixelWidth,
                                      request.pixelHeight, u, v, caps);
    header->width = header->height = size;
    const int format = ChooseShadowMapFormat(light.m_Type, caps);
    // A missing format does not return at once: the extraction is still filling the header's node
    // queue and must be finished first.
    bool keep = format >= 0;
    if (keep)
    {
        header->format = format;
        header->cube = light.m_Type == kLightPoint;
        if (!header->cube && header->cascadeCount == 2)
            header->height /= 2;
        keep = FitShadowMapToMemory(header->width, header->height, format, header->cube, caps.videoMemoryMB,
                                    request.usedVideoMemoryBytes);
    }
    // Must come before the node count is read and before the header is released, since the
    // extraction writes into the header's own queue.
    FinishRenderNodeExtraction(extraction);
    if (!keep || header->casterNodes.GetNodeCount() == 0)
    {
        ReleaseHeader(header);
        return nullptr;
    }
    // Once scheduled, the job writes the header on a worker, so the caller has to wait for
    // setupFence before touching it.
    if (request.jobQueue != nullptr)
        request.jobQueue->ScheduleJob(header->setupFence, &SetupShadowMapJobFunc, header);
    else
        ScheduleJob(header->setupFence, &SetupShadowMapJobFunc, header);
    return header;
}

// Light values are copied first because the matrix code reads position, direction, range and type
// from the header. If no node yields a draw, the job stops with the matrices still unset, so
// whoever uses the header must check that casters is not empty.
void SetupShadowMapJob(ShadowMapJobHeader* header)
{
    const SharedLightData& light = *header->light;
    header->position = light.m_WorldPosition;
    header->direction = light.m_WorldDirection;
    header->lightType = light.m_Type;
    header->range = light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
    header->shadowType = light.m_Shadows.m_Type;
    header->bias = light.m_Shadows.m_Bias;
    header->normalBias = light.m_Shadows.m_NormalBias;
    GatherCasters(*header);
    if (header->casters.empty())
        return;
    SetupShadowMapMatrices(*header);
}

void SetupShadowMapMatrices(ShadowMapJobHeader& header)
{
    // The bounds grow from what the header already holds and are not reset here, so a second call
    // on the same header can only widen them.
    CalculateCasterBounds(header);
    if (header.lightType == kLightSpot || header.lightType == kLightArea)
        SetupSpot(header);
    else if (header.lightType == kLightPoint)
        SetupPoint(header);
    else
        SetupDirectional(header);
}

// Starts each caster with every cascade bit set, then clears the bits of cascades its shadow
// cannot reach. A single cascade without the stable fit has nothing to tell apart, so the masks
// stay as the caller set them.
void ComputeCasterCascadeMasks(ShadowCasterRecord* casters, int casterCount, const ShadowCascade* cascades,
                               int cascadeCount, const Matrix4x4f& lightLocalToWorld, const Vector3f& lightDirection,
                               const ShadowCullingState& culling, int projectionType)
{
    const bool stable = projectionType == 1;
    if (cascadeCount == 1 && !stable)
        return;
    const Vector3f right = Normalize(lightLocalToWorld.GetAxisX());
    const Vector3f up = Normalize(lightLocalToWorld.GetAxisY());
    // The lowest cascadeCount bits: four cascades give 15.
    const std::int32_t all = (1 << cascadeCount) - 1;
    for (int i = 0; i < casterCount; ++i)
        casters[i].cascadeMask = all;
    for (int k = 0; k < cascadeCount; ++k)
    {
        const ShadowCascade& cascade = cascades[k];
        // The bits of a disabled cascade stay set, so a mask bit alone does not mean that the
        // cascade can be drawn.
        if (!cascade.enabled)
            continue;
        // Shadows travel along the light's forward axis, so only the distance across it, along
        // right and up, decides whether a caster can reach the sphere.
        const float sphereX = Dot(cascade.splitSphereCentre, right);
        const float sphereY = Dot(cascade.splitSphereCentre, up);
        Plane planes[kShadowCullPlaneCount];
        int planeCount = 0;
        if (cascadeCount > 1)
        {
            Plane frustum[6];
            // The side planes are shared by all cascades; only near and far move to this cascade's
            // splits, on a fresh copy each time so that one cascade's planes do not leak into the
            // next.
            std::copy(culling.shadowCullPlanes, culling.shadowCullPlanes + 6, frustum);
            const Vector3f nearPoint = culling.position + culling.viewDirection * cascade.nearSplit;
            const Vector3f farPoint = culling.position + culling.viewDirection * cascade.farSplit;
            frustum[kNearPlane].distance = -Dot(frustum[kNearPlane].normal, nearPoint);
            frustum[kFarPlane].distance = -Dot(frustum[kFarPlane].normal, farPoint);
            const bool skip[6] = {true, true, true, true, k == 0, k == cascadeCount - 1};
            planeCount = CalculateShadowCasterCullingPlanes(
                culling.isOrthographic, frustum, culling.shadowClipToWorld, culling.position, kLightDirectional,
                lightDirection, planes, skip, cascade.nearSplit / culling.projectionNear,
                cascade.farSplit / culling.projectionFar);
        }
        const std::int32_t bit = 1 << k;
        for (int i = 0; i < casterCount; ++i)
        {
            ShadowCasterRecord& caster = casters[i];
            const AABB& bounds = *caster.bounds;
            if (stable)
            {
                const float dx = Dot(bounds.m_Center, right) - sphereX;
                const float dy = Dot(bounds.m_Center, up) - sphereY;
                // Treats the caster as a sphere around its box: with an extent length of 1 and a
                // split radius of 10, a distance of 11.5 exceeds 11 and clears the bit, while 10.5
                // keeps it.
                if (std::sqrt(dx * dx + dy * dy) > Magnitude(bounds.m_Extent) + cascade.splitSphereRadius)
                    caster.cascadeMask &= ~bit;
            }
            // The plane test runs only with several cascades, since planes are not built
            // otherwise, and only for casters that passed the cheaper circle test.
            if (cascadeCount > 1 && (caster.cascadeMask & bit) != 0 && !IntersectAABBPlanes(bounds, planes, planeCount))
                caster.cascadeMask &= ~bit;
        }
    }
}
