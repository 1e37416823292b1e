// The GUI layer on the recording device: which registered elements are drawn
// in which order, which one a screen position hits, the rectangles that
// DrawGUITexture writes into the dynamic vertex buffer and the "_MainTex"
// scale of padded textures.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Meshes/GenericDynamicVBO.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/GUILayer/GUILayer.h"
#include "Runtime/RenderLoops/GUILayer/GUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ScreenTestSupport.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Labels in the order the elements were drawn. It is global because the elements are created by
// the object model and have no link to the fixture; SetUp empties it.
std::vector<std::string> s_Drawn;

// An element that draws nothing and only logs its label, with a fixed screen rectangle that
// ignores the camera's. Label and rectangle are public so that tests can change them after
// registration.
class TestGUIElement : public GUIElement
{
    ORVAN_OBJECT_CLASS(TestGUIElement, GUIElement, 331, "TestGUIElement", false)

public:
    void RenderGUIElement(const Rectf&) override
    {
        // The suffix records the device state at the moment of drawing, so an expected list of
        // bare labels also proves that sRGB writes were off.
        s_Drawn.push_back(label + (GetGfxDevice()->GetSRGBWrite() ? "+srgb" : ""));
    }
    Rectf GetGUIElementScreenRect(const Rectf&) override { return rect; }
    void AddToManager() override {}
    void RemoveFromManager() override {}

    std::string label;
    Rectf rect;

protected:
    explicit TestGUIElement(MemoryLabel label) : GUIElement(label) {}
    ~TestGUIElement() override = default;
};

// What each chunk held when it was released, and how often one was drawn.
class CapturingVBO final : public GenericDynamicVBO
{
public:
    explicit CapturingVBO(GfxDevice& device) : GenericDynamicVBO(device, 1, 0, 0) {}
    void ReleaseChunk(DynamicVBOChunkHandle& handle, std::uint32_t vertexCount, std::uint32_t indexCount) override
    {
        // The copy is taken before the base class releases the chunk, since the mapped memory need
        // not stay readable afterwards.
        const auto* vertices = static_cast<const GUITextureVertex*>(handle.vertexPointer);
        lastVertices.assign(vertices, vertices + vertexCount);
        lastIndices.assign(handle.indexPointer, handle.indexPointer + indexCount);
        ++released;
        GenericDynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssignments* channels, std::uint32_t available,
                   VertexDeclaration* declaration, const ChunkDrawRange* ranges, int rangeCount) override
    {
        ++draws;
        GenericDynamicVBO::DrawChunk(handle, channels, available, declaration, ranges, rangeCount);
    }

    std::vector<GUITextureVertex> lastVertices;
    std::vector<std::uint16_t> lastIndices;
    int released = 0;
    int draws = 0;
};

class GUIDevice final : public RecordingGfxDevice
{
public:
    // Keeps a second pointer to the buffer for the tests. It stays null until a dynamic buffer is
    // requested, so a test that may draw nothing has to check it first.
    DynamicVBO* CreateDynamicVBO() override { return vbo = new CapturingVBO(*this); }
    CapturingVBO* vbo = nullptr;
};

std::string ReadShader(const char* file)
{
    // A file that cannot be opened gives an empty string here, not an error.
    std::ifstream in(std::string(ORVAN_SHADER_SOURCES) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GUILayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the device is in place before the vertex formats are created, and the
        // test class is registered before the object model starts, so that Produce can make it by
        // class id. Without the vertex formats DrawGUITexture would return early and the rectangle
        // tests would find no chunk.
        RunInitCallbacks();
        SetGfxDevice(&m_Device);
        RegisterClassCallbacks(TestGUIElement::kClassID, &ObjectClass<TestGUIElement>::RegisterRTTI, nullptr,
                               nullptr, nullptr);
        StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine, ShaderClasses::Engine,
                         TextureClasses::Engine);
        StaticObjectRegistry::CreateVertexFormats();
        TextureIdMap::Initialize();
        InstallShaderAssetHooks();
        m_Mapper = ProduceObject<ScriptMapper>();
        SetGlobalManager(ManagerContext::kScriptMapper, m_Mapper);
        // The shader pass context is process-wide, so the fixture makes one only if there is none
        // and remembers that, and TearDown destroys only its own.
        if (GetGlobalShaderPassContext() == nullptr)
        {
            CreateGlobalShaderPassContext();
            m_MadeContext = true;
        }
        // Saved because the padding test changes the npot capability; TearDown puts the whole
        // record back for the tests that follow.
        m_Caps = GetGraphicsCaps();
        s_Drawn.clear();
    }
    void TearDown() override
    {
        // The mapper leaves the manager slot before the object model stops, so the slot does not
        // point at a destroyed object. The device goes last, because the steps before it may still
        // use it.
        SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
        GetGraphicsCaps() = m_Caps;
        StopObjectModel();
        TextureIdMap::Uninitialize();
        if (m_MadeContext)
            DestroyGlobalShaderPassContext();
        SetGfxDevice(nullptr);
    }

    GUILayer& MakeCamera()
    {
        GameObject& gameObject = CreateGameObject("Camera", {"Transform", "Camera", "GUILayer"});
        return *gameObject.QueryComponent<GUILayer>();
    }

    // Builds an element whose depth is its transform's z and whose layer is its game object's. The
    // registration is only queued: the element is neither drawn nor hit until Render or
    // ApplyPendingChanges runs.
    TestGUIElement& AddElement(const char* label, float z, std::uint32_t layer, Rectf rect = Rectf())
    {
        GameObject& gameObject = CreateGameObject(label, {"Transform"});
        gameObject.SetLayer(layer);
        gameObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        auto* element = static_cast<TestGUIElement*>(
            Produce(TestGUIElement::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        element->label = label;
        element->rect = rect;
        gameObject.AddComponentInternal(*element);
        GUIElementRegistry::AddElement(element->GetInstanceID());
        return *element;
    }

    Shader* BakeGUIShader()
    {
        BakedShader baked;
        std::string reason;
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
        // returns void. The baker's reason is printed on failure.
        EXPECT_TRUE(BakeShaderSource(ReadShader("Internal-GUITexture.shader"), baked, &reason)) << reason;
        auto* shader = ProduceObject<Shader>();
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        return shader;
    }

    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = ProduceObject<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, TextureFormat::RGBA32, 0, 1, 1, nullptr));
        return texture;
    }

    GUIDevice m_Device;
    ScriptMapper* m_Mapper = nullptr;
    bool m_MadeContext = false;
    GraphicsCaps m_Caps;
    ScopedTestScreen m_Screen;
};
} // namespace

// Drawing goes by rising z, so "near" at 1 comes before "far" at 2 although it was added later.
// "near" sits in layer 2, which shows that the layer HitTest skips is still drawn.
TEST_F(GUILayerTest, RenderAppliesThePendingChangesAndDrawsBackToFrontInTheMaskWithSRGBOff)
{
    GUILayer& layer = MakeCamera();
    AddElement("far", 2.0f, 0);
    AddElement("near", 1.0f, 2);
    AddElement("hidden", 0.0f, 5);
    TestGUIElement& removed = AddElement("removed", 0.5f, 0);
    // Add and remove wait in the same queue, so this only works if the changes are applied in
    // request order.
    GUIElementRegistry::RemoveElement(removed.GetInstanceID());
    // An id that resolves to nothing is skipped.
    GUIElementRegistry::AddElement(987654);
    layer.GetGameObject().QueryComponent<Camera>()->SetCullingMask(~(1u << 5));
    m_Device.SetSRGBWrite(true);

    // Nothing is registered before the render. Afterwards five additions less one removal leave 4,
    // and that includes the masked element and the id that resolves to nothing: the count is of
    // ids, not of drawable elements.
    EXPECT_EQ(GUIElementRegistry::GetRegisteredCount(), 0);
    layer.Render();
    EXPECT_EQ(GUIElementRegistry::GetRegisteredCount(), 4);
    EXPECT_EQ(s_Drawn, (std::vector<std::string>{"near", "far"}));
    // The device had sRGB writes on before the render, so the state must be restored and not just
    // left off.
    EXPECT_TRUE(m_Device.GetSRGBWrite());
}

TEST_F(GUILayerTest, HitTestTakesTheGreatestDepthInsideHalfOpenRectanglesAndSkipsLayerTwo)
{
    GUILayer& layer = MakeCamera();
    TestGUIElement& low = AddElement("low", 1.0f, 0, Rectf(10, 10, 20, 20));
    TestGUIElement& high = AddElement("high", 2.0f, 0, Rectf(10, 10, 20, 20));
    // It has the greatest z and covers the whole 640 x 480 area, so it would win every hit inside
    // it if layer 2 were not skipped.
    AddElement("ignored", 5.0f, 2, Rectf(0, 0, 640, 480));
    TestGUIElement& first = AddElement("first", 3.0f, 0, Rectf(100, 100, 10, 10));
    TestGUIElement& second = AddElement("second", 3.0f, 0, Rectf(100, 100, 10, 10));
    // Instance ids need not rise with creation order, so the expected winner is worked out from
    // the ids themselves.
    TestGUIElement* lowestID = first.GetInstanceID() < second.GetInstanceID() ? &first : &second;
    // Registered only by the next render: not hit yet.
    EXPECT_EQ(layer.HitTest(Vector2f(15, 15)), nullptr);
    // Applies the queue directly, so the test needs no render.
    GUIElementRegistry::ApplyPendingChanges();

    EXPECT_EQ(layer.HitTest(Vector2f(15, 15)), &high);
    EXPECT_EQ(layer.HitTest(Vector2f(10, 10)), &high);  // left and bottom edges hit
    EXPECT_EQ(layer.HitTest(Vector2f(30, 15)), nullptr); // right edge does not
    EXPECT_EQ(layer.HitTest(Vector2f(15, 30)), nullptr); // nor the top edge
    EXPECT_EQ(layer.HitTest(Vector2f(105, 105)), lowestID); // equal depth: the lowest id
    EXPECT_EQ(layer.HitTest(Vector2f(300, 300)), nullptr); // only the layer 2 element covers it
    // Outside the viewport nothing is hit, even under an element.
    low.rect = Rectf(-100, -100, 1000, 1000);
    EXPECT_EQ(layer.HitTest(Vector2f(-1, 15)), nullptr);
    // The point lies outside "high", which spans 10 to 30, so the enlarged "low" is the only
    // candidate left.
    EXPECT_EQ(layer.HitTest(Vector2f(50, 50)), &low);
}

TEST_F(GUILayerTest, PlainRectanglesRoundToPixelsAndDrawTwoTriangles)
{
    // The null material below makes DrawGUITexture look the built-in shader up by this name, so it
    // has to be in the mapper before the first draw.
    m_Mapper->AddShader(BakeGUIShader(), "Hidden/Internal-GUITexture");
    Texture2D* texture = MakeTexture(64, 64);
    // The expected edges are the rounded sums. In the first case the right edge is 10.4 + 20.2 =
    // 30.6, so 31. In the second, x -0.5 rounds up to 0, the right edge 3.5 to 4, y 2.6 to 3 and
    // the far y edge 3.8 to 4.
    const struct
    {
        Rectf rect;
        float left, right, bottom, top;
    } cases[] = {
        {Rectf(10.4f, 5.0f, 20.2f, 10.0f), 10.0f, 31.0f, 5.0f, 15.0f},
        {Rectf(-0.5f, 2.6f, 4.0f, 1.2f), 0.0f, 4.0f, 3.0f, 4.0f},
    };
    for (const auto& c : cases)
    {
        DrawGUITexture(c.rect, texture, 0xFF00FF00u, nullptr);
        CapturingVBO& vbo = *m_Device.vbo;
        ASSERT_EQ(vbo.lastVertices.size(), 4u);
        EXPECT_EQ(vbo.lastIndices, (std::vector<std::uint16_t>{0, 2, 1, 1, 2, 3}));
        // Vertices 0 and 3 are opposite corners, so together they fix all four edges. Vertex 0 has
        // the larger y and texture coordinate (0, 0), and that larger y is what the table calls
        // top.
        const GUITextureVertex& a = vbo.lastVertices[0];
        const GUITextureVertex& d = vbo.lastVertices[3];
        EXPECT_EQ(a.x, c.left);
        EXPECT_EQ(a.y, c.top);
        EXPECT_EQ(d.x, c.right);
        EXPECT_EQ(d.y, c.bottom);
        EXPECT_EQ(a.u, 0.0f);
        EXPECT_EQ(a.v, 0.0f);
        EXPECT_EQ(d.u, 1.0f);
        EXPECT_EQ(d.v, 1.0f);
        EXPECT_EQ(a.color, 0xFF00FF00u);
        EXPECT_EQ(a.z, 0.0f);
    }
    // The built-in material has one pass: one draw per call.
    EXPECT_EQ(m_Device.vbo->draws, 2);
}

TEST_F(GUILayerTest, BordersCutANineSliceGridOfSixteenVerticesAndEighteenTriangles)
{
    Material* material = Material::CreateMaterial(BakeGUIShader(), 0);
    Texture2D* texture = MakeTexture(64, 32);
    // The borders are left 4, right 0, top 8 and bottom 2. One nonzero border is enough for the
    // grid, and the zero right border leaves the last column without width: x is 100 twice.
    DrawGUITexture(Rectf(0, 0, 100, 50), texture, Rectf(0, 0, 1, 1), 4, 0, 8, 2, 0xFFFFFFFFu, 1.0f, material);
    CapturingVBO& vbo = *m_Device.vbo;
    ASSERT_EQ(vbo.lastVertices.size(), 16u);
    ASSERT_EQ(vbo.lastIndices.size(), 54u);
    EXPECT_EQ(vbo.lastIndices,
              std::vector<std::uint16_t>(std::begin(kGUITextureNineSliceIndices), std::end(kGUITextureNineSliceIndices)));
    // The inner cuts are 4 / 64 across; down the rows, y goes from 50 to 50 - 2 = 48 and then to 0
    // + 8 = 8, while v goes to 2 / 32 and 1 - 8 / 32 = 0.75.
    const float xs[4] = {0, 4, 100, 100};
    const float us[4] = {0, 0.0625f, 1, 1};
    const float ys[4] = {50, 48, 8, 0};
    const float vs[4] = {0, 2.0f / 32.0f, 1.0f - 8.0f / 32.0f, 1};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            const GUITextureVertex& v = vbo.lastVertices[std::size_t(4 * r + c)];
            // Positions are whole numbers and compared exactly; texture coordinates come from
            // divisions and are compared with a small tolerance.
            EXPECT_EQ(v.x, xs[c]) << r << "," << c;
            EXPECT_FLOAT_EQ(v.u, us[c]) << r << "," << c;
            EXPECT_EQ(v.y, ys[r]) << r << "," << c;
            EXPECT_FLOAT_EQ(v.v, vs[r]) << r << "," << c;
        }
    }
    // The material's own copy carries the texture.
    ShaderPropertySheet& sheet = const_cast<SharedMaterialData*>(material->GetSharedMaterialData())->properties;
    std::int32_t mainTex = -1;
    ShaderPropertyID::Init(mainTex, "_MainTex");
    ASSERT_NE(sheet.FindTexture(mainTex), nullptr);
    EXPECT_EQ(material->GetTexture(mainTex), nullptr); // saved properties untouched
}

TEST_F(GUILayerTest, ANullTextureLogsAndDrawsNothing)
{
    ScopedLogCapture log;
    DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, 0xFFFFFFFFu, nullptr);
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
    // Either no buffer was ever requested or no chunk was released from it; both mean that nothing
    // was drawn.
    EXPECT_TRUE(m_Device.vbo == nullptr || m_Device.vbo->released == 0);
}

TEST_F(GUILayerTest, PaddedTexturesThatCannotBeSampledAtTheirSizeShowOnlyTheirData)
{
    std::int32_t mainTex = -1;
    ShaderPropertyID::Init(mainTex, "_MainTex");
    const struct
    {
        int npot;
        float scaleX, scaleY;
    } cases[] = {{0, 0.78125f, 0.9375f}, {2, 1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        // Set before the texture is made, so that both its creation and the scale calculation run
        // under this capability.
        GetGraphicsCaps().npot = c.npot;
        Texture2D* texture = MakeTexture(100, 60);
        ShaderPropertySheet sheet(kMemTempAlloc);
        SetGUIMainTexture(sheet, texture);
        std::int32_t mainTexST = -1;
        ShaderPropertyID::Init(mainTexST, "_MainTex_ST");
        // Scale and offset lie in one vector, scale in the first two floats and offset in the last
        // two. The offset is asserted before it is used to read from the sheet.
        const int offset = sheet.FindVectorOffset(mainTexST);
        ASSERT_GE(offset, 0);
        const auto* st = reinterpret_cast<const float*>(sheet.GetValueAt(std::uint32_t(offset)));
        EXPECT_FLOAT_EQ(st[0], c.scaleX) << c.npot;
        EXPECT_FLOAT_EQ(st[1], c.scaleY) << c.npot;
        EXPECT_EQ(st[2], 0.0f);
        EXPECT_EQ(st[3], 0.0f);
    }
}
