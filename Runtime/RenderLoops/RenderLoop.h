#pragma once
// The per-camera render loop record and its front end. Least form until
// the render loops are built: Run clears the camera's target and draws the
// camera's nodes in queue order with the first pass of each material.
//
// Main thread only.

class Camera;
class ShadowMapCache;
class SharedRendererScene;
struct CullResults;

struct RenderLoop
{
    Camera* camera = nullptr;
    SharedRendererScene* sharedScene = nullptr;

    static RenderLoop* Create();
    // Null is ignored.
    static void Destroy(RenderLoop* loop);
    static void Run(RenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache& shadowMapCache);
    // Releases the context's reference on the shared scene.
    static void Cleanup(RenderLoop& loop);
};

// Takes a reference on the shared scene for the loop.
void CreateRenderLoopContext(Camera& camera, SharedRendererScene& sharedScene, RenderLoop& loop);
