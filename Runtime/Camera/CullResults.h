#pragma once
// The per-camera culling record: what culling found (visible renderers per
// renderer list, the renderers that want callbacks, the visible lights) and,
// from the first render on, the thread-shared snapshot of the camera's render
// nodes. Owned by whoever culls (the camera manager's walk, a stand-alone
// render) for one camera render; its destructor waits for the jobs still
// reading it.
//
// Main thread only; jobs read it between the fences named below.

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/LightProbeProxyVolumes.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneCullingParameters.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFenceCombine.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/RenderLoops/Culling/PerObjectLightLists.h"

#include <cstdint>

class BaseRenderer;
class Camera;
class Shader;
struct ShadowCasterCullEntry;
struct ShadowCullingState;

// Renderer types 0 to 9 may have after-culling callbacks.
constexpr int kCullingCallbackTypeCount = 10;

// The camera's nodes and lights as the render loops and the per-node light
// jobs read them; alive until the last holder releases it (kMemTempJobAlloc).
class SharedRendererScene : public ThreadSharedObject
{
public:
    SharedRendererScene() = default;

    RenderNodeQueue renderNodes{kMemTempJobAlloc};
    ActiveLights activeLights;
    // A private copy: render jobs never read the manager's arrays.
    ReflectionProbesContext reflectionProbes;
    dynamic_array<VolumeRenderData> proxyVolumes{kMemTempJobAlloc};
    JobFence lightingFence;
    // The lights of every node, most important first; the forward loop
    // waits on their fence.
    PerObjectLightLists objectLights;

protected:
    ~SharedRendererScene() override;
};

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    JobFence occlusionFence;
    CombinedJobFence sceneCullingFence;
    CullingIndexList visibleLists[kRendererListCount];
    bool occlusionActive = false;
    void* occlusionVisibility = nullptr;
    JobFence callbackFence;
    // Visible renderers whose game object has scripts with
    // "OnWillRenderObject", and per renderer type the visible renderers of
    // types with after-culling callbacks; both in visible order.
    dynamic_array<BaseRenderer*> willRenderRenderers{kMemTempJobAlloc};
    dynamic_array<BaseRenderer*> perTypeRenderers[kCullingCallbackTypeCount];
    ActiveLights activeLights;
    SceneCullingParameters parameters;
    // One per level-of-detail manager slot; the parameters point here.
    dynamic_array<LODCameraResults> lodResults{kMemTempJobAlloc};
    // The camera's record for shadow-caster culling (TempJobAlloc), made
    // when lights are culled.
    ShadowCullingState* shadowCullingData = nullptr;
    JobFence shadowFence;
    // The caster lists of the shadowed lights, indexed by
    // ActiveLight::shadowedLightIndex (new[]; freed with the results).
    ShadowCasterCullEntry* shadowCasterEntries = nullptr;
    int shadowCasterEntryCount = 0;
    Shader* replacementShader = nullptr;
    std::int32_t replacementTag = -1;
    bool culled = false;
    SharedRendererScene* sharedScene = nullptr;
};

// Waits on the occlusion, scene-culling, callback and shadow fences.
void WaitForCullingJobs(CullResults& cullResults);
// Made (and the nodes extracted) on the first call; the same one afterwards.
SharedRendererScene& GetSharedRendererScene(CullResults& cullResults);
