#include "Runtime/Camera/LightCulling.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SceneCullingParameters.h"
#include "Runtime/RenderLoops/Culling/CullingNodeTests.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <emmintrin.h>

namespace
{
// The jobs take the manager's lights a range at a time, in turn, so that a
// job on a processor the system gives less of takes fewer ranges; the list's
// order is the ranges' order, whichever job takes each.
constexpr int kLightsPerRange = 64;

struct LightSphere
{
    Vector3f centre;
    float radius = 0.0f;
};

enum : std::uint8_t
{
    kLightDropped = 0,
    kLightVisible = 1,
    kLightNear = 2,
};

// Whether the light has a screen rectangle for any eye.
bool ComputeScreenRects(const SharedLightData& data, const LightCullingCamera& camera, Rectf* rects)
{
    bool any = false;
    for (int eye = 0; eye < (camera.stereo ? 2 : 1); ++eye)
        any |= CalculateLightScreenRect(data, camera, camera.viewProjection[eye], rects[eye]);
    return any;
}

// The distance outside the violated plane whose distance is closest to zero
// (0 when none is violated), four planes at a time. Each distance is summed
// in the order of Plane::GetDistanceToPoint, so the verdicts and fades are
// those of the plane-by-plane test to the bit.
float DistanceOutsideNearestViolatedPlane(const PackedPlanes* planes, int groups, const Vector3f& centre)
{
    const __m128 x = _mm_set1_ps(centre.x);
    const __m128 y = _mm_set1_ps(centre.y);
    const __m128 z = _mm_set1_ps(centre.z);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 none = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 nearest = none;
    __m128 violated = _mm_setzero_ps();
    for (int g = 0; g < groups; ++g)
    {
        const PackedPlanes& p = planes[g];
        const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_load_ps(p.x), x), _mm_mul_ps(_mm_load_ps(p.y), y));
        const __m128 d = _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(_mm_load_ps(p.z), z)), _mm_load_ps(p.d));
        const __m128 behind = _mm_cmplt_ps(d, _mm_setzero_ps());
        const __m128 outside = _mm_or_ps(_mm_and_ps(behind, _mm_xor_ps(d, sign)), _mm_andnot_ps(behind, none));
        nearest = _mm_min_ps(nearest, outside);
        violated = _mm_or_ps(violated, behind);
    }
    if (_mm_movemask_ps(violated) == 0)
        return 0.0f;
    nearest = _mm_min_ps(nearest, _mm_shuffle_ps(nearest, nearest, _MM_SHUFFLE(2, 3, 0, 1)));
    nearest = _mm_min_ps(nearest, _mm_shuffle_ps(nearest, nearest, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(nearest);
}

// Whether a light's sphere is visible, only near the frustum (with its
// fade) or dropped, by the violated plane whose distance is closest to zero.
std::uint8_t ClassifyLightSphere(const PackedPlanes* planes, int groups, const LightSphere& sphere, float& fade)
{
    const float outside = DistanceOutsideNearestViolatedPlane(planes, groups, sphere.centre);
    const float r = sphere.radius;
    if (r > outside)
        return kLightVisible;
    if (2.0f * r > outside)
    {
        fade = 1.0f - (outside - r) / r;
        return kLightNear;
    }
    return kLightDropped;
}

LightSphere MakeLightSphere(const SharedLightData& data)
{
    float radius = data.m_Type == kLightArea ? data.m_AreaRange : data.m_Range;
    if (data.m_Type == kLightSpot)
        radius *= data.m_InvCosHalfSpotAngle;
    return LightSphere{data.m_LocalToWorld.GetPosition(), radius};
}

float Luminance(const SharedLightData& data)
{
    return data.m_Intensity * (0.3f * data.m_Color.r + 0.59f * data.m_Color.g + 0.11f * data.m_Color.b);
}

int BakeKind(const SharedLightData& data)
{
    if (data.m_Type == kLightArea)
        return 2;
    if (data.m_BakedIndex < 0)
        return 0;
    return data.m_Lightmapping == 1 ? 1 : 2;
}

} // namespace

void MakeTextureDescription(TextureDescription& out, const Texture* texture, bool useStoredID)
{
    out = TextureDescription();
    if (texture == nullptr)
        return;
    out.textureID = texture->GetTextureID();
    out.dimension = texture->GetDimension();
    out.texelSize[0] = texture->GetTexelSizeX();
    out.texelSize[1] = texture->GetTexelSizeY();
    out.size[0] = float(useStoredID ? texture->GetDataWidth() : texture->GetGPUWidth());
    out.size[1] = float(useStoredID ? texture->GetDataHeight() : texture->GetGPUHeight());
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? texture->GetStoredColorSpace() : 0;
    const Vector4f decode = GetTextureDecodeValues(texture->GetUsageMode(), colorSpace);
    for (int i = 0; i < 4; ++i)
        out.decode[i] = decode[i];
}

namespace
{
void DescribeCookie(ActiveLight& record)
{
    MakeTextureDescription(record.cookie, dynamic_cast<const Texture*>(DereferenceInstanceID(record.light->m_Cookie)),
                           true);
}

// What a record takes of its light's shared record, read where the step
// first reads the light: the second pass then need not load the record's
// lines again, which the first pass left in another processor's cache.
struct LightFacts
{
    std::uint32_t cullingMask;
    std::int32_t renderMode;
    std::int32_t type;
    float luminance;
    // The area range for an area light.
    float range;
    std::int8_t bakeKind;
    bool hasCookie;
};

LightFacts ReadLightFacts(const SharedLightData& data)
{
    LightFacts facts;
    facts.cullingMask = data.m_CullingMask;
    facts.renderMode = data.m_RenderMode;
    facts.type = data.m_Type;
    facts.luminance = Luminance(data);
    facts.range = data.m_Type == kLightArea ? data.m_AreaRange : data.m_Range;
    facts.bakeKind = std::int8_t(BakeKind(data));
    facts.hasCookie = data.m_HasCookie;
    return facts;
}

// The caller gives the record its reference.
void WriteCommonFields(ActiveLight& record, SharedLightData& data, const LightFacts& facts)
{
    record.light = &data;
    record.shadowedLightIndex = -1;
    record.bakeKind = facts.bakeKind;
    record.cullingMask = facts.cullingMask;
    record.hasCookie = facts.hasCookie;
    record.renderMode = facts.renderMode;
    record.type = facts.type;
    record.luminance = facts.luminance;
}

void ZeroRects(ActiveLight& record)
{
    record.screenRects[0] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    record.screenRects[1] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void ProjectPoint(const Vector3f& p, const Matrix4x4f& viewProjection, float& minX, float& maxX, float& minY,
                  float& maxY)
{
    const Vector4f h = viewProjection.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    if (std::fabs(h.w) <= 1e-7f)
        return;
    const float x = h.x / h.w;
    const float y = h.y / h.w;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

bool ProjectClipped(const Vector3f* polygon, int count, const Plane& clip, const Matrix4x4f& viewProjection,
                    float& minX, float& maxX, float& minY, float& maxY)
{
    Vector3f clipped[16];
    Vector3f added[16];
    std::uint8_t clippedCount = 0;
    std::uint8_t addedCount = 0;
    if (!ClipPolygonByPlane(std::uint8_t(count), polygon, clip, clippedCount, clipped, addedCount, added))
        return false;
    for (int i = 0; i < clippedCount; ++i)
        ProjectPoint(clipped[i], viewProjection, minX, maxX, minY, maxY);
    return true;
}

enum class HullSide
{
    Inside,
    Outside,
    Across,
};

// Which side of the clip plane a light's hull lies on, by the test the
// clipping makes of each corner.
HullSide SideOfClipPlane(const Vector3f* corners, int count, const Plane& clip)
{
    int inside = 0;
    for (int i = 0; i < count; ++i)
        inside += clip.GetDistanceToPoint(corners[i]) >= 0.0f ? 1 : 0;
    return inside == count ? HullSide::Inside : inside == 0 ? HullSide::Outside : HullSide::Across;
}

// The record of a visible or near spot or point light (rects null for one
// off screen), its cookie left undescribed for the main thread, which alone
// may resolve the texture's instance id; index is its place among the
// camera's spot and point lights. Only a spot light's cone is read from its
// shared record. Every field is written in place: a record built from its
// defaults was zeroed first with a string store, whose start-up cost as
// much as the record's other stores.
static_assert(sizeof(ActiveLight) == 176, "a new field of a record must be written here too");
void WriteLocalRecord(ActiveLight& record, const LightCullingCamera& camera, SharedLightData& data,
                      const LightFacts& facts, int instanceID, int index, const LightSphere& sphere, bool onScreen,
                      const Rectf* rects, float fade)
{
    WriteCommonFields(record, data, facts);
    record.cookie = TextureDescription();
    record.lightIndex = index;
    record.instanceID = instanceID;
    record.position = sphere.centre;
    record.range = facts.range;
    record.onScreen = onScreen;
    record.stereo = onScreen && camera.stereo;
    record.nearOnly = onScreen ? 0 : 1;
    record.fade = fade;
    if (rects != nullptr)
    {
        record.screenRects[0] = rects[0];
        record.screenRects[1] = camera.stereo ? rects[1] : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    else
        ZeroRects(record);

    const float depth = Dot(camera.forward, sphere.centre - camera.position);
    const float r = sphere.radius;
    float nearest = depth - r;
    const float n = camera.nearDistance;
    const float f = camera.farDistance;
    if (facts.type == kLightPoint)
    {
        record.bounds = AABB(sphere.centre, Vector3f(r, r, r));
        record.crossesNearPlane = n * 1.001f >= depth - 1.27f * r;
        record.crossesFarPlane = f * 0.999f <= depth + 1.27f * r;
    }
    else
    {
        Vector3f p[5];
        GetSpotLightPyramidPoints(data.m_LocalToWorld, p, data.m_Range, data.m_CotanHalfSpotAngle);
        float minDepth = std::numeric_limits<float>::infinity();
        float maxDepth = -minDepth;
        Vector3f lo = p[0];
        Vector3f hi = p[0];
        for (const Vector3f& point : p)
        {
            const float d = Dot(camera.forward, point - camera.position);
            minDepth = std::min(minDepth, d);
            maxDepth = std::max(maxDepth, d);
            lo = Vector3f(std::min(lo.x, point.x), std::min(lo.y, point.y), std::min(lo.z, point.z));
            hi = Vector3f(std::max(hi.x, point.x), std::max(hi.y, point.y), std::max(hi.z, point.z));
        }
        record.crossesNearPlane = n * 1.001f >= minDepth;
        record.crossesFarPlane = f * 0.999f <= maxDepth;
        nearest = std::max(nearest, minDepth);
        if (nearest > f)
        {
            record.onScreen = false;
            ZeroRects(record);
        }
        record.bounds = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    if (nearest < camera.shadowDistance)
    {
        record.castsShadows = camera.shadowsInRange;
        if (record.castsShadows && camera.hasShadowCullSphere)
        {
            const float reach = r + camera.shadowCullRadius;
            if (SqrMagnitude(sphere.centre - camera.shadowCullCentre) > reach * reach ||
                (camera.shadowCulling != nullptr && !IsAABBInShadowRange(*camera.shadowCulling, record.bounds)))
                record.castsShadows = false;
        }
    }
    else
        record.castsShadows = false;
    if (record.bakeKind == 1 && !record.castsShadows)
    {
        record.onScreen = false;
        ZeroRects(record);
    }
}
} // namespace

void RetainActiveLights(const ActiveLights& activeLights)
{
    for (const ActiveLight& record : activeLights.lights)
        if (record.light != nullptr)
            record.light->AddRef();
}

void ReleaseActiveLights(ActiveLights& activeLights)
{
    for (ActiveLight& record : activeLights.lights)
    {
        if (record.light != nullptr)
            record.light->ReleaseRecord();
        record.light = nullptr;
    }
    activeLights.lights.clear();
}

namespace
{
// The camera's near plane pushed forward by a share of the light's range,
// which a light's hull is clipped by before it is projected.
Plane LightClipPlane(float range, const LightCullingCamera& camera)
{
    const float b = Dot(camera.forward, camera.nearPlanePoint);
    Plane clip;
    clip.normal = camera.forward;
    clip.distance = -(b + 0.0001f * (range + std::fabs(b)));
    return clip;
}

bool FinishScreenRect(float minX, float maxX, float minY, float maxY, Rectf& rect)
{
    if (!(minX < maxX && minY < maxY))
    {
        rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        return false;
    }
    rect = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return true;
}
} // namespace

bool CalculateLightScreenRect(const SharedLightData& light, const LightCullingCamera& camera,
                              const Matrix4x4f& viewProjection, Rectf& rect)
{
    const Plane clip = LightClipPlane(light.m_Range, camera);
    float minX = std::numeric_limits<float>::infinity();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    // A hull wholly on one side clips to itself or to nothing: its corners
    // alone bound what the faces would project, each face adding only corners
    // already projected, and the extremes do not depend on the order.
    if (light.m_Type == kLightPoint)
    {
        const Vector3f c = light.m_LocalToWorld.GetPosition();
        const float s = light.m_Range;
        Vector3f corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = c + Vector3f((i & 1) ? s : -s, (i & 2) ? s : -s, (i & 4) ? s : -s);
        const HullSide side = SideOfClipPlane(corners, 8, clip);
        if (side == HullSide::Inside)
            for (const Vector3f& corner : corners)
                ProjectPoint(corner, viewProjection, minX, maxX, minY, maxY);
        else if (side == HullSide::Across)
        {
            static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                 {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            for (const auto& face : kFaces)
            {
                const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
                ProjectClipped(quad, 4, clip, viewProjection, minX, maxX, minY, maxY);
            }
        }
    }
    else
    {
        Vector3f p[5];
        GetSpotLightPyramidPoints(light.m_LocalToWorld, p, light.m_Range, light.m_CotanHalfSpotAngle);
        const HullSide side = SideOfClipPlane(p, 5, clip);
        if (side == HullSide::Inside)
            for (const Vector3f& corner : p)
                ProjectPoint(corner, viewProjection, minX, maxX, minY, maxY);
        else if (side == HullSide::Across)
        {
            const Vector3f base[4] = {p[1], p[2], p[3], p[4]};
            ProjectClipped(base, 4, clip, viewProjection, minX, maxX, minY, maxY);
            for (int i = 0; i < 4; ++i)
            {
                const Vector3f sides[3] = {p[0], p[1 + i], p[1 + (i + 1) % 4]};
                ProjectClipped(sides, 3, clip, viewProjection, minX, maxX, minY, maxY);
            }
        }
    }
    return FinishScreenRect(minX, maxX, minY, maxY, rect);
}

namespace
{
// Visible point lights whose screen rectangles are worked out together, a
// light a lane; the lanes past the count hold zeros or earlier lights, and
// their answers are dropped.
struct PointLightBatch
{
    int count = 0;
    int entries[4] = {};
    // The range of each lane's light, whose tally counts it.
    int ranges[4] = {};
    alignas(16) float x[4] = {};
    alignas(16) float y[4] = {};
    alignas(16) float z[4] = {};
    alignas(16) float range[4] = {};
    alignas(16) float clip[4] = {};

    void Add(int entry, int lightRangeIndex, const Vector3f& centre, float lightRange, float clipDistance)
    {
        entries[count] = entry;
        ranges[count] = lightRangeIndex;
        x[count] = centre.x;
        y[count] = centre.y;
        z[count] = centre.z;
        range[count] = lightRange;
        clip[count] = clipDistance;
        ++count;
    }
};

// A corner of each lane's box, made as CalculateLightScreenRect makes it.
struct BatchCorners
{
    explicit BatchCorners(const PointLightBatch& batch)
        : x(_mm_load_ps(batch.x)), y(_mm_load_ps(batch.y)), z(_mm_load_ps(batch.z)), s(_mm_load_ps(batch.range)),
          negative(_mm_xor_ps(s, _mm_set1_ps(-0.0f)))
    {
    }
    __m128 X(int i) const { return _mm_add_ps(x, (i & 1) ? s : negative); }
    __m128 Y(int i) const { return _mm_add_ps(y, (i & 2) ? s : negative); }
    __m128 Z(int i) const { return _mm_add_ps(z, (i & 4) ? s : negative); }

    __m128 x, y, z, s, negative;
};

// The lanes (a bit each) whose boxes lie wholly in front of their clip
// planes, and those wholly behind them, each corner tested as the clipping
// tests it.
struct BatchSides
{
    int inFront;
    int behind;
};

BatchSides SidesOfClipPlanes(const PointLightBatch& batch, const Vector3f& normal)
{
    const BatchCorners corners(batch);
    const __m128 nx = _mm_set1_ps(normal.x);
    const __m128 ny = _mm_set1_ps(normal.y);
    const __m128 nz = _mm_set1_ps(normal.z);
    const __m128 d = _mm_load_ps(batch.clip);
    __m128 allInFront = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128 anyInFront = _mm_setzero_ps();
    for (int i = 0; i < 8; ++i)
    {
        const __m128 xy = _mm_add_ps(_mm_mul_ps(nx, corners.X(i)), _mm_mul_ps(ny, corners.Y(i)));
        const __m128 distance = _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(nz, corners.Z(i))), d);
        const __m128 inFront = _mm_cmpge_ps(distance, _mm_setzero_ps());
        allInFront = _mm_and_ps(allInFront, inFront);
        anyInFront = _mm_or_ps(anyInFront, inFront);
    }
    const int lanes = (1 << batch.count) - 1;
    return BatchSides{_mm_movemask_ps(allInFront) & lanes, ~_mm_movemask_ps(anyInFront) & lanes};
}

// Each lane's projected extremes over its eight corners, every corner
// projected and skipped as ProjectPoint does: the skipped become NaN, which
// the minimum and maximum pass over as std::min and std::max do.
void ProjectBatchCorners(const PointLightBatch& batch, const Matrix4x4f& m, float minX[4], float maxX[4],
                         float minY[4], float maxY[4])
{
    const BatchCorners corners(batch);
    const float* e = m.m_Data;
    const __m128 nan = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 nearZero = _mm_set1_ps(1e-7f);
    __m128 lowX = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 lowY = lowX;
    __m128 highX = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    __m128 highY = highX;
    for (int i = 0; i < 8; ++i)
    {
        const __m128 px = corners.X(i);
        const __m128 py = corners.Y(i);
        const __m128 pz = corners.Z(i);
        auto row = [&](int r) {
            const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[r]), px), _mm_mul_ps(_mm_set1_ps(e[4 + r]), py));
            return _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(_mm_set1_ps(e[8 + r]), pz)),
                              _mm_mul_ps(_mm_set1_ps(e[12 + r]), _mm_set1_ps(1.0f)));
        };
        const __m128 hw = row(3);
        const __m128 skipped = _mm_cmple_ps(_mm_and_ps(hw, magnitude), nearZero);
        const __m128 x = _mm_or_ps(_mm_andnot_ps(skipped, _mm_div_ps(row(0), hw)), _mm_and_ps(skipped, nan));
        const __m128 y = _mm_or_ps(_mm_andnot_ps(skipped, _mm_div_ps(row(1), hw)), _mm_and_ps(skipped, nan));
        lowX = _mm_min_ps(x, lowX);
        highX = _mm_max_ps(x, highX);
        lowY = _mm_min_ps(y, lowY);
        highY = _mm_max_ps(y, highY);
    }
    _mm_storeu_ps(minX, lowX);
    _mm_storeu_ps(maxX, highX);
    _mm_storeu_ps(minY, lowY);
    _mm_storeu_ps(maxY, highY);
}
} // namespace

namespace
{
void SetupDirectionalActiveLights(Light* const* lights, int count, ActiveLights& activeLights)
{
    const Light* main = SelectMainLight(lights, count);
    auto add = [&](const Light& light) {
        SharedLightData& data = const_cast<SharedLightData&>(light.GetSharedData());
        data.AddRef();
        ActiveLight record;
        WriteCommonFields(record, data, ReadLightFacts(data));
        DescribeCookie(record);
        record.instanceID = light.GetInstanceID();
        record.castsShadows = true;
        record.onScreen = true;
        record.bounds = AABB(Vector3f::zero, Vector3f(std::numeric_limits<float>::infinity(),
                                                      std::numeric_limits<float>::infinity(),
                                                      std::numeric_limits<float>::infinity()));
        activeLights.lights.push_back(record);
        if (data.m_Shadows.m_Type != 0)
            activeLights.anyDirectionalShadows = true;
    };
    if (main != nullptr)
    {
        add(*main);
        activeLights.hasMainLight = true;
    }
    for (int i = 0; i < count; ++i)
        if (lights[i] != main)
            add(*lights[i]);
    activeLights.counts[kActiveDirectionalLights] = int(activeLights.lights.size());
}
} // namespace

namespace
{
// The whole step in two passes of jobs over ranges of the manager's lights.
// The first sorts each range's lights into their groups, packed from the
// range's start, with the spheres' fades and the visible lights' screen
// rectangles; the main thread then sets up the directional lights and works
// out where each range's lights of each group go, and the second pass makes
// their records in place. Only resolving cookies stays on the main thread,
// the one thread that may resolve an instance id.
enum StepGroup : std::uint8_t
{
    kStepOnScreenSpot,
    kStepOnScreenPoint,
    kStepNearSpot,
    // Visible but without any screen rectangle: near, after the others.
    kStepRectlessSpot,
    kStepNearPoint,
    kStepRectlessPoint,
    kStepLocalGroupCount,
    kStepDirectional = kStepLocalGroupCount,
    kStepUnsupported,
};
// The active group of each local group, in the order of the list.
constexpr int kStepActiveGroups[kStepLocalGroupCount] = {kActiveSpotLights,          kActivePointLights,
                                                         kActiveOffScreenSpotLights, kActiveOffScreenSpotLights,
                                                         kActiveOffScreenPointLights, kActiveOffScreenPointLights};

struct StepEntry
{
    Light* light;
    // What the second pass needs of the light, so that it need not read it.
    SharedLightData* data;
    std::int32_t instanceID;
    LightSphere sphere;
    float fade;
    // The light's place among the range's spot and point lights.
    std::int32_t localIndex;
    LightFacts facts;
    std::uint8_t group;
    bool cookie;
};

// A line of its own each: neighbouring ranges are often another job's.
struct alignas(64) StepJobTally
{
    int entries = 0;
    // Spot and point lights of the range, culled or not: what the next
    // ranges' light indices start after.
    int localLights = 0;
    int groupCounts[kStepLocalGroupCount] = {};
    // Directional and unsupported lights kept, which the main thread looks
    // through: ranges without any are skipped.
    int others = 0;
    // Where the range's first record of each group goes, and what its light
    // indices start at.
    int groupStarts[kStepLocalGroupCount] = {};
    int indexOffset = 0;
    bool shadows = false;
    bool cookies = false;
};

struct StepJobData
{
    Light* const* lights;
    int count;
    int jobCount;
    int rangeCount;
    // The next range a job of each pass takes, on a line of its own: the
    // jobs read the rest of this block all the time.
    struct alignas(64) NextRanges
    {
        std::atomic<int> sorted{0};
        std::atomic<int> records{0};
    } next;
    Plane planes[kMaxCullingPlanes];
    int planeCount;
    PackedPlanes packedPlanes[(kMaxCullingPlanes + 3) / 4];
    int planeGroups;
    LightCullingCamera camera;
    dynamic_array<StepEntry> entries{kMemTempJobAlloc};
    // Two per entry, set for the visible ones.
    dynamic_array<Rectf> rects{kMemTempJobAlloc};
    dynamic_array<StepJobTally> tallies{kMemTempJobAlloc};
    ActiveLight* records = nullptr;
    // The lights of the camera's last list, place by place, read by the
    // first pass (a share per range) before the list is written again. A new
    // record in the place of a record of the same light takes over its
    // reference: from frame to frame most lights keep their places, and two
    // atomic changes of a count another processor last touched cost more
    // than the rest of the record.
    const ActiveLight* lastRecords = nullptr;
    dynamic_array<SharedLightData*> lastLights{kMemTempJobAlloc};

    int Begin(int range) const { return std::min(range * kLightsPerRange, count); }
};

// A range's share of the last list's places: as many as its lights, the last
// range taking the rest.
void ReadLastLights(StepJobData& job, int range)
{
    const int count = int(job.lastLights.size());
    const int begin = std::min(range * kLightsPerRange, count);
    const int end = range + 1 == job.rangeCount ? count : std::min(begin + kLightsPerRange, count);
    for (int i = begin; i < end; ++i)
        job.lastLights[std::size_t(i)] = job.lastRecords[i].light;
}

void ReleaseLastLights(const StepJobData& job, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin; i < std::min(end, job.lastLights.size()); ++i)
        if (job.lastLights[i] != nullptr)
            job.lastLights[i]->ReleaseRecord();
}

// Gives the batch's lights their rectangles and groups: four at a time for
// boxes wholly on one side of their clip planes (those behind have none),
// the others one by one.
void FinishPointLightBatch(StepJobData& job, PointLightBatch& batch)
{
    const int eyes = job.camera.stereo ? 2 : 1;
    const BatchSides sides = SidesOfClipPlanes(batch, job.camera.forward);
    const int inFront = sides.inFront;
    float minX[2][4], maxX[2][4], minY[2][4], maxY[2][4];
    if (inFront != 0)
        for (int eye = 0; eye < eyes; ++eye)
            ProjectBatchCorners(batch, job.camera.viewProjection[eye], minX[eye], maxX[eye], minY[eye], maxY[eye]);
    for (int lane = 0; lane < batch.count; ++lane)
    {
        StepEntry& entry = job.entries[std::size_t(batch.entries[lane])];
        Rectf* rects = job.rects.data() + std::size_t(batch.entries[lane]) * 2;
        bool onScreen = false;
        if ((inFront & (1 << lane)) != 0)
            for (int eye = 0; eye < eyes; ++eye)
                onScreen |= FinishScreenRect(minX[eye][lane], maxX[eye][lane], minY[eye][lane], maxY[eye][lane],
                                             rects[eye]);
        else if ((sides.behind & (1 << lane)) != 0)
            for (int eye = 0; eye < eyes; ++eye)
                rects[eye] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        else
            onScreen = ComputeScreenRects(*entry.data, job.camera, rects);
        entry.group = onScreen ? kStepOnScreenPoint : kStepRectlessPoint;
        ++job.tallies[std::size_t(batch.ranges[lane])].groupCounts[entry.group];
    }
    batch.count = 0;
}

// The batch goes on from range to range; its lights keep their ranges.
void SortLightRange(StepJobData& job, int range, PointLightBatch& batch)
{
    const int begin = job.Begin(range);
    const int end = job.Begin(range + 1);
    StepJobTally& tally = job.tallies[std::size_t(range)];
    ReadLastLights(job, range);
    int written = begin;
    for (int i = begin; i < end; ++i)
    {
        Light& light = *job.lights[i];
        const SharedLightData& data = light.GetSharedData();
        if (!IsLightVisibleForCamera(data, job.camera.cullingMask))
            continue;
        StepEntry& entry = job.entries[std::size_t(written)];
        std::uint8_t group = kStepUnsupported;
        if (data.m_Type == kLightDirectional)
            group = kStepDirectional;
        else if (data.m_Type == kLightSpot || data.m_Type == kLightPoint)
        {
            const bool spot = data.m_Type == kLightSpot;
            const int localIndex = tally.localLights++;
            const LightSphere sphere = MakeLightSphere(data);
            float fade = 1.0f;
            const std::uint8_t state = ClassifyLightSphere(job.packedPlanes, job.planeGroups, sphere, fade);
            if (state == kLightDropped)
                continue;
            entry.data = const_cast<SharedLightData*>(&data);
            entry.instanceID = light.GetInstanceID();
            entry.cookie = data.m_Cookie != 0;
            entry.localIndex = localIndex;
            entry.sphere = sphere;
            entry.fade = fade;
            entry.facts = ReadLightFacts(data);
            if (state == kLightVisible && !spot)
            {
                // Grouped once the batch has its rectangles.
                group = kStepOnScreenPoint;
                batch.Add(written, range, sphere.centre, data.m_Range,
                          LightClipPlane(data.m_Range, job.camera).distance);
            }
            else
            {
                if (state == kLightVisible)
                    group = ComputeScreenRects(data, job.camera, job.rects.data() + std::size_t(written) * 2)
                                ? kStepOnScreenSpot
                                : kStepRectlessSpot;
                else
                    group = spot ? kStepNearSpot : kStepNearPoint;
                ++tally.groupCounts[group];
            }
        }
        entry.light = &light;
        entry.group = group;
        if (group >= kStepLocalGroupCount)
            ++tally.others;
        ++written;
        if (batch.count == 4)
            FinishPointLightBatch(job, batch);
    }
    tally.entries = written - begin;
}

void SortLightRanges(void* userData, unsigned)
{
    StepJobData& job = *static_cast<StepJobData*>(userData);
    PointLightBatch batch;
    for (int range; (range = job.next.sorted.fetch_add(1, std::memory_order_relaxed)) < job.rangeCount;)
        SortLightRange(job, range, batch);
    if (batch.count != 0)
        FinishPointLightBatch(job, batch);
}

void MakeRangeRecords(StepJobData& job, int range)
{
    StepJobTally& tally = job.tallies[std::size_t(range)];
    int next[kStepLocalGroupCount];
    std::copy(std::begin(tally.groupStarts), std::end(tally.groupStarts), next);
    const int begin = job.Begin(range);
    for (int pos = begin; pos < begin + tally.entries; ++pos)
    {
        const StepEntry& entry = job.entries[std::size_t(pos)];
        if (entry.group >= kStepLocalGroupCount)
            continue;
        const bool onScreen = entry.group == kStepOnScreenSpot || entry.group == kStepOnScreenPoint;
        const Rectf* rects = onScreen ? job.rects.data() + std::size_t(pos) * 2 : nullptr;
        const std::size_t place = std::size_t(next[entry.group]++);
        SharedLightData* last = place < job.lastLights.size() ? job.lastLights[place] : nullptr;
        if (last != entry.data)
        {
            entry.data->AddRef();
            if (last != nullptr)
                last->ReleaseRecord();
        }
        ActiveLight& record = job.records[place];
        WriteLocalRecord(record, job.camera, *entry.data, entry.facts, entry.instanceID,
                         tally.indexOffset + entry.localIndex, entry.sphere, onScreen, rects, entry.fade);
        tally.shadows |= record.castsShadows;
        tally.cookies |= entry.cookie;
    }
}

void MakeRecords(void* userData, unsigned)
{
    StepJobData& job = *static_cast<StepJobData*>(userData);
    for (int range; (range = job.next.records.fetch_add(1, std::memory_order_relaxed)) < job.rangeCount;)
        MakeRangeRecords(job, range);
}
} // namespace

void CullLightsForCamera(const LightCullingCamera& camera, ActiveLights& activeLights)
{
    activeLights.hasMainLight = false;
    activeLights.hasShadows = false;
    activeLights.anyDirectionalShadows = false;
    std::fill(std::begin(activeLights.counts), std::end(activeLights.counts), 0);

    LightManager* manager = GetLightManager();
    if (manager == nullptr || manager->GetLights().empty())
    {
        ReleaseActiveLights(activeLights);
        return;
    }
    StepJobData job;
    const dynamic_array<Light*>& all = manager->GetLights();
    job.lastRecords = activeLights.lights.data();
    job.lastLights.resize_unconstructed(activeLights.lights.size());
    job.lights = all.data();
    job.count = int(all.size());
    job.rangeCount = (job.count + kLightsPerRange - 1) / kLightsPerRange;
    job.jobCount = CalculateJobCountWithMinIndicesPerJob(job.count, kLightsPerRange);
    job.planeCount = std::min(camera.planeCount, int(kMaxCullingPlanes));
    std::copy(camera.planes, camera.planes + job.planeCount, job.planes);
    job.planeGroups = PackPlanes(job.planes, job.planeCount, job.packedPlanes) / 4;
    job.camera = camera;
    job.camera.planes = job.planes;
    job.entries.resize_unconstructed(all.size());
    job.rects.resize_unconstructed(all.size() * 2);
    job.tallies.resize_initialized(std::size_t(job.rangeCount));
    JobFence fence;
    ScheduleJobForEach(fence, &SortLightRanges, &job, job.jobCount, nullptr);
    SyncFence(fence);
    activeLights.lights.clear();

    dynamic_array<Light*> directional(kMemTempJobAlloc);
    for (int j = 0; j < job.rangeCount; ++j)
    {
        if (job.tallies[j].others == 0)
            continue;
        const int begin = job.Begin(j);
        for (int pos = begin; pos < begin + job.tallies[j].entries; ++pos)
        {
            const StepEntry& entry = job.entries[std::size_t(pos)];
            if (entry.group == kStepDirectional)
                directional.push_back(entry.light);
            else if (entry.group == kStepUnsupported)
                ReportLogEntry("Unsupported light type", 0, "", 0, kLogModeError, entry.light->GetInstanceID());
        }
    }
    SetupDirectionalActiveLights(directional.data(), int(directional.size()), activeLights);
    if (activeLights.anyDirectionalShadows)
        activeLights.hasShadows = true;
    ReleaseLastLights(job, 0, activeLights.lights.size());

    // Group by group, range by range: the list's order.
    const std::size_t first = activeLights.lights.size();
    int placed = int(first);
    int localLights = 0;
    for (int g = 0; g < kStepLocalGroupCount; ++g)
    {
        for (int j = 0; j < job.rangeCount; ++j)
        {
            StepJobTally& tally = job.tallies[j];
            tally.groupStarts[g] = placed;
            placed += tally.groupCounts[g];
            activeLights.counts[kStepActiveGroups[g]] += tally.groupCounts[g];
        }
    }
    for (StepJobTally& tally : job.tallies)
    {
        tally.indexOffset = localLights;
        localLights += tally.localLights;
    }
    // The places past the new list's end; the second pass takes care of
    // those it writes.
    ReleaseLastLights(job, std::size_t(placed), job.lastLights.size());
    if (std::size_t(placed) == first)
        return;
    activeLights.lights.resize_unconstructed(std::size_t(placed));
    job.records = activeLights.lights.data();
    ScheduleJobForEach(fence, &MakeRecords, &job, job.jobCount, nullptr);
    SyncFence(fence);
    bool cookies = false;
    for (const StepJobTally& tally : job.tallies)
    {
        activeLights.hasShadows |= tally.shadows;
        cookies |= tally.cookies;
    }
    if (cookies)
        for (std::size_t i = first; i < std::size_t(placed); ++i)
            if (activeLights.lights[i].light->m_Cookie != 0)
                DescribeCookie(activeLights.lights[i]);
}
