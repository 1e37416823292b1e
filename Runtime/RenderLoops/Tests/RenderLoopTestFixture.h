/*
 * Tests add nodes whose draw callbacks append to one shared log, then compare the logged calls
 * with the order and batching they expect. The log is reached through a global pointer that is set
 * only between SetUp and TearDown, so nothing may be drawn outside that span. The base fixture
 * brings up the device, object model and shader pass context and keeps nodes in its own queue. The
 * derived one adds a job queue, camera, scene and loop, puts its nodes in the scene's queue, and
 * builds the object lists from them last.
 */
#pragma once
// The recording-device fixtures of the render loop tests: a batch renderer
// over a node queue whose callbacks log what they draw, and a camera with a
// scene, a loop and its context.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardObjectLights.h"
#include "Runtime/Camera/LightShaderSetup.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/LightProbeInterpolation.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/DepthPasses.h"
#include "Runtime/RenderLoops/Shadows/ScreenSpaceShadows.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/CommandRecorder.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/WhiteShaderSource.h"
#include "Tools/ShaderBaker/ShaderBaker.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace render_loop_tests
{
inline const std::string kTwoPassShader = WhiteShaderSource("Test/TwoPass");

// What the node callbacks saw, in order.
struct DrawLog
{
    // A single draw is logged as one entry with one index, a batch as one entry with its indices
    // in submission order. Three nodes drawn as one batch therefore give one call with three
    // nodes, not three calls.
    struct Call
    {
        bool batched;
        std::vector<int> nodes;
        // Meaningful only when batched is true: the single-draw callback is not given this flag,
        // so it logs false.
        bool allowDynamicBatching;
    };
    std::vector<Call> calls;
};
// The callbacks are template arguments of kRenderNodeDraw and carry no fixture pointer, so they
// find the current test's log here. They dereference it unchecked.
inline DrawLog* s_Log = nullptr;

inline void RecordSingle(RenderNodeQueue&, int nodeIndex, ShaderPassContext&, int)
{
    s_Log->calls.push_back({false, {nodeIndex}, false});
}
inline void RecordBatch(RenderNodeQueue&, const RenderNodeBatchItem* items, int count, bool allowDynamicBatching,
                 ShaderPassContext&)
{
    DrawLog::Call call{true, {}, allowDynamicBatching};
    for (int i = 0; i < count; ++i)
        call.nodes.push_back(items[i].nodeIndex);
    s_Log->calls.push_back(call);
}

class BatchRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunInitCallbacks();
        SetGfxDevice(&m_Device);
        StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine, ShaderClasses::Engine,
                         TextureClasses::Engine);
        TextureIdMap::Initialize();
        InstallShaderAssetHooks();
        m_Mapper = ProduceObject<ScriptMapper>();
        // A context that already exists is reused. m_MadeContext records whether this fixture made
        // it, so that TearDown destroys only its own.
        if (GetGlobalShaderPassContext() == nullptr)
        {
            CreateGlobalShaderPassContext();
            m_MadeContext = true;
        }
        s_Log = &m_Log;
    }
    void TearDown() override
    {
        s_Log = nullptr;
        // Clearing the queue gives back the material data references, so it comes before the
        // object model that holds the materials is stopped. The device was installed first and is
        // removed last.
        m_Queue.Clear();
        StopObjectModel();
        TextureIdMap::Uninitialize();
        if (m_MadeContext)
            DestroyGlobalShaderPassContext();
        SetGfxDevice(nullptr);
    }

    Shader* Bake(const std::string& text)
    {
        BakedShader baked;
        std::string reason;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed bake is
        // recorded with the baker's reason and the function carries on.
        EXPECT_TRUE(BakeShaderSource(text, baked, &reason)) << reason;
        auto* shader = ProduceObject<Shader>();
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        return shader;
    }

    // A node of the given batching bit drawn with the recording callbacks.
    int AddNode(Material& material, bool batchable, std::int32_t propertyHash = 0)
    {
        RenderNode node{};
        node.rendererData.transformInfo.worldMatrix.SetIdentity();
        node.rendererData.lightmapIndex = 0xFFFF;
        node.rendererData.lightmapIndexDynamic = 0xFFFF;
        node.materialCount = 1;
        // The node holds a reference, as extracted nodes do: clearing the
        // queue releases it.
        node.materials = &m_Slots.emplace_back(RenderNodeMaterial{material.AcquireSharedMaterialData(), -1});
        node.draw = &kRenderNodeDraw<&RecordSingle, &RecordBatch>;
        node.nodeFlags = batchable ? std::uint32_t(kRenderNodeBatchable) : 0u;
        // The hash is stored as given, with no property sheet behind it, so a test can make nodes
        // agree or differ in it at will.
        node.propertySheetHashes[0] = propertyHash;
        m_Queue.m_Nodes.push_back(node);
        // m_NodeCount is kept equal to the vector's size, and the returned index is the one the
        // callbacks log: the first node added is 0.
        m_Queue.m_NodeCount = int(m_Queue.m_Nodes.size());
        return m_Queue.m_NodeCount - 1;
    }

    // Calls SetPass directly for pass 0 of the active subshader, without drawing a node. The
    // material data and runtime shader are dereferenced unchecked, so the material needs a loaded
    // shader.
    const ChannelAssignments* ApplyFirstPass(BatchRenderer& renderer, Material& material, bool multiPass)
    {
        const SharedMaterialData& data = *material.GetSharedMaterialData();
        Quillmark::Pass& pass = *data.shader->GetRuntimeShader()->GetActiveSubShader().GetPass(0);
        return renderer.SetPass(*GetGlobalShaderPassContext(), data, data.shader, 0, pass, 0, multiPass);
    }

    RecordingGfxDevice m_Device;
    ScriptMapper* m_Mapper = nullptr;
    bool m_MadeContext = false;
    DrawLog m_Log;
    // Nodes keep raw pointers into this container. Appending to a deque leaves existing elements
    // where they are, whereas a growing vector would move them.
    std::deque<RenderNodeMaterial> m_Slots;
    RenderNodeQueue m_Queue{kMemTempAlloc};
};
// A unit queue shader at the given queue, one pass.
inline std::string QueueShader(const char* name, int queue)
{
    // The tag is an offset from 2000. Only the plus has to be added, as to_string writes the minus
    // itself: 2450 gives "Geometry+450", 2000 gives "Geometry+0" and 1000 gives "Geometry-1000".
    return WhiteShaderSource(name, {""},
                             "\"Queue\" = \"Geometry" + std::string(queue >= 2000 ? "+" : "") +
                                 std::to_string(queue - 2000) + "\"");
}

inline void RecordCallback(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext&, int)
{
    // Logs the queue value as a negative number so it cannot be mistaken for a node index: layer 0
    // becomes -1 and layer 2000 becomes -2001.
    s_Log->calls.push_back({false, {-1 - queue.GetNode(nodeIndex).layer}, false});
}

class RenderLoopTest : public BatchRendererTest
{
protected:
    void SetUp() override
    {
        BatchRendererTest::SetUp();
        CreateJobQueue(1);
        GameObject& gameObject = CreateGameObject("Camera", {"Transform", "Camera"});
        m_Camera = gameObject.QueryComponent<Camera>();
        m_Scene = NewThreadSharedObject<SharedRendererScene>(kMemTempJobAlloc);
        m_Loop = RenderLoop::Create();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: loop, scene and job queue go before the base fixture stops the
        // object model. The scene is released with the same allocator label it was created with.
        RenderLoop::Destroy(m_Loop);
        m_Scene->Release(kMemTempJobAlloc);
        DestroyJobQueue();
        BatchRendererTest::TearDown();
    }

    // A node of the scene's queue with one slot per material.
    int AddSceneNode(const std::vector<Material*>& materials, std::int32_t customQueue = -1, int castShadows = 0)
    {
        RenderNode node{};
        node.rendererData.transformInfo.worldMatrix.SetIdentity();
        // The box spans z 4 to 6 and is the same for each scene node, so bounds and transform give
        // no depth difference between them.
        node.rendererData.transformInfo.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
        node.rendererData.lightmapIndex = 0xFFFF;
        node.rendererData.lightmapIndexDynamic = 0xFFFF;
        node.rendererData.SetFlags(std::uint32_t(castShadows) << kCastShadowsShift);
        node.materialCount = int(materials.size());
        for (Material* material : materials)
        {
            RenderNodeMaterial& slot = m_Slots.emplace_back(
                RenderNodeMaterial{material->AcquireSharedMaterialData(), customQueue});
            if (node.materials == nullptr)
                node.materials = &slot;
        }
        node.draw = &kRenderNodeDraw<&RecordSingle, &RecordBatch>;
        node.nodeFlags = kRenderNodeBatchable;
        RenderNodeQueue& queue = m_Scene->renderNodes;
        queue.m_Nodes.push_back(node);
        queue.m_NodeCount = int(queue.m_Nodes.size());
        return queue.m_NodeCount - 1;
    }
    // A queue callback node after the nodes of the scene.
    void AddCallbackNode(int queueValue)
    {
        RenderNode node{};
        node.nodeKind = 1;
        node.layer = queueValue;
        node.draw = &kRenderNodeDraw<&RecordCallback>;
        // m_NodeCount is deliberately left alone: two scene nodes and one callback give three
        // entries but a count of 2. Add callbacks after the scene nodes, because a later
        // AddSceneNode would set the count to the full size and include them.
        m_Scene->renderNodes.m_Nodes.push_back(node);
    }
    RenderLoopContext& MakeContext()
    {
        CreateRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        // These overrides go between creating the context and building the lists, so that the
        // lists see them. Nodes must already be in the scene when this method is called.
        m_Loop->context->worldToCamera.SetIdentity();
        m_Loop->context->sortByViewDepth = true;
        BuildRenderObjectLists(*m_Loop->context, nullptr, -1);
        return *m_Loop->context;
    }

    Camera* m_Camera = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    RenderLoop* m_Loop = nullptr;
};
} // namespace render_loop_tests
