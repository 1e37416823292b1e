// A camera's light step over 4,096 point lights (about a quarter in view)
// through CullLightsForCamera with two workers, beside one plain loop over
// the same lights that reads each record, runs the six-plane sphere test,
// works out the near fade or the screen rectangle and appends a record.
// With no worker (/0) the step runs on the calling thread: its cost without
// scheduling, for reference.

#include "RatioReporter.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Measures CullLightsForCamera against a single loop that does comparable culling by hand over the
// same lights. StartScene fills the shared planes, camera and light list once, and both benchmarks
// then only read them. Each run of the light step creates its own job queue with the requested
// worker count and destroys it afterwards, so main creates none. Both report how many lights they
// kept, which lets the two results be compared.
constexpr int kLightCount = 4096;

// s_Camera.planes points into this array, so it has to outlive every use of the camera.
Plane s_Planes[6];
LightCullingCamera s_Camera;
std::vector<Light*> s_Lights;

// A camera at the origin looking down +z, 90 degrees, lights all around it.
void StartScene()
{
    // The classes must be registered and the light manager present before the first Light is
    // created below.
    StartObjectModelClasses();
    FinishObjectModelClasses();
    if (GetLightManager() == nullptr)
        InitializeLightManager();
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 0.3f, 400.0f);
    Matrix4x4f view;
    // The projection looks down -z, so the view flips z: a point at (0, 0, 10) ahead of the camera
    // lands at (0, 0, -10) in view space.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(projection, view, viewProjection);
    ExtractProjectionPlanes(viewProjection, s_Planes);
    s_Camera.planes = s_Planes;
    s_Camera.planeCount = 6;
    s_Camera.nearPlanePoint = Vector3f(0.0f, 0.0f, 0.3f);
    s_Camera.farDistance = 400.0f;
    s_Camera.viewProjection[0] = viewProjection;
    // Both matrix slots get the same view; the plain loop reads only the first.
    s_Camera.viewProjection[1] = viewProjection;
    // A fixed seed gives both benchmarks and repeated runs the same spread of lights.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-100.0f, 100.0f);
    std::uniform_real_distribution<float> range(1.0f, 5.0f);
    for (int i = 0; i < kLightCount; ++i)
    {
        GameObject& holder = CreateGameObject("Light", {"Transform", "Light"});
        holder.QueryTransform()->SetPosition(Vector3f(position(random), position(random), position(random)));
        Light& light = *holder.QueryComponent<Light>();
        SharedLightData& data = light.GetWritableSharedData();
        data.m_Type = kLightPoint;
        data.m_Range = range(random);
        // Called once position, type and range are in place, so whatever the light derives from
        // them uses the final values.
        light.OnTransformChanged();
        s_Lights.push_back(&light);
    }
}

void StopScene()
{
    // The list holds plain pointers, so it is emptied before the lights are destroyed.
    s_Lights.clear();
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
}

void BM_LightStep(benchmark::State& state)
{
    CreateJobQueue(unsigned(state.range(0)));
    // Declared outside the loop, so the same result object is passed to every iteration. Its count
    // is read before it is released, and the release comes before the queue goes away.
    ActiveLights active;
    for (auto _ : state)
    {
        CullLightsForCamera(s_Camera, active);
        benchmark::DoNotOptimize(active.lights.data());
    }
    state.counters["lights"] = double(active.GetTotalCount());
    ReleaseActiveLights(active);
    DestroyJobQueue();
}
// Wall time is used because work done on the worker threads would not show in the main thread's
// CPU time.
BENCHMARK(BM_LightStep)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainLightLoop(benchmark::State& state)
{
    std::vector<ActiveLight> records;
    // Room for every light is reserved up front, so no push_back in the timed loop reallocates.
    records.reserve(kLightCount);
    for (auto _ : state)
    {
        records.clear();
        for (Light* light : s_Lights)
        {
            const SharedLightData& data = light->GetSharedData();
            if (!IsLightVisibleForCamera(data, s_Camera.cullingMask))
                continue;
            const Vector3f centre = data.m_LocalToWorld.GetPosition();
            const float radius = data.m_Range;
            // The violated plane nearest the centre decides.
            float outside = 0.0f;
            bool violated = false;
            for (const Plane& plane : s_Planes)
            {
                // A negative distance means the centre lies beyond that plane. With distances of
                // -3 and -8, outside ends as 3; with no plane violated it stays 0.
                const float distance = Dot(plane.normal, centre) + plane.distance;
                if (distance < 0.0f && (!violated || -distance < outside))
                {
                    outside = -distance;
                    violated = true;
                }
            }
            // For a radius of 4, a centre 8 or more outside is dropped, one from 4 up to 8 is kept
            // as near-only, and one closer goes on to the screen rectangle.
            if (outside >= 2.0f * radius)
                continue;
            ActiveLight record;
            record.light = const_cast<SharedLightData*>(&data);
            record.position = centre;
            record.range = radius;
            // The order matters: the rectangle is worked out only when the sphere reaches the
            // view, and a failed rectangle also makes the light near-only.
            if (outside >= radius ||
                !CalculateLightScreenRect(data, s_Camera, s_Camera.viewProjection[0], record.screenRects[0]))
            {
                record.onScreen = false;
                record.nearOnly = 1;
                // The fade falls from 1 at one radius outside to 0 at two: radius 4 and outside 5
                // give 0.75. The minimum caps lights closer than one radius, where the formula
                // exceeds 1.
                record.fade = std::min(1.0f, 1.0f - (outside - radius) / radius);
            }
            records.push_back(record);
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["lights"] = double(records.size());
}
BENCHMARK(BM_PlainLightLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    StartScene();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The number in the name is the worker count given through Arg, followed by the suffix from
    // UseRealTime.
    reporter.PrintRatio("BM_LightStep/2/real_time", "BM_PlainLightLoop/real_time", "aim at most 0.75x");
    reporter.PrintRatio("BM_LightStep/0/real_time", "BM_PlainLightLoop/real_time", "on the calling thread");
    StopScene();
    benchmark::Shutdown();
    EndThreadMemory();
    return 0;
}
