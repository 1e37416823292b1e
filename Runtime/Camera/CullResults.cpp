/*
 * Holds what one camera's culling produced and waits for the culling jobs before releasing what
 * they use. GetSharedRendererScene turns the visible lists into a reference-counted scene on the
 * first call. That scene can outlive the CullResults, so it keeps its own nodes and its own hold
 * on the lights.
 */
#include "Runtime/Camera/CullResults.h"

#include "Runtime/Core/Jobs/JobFenceCombine.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"

// The nodes and lights are inputs of the light jobs, so both fences are waited on before either is
// released.
SharedRendererScene::~SharedRendererScene()
{
    if (!lightingFence.IsEmpty())
        SyncFence(lightingFence);
    if (!objectLights.fence.IsEmpty())
        SyncFence(objectLights.fence);
    renderNodes.Clear();
    ReleaseActiveLights(activeLights);
}

CullResults::CullResults()
{
    // Points into this very object, so the record has to stay at one address; a copy would still
    // refer to the original's lists.
    parameters.visibleLists = visibleLists;
    for (dynamic_array<BaseRenderer*>& list : perTypeRenderers)
        list.set_memory_label(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    WaitForCullingJobs(*this);
    ReleaseActiveLights(activeLights);
    // WaitForCullingJobs does not cover this fence, so it is waited on here.
    if (!callbackFence.IsEmpty())
        SyncFence(callbackFence);
    if (sharedScene != nullptr)
        sharedScene->Release(kMemTempJobAlloc);
    sharedScene = nullptr;
    for (int i = 0; i < shadowCasterEntryCount; ++i)
        ReleaseShadowCasterLists(shadowCasterEntries[i]);
    delete[] shadowCasterEntries;
    shadowCasterEntries = nullptr;
    shadowCasterEntryCount = 0;
    if (shadowCullingData != nullptr)
    {
        // The memory comes from the labelled allocator, so the destructor is run by hand and the
        // block freed under the same label.
        shadowCullingData->~ShadowCullingState();
        LabelledFree(shadowCullingData, kMemTempJobAlloc);
        shadowCullingData = nullptr;
    }
    for (CullingIndexList& list : visibleLists)
    {
        if (list.indices != nullptr)
            LabelledFree(list.indices, kMemTempJobAlloc);
        list = CullingIndexList{};
    }
}

void WaitForCullingJobs(CullResults& cullResults)
{
    SyncFence(cullResults.sceneCullingFence);
    for (JobFence* fence : {&cullResults.occlusionFence, &cullResults.shadowFence})
    {
        if (!fence->IsEmpty())
            SyncFence(*fence);
    }
}

SharedRendererScene& GetSharedRendererScene(CullResults& cullResults)
{
    if (cullResults.sharedScene != nullptr)
        return *cullResults.sharedScene;
    SharedRendererScene* scene = NewThreadSharedObject<SharedRendererScene>(kMemTempJobAlloc);
    cullResults.sharedScene = scene;
    // Takes pointers and sizes as they are now without waiting on any culling fence, so the
    // visible lists have to be final before the first call.
    VisibleIndexList visible[kRendererListCount];
    for (int i = 0; i < kRendererListCount; ++i)
        visible[i] = VisibleIndexList{cullResults.visibleLists[i].indices, cullResults.visibleLists[i].size};
    RenderNodeExtractionHeader* header =
        ScheduleRenderNodeExtraction(scene->renderNodes, cullResults.parameters.renderers, visible,
                                     cullResults.parameters.lodData,
                                     kExtractProjectors | kExtractLightingData);
    FinishRenderNodeExtraction(header);
    scene->activeLights = cullResults.activeLights;
    // Both the scene and cullResults release these lights in their destructors, so the copy needs
    // a hold of its own.
    RetainActiveLights(scene->activeLights);
    // Reads the scene's nodes, so it has to follow the finished extraction.
    ScheduleForwardLightCulling(cullResults.parameters.renderingPath, scene->renderNodes, scene->activeLights,
                                scene->objectLights);
    if (const ReflectionProbes* probes = GetReflectionProbes())
        CopyReflectionProbesContext(scene->reflectionProbes, probes->GetContext());
    if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        scene->proxyVolumes.assign(volumes->GetRenderData().begin(), volumes->GetRenderData().end());
    return *scene;
}
