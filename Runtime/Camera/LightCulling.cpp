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
#include <cmath>
#include <limits>

namespace
{
constexpr int kMinLightsPerCullingJob = 16;

enum : std::uint8_t
{
    kLightDropped = 0,
    kLightVisible = 1,
    kLightNear = 2,
};

struct CullingJobData
{
    const LightSphere* spheres;
    int count;
    int jobCount;
    Plane planes[kMaxCullingPlanes];
    int planeCount;
    LightCullingOutput* output;
    // With the lights, the visible ones' screen rectangles go straight into
    // the output.
    Light* const* lights;
    LightCullingCamera camera;
    // Per sphere: its class and, for a near light, its fade.
    dynamic_array<std::uint8_t> state{kMemTempJobAlloc};
    dynamic_array<float> fade{kMemTempJobAlloc};
};

void ComputeScreenRects(CullingJobData& job, int i)
{
    const SharedLightData& data = job.lights[i]->GetSharedData();
    Rectf* rects = job.output->rects.data() + std::size_t(i) * 2;
    bool any = false;
    for (int eye = 0; eye < (job.camera.stereo ? 2 : 1); ++eye)
        any |= CalculateLightScreenRect(data, job.camera, job.camera.viewProjection[eye], rects[eye]);
    job.output->hasRect[std::size_t(i)] = any ? 1 : 0;
}

void CullLightRange(void* userData, unsigned index)
{
    CullingJobData& job = *static_cast<CullingJobData*>(userData);
    const int begin = int(std::int64_t(job.count) * index / job.jobCount);
    const int end = int(std::int64_t(job.count) * (index + 1) / job.jobCount);
    for (int i = begin; i < end; ++i)
    {
        const LightSphere& sphere = job.spheres[i];
        // Minus the violated plane's distance closest to zero; 0 inside.
        float outside = 0.0f;
        bool violated = false;
        for (int p = 0; p < job.planeCount; ++p)
        {
            const float distance = job.planes[p].GetDistanceToPoint(sphere.centre);
            if (distance < 0.0f && (!violated || -distance < outside))
            {
                outside = -distance;
                violated = true;
            }
        }
        const float r = sphere.radius;
        if (r > outside)
        {
            job.state[i] = kLightVisible;
            if (job.lights != nullptr)
                ComputeScreenRects(job, i);
        }
        else if (2.0f * r > outside)
        {
            job.state[i] = kLightNear;
            job.fade[i] = 1.0f - (outside - r) / r;
        }
        else
            job.state[i] = kLightDropped;
    }
}

void CombineLightRanges(void* userData)
{
    CullingJobData* job = static_cast<CullingJobData*>(userData);
    LightCullingOutput& output = *job->output;
    for (int i = 0; i < job->count; ++i)
    {
        if (job->state[i] == kLightVisible)
            output.visible.push_back(i);
        else if (job->state[i] == kLightNear)
        {
            output.nearLights.push_back(i);
            output.nearFades.push_back(job->fade[i]);
        }
    }
    delete job;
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
ActiveLight MakeCommonRecord(SharedLightData& data)
{
    data.AddRef();
    ActiveLight record;
    record.light = &data;
    record.shadowedLightIndex = -1;
    record.bakeKind = BakeKind(data);
    record.cullingMask = data.m_CullingMask;
    record.hasCookie = data.m_HasCookie;
    MakeTextureDescription(record.cookie, dynamic_cast<const Texture*>(DereferenceInstanceID(data.m_Cookie)), true);
    record.renderMode = data.m_RenderMode;
    record.type = data.m_Type;
    record.luminance = Luminance(data);
    return record;
}

void ZeroRects(ActiveLight& record)
{
    record.screenRects[0] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    record.screenRects[1] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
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
    {
        const Vector4f h = viewProjection.MultiplyVector4(Vector4f(clipped[i].x, clipped[i].y, clipped[i].z, 1.0f));
        if (std::fabs(h.w) <= 1e-7f)
            continue;
        const float x = h.x / h.w;
        const float y = h.y / h.w;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return true;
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

bool CalculateLightScreenRect(const SharedLightData& light, const LightCullingCamera& camera,
                              const Matrix4x4f& viewProjection, Rectf& rect)
{
    const float b = Dot(camera.forward, camera.nearPlanePoint);
    Plane clip;
    clip.normal = camera.forward;
    clip.distance = -(b + 0.0001f * (light.m_Range + std::fabs(b)));

    float minX = std::numeric_limits<float>::infinity();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    if (light.m_Type == kLightPoint)
    {
        const Vector3f c = light.m_LocalToWorld.GetPosition();
        const float s = light.m_Range;
        Vector3f corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = c + Vector3f((i & 1) ? s : -s, (i & 2) ? s : -s, (i & 4) ? s : -s);
        static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& face : kFaces)
        {
            const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
            ProjectClipped(quad, 4, clip, viewProjection, minX, maxX, minY, maxY);
        }
    }
    else
    {
        Vector3f p[5];
        GetSpotLightPyramidPoints(light.m_LocalToWorld, p, light.m_Range, light.m_CotanHalfSpotAngle);
        const Vector3f base[4] = {p[1], p[2], p[3], p[4]};
        ProjectClipped(base, 4, clip, viewProjection, minX, maxX, minY, maxY);
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f side[3] = {p[0], p[1 + i], p[1 + (i + 1) % 4]};
            ProjectClipped(side, 3, clip, viewProjection, minX, maxX, minY, maxY);
        }
    }
    if (!(minX < maxX && minY < maxY))
    {
        rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        return false;
    }
    rect = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return true;
}

void GatherLightsForCamera(dynamic_array<Light*>& directional, dynamic_array<Light*>& local,
                           dynamic_array<LightSphere>& spheres, dynamic_array<std::int32_t>& shadowFlags,
                           const LightCullingCamera& camera)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return;
    manager->ForEach([&](Light& light) {
        const SharedLightData& data = light.GetSharedData();
        if (!IsLightVisibleForCamera(data, camera.cullingMask))
            return;
        switch (data.m_Type)
        {
        case kLightDirectional:
            directional.push_back(&light);
            break;
        case kLightSpot:
        case kLightPoint:
        {
            local.push_back(&light);
            float radius = data.m_Type == kLightArea ? data.m_AreaRange : data.m_Range;
            if (data.m_Type == kLightSpot)
                radius *= data.m_InvCosHalfSpotAngle;
            spheres.push_back(LightSphere{data.m_LocalToWorld.GetPosition(), radius});
            shadowFlags.push_back(data.m_Shadows.m_Type != 0 ? 1 : 0);
            break;
        }
        default:
            ReportLogEntry("Unsupported light type", 0, "", 0, kLogModeError, light.GetInstanceID());
            break;
        }
    });
}

void SetupDirectionalActiveLights(Light* const* lights, int count, ActiveLights& activeLights)
{
    const Light* main = SelectMainLight(lights, count);
    auto add = [&](const Light& light) {
        SharedLightData& data = const_cast<SharedLightData&>(light.GetSharedData());
        ActiveLight record = MakeCommonRecord(data);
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

JobFence ScheduleLightCullingJobs(const LightCullingCamera& camera, const LightSphere* spheres, int count,
                                  LightCullingOutput& output, const JobFence& dependsOn, Light* const* lights)
{
    JobFence fence;
    if (count == 0)
        return fence;
    auto* job = new CullingJobData();
    job->spheres = spheres;
    job->count = count;
    job->planeCount = std::min(camera.planeCount, int(kMaxCullingPlanes));
    std::copy(camera.planes, camera.planes + job->planeCount, job->planes);
    job->output = &output;
    job->lights = lights;
    job->camera = camera;
    job->camera.planes = job->planes;
    if (lights != nullptr)
    {
        output.hasRect.resize_initialized(std::size_t(count), 0);
        output.rects.resize_initialized(std::size_t(count) * 2, Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    }
    job->state.resize_uninitialized(std::size_t(count));
    job->fade.resize_initialized(std::size_t(count), 1.0f);
    job->jobCount = CalculateJobCountWithMinIndicesPerJob(count, kMinLightsPerCullingJob);
    output.visible.reserve(std::size_t(count));
    output.nearLights.reserve(std::size_t(count));
    output.nearFades.reserve(std::size_t(count));
    ScheduleJobForEachDepends(fence, &CullLightRange, job, job->jobCount, &CombineLightRanges, dependsOn);
    return fence;
}

void SetupLocalActiveLights(const LightCullingCamera& camera, Light* const* lights, const LightSphere* spheres,
                            LightCullingOutput& culled, ActiveLights& activeLights)
{
    const int eyes = camera.stereo ? 2 : 1;
    auto fill = [&](int index, bool onScreen, const Rectf* rects, float fade) {
        SharedLightData& data = const_cast<SharedLightData&>(lights[index]->GetSharedData());
        ActiveLight record = MakeCommonRecord(data);
        const LightSphere& sphere = spheres[index];
        record.lightIndex = index;
        record.instanceID = lights[index]->GetInstanceID();
        record.position = sphere.centre;
        record.range = data.m_Type == kLightArea ? data.m_AreaRange : data.m_Range;
        record.onScreen = onScreen;
        record.stereo = onScreen && camera.stereo;
        record.nearOnly = onScreen ? 0 : 1;
        record.fade = fade;
        if (rects != nullptr)
        {
            record.screenRects[0] = rects[0];
            record.screenRects[1] = eyes > 1 ? rects[1] : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        }
        else
            ZeroRects(record);

        const float depth = Dot(camera.forward, sphere.centre - camera.position);
        const float r = sphere.radius;
        float nearest = depth - r;
        const float n = camera.nearDistance;
        const float f = camera.farDistance;
        if (data.m_Type == kLightPoint)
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
        if (record.castsShadows)
            activeLights.hasShadows = true;
        activeLights.lights.push_back(record);
    };

    // On screen: spot lights, then point lights; a visible light without
    // any rectangle is only near.
    const int onScreenGroups[2] = {kActiveSpotLights, kActivePointLights};
    const int types[2] = {kLightSpot, kLightPoint};
    for (int t = 0; t < 2; ++t)
    {
        for (std::int32_t index : culled.visible)
        {
            const SharedLightData& data = lights[index]->GetSharedData();
            if (data.m_Type != types[t])
                continue;
            Rectf computed[2];
            const Rectf* rects = computed;
            bool any = false;
            if (!culled.hasRect.empty())
            {
                rects = culled.rects.data() + std::size_t(index) * 2;
                any = culled.hasRect[std::size_t(index)] != 0;
            }
            else
                for (int eye = 0; eye < eyes; ++eye)
                    any |= CalculateLightScreenRect(data, camera, camera.viewProjection[eye], computed[eye]);
            if (!any)
            {
                culled.nearLights.push_back(index);
                culled.nearFades.push_back(1.0f);
                continue;
            }
            fill(index, true, rects, 1.0f);
            ++activeLights.counts[onScreenGroups[t]];
        }
    }
    const int nearGroups[2] = {kActiveOffScreenSpotLights, kActiveOffScreenPointLights};
    for (int t = 0; t < 2; ++t)
    {
        for (std::size_t k = 0; k < culled.nearLights.size(); ++k)
        {
            const int index = culled.nearLights[k];
            if (lights[index]->GetSharedData().m_Type != types[t])
                continue;
            fill(index, false, nullptr, culled.nearFades[k]);
            ++activeLights.counts[nearGroups[t]];
        }
    }
}

void CullLightsForCamera(const LightCullingCamera& camera, ActiveLights& activeLights)
{
    ReleaseActiveLights(activeLights);
    activeLights.hasMainLight = false;
    activeLights.hasShadows = false;
    activeLights.anyDirectionalShadows = false;
    std::fill(std::begin(activeLights.counts), std::end(activeLights.counts), 0);

    dynamic_array<Light*> directional(kMemTempJobAlloc);
    dynamic_array<Light*> local(kMemTempJobAlloc);
    dynamic_array<LightSphere> spheres(kMemTempJobAlloc);
    dynamic_array<std::int32_t> shadowFlags(kMemTempJobAlloc);
    GatherLightsForCamera(directional, local, spheres, shadowFlags, camera);
    SetupDirectionalActiveLights(directional.data(), int(directional.size()), activeLights);
    if (activeLights.anyDirectionalShadows)
        activeLights.hasShadows = true;
    LightCullingOutput culled;
    JobFence fence =
        ScheduleLightCullingJobs(camera, spheres.data(), int(spheres.size()), culled, JobFence(), local.data());
    if (!fence.IsEmpty())
        SyncFence(fence);
    SetupLocalActiveLights(camera, local.data(), spheres.data(), culled, activeLights);
}
