#pragma once
// The per-camera render loop record and its front end: the visible nodes
// turned into render objects, split at the transparent queues, and the
// stages of one camera render run in their fixed order. Also the steps that
// follow a deferred loop and the depth passes the camera asks for.
//
// Main thread only; the context is shared with the loops' jobs and chunks.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Camera;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class ShadowMapCache;
class SharedRendererScene;
struct CullResults;
struct RenderLoop;
struct ShaderPassContext;
struct ShadowCullingState;

// Queues up to this one are drawn with the opaque objects.
constexpr int kLastOpaqueQueue = 2500;
constexpr int kBuiltinRenderTextureCount = 16;

// The render textures a command buffer can name by role; the render loop's
// slots are indexed by these values.
enum BuiltinTargetType : int
{
    kBuiltinTargetNone = 0,
    kBuiltinTargetCurrentActive = 1,
    kBuiltinTargetCameraTarget = 2,
    kBuiltinTargetDepth = 3,
    kBuiltinTargetDepthNormals = 4,
    kBuiltinTargetResolvedDepth = 5,
    kBuiltinTargetPrepassDepth = 6,
    kBuiltinTargetPrepassNormalsSpec = 7,
    kBuiltinTargetPrepassLight = 8,
    kBuiltinTargetGBuffer0 = 10,
    kBuiltinTargetGBuffer1 = 11,
    kBuiltinTargetGBuffer2 = 12,
    kBuiltinTargetGBuffer3 = 13,
    kBuiltinTargetReflections = 14,
    kBuiltinTargetMotionVectors = 15,
};

struct RenderObject
{
    Shader* shader;
    std::int32_t materialID;
    std::uint32_t nodeIndex;
    std::int16_t queue;
    std::uint16_t subMeshIndex;
    std::int16_t subShaderIndex;
    std::uint16_t materialIndex;
    float distance;
    float viewDepth;
    std::uint32_t geometryKey;
};

using RenderObjectList = dynamic_array<RenderObject>;

struct ReplacementShaderRecord
{
    Shader* shader = nullptr;
    std::int32_t tag = -1;
};

class RenderLoopContext : public ThreadSharedObject
{
public:
    RenderLoopContext();

    Camera* camera = nullptr;
    // Copied at the start of each run; null outside one.
    const ShadowCullingState* shadowCulling = nullptr;
    ShadowMapCache* shadowMapCache = nullptr;
    Matrix4x4f worldToCamera;
    Rectf renderRect;
    Vector3f cameraPosition;
    bool sortByViewDepth = false;
    // One reference held for the context's lifetime.
    SharedRendererScene* sharedScene = nullptr;
    RenderNodeQueue* nodeQueue = nullptr;
    RenderObjectList opaque;
    RenderObjectList transparent;
    ReplacementShaderRecord noReplacement;
    RenderLoop* loop = nullptr;

protected:
    ~RenderLoopContext() override;
};

struct RenderLoop
{
    // One reference held; null outside a camera render.
    RenderLoopContext* context = nullptr;
    RenderTexture* builtinTextures[kBuiltinRenderTextureCount] = {};

    static RenderLoop* Create();
    // Null is ignored.
    static void Destroy(RenderLoop* loop);
    // renderingPath: 0 vertex lit, 1 forward, 2 legacy deferred lighting,
    // 3 deferred shading.
    static void Run(RenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache& shadowMapCache);
    // One image-effect stage of the camera between its command-buffer events.
    static void RunImageEffects(RenderLoop& loop, RenderTexture* source, bool afterOpaque);
    // Returns the slot textures to the temporary pool and drops the context.
    static void Cleanup(RenderLoop& loop);

    static void SetBuiltinRenderTexture(RenderLoop& loop, int id, RenderTexture* texture);
    // Id 1 is the active render texture.
    static RenderTexture* GetBuiltinRenderTexture(const RenderLoop& loop, int id);
};

// Takes a reference on the shared scene for the loop.
void CreateRenderLoopContext(Camera& camera, SharedRendererScene& sharedScene, RenderLoop& loop);

// The render objects of the context's nodes, split into its two lists.
// Exposed for the loops' tests; Run calls it.
void BuildRenderObjectLists(RenderLoopContext& context, const Shader* replacementShader, int replacementTag);

// The forward pass over what a deferred loop left behind, then its depth
// textures.
void RenderForwardLeftovers(int mode, RenderLoopContext& context, CullResults& cullResults, bool depthFlag,
                            RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                            RenderObjectList& leftovers);
void RenderDepthTextures(RenderLoopContext& context, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                         RenderObjectList& list, bool depthFlag, bool skipDepth, bool restoreWithViewportOnly,
                         ShaderPassContext& passContext);

// The camera's depth (or depth-normals) texture pass over its nodes.
void DepthPass(SharedRendererScene& sharedScene, const Shader* replacementShader, ShaderPassContext& shaderState);
// The camera's nodes drawn with the replacement shader's subshaders chosen
// by the tag ("RenderType" for the depth-normals texture).
void RenderReplacementPass(CullResults& cullResults, const Shader* replacementShader, int replacementTag,
                           ShaderPassContext& shaderState);
