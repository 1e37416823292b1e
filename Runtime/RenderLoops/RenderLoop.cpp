#include "Runtime/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <new>

RenderLoop* RenderLoop::Create()
{
    void* memory = LabelledNew(sizeof(RenderLoop), kMemRenderer, 16, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) RenderLoop() : nullptr;
}

void RenderLoop::Destroy(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    Cleanup(*loop);
    loop->~RenderLoop();
    LabelledDelete(loop, kMemRenderer);
}

void CreateRenderLoopContext(Camera& camera, SharedRendererScene& sharedScene, RenderLoop& loop)
{
    RenderLoop::Cleanup(loop);
    sharedScene.AddRef();
    loop.sharedScene = &sharedScene;
    loop.camera = &camera;
}

void RenderLoop::Cleanup(RenderLoop& loop)
{
    if (loop.sharedScene != nullptr)
        loop.sharedScene->Release(kMemTempJobAlloc);
    loop.sharedScene = nullptr;
    loop.camera = nullptr;
}

void RenderLoop::Run(RenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache& shadowMapCache)
{
    (void)renderingPath;
    (void)cullResults;
    (void)shadowMapCache;
    if (loop.camera == nullptr || loop.sharedScene == nullptr)
        return;
    ClearCamera(*loop.camera, false);
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    RenderNodeQueue& queue = loop.sharedScene->renderNodes;
    for (int i = 0; i < queue.GetNodeCount(); ++i)
    {
        RenderNode& node = queue.GetNode(i);
        if (node.drawSingle == nullptr)
            continue;
        for (int m = 0; m < node.materialCount; ++m)
        {
            const SharedMaterialData* data = node.materials[m].sharedMaterialData;
            Shader* shader = data != nullptr ? data->shader : nullptr;
            Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            if (runtime == nullptr || runtime->GetSubShaderCount() == 0 ||
                runtime->GetActiveSubShader().GetPassCount() == 0)
                continue;
            SharedMaterialData::SetPass(*data, *context, shader, *runtime->GetActiveSubShader().GetPass(0), 0, nullptr,
                                        nullptr);
            node.drawSingle(queue, i, *context, node.subsetIndices != nullptr ? node.subsetIndices[m] : m);
        }
    }
}
