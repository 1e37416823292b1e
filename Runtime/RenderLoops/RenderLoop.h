#pragma once
// The per-camera render loop record, its front end and the depth passes.
// Least form until the render loops are built: Run clears the camera's
// target and draws the camera's nodes in queue order with the first pass of
// each material; the depth passes draw nothing yet.
//
// Main thread only.

class Camera;
class Shader;
class ShadowMapCache;
class SharedRendererScene;
struct CullResults;
struct ShaderPassContext;

// What culling hands the render loops for one camera render.
struct RenderLoopContext
{
    Camera* camera = nullptr;
    // One reference held while set.
    SharedRendererScene* sharedScene = nullptr;
};

struct RenderLoop
{
    RenderLoopContext context;

    static RenderLoop* Create();
    // Null is ignored.
    static void Destroy(RenderLoop* loop);
    static void Run(RenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache& shadowMapCache);
    // Releases the context's reference on the shared scene.
    static void Cleanup(RenderLoop& loop);
};

// Takes a reference on the shared scene for the loop.
void CreateRenderLoopContext(Camera& camera, SharedRendererScene& sharedScene, RenderLoop& loop);

// The camera's depth (or depth-normals) texture pass over its nodes.
void DepthPass(SharedRendererScene& sharedScene, const Shader* replacementShader, ShaderPassContext& shaderState);
// The camera's nodes drawn with the replacement shader's subshaders chosen
// by the tag ("RenderType" for the depth-normals texture).
void RenderReplacementPass(CullResults& cullResults, const Shader* replacementShader, int replacementTag,
                           ShaderPassContext& shaderState);
