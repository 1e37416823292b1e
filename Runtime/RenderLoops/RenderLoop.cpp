#include "Runtime/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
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
    loop.context.sharedScene = &sharedScene;
    loop.context.camera = &camera;
}

void RenderLoop::Cleanup(RenderLoop& loop)
{
    if (loop.context.sharedScene != nullptr)
        loop.context.sharedScene->Release(kMemTempJobAlloc);
    loop.context = RenderLoopContext{};
}

void RenderLoop::Run(RenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache& shadowMapCache)
{
    (void)renderingPath;
    (void)cullResults;
    (void)shadowMapCache;
    if (loop.context.camera == nullptr || loop.context.sharedScene == nullptr)
        return;
    ClearCamera(*loop.context.camera, false);
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    RenderNodeQueue& queue = loop.context.sharedScene->renderNodes;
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
            // Nodes that leave the world matrix to the loop (canvas batches) draw in place.
            ApplyNodeTransform(node.rendererData.transformInfo.worldMatrix,
                               int(node.rendererData.transformInfo.transformType));
            node.drawSingle(queue, i, *context, node.subsetIndices != nullptr ? node.subsetIndices[m] : m);
        }
    }
}

void DepthPass(SharedRendererScene& sharedScene, const Shader* replacementShader, ShaderPassContext& shaderState)
{
    (void)sharedScene;
    (void)replacementShader;
    (void)shaderState;
}

void RenderReplacementPass(CullResults& cullResults, const Shader* replacementShader, int replacementTag,
                           ShaderPassContext& shaderState)
{
    (void)cullResults;
    (void)replacementShader;
    (void)replacementTag;
    (void)shaderState;
}
