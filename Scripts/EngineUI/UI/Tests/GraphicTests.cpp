// Graphics over real objects: the vertex helper's streams, mesh effects,
// the dirty-and-rebuild cycle, stencil masks and their shared materials,
// and the graphic ray caster.

#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/GraphicRaycaster.h"
#include "Scripts/EngineUI/UI/MeshEffects.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

namespace EngineUITests
{
    using namespace OrvanEngine::UI;
    using OrvanEngine::Color;
    using OrvanEngine::Color32;
    using OrvanEngine::UIVertex;
    using OrvanEngine::Vector3;

    namespace
    {
        using VertexList = System::Collections::Generic::List<UIVertex>;

        // Corners run bottom left, top left, top right, bottom right, with texture coordinates
        // from 0 to 1 in the same order. Several checks below pick a corner by its index, so this
        // order must stay as it is.
        void AddQuad(const Ref<VertexHelper>& vh, Color32 color)
        {
            // Read before the first add, so that both triangles point at this quad's own corners.
            // With 4 vertices already in the helper, start is 4 and the triangles are 4, 5, 6 and
            // 6, 7, 4.
            const std::int32_t start = vh->get_currentVertCount();
            vh->AddVert(Vector3(0, 0, 0), color, Vector2(0, 0));
            vh->AddVert(Vector3(0, 10, 0), color, Vector2(0, 1));
            vh->AddVert(Vector3(10, 10, 0), color, Vector2(1, 1));
            vh->AddVert(Vector3(10, 0, 0), color, Vector2(1, 0));
            vh->AddTriangle(start, start + 1, start + 2);
            vh->AddTriangle(start + 2, start + 3, start);
        }

        // Tells whether the action raised a scripting exception. Other C++ exceptions are not
        // caught here and go on to the test framework, which reports them as failures.
        bool Raises(const std::function<void()>& action)
        {
            try
            {
                action();
            }
            catch (const ThrownScriptingException&)
            {
                return true;
            }
            return false;
        }

        // A canvas root holding a quad graphic of that size.
        struct QuadScene
        {
            Ref<RectTransform> root;
            Ref<OrvanEngine::Canvas> canvas;
            Ref<TestQuad> quad;
        };
        // Makes a fresh 200 by 200 canvas with one graphic below it. The references come back
        // together, so a test can change the root, the canvas or the quad after the build.
        QuadScene BuildQuad(Vector2 size)
        {
            QuadScene s;
            s.root = LayoutTest::NewRect("canvas", nullptr, Vector2(200.0f, 200.0f));
            s.canvas = s.root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            const Ref<RectTransform> rect = LayoutTest::NewRect("quad", s.root, size);
            rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
            s.quad = rect->get_gameObject()->AddComponent<TestQuad>();
            return s;
        }
    }

    TEST_F(LayoutTest, VertexHelperStreamsAndTheVertexLimit)
    {
        const Ref<VertexHelper> vh = VertexHelper::New();
        vh->AddVert(Vector3(1, 2, 3), Color32(1, 2, 3, 4), Vector2(5, 6));
        UIVertex v{};
        vh->PopulateUIVertex(v, 0);
        // This AddVert takes no normal, tangent or second coordinates, so the values read back are
        // the helper's defaults: a normal along -z, a tangent along +x with a w of -1, and zeros.
        EXPECT_EQ(v.normal.z, -1.0f);
        EXPECT_EQ(v.tangent.x, 1.0f);
        EXPECT_EQ(v.tangent.w, -1.0f);
        EXPECT_EQ(v.uv1.x + v.uv1.y, 0.0f);
        vh->Clear();
        AddQuad(vh, Color32(255, 255, 255, 255));
        const auto stream = Scripting::NewList<UIVertex>();
        vh->GetUIVertexStream(stream);
        // The stream holds one vertex per index, not one per corner: the triangles 0, 1, 2 and 2,
        // 3, 0 turn 4 corners into 6 entries, with corners 0 and 2 present twice.
        ASSERT_EQ(stream->Count(), 6);
        // Read together, the two arrays give the corners in index order: (0,0), (0,10), (10,10),
        // then (10,10), (10,0), (0,0).
        const float expectedY[] = {0, 10, 10, 10, 0, 0};
        const float expectedX[] = {0, 0, 10, 10, 10, 0};
        for (std::int32_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ((*stream)[i].position.x, expectedX[i]) << i;
            EXPECT_EQ((*stream)[i].position.y, expectedY[i]) << i;
        }
        // Feeding the stream back replaces the helper's content: 6 vertices, not 4 + 6 = 10. The
        // repeated corners are not merged again, so vertices and indices come out equal in number.
        vh->AddUIVertexTriangleStream(stream);
        EXPECT_EQ(vh->get_currentVertCount(), 6);
        EXPECT_EQ(vh->get_currentIndexCount(), 6);

        // 64999 vertices fill a mesh; 65000 are refused and leave it cleared.
        const Ref<OrvanEngine::Mesh> mesh = OrvanEngine::Mesh::New();
        vh->Clear();
        for (std::int32_t i = 0; i < 64999; ++i)
            vh->AddVert(Vector3(float(i), 0, 0), Color32(0, 0, 0, 255), Vector2(0, 0));
        vh->FillMesh(mesh);
        EXPECT_EQ(mesh->get_vertexCount(), 64999);
        // One more vertex makes 65000. The mesh still holds 64999 from the fill before, so its
        // count of 0 afterwards shows that it is cleared before the helper refuses.
        vh->AddVert(Vector3(0, 0, 0), Color32(0, 0, 0, 255), Vector2(0, 0));
        EXPECT_TRUE(Raises([&] { vh->FillMesh(mesh); }));
        EXPECT_EQ(mesh->get_vertexCount(), 0);
        vh->Dispose();
    }

    // The effects are called by hand through ModifyMesh, with no canvas and no rebuild, so each
    // vertex count comes from one effect alone. The helper is cleared and given a new quad before
    // each.
    TEST_F(LayoutTest, ShadowsAndOutlinesCopyTheGeometry)
    {
        const Ref<RectTransform> rect = NewRect("effects", nullptr, Vector2(10.0f, 10.0f));
        const Ref<Shadow> shadow = rect->get_gameObject()->AddComponent<Shadow>();
        const Ref<VertexHelper> vh = VertexHelper::New();
        AddQuad(vh, Color32(10, 20, 30, 255));
        shadow->ModifyMesh(vh);
        // The shadow works on the expanded stream: 6 vertices for the quad's two triangles and 6
        // more for their copy.
        EXPECT_EQ(vh->get_currentVertCount(), 12);
        UIVertex copy{};
        UIVertex source{};
        // The copy takes the first six places and the source follows, so vertices 0 and 6 are the
        // same corner. Triangles earlier in a mesh are drawn first, which puts the shadow behind
        // its source.
        vh->PopulateUIVertex(copy, 0);
        vh->PopulateUIVertex(source, 6);
        // No distance has been set yet, so the offset of 1 to the right and 1 down is the effect's
        // default.
        EXPECT_EQ(copy.position.x, source.position.x + 1.0f);
        EXPECT_EQ(copy.position.y, source.position.y - 1.0f);
        EXPECT_EQ(copy.color.a, 127) << "half of 255";
        EXPECT_EQ(source.color.r, 10) << "the source keeps its colour";

        vh->Clear();
        AddQuad(vh, Color32(10, 20, 30, 255));
        const Ref<Outline> outline = NewRect("outline", nullptr, Vector2(10.0f, 10.0f))->get_gameObject()->AddComponent<Outline>();
        outline->ModifyMesh(vh);
        // An outline lays four copies beside the source: 6 + 4 * 6 = 30.
        EXPECT_EQ(vh->get_currentVertCount(), 30);
        outline->set_enabled(false);
        vh->Clear();
        AddQuad(vh, Color32(10, 20, 30, 255));
        outline->ModifyMesh(vh);
        // A count of 4, where expanding alone would give 6, shows that a disabled effect leaves
        // before it turns the quad into a stream.
        EXPECT_EQ(vh->get_currentVertCount(), 4) << "a disabled effect changes nothing";

        // Each axis is limited to 600 in size and keeps its sign, so 700 becomes 600 and -900
        // becomes -600.
        shadow->set_effectDistance(Vector2(700.0f, -900.0f));
        EXPECT_EQ(shadow->get_effectDistance().x, 600.0f);
        EXPECT_EQ(shadow->get_effectDistance().y, -600.0f);

        // Effect alpha 128 over a transparent vertex gives a transparent copy.
        const auto verts = Scripting::NewList<UIVertex>();
        UIVertex clear{};
        clear.color = Color32(0, 0, 0, 0);
        verts->Add(clear);
        // The range 0 to 1 covers the single vertex. The shadow takes over its place and the
        // source moves to the end, so index 0 is the one to check: 128 * 0 / 255 = 0.
        shadow->ApplyShadowZeroAlloc(verts, Color32(0, 0, 0, 128), 0, 1, 1.0f, 1.0f);
        ASSERT_EQ(verts->Count(), 2);
        EXPECT_EQ((*verts)[0].color.a, 0);
        shadow->set_useGraphicAlpha(false);
        // The range 1 to 2 picks the transparent source that the call before left at index 1. With
        // the graphic's alpha ignored, its place now holds the effect's own 128.
        shadow->ApplyShadowZeroAlloc(verts, Color32(0, 0, 0, 128), 1, 2, 1.0f, 1.0f);
        EXPECT_EQ((*verts)[1].color.a, 128);

        // Position as second coordinates writes even while disabled.
        const Ref<PositionAsUV1> uv1 = rect->get_gameObject()->AddComponent<PositionAsUV1>();
        uv1->set_enabled(false);
        vh->Clear();
        AddQuad(vh, Color32(0, 0, 0, 255));
        uv1->ModifyMesh(vh);
        UIVertex third{};
        // Vertex 2 is the top right corner at (10, 10), so both second coordinates must read 10.
        vh->PopulateUIVertex(third, 2);
        EXPECT_EQ(third.uv1.x, 10.0f);
        EXPECT_EQ(third.uv1.y, 10.0f);
    }

    TEST_F(LayoutTest, ColourChangesQueueOneRebuild)
    {
        QuadScene s = BuildQuad(Vector2(20.0f, 10.0f));
        // The first pass builds the mesh that the new graphic queued when it was added. That gives
        // the count of 1 on which the later checks build.
        OrvanEngine::Canvas::SendWillRenderCanvases();
        EXPECT_EQ(s.quad->populated, 1);
        // Both sets come before the pass. The second finds the graphic already queued, so the pass
        // builds once and uses the last colour.
        s.quad->set_color(Color(1.0f, 0.0f, 0.0f, 1.0f));
        s.quad->set_color(Color(0.0f, 1.0f, 0.0f, 1.0f));
        OrvanEngine::Canvas::SendWillRenderCanvases();
        EXPECT_EQ(s.quad->populated, 2) << "two sets, one rebuild";
        // The same green as the last set: the setter sees no difference and queues nothing, so the
        // next pass has no work.
        s.quad->set_color(Color(0.0f, 1.0f, 0.0f, 1.0f));
        OrvanEngine::Canvas::SendWillRenderCanvases();
        EXPECT_EQ(s.quad->populated, 2) << "an unchanged colour";
        EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(s.canvas)->get_Count(), 1);
        // A null canvas gives an empty list instead of a null one, so callers may read the count
        // without a check.
        EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(nullptr)->get_Count(), 0);

        // A negative width builds nothing yet still passes the modifiers.
        const Ref<PositionAsUV1> modifier = s.quad->get_gameObject()->AddComponent<PositionAsUV1>();
        (void)modifier;
        s.quad->get_rectTransform()->set_sizeDelta(Vector2(-5.0f, 10.0f));
        // Marked dirty directly, so the pass has a rebuild to do whatever the size change queues
        // by itself.
        s.quad->SetVerticesDirty();
        OrvanEngine::Canvas::SendWillRenderCanvases();
        // The count stays at 2 because a width of -5 keeps the quad from being asked for its mesh.
        // The worker mesh must still be emptied, or it would show the 4 vertices of the build
        // before.
        EXPECT_EQ(s.quad->populated, 2);
        EXPECT_EQ(Graphic::get_workerMesh()->get_vertexCount(), 0);
    }

    // The mesh modifiers found for a rebuild are kept for the next one: an
    // effect added or removed in between shows at once.
    TEST_F(LayoutTest, KeptMeshModifiersFollowEachChange)
    {
        QuadScene s = BuildQuad(Vector2(20.0f, 10.0f));
        // Forces one rebuild and reads its result from the worker mesh. That mesh is static and
        // shared by the graphics, so it must be read right after the pass; here the quad is the
        // only graphic that could have filled it.
        const auto rebuild = [&] {
            s.quad->SetVerticesDirty();
            OrvanEngine::Canvas::SendWillRenderCanvases();
            return Graphic::get_workerMesh()->get_vertexCount();
        };
        EXPECT_EQ(rebuild(), 4);
        // Added after a rebuild that found no effects: a list kept from that rebuild without a
        // refresh would still give 4.
        const Ref<Shadow> shadow = s.quad->get_gameObject()->AddComponent<Shadow>();
        EXPECT_EQ(rebuild(), 12);
        // The component stays on the object, so the return to 4 comes from its enabled state and
        // not from its absence.
        shadow->set_enabled(false);
        EXPECT_EQ(rebuild(), 4);
        shadow->set_enabled(true);
        EXPECT_EQ(rebuild(), 12);
        // The component is gone when this call returns, so the next rebuild must not reach it
        // through the kept list.
        OrvanEngine::Object::DestroyImmediate(shadow);
        EXPECT_EQ(rebuild(), 4);
    }

    // The raycast filters of each level up are kept between tests: a filter
    // added, removed, or cut off by a canvas sorting on its own shows at once.
    TEST_F(LayoutTest, KeptRaycastFiltersFollowEachChange)
    {
        QuadScene s = BuildQuad(Vector2(20.0f, 10.0f));
        const Vector2 point(100.0f, 100.0f);
        EXPECT_TRUE(s.quad->Raycast(point, nullptr));
        const Ref<OrvanEngine::CanvasGroup> group = s.root->get_gameObject()->AddComponent<OrvanEngine::CanvasGroup>();
        // The flag is set on the native object behind the wrapper. The cast is unchecked and holds
        // only because the pointer comes from a CanvasGroup.
        reinterpret_cast<UI::CanvasGroup*>(group->GetNativePointer())->SetBlocksRaycasts(false);
        // The group sits on the root, one level above the quad, so the refusal shows that the
        // filters of parents are asked as well.
        EXPECT_FALSE(s.quad->Raycast(point, nullptr));
        const Ref<OrvanEngine::Canvas> nested = s.quad->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
        // The nested canvas is on the quad's own object. Once it sorts on its own, the walk stops
        // there and never reaches the group on the root, though that group still blocks.
        nested->set_overrideSorting(true);
        EXPECT_TRUE(s.quad->Raycast(point, nullptr)) << "the walk ends at the sorting canvas";
        // With the nested canvas gone the walk reaches the root again. The kept filters must
        // follow this change too, although no filter was added or removed.
        OrvanEngine::Object::DestroyImmediate(nested);
        EXPECT_FALSE(s.quad->Raycast(point, nullptr));
        OrvanEngine::Object::DestroyImmediate(group);
        EXPECT_TRUE(s.quad->Raycast(point, nullptr));
    }

    TEST_F(LayoutTest, ACrossFadeFinishesAtTimeScaleZero)
    {
        QuadScene s = BuildQuad(Vector2(20.0f, 10.0f));
        GetTimeManager()->SetTimeScale(0.0f);
        // Scaled time stands still here, so the fade can finish only because the third argument
        // tells it to ignore the time scale. The fourth lets it change alpha too.
        s.quad->CrossFadeColor(Color(0.0f, 0.0f, 1.0f, 0.5f), 0.1f, true, true);
        // Twelve steps of 1/60 second make 0.2 seconds, twice the length of the fade, so it has
        // reached its end value.
        for (int i = 0; i < 12; ++i)
            scene.StepFrame(1.0 / 60.0);
        // Put back before the checks, because the time manager is reached through a global
        // accessor and tests that run later could otherwise find time stopped.
        GetTimeManager()->SetTimeScale(1.0f);
        const Color faded = s.quad->get_canvasRenderer()->GetColor();
        EXPECT_EQ(faded.b, 1.0f);
        EXPECT_EQ(faded.r, 0.0f);
        EXPECT_EQ(faded.a, 0.5f);
        // The target's red is 0, so a red of 1 here proves that the fade wrote to the renderer and
        // left the graphic alone.
        EXPECT_EQ(s.quad->get_color().r, 1.0f) << "the graphic's own colour stays";
    }

    namespace
    {
        // A stack of masks each holding the next, the last holding a quad.
        struct MaskStack
        {
            Ref<RectTransform> root;
            // Ordered from the outside in: masks[0] is a child of the canvas root, and the last
            // one is the quad's parent.
            std::vector<Ref<Mask>> masks;
            Ref<TestQuad> quad;
        };
        // Each new rectangle becomes the parent of the next, so the depth grows with the index. A
        // count of 2 gives canvas, mask, mask, quad.
        MaskStack BuildMasks(std::int32_t count)
        {
            MaskStack s;
            s.root = LayoutTest::NewRect("canvas", nullptr, Vector2(200.0f, 200.0f));
            s.root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            Ref<RectTransform> parent = s.root;
            for (std::int32_t i = 0; i < count; ++i)
            {
                const Ref<RectTransform> rect = LayoutTest::NewRect("mask", parent, Vector2(100.0f, 100.0f));
                rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
                // Every mask object carries a graphic of its own, which set_showMaskGraphic later
                // hides.
                rect->get_gameObject()->AddComponent<TestQuad>();
                s.masks.push_back(rect->get_gameObject()->AddComponent<Mask>());
                parent = rect;
            }
            const Ref<RectTransform> rect = LayoutTest::NewRect("quad", parent, Vector2(10.0f, 10.0f));
            rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
            s.quad = rect->get_gameObject()->AddComponent<TestQuad>();
            return s;
        }

        // Finds the entry by the identity of its material, not by equal settings. Null means that
        // no entry holds this material, as after its last Remove, so callers that need one must
        // check.
        Ref<StencilMaterial::MatEntry> EntryOf(const Ref<OrvanEngine::Material>& material)
        {
            const auto entries = StencilMaterial::Entries();
            for (std::int32_t i = 0; i < entries->Count(); ++i)
            {
                if ((*entries)[i]->customMat.Get() == material.Get())
                    return (*entries)[i];
            }
            return nullptr;
        }
    }

    // The same scene drawing through the OpenGL ES device with the baked
    // shaders: the UI shader and the canvases' depths exist there.
    class GraphicOnEngineTest : public testing::Test
    {
    protected:
        GraphicOnEngineTest() : scene(Options()) {}
        // The destructor's body runs before the members are destroyed, so the statics are reset
        // while the scene still exists.
        ~GraphicOnEngineTest() override { ResetEngineUIStatics(); }
        // Static, because the constructor calls it in its initialiser list, before any member
        // exists.
        static UiTestScene::Options Options()
        {
            UiTestScene::Options options;
            options.createHierarchy = false;
            options.engineDevice = true;
            options.screenWidth = 200;
            options.screenHeight = 200;
            return options;
        }
        UiTestScene scene;
    };

    TEST_F(GraphicOnEngineTest, StencilDepthsPickIdsAndMasks)
    {
        // The skip returns from the test, so nothing below runs without a device.
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        const Ref<OrvanEngine::Material> base = OrvanEngine::Canvas::GetDefaultCanvasMaterial();
        ASSERT_NE(base, nullptr);
        // The stencil settings go in as material properties. A shader without this one ends the
        // test here, before the checks on entries could fail in a less telling way.
        ASSERT_TRUE(base->HasProperty(Scripting::NewString("_Stencil")));
        struct Case
        {
            std::int32_t masks;
            std::int32_t id, readMask;
        };
        // A graphic under n masks is compared with the n lowest bits set, as id and read mask
        // alike: (1 << 1) - 1 = 1 and (1 << 2) - 1 = 3.
        for (const Case c : {Case{1, 1, 1}, Case{2, 3, 3}})
        {
            MaskStack s = BuildMasks(c.masks);
            const Ref<StencilMaterial::MatEntry> entry = EntryOf(s.quad->GetModifiedMaterial(base));
            ASSERT_NE(entry, nullptr) << c.masks;
            EXPECT_EQ(entry->stencilId, c.id);
            EXPECT_EQ(entry->readMask, c.readMask);
            EXPECT_EQ(entry->compareFunction, 3);
            EXPECT_EQ(entry->operation, 0);
            // Destroying the root takes the whole stack with it, so the next case builds its own
            // scene from nothing.
            OrvanEngine::Object::DestroyImmediate(s.root->get_gameObject());
        }
        MaskStack s = BuildMasks(3);
        const Ref<StencilMaterial::MatEntry> outer = EntryOf(s.masks[0]->GetModifiedMaterial(base));
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->stencilId, 1);
        EXPECT_EQ(outer->compareFunction, 8);
        const Ref<StencilMaterial::MatEntry> deep = EntryOf(s.masks[2]->GetModifiedMaterial(base));
        ASSERT_NE(deep, nullptr);
        // The third mask owns bit 1 << 2 = 4 and lies within the bits 1 and 2 of the masks around
        // it. It therefore reads 3, the bits already there, and writes 4 + 3 = 7.
        EXPECT_EQ(deep->stencilId, 7);
        EXPECT_EQ(deep->readMask, 3);
        EXPECT_EQ(deep->writeMask, 7);
        EXPECT_EQ(deep->operation, 2);
        // The unmask material takes the mask's own bit away again: its id is 7 - 4 = 3, the bits
        // of the outer masks. A colour mask of 0 keeps this step from showing on screen.
        const Ref<StencilMaterial::MatEntry> unmask = EntryOf(s.masks[2]->m_UnmaskMaterial);
        ASSERT_NE(unmask, nullptr);
        EXPECT_EQ(unmask->stencilId, 3);
        EXPECT_EQ(unmask->colorMask, 0);
        // The material has to be asked for again after the switch, since the entry found above
        // belongs to the earlier setting.
        s.masks[0]->set_showMaskGraphic(false);
        EXPECT_EQ(EntryOf(s.masks[0]->GetModifiedMaterial(base))->colorMask, 0) << "a hidden mask graphic";
    }

    TEST_F(GraphicOnEngineTest, SharedStencilCopiesDieWithTheirLastReference)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        const Ref<OrvanEngine::Material> base = OrvanEngine::Canvas::GetDefaultCanvasMaterial();
        ASSERT_NE(base, nullptr);
        ASSERT_TRUE(base->HasProperty(Scripting::NewString("_Stencil")));
        // Equal arguments share one material and raise its count to 2, so each Add needs a Remove
        // of its own.
        const Ref<OrvanEngine::Material> a = StencilMaterial::Add(base, 1, 0, 3, 15, 1, 0);
        const Ref<OrvanEngine::Material> b = StencilMaterial::Add(base, 1, 0, 3, 15, 1, 0);
        EXPECT_EQ(a, b);
        EXPECT_EQ(EntryOf(a)->count, 2);
        StencilMaterial::Remove(a);
        // The first Remove brings the count to 1 and the entry stays for the other user. The
        // second brings it to 0 and drops the entry.
        ASSERT_NE(EntryOf(a), nullptr);
        StencilMaterial::Remove(b);
        EXPECT_EQ(EntryOf(a), nullptr);
        // The frame step lets a destruction that waits for the end of the frame take place before
        // the check.
        scene.StepFrame();
        EXPECT_FALSE(OrvanEngine::Object::IsAlive(a.Get()));
        EXPECT_EQ(StencilMaterial::Add(base, 0, 0, 8, 15), base) << "nothing to change";

        MaskStack s = BuildMasks(9);
        // The capture has to be open before the call that logs.
        ScopedLogCapture log;
        // masks[8] lies under eight others, so its own bit would be 1 << 8 = 256, more than an
        // 8-bit stencil value can hold. It logs this and hands the base material back.
        EXPECT_EQ(s.masks[8]->GetModifiedMaterial(base), base);
        EXPECT_TRUE(log.Contains("depth > 8"));
    }

    TEST_F(LayoutTest, CullingActsOnlyOnAMovedRenderer)
    {
        QuadScene s = BuildQuad(Vector2(20.0f, 10.0f));
        const Ref<OrvanEngine::CanvasRenderer> renderer = s.quad->get_canvasRenderer();
        // Read before the call, so the expected result follows the renderer's real state: culled
        // if it had moved, unchanged if not.
        const bool moved = renderer->get_hasMoved();
        s.quad->Cull(Rect(500.0f, 500.0f, 10.0f, 10.0f), true);
        EXPECT_EQ(renderer->get_cull(), moved) << "outside the rectangle culls only a moved renderer";
        // UpdateCull sets the flag without asking whether the renderer moved, so the result is
        // false whichever way the first half went.
        s.quad->UpdateCull(false);
        EXPECT_FALSE(renderer->get_cull());
    }

    TEST_F(GraphicOnEngineTest, TheGraphicRaycasterHitsTheDeepestFirst)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        const Ref<RectTransform> root = LayoutTest::NewRect("canvas", nullptr, Vector2(200.0f, 200.0f));
        const Ref<OrvanEngine::Canvas> canvas = root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
        const Ref<GraphicRaycaster> caster = root->get_gameObject()->AddComponent<GraphicRaycaster>();
        std::vector<Ref<TestQuad>> quads;
        // Three quads of one size under one parent lie on top of each other, so the pointer is
        // over all of them and only their depths tell them apart.
        for (const char* name : {"back", "front", "ignored"})
        {
            const Ref<RectTransform> rect = LayoutTest::NewRect(name, root, Vector2(100.0f, 100.0f));
            rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
            quads.push_back(rect->get_gameObject()->AddComponent<TestQuad>());
        }
        // This quad comes last and would be on top. Leaving it out must not hide the two below it.
        quads[2]->set_raycastTarget(false);
        // A graphic has a depth of -1 until its canvas has drawn it, so the canvases are updated
        // and a frame is stepped before the cast.
        OrvanEngine::Canvas::ForceUpdateCanvases();
        scene.StepFrame();
        const Ref<OrvanEngine::EventSystems::PointerEventData> pointer =
            OrvanEngine::EventSystems::PointerEventData::New(nullptr);
        pointer->position = Vector2(50.0f, 50.0f);
        const auto results = Scripting::NewList<OrvanEngine::EventSystems::RaycastResult>();
        caster->Raycast(pointer, results);
        ASSERT_NE(quads[0]->get_depth(), -1);
        ASSERT_EQ(results->Count(), 2);
        EXPECT_EQ(Name(Ref<OrvanEngine::Component>((*results)[0].module)), "canvas");
        EXPECT_GT((*results)[0].depth, (*results)[1].depth);
        EXPECT_EQ((*results)[0].distance, 0.0f) << "overlay";
        pointer->position = Vector2(500.0f, 50.0f);
        // Emptied first, or the two earlier hits would still be in the count.
        results->Clear();
        caster->Raycast(pointer, results);
        EXPECT_EQ(results->Count(), 0) << "outside the screen";
        (void)canvas;
    }

    namespace
    {
        // A world-space canvas in front of a perspective camera, with two
        // quads; the test turns or blocks them.
        class WorldCanvasTest : public testing::Test
        {
        protected:
            WorldCanvasTest() : scene(Options()) {}
            ~WorldCanvasTest() override { ResetEngineUIStatics(); }
            static UiTestScene::Options Options()
            {
                UiTestScene::Options options;
                options.createHierarchy = false;
                options.engineDevice = true;
                // The blocking step below needs physics to find its collider.
                options.physics = true;
                options.physics2D = true;
                options.screenWidth = 200;
                options.screenHeight = 200;
                return options;
            }
            UiTestScene scene;
        };
    }

    // One scene goes through a plain hit, a blocked one, an edge-on one and a graphic that takes
    // no raycasts. Blocking and rotation are put back in between, so each miss has a single cause.
    TEST_F(WorldCanvasTest, EdgeOnAndBlockedGraphicsAreNotHit)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        const Ref<OrvanEngine::Camera> camera = UiTestScene::NewObject("camera")->AddComponent<OrvanEngine::Camera>();
        // The canvas is given no camera, so the caster relies on this tag to find one.
        camera->get_gameObject()->set_tag(Scripting::NewString("MainCamera"));
        const Ref<RectTransform> root = LayoutTest::NewRect("canvas", nullptr, Vector2(200.0f, 200.0f));
        // A centred pivot puts the middle of the canvas straight ahead of the camera, where the
        // pointer at (100, 100), the centre of the 200 by 200 screen, aims.
        root->set_pivot(Vector2(0.5f, 0.5f));
        root->set_position(Vector3(0.0f, 0.0f, 100.0f));
        root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
        const Ref<GraphicRaycaster> caster = root->get_gameObject()->AddComponent<GraphicRaycaster>();
        const Ref<RectTransform> rect = LayoutTest::NewRect("quad", root, Vector2(200.0f, 200.0f));
        rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<TestQuad> quad = rect->get_gameObject()->AddComponent<TestQuad>();
        scene.StepFrame();
        ASSERT_NE(quad->get_depth(), -1);
        const Ref<OrvanEngine::EventSystems::PointerEventData> pointer =
            OrvanEngine::EventSystems::PointerEventData::New(nullptr);
        pointer->position = Vector2(100.0f, 100.0f);
        const auto results = Scripting::NewList<OrvanEngine::EventSystems::RaycastResult>();
        caster->Raycast(pointer, results);
        ASSERT_EQ(results->Count(), 1);
        // The ray starts on the near plane, 0.3 in front of the camera.
        EXPECT_NEAR((*results)[0].distance, 99.7f, 0.01f);

        // A collider in front blocks the graphic when physics objects block.
        const Ref<OrvanEngine::GameObject> blocker = UiTestScene::NewObject("blocker");
        blocker->AddComponent<OrvanEngine::BoxCollider>();
        blocker->get_transform()->set_position(Vector3(0.0f, 0.0f, 50.0f));
        // The step lets physics take up the collider's new place, halfway to the canvas, before
        // the next cast.
        scene.StepFrame();
        results->Clear();
        caster->Raycast(pointer, results);
        EXPECT_EQ(results->Count(), 1) << "nothing blocks by default";
        caster->set_blockingObjects(GraphicRaycaster::BlockingObjects::All);
        results->Clear();
        caster->Raycast(pointer, results);
        EXPECT_EQ(results->Count(), 0);
        // The blocker is still in the scene, so blocking is switched off again; otherwise it would
        // explain the misses below.
        caster->set_blockingObjects(GraphicRaycaster::BlockingObjects::None);

        // Edge-on: the distance is no number, so the graphic is skipped.
        caster->set_ignoreReversedGraphics(false);
        // After a quarter turn about y the quad's plane contains the ray, so there is no single
        // point where they cross. Reversed graphics were let in just before, so the facing test is
        // not what drops it.
        rect->set_rotation(OrvanEngine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
        results->Clear();
        caster->Raycast(pointer, results);
        EXPECT_EQ(results->Count(), 0);
        // Not interactive: never hit.
        rect->set_rotation(OrvanEngine::Quaternion::Euler(0.0f, 0.0f, 0.0f));
        // Turned back to face the camera, the quad would be hit as at first; this flag alone takes
        // it out.
        quad->set_raycastTarget(false);
        results->Clear();
        caster->Raycast(pointer, results);
        EXPECT_EQ(results->Count(), 0);
    }
}
