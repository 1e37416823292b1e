// Drawing canvases through a device that notes passes, sheets and draws:
// overlay canvases per display, nested canvases at their markers, passes
// outside batches, and the intermediate renderers of camera and world-space
// canvases.

#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/StandaloneRender.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Both programs are there because NotingDevice reads slot 1 of the program set to tell passes
// apart.
std::string PassSource()
{
    return "Pass { Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } }";
}

// Repeats one and the same pass text inside a single SubShader: with passes = 2 the result is
// Shader "name" { SubShader { Pass {...} Pass {...} } }. Since the texts are alike, only the
// program objects built from them can distinguish the passes.
std::string ShaderSource(const char* name, int passes)
{
    std::string body;
    for (int i = 0; i < passes; ++i)
        body += PassSource() + " ";
    return std::string("Shader \"") + name + "\" { SubShader { " + body + "} }";
}

// File-level because the finder installed in SetUp is a plain function pointer and cannot carry
// the fixture with it.
Shader* s_ErrorShader = nullptr;
// Answers for one file name and gives null for every other. The name asked for differs from the
// one inside the shader's own text, "Hidden/InternalErrorShader".
Shader* FindErrorShader(const char* name)
{
    return std::string(name) == "Internal-ErrorShader.shader" ? s_ErrorShader : nullptr;
}

// One event per pass applied, sheet handed over and draw; draws name their
// vertex buffer and first vertex.
class NotingDevice : public ProgramRecordingDevice
{
public:
    struct Draw
    {
        // Compared by address only, to tell which canvas a draw came from.
        GfxBuffer* vertexBuffer;
        std::uint32_t baseVertex;
    };

    // Notes the pass before handing on to the base, so the event stands ahead of whatever the pass
    // goes on to draw.
    void SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                              const void* preparedValues) override
    {
        events.push_back("pass" + std::to_string(ProgramNumber(programs.programs[1])));
        ProgramRecordingDevice::SetShadersThreadable(programs, parameters, preparedValues);
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override
    {
        events.push_back("sheet");
        ProgramRecordingDevice::SetShaderPropertiesCopied(properties);
    }
    // Notes the first stream and the first range alone, so a call needs at least one of each. A
    // call with several ranges would still count as one draw.
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssignments* channels) override
    {
        events.push_back("draw");
        draws.push_back(Draw{streams[0].buffer, ranges[0].baseVertex});
        ProgramRecordingDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration,
                                            channels);
    }
    void SetViewport(const RectInt& rect) override
    {
        viewports.push_back(rect);
        ProgramRecordingDevice::SetViewport(rect);
    }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        projections.push_back(matrix);
        ProgramRecordingDevice::SetProjectionMatrix(matrix);
    }
    // Empties the notes but keeps m_Programs, so a program has the same number before and after. A
    // test therefore cannot expect its first pass to be called "pass1".
    void Forget()
    {
        events.clear();
        draws.clear();
        viewports.clear();
        projections.clear();
    }

    std::vector<std::string> events;
    std::vector<Draw> draws;
    std::vector<RectInt> viewports;
    std::vector<Matrix4x4f> projections;

private:
    // Programs numbered in the order first seen.
    int ProgramNumber(const GpuProgram* program)
    {
        // A linear search by address: programs seen in the order A, B, A are numbered 1, 2, 1.
        for (std::size_t i = 0; i < m_Programs.size(); ++i)
            if (m_Programs[i] == program)
                return int(i) + 1;
        m_Programs.push_back(program);
        return int(m_Programs.size());
    }
    std::vector<const GpuProgram*> m_Programs;
};

int TwoDisplays()
{
    return 2;
}

// Answers for index 1 only. For any other index it returns false and leaves width and height
// unwritten, so display 0 keeps the size it has without this callback.
bool SecondDisplaySize(int index, int* width, int* height)
{
    if (index != 1)
        return false;
    *width = 300;
    *height = 150;
    return true;
}

class CanvasDrawingTest : public UITest
{
protected:
    // StartWorld takes the place of UITest::SetUp here, so that the world runs on m_Noting. It
    // comes first because the mapper, shaders and material below are objects of that world.
    void SetUp() override
    {
        StartWorld(m_Noting, ShaderClasses::Engine);
        InstallShaderAssetHooks();
        m_Mapper = ProduceObject<ScriptMapper>();
        SetGlobalManager(ManagerContext::kScriptMapper, m_Mapper);
        // Set before the finder is installed, so that FindErrorShader has a shader to give from
        // its first call on.
        s_ErrorShader = NewShader(ShaderSource("Hidden/InternalErrorShader", 1));
        SetBuiltinShaderFinder(&FindErrorShader);
        CreateGlobalShaderPassContext();
        m_Material = MakeMaterial(1);
    }
    // Undoes SetUp around the base's teardown: the pass context, the pending shader resets and the
    // mapper's manager slot go while the world still stands, the default shader after it. The
    // finder, s_ErrorShader and the shell callbacks outlive the fixture, so they are put back by
    // hand or the next test would inherit them.
    void TearDown() override
    {
        DestroyGlobalShaderPassContext();
        Shader::ProcessPendingShaderResets();
        SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
        UITest::TearDown();
        Shader::UnloadDefaultShader();
        SetBuiltinShaderFinder(nullptr);
        s_ErrorShader = nullptr;
        SetApplicationShellCallbacks(ApplicationShellCallbacks{});
        SetShellDisplayRenderingSizeAt(nullptr);
    }

    static Shader* NewShader(const std::string& source)
    {
        auto* shader = ProduceObject<Shader>();
        shader->SetScriptAndRebuild(source);
        return shader;
    }
    // Makes a new shader and a new material on each call, so quads given materials from two calls
    // have different materials even when the pass counts match.
    Material* MakeMaterial(int passes)
    {
        return Material::CreateMaterial(NewShader(ShaderSource("Test/UI", passes)), 0);
    }

    UI::Canvas& OverlayCanvas(const char* name, int display = 0)
    {
        UI::Canvas& canvas = MakeCanvas(name);
        canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        canvas.SetTargetDisplay(display);
        return canvas;
    }
    // Walks the root canvases only; a nested canvas is reached through the update of its root.
    static void UpdateAll()
    {
        for (UI::Canvas* canvas : GetCanvasManager()->GetRootCanvases())
            canvas->UpdateBatches(false);
    }
    // Needs a canvas whose geometry has been built, since the shared buffer is dereferenced
    // without a check.
    static GfxBuffer* VertexBufferOf(UI::Canvas& canvas)
    {
        return canvas.GetBatchData().vertexBuffer->GetBuffer();
    }
    // Reads what the canvas code last left in the global pass context. The answer is -1 when the
    // property is absent, which differs from both values the tests expect, 4 and 8.
    static float ZTestMode()
    {
        const ShaderPropertySheet& sheet = GetGlobalShaderPassContext()->properties;
        const int position = sheet.Find(kShaderPropFloat, ShaderPropertyID::Lookup("orvan_GUIZTestMode"));
        // Find gives a position in the whole sheet while GetFloatValue counts within the floats,
        // hence the subtraction: with floats beginning at 3, position 5 is float 2.
        return position >= 0 ? sheet.GetFloatValue(position - sheet.GetKindBegin(kShaderPropFloat)) : -1.0f;
    }

    // Held by value, so the device lives as long as the fixture, through TearDown and the world's
    // end.
    NotingDevice m_Noting;
    ScriptMapper* m_Mapper = nullptr;
    Material* m_Material = nullptr;
};
} // namespace

TEST_F(CanvasDrawingTest, OverlayCanvasesDrawOnlyInTheirDisplaysPass)
{
    ApplicationShellCallbacks shell{};
    shell.displayCount = &TwoDisplays;
    // The shell must report two displays, and a size for the second, before the canvases are made
    // and updated, as the expected viewports and projections follow from those sizes.
    SetApplicationShellCallbacks(shell);
    SetShellDisplayRenderingSizeAt(&SecondDisplaySize);
    UI::Canvas& first = OverlayCanvas("first", 0);
    UI::Canvas& second = OverlayCanvas("second", 1);
    MakeQuad("a", ObjectOf(first), m_Material, Rectf(0, 0, 10, 10));
    MakeQuad("b", ObjectOf(second), m_Material, Rectf(0, 0, 10, 10));
    UpdateAll();

    struct Case
    {
        int display;
        UI::Canvas* drawn;
        float width, height;
    };
    // Display 0 has the 200 by 100 of the test world, display 1 the 300 by 150 of
    // SecondDisplaySize. With different sizes, a pass that used the wrong display's size would
    // fail.
    for (const Case& c : {Case{0, &first, 200, 100}, Case{1, &second, 300, 150}})
    {
        // Clears the other display's notes, so the counts below belong to this one call.
        m_Noting.Forget();
        GetCanvasManager()->DrawOverlayCanvases(c.display);
        ASSERT_EQ(1u, m_Noting.draws.size()) << c.display;
        EXPECT_EQ(VertexBufferOf(*c.drawn), m_Noting.draws[0].vertexBuffer) << c.display;
        ASSERT_FALSE(m_Noting.viewports.empty());
        EXPECT_EQ(int(c.width), m_Noting.viewports[0].width) << c.display;
        EXPECT_EQ(int(c.height), m_Noting.viewports[0].height) << c.display;
        Matrix4x4f expected;
        // The projection spans the display in pixels: at width 300, x = 0 lands on -1, x = 150 on
        // 0 and x = 300 on 1.
        expected.SetOrtho(0.0f, c.width, 0.0f, c.height, -1000.0f, 1000.0f);
        // The canvas's own transform is multiplied in on the right, so it acts on a vertex before
        // the projection does.
        expected = expected * TransformOf(*c.drawn).GetLocalToWorldMatrix();
        ASSERT_EQ(1u, m_Noting.projections.size());
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(expected.GetPtr()[i], m_Noting.projections[0].GetPtr()[i]) << c.display << " " << i;
        // Overlay drawing leaves 8 here, where PrepareWorldCanvases leaves 4.
        EXPECT_EQ(8.0f, ZTestMode());
    }
    m_Noting.Forget();
    // No canvas targets display 2, so the call must draw nothing instead of falling back to
    // another display's canvases.
    GetCanvasManager()->DrawOverlayCanvases(2);
    EXPECT_TRUE(m_Noting.draws.empty());
}

TEST_F(CanvasDrawingTest, PassesAreTheOuterLoopAndBatchesTheInner)
{
    Material* twoPasses = MakeMaterial(2);
    UI::Canvas& canvas = OverlayCanvas("canvas");
    // Clip rectangles that differ split the group into two batches.
    MakeQuad("a", ObjectOf(canvas), twoPasses, Rectf(0, 0, 10, 10)).EnableRectClipping(Rectf(0, 0, 5, 5));
    MakeQuad("b", ObjectOf(canvas), twoPasses, Rectf(20, 0, 10, 10)).EnableRectClipping(Rectf(0, 0, 6, 6));
    UpdateAll();
    ASSERT_EQ(2u, canvas.GetBatchData().batches.size());
    m_Noting.Forget();
    GetCanvasManager()->DrawOverlayCanvases(0);
    // The name is taken from the events because the number depends on the programs seen so far.
    // The check for an empty list keeps a failed draw from reading out of range before the
    // assertion below reports it.
    const std::string pass1 = m_Noting.events.empty() ? "" : m_Noting.events[0];
    ASSERT_EQ(10u, m_Noting.events.size());
    // Each pass leaves five events, itself and a sheet and a draw for each of two batches, so the
    // second pass begins at index 5 and the total is 10.
    const std::string pass2 = m_Noting.events[5];
    EXPECT_NE(pass1, pass2);
    EXPECT_EQ((std::vector<std::string>{pass1, "sheet", "draw", "sheet", "draw", pass2, "sheet", "draw", "sheet", "draw"}),
              m_Noting.events);
    // The first quad fills vertices 0 to 3, so the second batch starts at 4. The second pass goes
    // back to 0, since it draws the same geometry again.
    EXPECT_EQ(0u, m_Noting.draws[0].baseVertex);
    EXPECT_EQ(4u, m_Noting.draws[1].baseVertex);
    EXPECT_EQ(0u, m_Noting.draws[2].baseVertex);
}

TEST_F(CanvasDrawingTest, ANestedCanvasIsDrawnAtItsMarker)
{
    UI::Canvas& parent = OverlayCanvas("parent");
    MakeQuad("before", ObjectOf(parent), m_Material, Rectf(0, 0, 10, 10));
    UI::Canvas& nested = MakeCanvas("nested", &ObjectOf(parent));
    MakeQuad("inner", ObjectOf(nested), m_Material, Rectf(0, 0, 10, 10));
    // Has the material of "before", and would be free to share its batch were it not for the
    // nested canvas between them, which has to be drawn in sibling order.
    MakeQuad("after", ObjectOf(parent), m_Material, Rectf(40, 0, 10, 10));
    UpdateAll();
    m_Noting.Forget();
    GetCanvasManager()->DrawOverlayCanvases(0);
    ASSERT_EQ(3u, m_Noting.draws.size());
    // Parent, nested, parent: the parent's own draws are split around the marker, and the nested
    // canvas draws from a vertex buffer of its own.
    EXPECT_EQ(VertexBufferOf(parent), m_Noting.draws[0].vertexBuffer);
    EXPECT_EQ(VertexBufferOf(nested), m_Noting.draws[1].vertexBuffer);
    EXPECT_EQ(VertexBufferOf(parent), m_Noting.draws[2].vertexBuffer);
    // The nested canvas draws under its root's projection.
    ASSERT_EQ(3u, m_Noting.projections.size());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Noting.projections[0].GetPtr()[i], m_Noting.projections[1].GetPtr()[i]);
}

TEST_F(CanvasDrawingTest, AWorldCanvasGetsOneRendererPerGroupForEachCamera)
{
    Camera& near = *CreateGameObject("near", {"Camera"}).QueryComponent<Camera>();
    Camera& far = *CreateGameObject("far", {"Camera"}).QueryComponent<Camera>();
    UI::Canvas& world = MakeCanvas("world");
    // World space is the mode a new canvas starts in; the rest of the test depends on it, as no
    // mode is set here.
    ASSERT_EQ(UI::Canvas::kWorldSpace, world.GetRenderMode());
    // A second material gives the canvas a second group, and so a second renderer for each camera.
    Material* other = MakeMaterial(1);
    MakeQuad("a", ObjectOf(world), m_Material, Rectf(0, 0, 10, 10));
    MakeQuad("b", ObjectOf(world), other, Rectf(20, 0, 10, 10));
    // A negative order shows the bias in the sorting key: -3 + 32768 = 32765, or 0x7FFD, in the
    // low half. The bias makes negative orders sort below positive ones when keys are compared as
    // unsigned numbers.
    world.SetSortingOrder(-3);
    UpdateAll();
    GetCanvasManager()->PrepareWorldCanvases();
    EXPECT_EQ(4.0f, ZTestMode());
    for (Camera* camera : {&near, &far})
    {
        IntermediateRenderers& list = camera->GetIntermediateRenderers();
        ASSERT_EQ(2u, list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            auto* renderer = static_cast<CanvasBatchIntermediateRenderer*>(list.GetEntries()[i].renderer);
            EXPECT_EQ(kRendererCanvasBatch, renderer->GetRendererType());
            // The renderer holds the canvas's shared buffer itself, not a copy of the geometry.
            EXPECT_EQ(world.GetBatchData().vertexBuffer, renderer->GetVertexBuffer());
            EXPECT_EQ(1u, renderer->GetSubDraws().size());
            // Layer value 0 with bit 15 inverted, order -3 + 32768.
            EXPECT_EQ(0x80007FFDu, renderer->GetSortingKey());
        }
    }
    // Running numbers go on across cameras within the pass.
    auto sortValue = [](Camera& camera, std::size_t i) {
        return static_cast<CanvasBatchIntermediateRenderer*>(camera.GetIntermediateRenderers().GetEntries()[i].renderer)
            ->GetSortValue();
    };
    std::vector<std::uint16_t> values = {sortValue(near, 0), sortValue(near, 1), sortValue(far, 0), sortValue(far, 1)};
    // Sorted because only the set of numbers matters: two cameras with two groups each take 1 to 4
    // without gaps or repeats, whichever camera is filled first.
    std::sort(values.begin(), values.end());
    EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3, 4}), values);

    // When the canvas goes, its renderers let go of its buffers.
    auto* renderer = static_cast<CanvasBatchIntermediateRenderer*>(near.GetIntermediateRenderers().GetEntries()[0].renderer);
    // The renderer was fetched beforehand and stays in the camera's list, so it outlives the
    // canvas and can be looked at afterwards.
    DestroyGameObject(ObjectOf(world));
    EXPECT_EQ(nullptr, renderer->GetVertexBuffer());
    EXPECT_TRUE(renderer->GetSubDraws().empty());
    near.ClearIntermediateRenderers();
    far.ClearIntermediateRenderers();
}

TEST_F(CanvasDrawingTest, ACameraCanvasWithoutItsCameraFallsBackToOverlay)
{
    Camera& camera = *CreateGameObject("camera", {"Camera"}).QueryComponent<Camera>();
    UI::Canvas& canvas = MakeCanvas("canvas");
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    MakeQuad("a", ObjectOf(canvas), m_Material, Rectf(0, 0, 10, 10));
    UpdateAll();
    GetCanvasManager()->PrepareCameraCanvases();
    // The scene has a camera, but the canvas does not name it, so nothing may be added to it.
    EXPECT_EQ(0u, camera.GetIntermediateRenderers().size());
    m_Noting.Forget();
    GetCanvasManager()->DrawOverlayCanvases(0);
    EXPECT_EQ(1u, m_Noting.draws.size());

    // Naming the camera moves the canvas from one path to the other: one renderer on the camera
    // and no overlay draw, so it is never drawn twice.
    canvas.SetCamera(&camera);
    UpdateAll();
    GetCanvasManager()->PrepareCameraCanvases();
    EXPECT_EQ(1u, camera.GetIntermediateRenderers().size());
    m_Noting.Forget();
    GetCanvasManager()->DrawOverlayCanvases(0);
    EXPECT_TRUE(m_Noting.draws.empty());
    // Emptied so that the count after the next preparation starts from zero.
    camera.ClearIntermediateRenderers();

    // A stand-alone render of that camera adds it too, enabled or not.
    camera.SetEnabled(false);
    GetCanvasManager()->PrepareCanvasesForCamera(camera);
    EXPECT_EQ(1u, camera.GetIntermediateRenderers().size());
    camera.ClearIntermediateRenderers();
}

TEST_F(CanvasDrawingTest, EachDefaultMaterialIsMadeOnceWithItsShaderOrTheErrorShader)
{
    Shader* uiDefault = NewShader(ShaderSource("UI/Default", 1));
    m_Mapper->AddShader(uiDefault, "UI/Default");
    Material* material = UI::Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(nullptr, material);
    // The second call must return the very same material, not an equal one.
    EXPECT_EQ(material, UI::Canvas::GetDefaultCanvasMaterial());
    EXPECT_STREQ("Default UI Material", material->GetName());
    EXPECT_EQ(uiDefault, material->GetShader());
    EXPECT_EQ(61, material->GetHideFlags());

    // No shader was added to m_Mapper for this material, so it gets s_ErrorShader. It is still a
    // material of its own, kept between calls like the first.
    Material* etc1 = UI::Canvas::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(nullptr, etc1);
    EXPECT_EQ(etc1, UI::Canvas::GetETC1SupportedCanvasMaterial());
    EXPECT_NE(material, etc1);
    EXPECT_STREQ("ETC1 Supported UI Material", etc1->GetName());
    EXPECT_EQ(s_ErrorShader, etc1->GetShader());
}

TEST_F(CanvasDrawingTest, AStandAloneRenderBatchesAndDrawsItsCamerasCanvas)
{
    Camera& camera = *CreateGameObject("camera", {"Camera"}).QueryComponent<Camera>();
    UI::Canvas& canvas = MakeCanvas("canvas");
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    canvas.SetCamera(&camera);
    MakeQuad("a", ObjectOf(canvas), m_Material, Rectf(0, 0, 10, 10));
    // Nothing batched the canvas this frame: the render itself must.
    CreateJobQueue(1);
    m_Noting.Forget();
    StandaloneRender(camera, 0, nullptr, std::string());
    // The queue goes before the results are read, and before TearDown takes the world down.
    DestroyJobQueue();
    // No UpdateAll was called, so a vertex buffer can exist only if the render built it.
    ASSERT_NE(nullptr, canvas.GetBatchData().vertexBuffer);
    const GfxBuffer* vertices = VertexBufferOf(canvas);
    // Counts the draws from this canvas's buffer alone, so other draws made by the render do not
    // matter.
    EXPECT_EQ(1, std::count_if(m_Noting.draws.begin(), m_Noting.draws.end(),
                               [&](const NotingDevice::Draw& draw) { return draw.vertexBuffer == vertices; }));
    camera.ClearIntermediateRenderers();
}
