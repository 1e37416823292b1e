// Sprite renderer: nodes, the single draw and the job-written batched draw,
// mirroring, colour space and the material-count rule.
#include "Runtime/Meshes/Tests/RendererDrawTestSupport.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"

#include <cstring>
#include <vector>

namespace
{
constexpr int kPosition = kShaderChannelVertex;
constexpr int kColor = kShaderChannelColor;
constexpr int kUV0 = kShaderChannelTexCoord0;

// A sprite whose geometry is a strip of quads: vertexCount vertices around
// the pivot, two triangles per quad. Four vertices make a 1x1 square.
Sprite* NewSprite(std::uint32_t vertexCount)
{
    // The corners repeat every four vertices, so a larger count stacks more quads on the same unit
    // square. It changes the vertex and index counts but not the extent of the geometry.
    Sprite* sprite = ProduceObject<Sprite>();
    sprite->Reset();
    sprite->m_Rect = Rectf(0.0f, 0.0f, 100.0f, 100.0f);
    SharedSpriteRenderData& data = *sprite->GetRenderData().GetSharedRenderData();
    for (std::uint32_t i = 0; i < vertexCount; ++i)
    {
        // Within a quad the corners run (-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5). Vertex
        // 0 is therefore at x = -0.5, the value that the position checks below start from.
        const float x = (i % 4 == 1 || i % 4 == 2) ? 0.5f : -0.5f;
        const float y = (i % 4 >= 2) ? 0.5f : -0.5f;
        data.vertices.push_back(SpriteVertex{Vector3f(x, y, 0.0f), Vector2f(x + 0.5f, y + 0.5f)});
    }
    // Only complete quads get indices. 400 vertices make 100 quads and 600 indices. Indices are 16
    // bits wide, so the count must not go past 65536; the largest used here is 33000.
    for (std::uint32_t quad = 0; quad * 4 + 3 < vertexCount; ++quad)
    {
        const std::uint16_t base = std::uint16_t(quad * 4);
        for (std::uint16_t index : {0, 1, 2, 0, 2, 3})
            data.indices.push_back(std::uint16_t(base + index));
    }
    return sprite;
}

SpriteRenderer* NewSpriteRenderer(Sprite* sprite, const Vector3f& position = Vector3f::zero)
{
    GameObject& gameObject = CreateGameObject("Sprite", {"Transform", "SpriteRenderer"});
    gameObject.QueryTransform()->SetLocalPosition(position);
    SpriteRenderer* renderer = gameObject.QueryComponent<SpriteRenderer>();
    // The renderer is given the sprite's instance ID, not a pointer; ID 0 stands for no sprite, as
    // a later test uses.
    renderer->SetSprite(sprite->GetInstanceID());
    return renderer;
}

// The first vertex's position and packed colour in the last draw.
struct FirstVertex
{
    float x;
    std::uint32_t color;
};
FirstVertex ReadFirstVertex(const DrawRecordingDevice& device)
{
    // Needs at least one recorded draw with one range, and looks at that first range only. The
    // base vertex has to be added because the draw's vertices need not start at the front of the
    // buffer.
    const DrawBuffersRange& range = device.draws.back().ranges[0];
    const GfxVertexStream& stream = device.lastStreams[0];
    const std::uint8_t* bytes =
        GfxDeviceNull::GetBufferData(stream.buffer) + std::size_t(range.baseVertex) * stream.stride;
    FirstVertex vertex;
    std::memcpy(&vertex.x, bytes, 4);
    // The colour sits 12 bytes in, right after three position floats. This holds for passes that
    // read position, colour and texture coordinates in the layout these tests use.
    std::memcpy(&vertex.color, bytes + 12, 4);
    return vertex;
}

// The colour space source is a pair of plain functions that cannot carry state, so the test
// chooses the answer through this variable.
bool s_Linear = false;
bool AnswerColorSpace(int& colorSpace)
{
    colorSpace = s_Linear ? kLinearColorSpace : kGammaColorSpace;
    return true;
}
bool SupportEverything(int)
{
    return true;
}
} // namespace

// Jobs take 64 sprites each: four blocks of 64 x 4 = 256 vertices and a last one of 44 x 4 = 176,
// together 1200 vertices. The index count is 300 x 6 = 1800. However many blocks write the
// vertices, one draw must come out.
TEST_F(RendererDrawTest, ThreeHundredSpritesMakeFiveJobBlocksAndOneDraw)
{
    Sprite* sprite = NewSprite(4);
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 300; ++i)
        renderers.push_back(NewSpriteRenderer(sprite, Vector3f(float(i), 0.0f, 0.0f)));
    m_Queue.Clear();
    // The nodes are written by index, so the array needs its full size before the loop. The resize
    // leaves them uninitialised, and the node count is set only after every slot has been filled.
    m_Queue.m_Nodes.resize_uninitialized(renderers.size());
    m_Pages.Init(m_Queue.m_Allocator);
    for (std::size_t i = 0; i < renderers.size(); ++i)
        ASSERT_EQ(renderers[i]->FlattenToRenderNode(m_Queue.GetNodes(), {renderers[i], 0.0f, std::uint32_t(i), &m_Pages}),
                  std::uint32_t(i));
    m_Queue.m_NodeCount = int(renderers.size());

    DrawAllBatched(PassReading({kPosition, kColor, kUV0}));
    ASSERT_EQ(m_Device.jobRounds.size(), 1u);
    EXPECT_EQ(m_Device.jobRounds[0], (std::vector<std::uint32_t>{256, 256, 256, 256, 176}));
    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].vertexCount, 1200u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].indexCount, 1800u);
    // The last sprite's vertices sit at its place in the world.
    const DrawBuffersRange& range = m_Device.draws[0].ranges[0];
    const GfxVertexStream& stream = m_Device.lastStreams[0];
    float x;
    // Vertex 1196 is 299 x 4, the first corner of the last sprite. Finding it at 299 - 0.5 = 298.5
    // shows that the last job wrote to its own part of the buffer and that the node order was
    // kept.
    std::memcpy(&x, GfxDeviceNull::GetBufferData(stream.buffer) + std::size_t(range.baseVertex + 1196) * stream.stride,
                4);
    EXPECT_EQ(x, 299.0f - 0.5f);
}

// 81 sprites make 81 x 400 = 32400 vertices; one more would give 32800 and pass the limit, so a
// second round takes the other 19, or 7600 vertices. The sprite of 33000 is over the limit by
// itself and still has to be drawn.
TEST_F(RendererDrawTest, LargeSpriteBatchesStayBelow32768Vertices)
{
    // 100 sprites of 400 vertices, and one sprite no batch can take.
    Sprite* sprite = NewSprite(400);
    Sprite* huge = NewSprite(33000);
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < 100; ++i)
        renderers.push_back(NewSpriteRenderer(sprite));
    renderers.push_back(NewSpriteRenderer(huge));
    m_Queue.Clear();
    m_Queue.m_Nodes.resize_uninitialized(renderers.size());
    m_Pages.Init(m_Queue.m_Allocator);
    for (std::size_t i = 0; i < renderers.size(); ++i)
        renderers[i]->FlattenToRenderNode(m_Queue.GetNodes(), {renderers[i], 0.0f, std::uint32_t(i), &m_Pages});
    m_Queue.m_NodeCount = int(renderers.size());

    DrawAllBatched(PassReading({kPosition, kColor, kUV0}));
    std::vector<std::uint32_t> drawnVertices;
    for (const DrawRecordingDevice::Draw& draw : m_Device.draws)
        drawnVertices.push_back(draw.ranges[0].vertexCount);
    // 81 sprites fill the first round, 19 the second; the huge sprite goes
    // alone.
    EXPECT_EQ(drawnVertices, (std::vector<std::uint32_t>{32400, 7600, 33000}));
}

TEST_F(RendererDrawTest, FlipXMirrorsInBothDrawPaths)
{
    Sprite* sprite = NewSprite(4);
    SpriteRenderer* renderer = NewSpriteRenderer(sprite, Vector3f(10.0f, 0.0f, 0.0f));
    renderer->SetFlipX(true);
    Flatten({renderer});
    const ChannelAssignments pass = PassReading({kPosition, kColor, kUV0});
    // The context stores only a pointer, so the pass must stay alive for as long as nodes are
    // drawn with it.
    m_Context.passChannels = &pass;
    // Alone, the vertices are only mirrored: the device's world matrix
    // places them.
    SpriteRenderer::DrawNode(m_Queue, 0, m_Context, 0);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    // Flipping turns the first corner's x from -0.5 into 0.5. The sprite's position of 10 must not
    // show up here, or the world matrix would apply it twice.
    EXPECT_EQ(ReadFirstVertex(m_Device).x, 0.5f);
    // Batched, they are written in world space.
    DrawAllBatched(pass);
    ASSERT_EQ(m_Device.draws.size(), 2u);
    // The same mirrored corner with the position added: 10 + 0.5.
    EXPECT_EQ(ReadFirstVertex(m_Device).x, 10.5f);

    // A mirroring scale never makes the renderer count as mirrored.
    renderer->GetGameObjectPtr()->QueryTransform()->SetLocalScale(Vector3f(-1.0f, 1.0f, 1.0f));
    // After the scale change the renderer is marked dirty and GetTransformInfo is called, so that
    // the up-to-date getter below has fresh values to return.
    renderer->SetTransformDirty();
    AABB bounds;
    renderer->GetTransformInfo(bounds);
    EXPECT_EQ(renderer->GetTransformInfoExpectUpToDate().transformType, 2u);
}

// The node is flattened once and drawn in both colour spaces, so the conversion has to happen when
// drawing and not when flattening. An sRGB value of 0.5 is about 0.214 in linear space. Alpha is
// not a colour and stays at 0.5 in both.
TEST_F(RendererDrawTest, SpriteColorsAreLinearInLinearSpace)
{
    Sprite* sprite = NewSprite(4);
    SpriteRenderer* renderer = NewSpriteRenderer(sprite);
    renderer->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    Flatten({renderer});
    const ChannelAssignments pass = PassReading({kPosition, kColor, kUV0});
    m_Context.passChannels = &pass;
    for (bool linear : {false, true})
    {
        s_Linear = linear;
        SetColorSpaceSource(&AnswerColorSpace, &SupportEverything);
        SpriteRenderer::DrawNode(m_Queue, 0, m_Context, 0);
        const ColorRGBA32 color = ColorRGBA32::FromUInt32(ReadFirstVertex(m_Device).color);
        // Colours are stored in bytes, and rounding to a byte can be off by up to half of 1/255,
        // about 0.002. The tolerance of 0.003 allows that and little more.
        EXPECT_NEAR(color.r / 255.0f, linear ? 0.214f : 0.5f, 0.003f) << linear;
        EXPECT_NEAR(color.a / 255.0f, 0.5f, 0.003f) << linear;
    }
    // The source is global state; left in place, it would go on answering for the tests that run
    // afterwards.
    SetColorSpaceSource(nullptr, nullptr);
}

// Two materials give a warning and no node, while a missing sprite gives no node in silence. The
// log is cleared in between so that the second half judges only its own messages.
TEST_F(RendererDrawTest, SpritesWithTwoMaterialsWarnAndAddNoNode)
{
    Sprite* sprite = NewSprite(4);
    SpriteRenderer* renderer = NewSpriteRenderer(sprite);
    renderer->SetMaterialCount(2);
    ScopedLogCapture log;
    Flatten({renderer});
    EXPECT_EQ(m_Queue.GetNodeCount(), 0);
    EXPECT_TRUE(log.Contains("Sprite has more than 1 material attached to its SpriteRenderer."));

    // Without a sprite there is no node either, and nothing is said.
    log.Clear();
    renderer->SetMaterialCount(1);
    renderer->SetSprite(0);
    Flatten({renderer});
    EXPECT_EQ(m_Queue.GetNodeCount(), 0);
    EXPECT_TRUE(log.GetMessages().empty());
}

// Runs the extraction through a job queue with one renderer that gives a node and one that only
// warns. The warning must arrive exactly once, and the rejected renderer must leave no gap in the
// queue.
TEST_F(RendererDrawTest, SpriteExtractionWarnsOnTheMainThread)
{
    JobQueue jobs(1, 256 * 1024, -1, "Extraction Test", "Extract Worker");
    Sprite* sprite = NewSprite(4);
    SpriteRenderer* plain = NewSpriteRenderer(sprite);
    SpriteRenderer* twoMaterials = NewSpriteRenderer(sprite);
    twoMaterials->SetMaterialCount(2);
    std::vector<RendererSceneEntry> entries;
    for (SpriteRenderer* renderer : {plain, twoMaterials})
        entries.push_back(RendererSceneEntry{renderer, 0, -1, 0, 0, 0, 0, 0, 0});
    const std::vector<std::int32_t> visible = {0, 1};
    RendererCullingList lists[kRendererListCount];
    VisibleIndexList visibleLists[kRendererListCount];
    // The lists point into the two vectors above, so both must stay alive and keep their size
    // until the extraction has been finished.
    lists[0] = {entries.data(), nullptr, 2};
    visibleLists[0] = {visible.data(), 2};

    ScopedLogCapture log;
    RenderNodeQueue queue(kMemRenderer);
    FinishRenderNodeExtraction(ScheduleRenderNodeExtraction(queue, lists, visibleLists, nullptr, 0, &jobs));
    // The assertion stops the test here if there is no node, since the lines below read node 0.
    ASSERT_EQ(queue.GetNodeCount(), 1);
    EXPECT_EQ(queue.GetNode(0).renderer, static_cast<BaseRenderer*>(plain));
    const auto* data = static_cast<const SpriteRenderNodeData*>(queue.GetNode(0).drawData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->renderData, sprite->GetRenderData().GetSharedRenderData());
    EXPECT_EQ(log.GetMessages().size(), 1u);
    queue.Clear();
    // Clearing the queue has to give back whatever the node held on the sprite's shared data. A
    // count above 1 would mean that a reference was left behind.
    EXPECT_EQ(sprite->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);
}

// The size comes from the sprite's rectangle and not from its vertices, which still form a 1x1
// square: 200 x 100 becomes 2 x 1, at 100 rectangle units to one world unit.
TEST_F(RendererDrawTest, ARectTransformAddedBesideASpriteTakesItsSizeAndPivot)
{
    Sprite* sprite = NewSprite(4);
    sprite->m_Rect = Rectf(0.0f, 0.0f, 200.0f, 100.0f);
    sprite->m_Offset = Vector2f(50.0f, 25.0f);
    GameObject& sized = NewSpriteRenderer(sprite)->GetGameObject();
    ASSERT_NE(nullptr, AddComponent(sized, UI::RectTransform::kClassID));
    const UI::RectTransform* rect = sized.QueryComponent<UI::RectTransform>();
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ(Vector2f(2.0f, 1.0f), rect->GetSizeDelta());
    // The bounds run from (-1.5, -0.75): the pivot lands on the sprite's own.
    EXPECT_FLOAT_EQ(0.75f, rect->GetPivot().x);
    // The pivot is the distance from the lower corner to the origin, divided by the size: 1.5 / 2
    // across and 0.75 / 1 up, both 0.75.
    EXPECT_FLOAT_EQ(0.75f, rect->GetPivot().y);

    // A renderer without a sprite gives a unit rectangle and keeps the pivot.
    GameObject& empty = CreateGameObject("Empty", {"Transform", "SpriteRenderer"});
    ASSERT_NE(nullptr, AddComponent(empty, UI::RectTransform::kClassID));
    rect = empty.QueryComponent<UI::RectTransform>();
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ(Vector2f(1.0f, 1.0f), rect->GetSizeDelta());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect->GetPivot());
}
