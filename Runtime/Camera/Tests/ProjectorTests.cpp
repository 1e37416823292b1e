// Projectors on a capturing device: the four matrices, which extracted nodes
// become receivers, the node and the material reference it adds, and its
// draw callback drawing each receiver again once per pass.

#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/EffectsTestDevice.h"
#include "Runtime/Camera/Tests/LightEffectsTestSupport.h"
#include "Runtime/Camera/Tests/RendererTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string kErrorSource = TestShaderSource("Hidden/InternalErrorShader", TestPassSource());
constexpr int kPlainRendererType = 2;
constexpr int kBuiltinMatrixProjector = 11;

struct ReceiverDraw
{
    int node;
    int subset;
};
// Global because the draw callback gets no pointer to the test; SetUp empties it so that draws
// from one test don't reach the next.
std::vector<ReceiverDraw> s_ReceiverDraws;

void RecordReceiverDraw(RenderNodeQueue&, int nodeIndex, ShaderPassContext&, int subsetIndex)
{
    s_ReceiverDraws.push_back({nodeIndex, subsetIndex});
}

// A renderer whose node draws by recording the call.
class ReceiverRenderer : public TestRenderer
{
public:
    ReceiverRenderer() : TestRenderer(kPlainRendererType) {}
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override
    {
        // The base call fills in the node and gives its index; the draw entry is replaced
        // afterwards so that the recording one stays.
        const std::uint32_t index = TestRenderer::FlattenToRenderNode(nodes, request);
        nodes[index].draw = &kRenderNodeDraw<&RecordReceiverDraw>;
        return index;
    }
};

class ProjectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The world has to be running on the device before shaders, materials and objects are
        // created.
        m_World.Start(m_Device);
        ShadedCameraWorld::UseErrorShader(ShadedCameraWorld::NewShader(kErrorSource));
        s_ReceiverDraws.clear();
        // Two passes, which later show up as a pass count of 2 and as two draws per receiver.
        Shader* shader =
            ShadedCameraWorld::NewShader(TestShaderSource("Test/Projector", TestPassSource() + TestPassSource()));
        m_Material = Material::CreateMaterial(shader, 0);
        Shader* ignoring = ShadedCameraWorld::NewShader(
            TestShaderSource("Test/NoProjectors", "Tags { \"IgnoreProjector\" = \"True\" } " + TestPassSource()));
        m_Ignoring = Material::CreateMaterial(ignoring, 0);
        m_Camera = &MakeTestCamera();
        GetRenderManager().SetCurrentCamera(m_Camera);

        GameObject& owner = CreateGameObject("Projector", {"Transform"});
        owner.QueryTransform()->SetPosition(Vector3f(4.0f, 2.0f, 0.0f));
        m_Projector.gameObject = owner.GetInstanceID();
        m_Projector.material = m_Material->GetInstanceID();
        m_Projector.orthographic = true;
        // Half the height of the volume: with the aspect ratio of 1.5 it reaches 2 up and down and
        // 3 to each side, and in depth it runs from 1 to 11.
        m_Projector.orthographicSize = 2.0f;
        m_Projector.aspectRatio = 1.5f;
        m_Projector.nearClipPlane = 1.0f;
        m_Projector.farClipPlane = 11.0f;
    }
    void TearDown() override
    {
        // The render manager holds a plain pointer to the fixture's projector, so the entry must
        // go before the fixture does. The queue is dropped before the world stops because its
        // nodes refer to materials made there.
        GetRenderManager().GetProjectors().clear();
        m_Queue.reset();
        m_World.Stop();
    }

    // A receiver whose bounds are a unit box at the point.
    ReceiverRenderer& AddReceiver(const Vector3f& centre, std::uint32_t layer = 0)
    {
        m_Receivers.push_back(std::make_unique<ReceiverRenderer>());
        ReceiverRenderer& receiver = *m_Receivers.back();
        receiver.bounds = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        receiver.layer = layer;
        // Subset 0 accepts projectors and subset 1 ignores them. Each extracted node holds one
        // reference to the first material, which the reference counts below rely on.
        receiver.materials = {m_Material->GetInstanceID(), m_Ignoring->GetInstanceID()};
        return receiver;
    }
    // Extracts every receiver into a fresh queue.
    RenderNodeQueue& Extract()
    {
        m_Entries.clear();
        m_Visible.clear();
        for (const auto& receiver : m_Receivers)
        {
            m_Entries.push_back(RendererSceneEntry{receiver.get(), receiver->layer, -1, 0, 0, 0, 0, 0, 0});
            // The size is read before the element is added, so the indices come out as 0, 1, 2 and
            // so on, matching the entries.
            m_Visible.push_back(std::int32_t(m_Visible.size()));
        }
        RendererCullingList lists[kRendererListCount];
        VisibleIndexList visible[kRendererListCount];
        // The pointers are taken only once both vectors are complete, since growing them could
        // move their storage. Both stay members so that the storage outlives this call.
        lists[1] = {m_Entries.data(), nullptr, int(m_Entries.size())};
        visible[1] = {m_Visible.data(), int(m_Visible.size())};
        m_Queue = std::make_unique<RenderNodeQueue>(kMemTempAlloc);
        // Extraction is scheduled and then finished at once, so the queue is ready to read on
        // return. The flag asks for nodes for the projectors registered with the render manager as
        // well.
        FinishRenderNodeExtraction(ScheduleRenderNodeExtraction(*m_Queue, lists, visible, nullptr, kExtractProjectors));
        return *m_Queue;
    }
    // Counts holders of the shared material data, which shows whether a node took or released its
    // reference.
    int References() const { return m_Material->GetSharedMaterialData()->GetRefCount(); }

    EffectsTestDevice m_Device;
    ShadedCameraWorld m_World;
    Material* m_Material = nullptr;
    Material* m_Ignoring = nullptr;
    Camera* m_Camera = nullptr;
    Projector m_Projector;
    std::vector<std::unique_ptr<ReceiverRenderer>> m_Receivers;
    std::vector<RendererSceneEntry> m_Entries;
    std::vector<std::int32_t> m_Visible;
    std::unique_ptr<RenderNodeQueue> m_Queue;
};

TEST_F(ProjectorTest, MatricesOfAnOrthographicProjector)
{
    ProjectorDrawData data{};
    CalculateProjectorMatrices(m_Projector, *m_Material, data);
    EXPECT_EQ(data.passCount, 2);
    EXPECT_EQ(data.subShaderIndex, 0);
    EXPECT_EQ(data.material, m_Material);
    struct Case
    {
        const char* name;
        Vector3f local;
        Vector3f projected;  // x, y of the projector matrix; x of the clip and distance matrices
    };
    // Across, x / 6 + 0.5 takes -3 to 0 and 3 to 1; upwards, y / 4 + 0.5 does the same for -2 and
    // 2. The clip value is (z - 1) / 10, so depth 6 gives 0.5, the near plane 0 and the far plane
    // 1.
    const Case cases[] = {
        {"lower left corner", {-3.0f, -2.0f, 6.0f}, {0.0f, 0.0f, 0.5f}},
        {"upper right corner", {3.0f, 2.0f, 6.0f}, {1.0f, 1.0f, 0.5f}},
        {"centre on the near plane", {0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.0f}},
        {"centre on the far plane", {0.0f, 0.0f, 11.0f}, {0.5f, 0.5f, 1.0f}},
    };
    // The projector stands at (4, 2, 0): local points are offset by it.
    for (const Case& c : cases)
    {
        // Adding the position is enough because the projector is neither rotated nor scaled.
        const Vector3f world = c.local + Vector3f(4.0f, 2.0f, 0.0f);
        const Vector3f uv = data.projectorMatrix.MultiplyPoint3(world);
        EXPECT_NEAR(uv.x, c.projected.x, 1e-5f) << c.name;
        EXPECT_NEAR(uv.y, c.projected.y, 1e-5f) << c.name;
        EXPECT_NEAR(data.clipMatrix.MultiplyPoint3(world).x, c.projected.z, 1e-5f) << c.name;
    }
    EXPECT_NEAR(data.distanceMatrix.MultiplyPoint3(Vector3f(4.0f, 2.0f, 11.0f)).x, 1.0f, 1e-6f);

    m_Projector.orthographic = false;
    Matrix4x4f perspective;
    // The field of view of 60 is the projector's default, as the fixture sets none. A tolerance of
    // 0 asks for exactly the same matrix.
    perspective.SetPerspective(60.0f, 1.5f, 1.0f, 11.0f);
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(GetProjectorProjectionMatrix(m_Projector), perspective, 0.0f));
}

TEST_F(ProjectorTest, ReceiversAndRefusals)
{
    // Its box spans 3.5 to 4.5 across and 4.5 to 5.5 in depth, well within the volume's 1 to 7 and
    // 1 to 11. The third box also lies inside, so only its layer can rule it out.
    AddReceiver(Vector3f(4.0f, 2.0f, 5.0f));                  // inside
    AddReceiver(Vector3f(4.0f, 2.0f, 30.0f));                 // beyond the far plane
    AddReceiver(Vector3f(5.0f, 2.0f, 5.0f), 7);               // on an ignored layer
    m_Projector.ignoreLayers = 1u << 7;
    RenderNodeQueue& queue = Extract();
    ASSERT_EQ(queue.GetNodeCount(), 3);
    // Taken after extraction, so the references held by the three renderer nodes are already
    // included. No projector is registered in this test; the node is added by hand below.
    const int before = References();
    PageBuffer pages(queue.GetAllocator());
    // A free slot after the renderers' nodes, cleared as extraction leaves it.
    queue.m_Nodes.resize_uninitialized(4);
    std::memset(static_cast<void*>(&queue.GetNode(3)), 0, sizeof(RenderNode));

    struct Case
    {
        const char* name;
        std::int32_t material;
        std::uint32_t cullingMask;
        Vector3f shift;  // moves the projector away from every receiver
        int added;
    };
    // The mask ~1u leaves out layer 0, the projector's own. A shift of 100 moves the volume to 101
    // to 107 across, far from the boxes. The accepted case must come last: its reference stays
    // held and would upset later counts, and node 3 is read after the loop.
    const Case cases[] = {
        {"no material", 0, ~0u, {0.0f, 0.0f, 0.0f}, 0},
        {"layer not rendered", m_Material->GetInstanceID(), ~1u, {0.0f, 0.0f, 0.0f}, 0},
        {"no receiver", m_Material->GetInstanceID(), ~0u, {100.0f, 0.0f, 0.0f}, 0},
        {"one receiver", m_Material->GetInstanceID(), ~0u, {0.0f, 0.0f, 0.0f}, 1},
    };
    GameObject* owner = dynamic_cast<GameObject*>(FindObjectInIDMap(m_Projector.gameObject));
    for (const Case& c : cases)
    {
        // Works on a copy so that the missing material doesn't carry over; mask and position are
        // set anew in every round.
        Projector projector = m_Projector;
        projector.material = c.material;
        m_Camera->SetCullingMask(c.cullingMask);
        owner->QueryTransform()->SetPosition(Vector3f(4.0f, 2.0f, 0.0f) + c.shift);
        // The result is the number of nodes added, and a refusal must leave the material's
        // reference count as it was.
        EXPECT_EQ(AddProjectorNode(3000, 3, projector, queue, pages), c.added) << c.name;
        EXPECT_EQ(References(), before + c.added) << c.name;
    }
    const auto* data = static_cast<const ProjectorDrawData*>(queue.GetNode(3).drawData);
    ASSERT_EQ(data->receiverCount, 1);
    // Receivers are stored as node indices in the queue, here the box inside the volume.
    EXPECT_EQ(data->receivers[0], 0);
}

TEST_F(ProjectorTest, ExtractionAddsANodeThatDrawsItsReceiversAgain)
{
    AddReceiver(Vector3f(4.0f, 2.0f, 5.0f));
    AddReceiver(Vector3f(4.0f, 2.0f, 30.0f));
    AddReceiver(Vector3f(3.0f, 1.0f, 5.0f), 7);
    m_Projector.ignoreLayers = 1u << 7;
    // The key the projector is registered under comes back as the layer of its node.
    GetRenderManager().GetProjectors()[3000] = &m_Projector;
    // Counted before extraction this time, so the renderer nodes' references are part of the
    // expected rise.
    const int before = References();

    RenderNodeQueue& queue = Extract();
    ASSERT_EQ(queue.GetNodeCount(), 3);
    // The projector's node is counted apart from the three renderer nodes and placed after them,
    // at index 3.
    ASSERT_EQ(queue.GetExtraNodeCount(), 1);
    ASSERT_EQ(queue.size(), 4);
    const RenderNode& node = queue.GetNode(3);
    EXPECT_EQ(node.layer, 3000);
    EXPECT_EQ(node.nodeKind, 1);
    EXPECT_EQ(node.rendererData.GetRendererType(), kRendererMesh);
    EXPECT_EQ(node.DrawSingle(), &DrawProjectorNode);
    EXPECT_EQ(node.cleanup, &ReleaseProjectorNode);
    const auto* data = static_cast<const ProjectorDrawData*>(node.drawData);
    ASSERT_EQ(data->receiverCount, 1);
    EXPECT_EQ(data->receivers[0], 0);
    // One reference per receiver node and one for the projector's node.
    EXPECT_EQ(References(), before + 3 + 1);

    // Once per pass, every material but the one whose shader ignores projectors.
    Matrix4x4f view;
    // A view other than identity, so that the last comparison can show that the draw leaves it as
    // it found it.
    view.SetTranslate(Vector3f(0.0f, 0.0f, -3.0f));
    m_Device.SetViewMatrix(view);
    ShaderPassContext context(kMemTempAlloc);
    node.draw->single(queue, 3, context, 0);
    // One receiver, times one subset that accepts projectors, times two passes.
    ASSERT_EQ(s_ReceiverDraws.size(), 2u);
    for (const ReceiverDraw& draw : s_ReceiverDraws)
    {
        EXPECT_EQ(draw.node, 0);
        EXPECT_EQ(draw.subset, 0);
    }
    // Takes a point of the receiver from object space to world space and on into the projector's
    // texture space, so the matrix has to be set per receiver.
    const Matrix4x4f expected = data->projectorMatrix * queue.GetNode(0).rendererData.transformInfo.worldMatrix;
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(m_Device.GetState().builtins.matrices[kBuiltinMatrixProjector], expected, 0.0f));
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(m_Device.GetViewMatrix(), view, 0.0f));

    // Clearing runs the nodes' cleanup, which gives back all four references. The node and its
    // draw data must not be used after this.
    queue.Clear();
    EXPECT_EQ(References(), before);
}
} // namespace
