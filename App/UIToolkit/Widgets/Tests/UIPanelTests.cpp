// Panels in a headless scene: widgets batched into draw calls by depth and
// material, incremental refills against full rebuilds, render queues across
// panels, moved widgets re-transformed without refilling, and the clip
// region's thresholds.

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/Tests/UiSceneTestSupport.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;

    using UiSceneTests::NewMaterial;
    using UiSceneTests::NewShader;

    // Puts a quad on its own child object. Depth and material are only recorded here; the quad
    // gets its draw call when the panel next updates, so the tests step a frame before looking at
    // batches. A null material is allowed and gives a quad that is not drawn.
    Ref<SolidQuadWidget> AddQuad(Ref<GameObject> parent, std::int32_t depth, Ref<Material> material)
    {
        Ref<SolidQuadWidget> w = LoomTools::AddChild(parent, false)->AddComponent<SolidQuadWidget>();
        w->set_depth(depth);
        w->mMaterial = material;
        return w;
    }

    // The draw call of each widget, by position in the panel's list, or -1.
    std::vector<int> Batches(Ref<UIPanel> panel, std::initializer_list<Ref<SolidQuadWidget>> widgets)
    {
        // Widgets with the same number share a draw call, and a higher number is drawn later. The
        // result is therefore both the grouping and the order in a single comparison.
        std::vector<int> out;
        for (const Ref<SolidQuadWidget>& w : widgets)
            out.push_back(w->drawCall == nullptr ? -1 : panel->drawCalls->IndexOf(w->drawCall));
        return out;
    }

    TEST(UIPanelTest, BatchesFollowDepthAndMaterial)
    {
        UiTestScene scene;
        const Ref<Material> m1 = NewMaterial();
        const Ref<Material> m2 = NewMaterial();
        const Ref<GameObject> host = scene.panel->get_gameObject();
        Ref<SolidQuadWidget> a = AddQuad(host, 1, m1);
        Ref<SolidQuadWidget> b = AddQuad(host, 2, m2);
        Ref<SolidQuadWidget> c = AddQuad(host, 3, m1);
        scene.StepFrame();
        // Three calls for two materials: b lies between a and c in depth, and merging the two m1
        // quads would draw one of them on the wrong side of b.
        ASSERT_EQ(scene.panel->drawCalls->size, 3);
        EXPECT_EQ(Batches(scene.panel, {a, b, c}), (std::vector<int>{0, 1, 2}));

        // Raising b to 4 puts a and c next to each other, so they share call 0 and b follows in
        // call 1. Call 0 then holds two quads of two triangles each, 4 in all.
        b->set_depth(4);
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 2);
        EXPECT_EQ(Batches(scene.panel, {a, b, c}), (std::vector<int>{0, 1, 0}));
        EXPECT_EQ(scene.panel->drawCalls->buffer[0]->get_triangles(), 4);

        // Invisible in between, in the other material: the run stays whole.
        b->set_depth(2);
        // At depth 2 again b would split the run, but with alpha 0 it contributes nothing and must
        // not end a batch either. It loses its draw call, hence -1.
        b->set_alpha(0.0f);
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 1);
        EXPECT_EQ(Batches(scene.panel, {a, b, c}), (std::vector<int>{0, -1, 0}));
    }

    TEST(UIPanelTest, DepthsShiftAndRenumberWithoutGaps)
    {
        UiTestScene scene;
        const Ref<Material> m1 = NewMaterial();
        const Ref<GameObject> host = scene.panel->get_gameObject();
        Ref<SolidQuadWidget> a = AddQuad(host, 5, m1);
        Ref<SolidQuadWidget> b = AddQuad(host, 5, m1);
        Ref<SolidQuadWidget> c = AddQuad(host, 9, m1);
        scene.StepFrame();

        // Raycast depths: a widget's own, else the lowest enabled one below.
        EXPECT_EQ(LoomTools::GetRaycastDepth(c->get_gameObject()), c->get_raycastDepth());
        // The host carries the panel but no widget, so the lowest depth among the widgets below it
        // counts: a and b at 5, not c at 9.
        EXPECT_EQ(LoomTools::GetRaycastDepth(host), std::min(a->get_raycastDepth(), b->get_raycastDepth()));
        const Ref<GameObject> empty = LoomTools::AddChild(host, false);
        // No widget at all gives 0. That differs from having widgets that are all disabled, which
        // is checked further down.
        EXPECT_EQ(LoomTools::GetRaycastDepth(empty), 0);

        // A widget's object moves its widgets in its panel.
        EXPECT_EQ(LoomTools::ShiftDepth(c->get_gameObject(), 1000), 2);
        // The return value says what was moved: 2 for widgets, as here with 9 + 1000 = 1009, 1 for
        // panels, and 0 when there was nothing to move, as for null.
        EXPECT_EQ(c->get_depth(), 1009);
        EXPECT_EQ(LoomTools::ShiftDepth(nullptr, 1), 0);

        // Depths 5, 5 and 1009 become 0, 0 and 1. Gaps close, but equal depths stay equal, so
        // widgets that shared a depth are not given an order they did not have.
        LoomTools::RenumberWidgetDepths();
        EXPECT_EQ(a->get_depth(), 0);
        EXPECT_EQ(b->get_depth(), 0);
        EXPECT_EQ(c->get_depth(), 1);
        // c drops below a, and the depths are then renumbered from 0 again: c takes 0 and a moves
        // up to 1.
        LoomTools::SendBackward(c->get_gameObject());
        EXPECT_EQ(c->get_depth(), 0);
        EXPECT_EQ(a->get_depth(), 1);

        // Disabled widgets do not count: none enabled gives the largest int.
        a->set_enabled(false);
        b->set_enabled(false);
        c->set_enabled(false);
        EXPECT_EQ(LoomTools::GetRaycastDepth(host), 2147483647);

        // An object carrying a panel moves every panel below it, inactive
        // ones too, and no other; depths 5, 5, 9, 20 renumber to 0, 0, 1, 2.
        const Ref<UIPanel> mid = LoomTools::AddChild(host, false)->AddComponent<UIPanel>();
        const Ref<UIPanel> inner = LoomTools::AddChild(mid->get_gameObject(), false)->AddComponent<UIPanel>();
        const Ref<UIPanel> other = LoomTools::AddChild(host, false)->AddComponent<UIPanel>();
        inner->get_gameObject()->SetActive(false);
        scene.panel->set_depth(20);
        mid->set_depth(4);
        inner->set_depth(8);
        other->set_depth(5);
        // Returns 1 because the object carries a panel. mid goes from 4 to 5 and inner, though
        // inactive, from 8 to 9.
        EXPECT_EQ(LoomTools::ShiftDepth(mid->get_gameObject(), 1), 1);
        EXPECT_EQ(mid->get_depth(), 5);
        EXPECT_EQ(inner->get_depth(), 9);
        EXPECT_EQ(other->get_depth(), 5);
        EXPECT_EQ(scene.panel->get_depth(), 20);
        // Switched on again before the renumbering, so that all four panels take part in it.
        inner->get_gameObject()->SetActive(true);
        LoomTools::RenumberPanelDepths();
        EXPECT_EQ(mid->get_depth(), 0);
        EXPECT_EQ(other->get_depth(), 0);
        EXPECT_EQ(inner->get_depth(), 1);
        EXPECT_EQ(scene.panel->get_depth(), 2);
    }

    TEST(UIPanelTest, RemovingInsideARangeRefillsButAtItsEdgeRebuilds)
    {
        UiTestScene scene;
        const Ref<Material> m1 = NewMaterial();
        const Ref<GameObject> host = scene.panel->get_gameObject();
        Ref<SolidQuadWidget> a = AddQuad(host, 1, m1);
        Ref<SolidQuadWidget> b = AddQuad(host, 2, m1);
        Ref<SolidQuadWidget> c = AddQuad(host, 3, m1);
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 1);
        const Ref<UIDrawCall> dc = scene.panel->drawCalls->buffer[0];
        // The range covers the depths of the widgets in the call, 1 to 3. Whether a removed widget
        // lies inside it or on its border decides between the two paths tested below.
        EXPECT_EQ(dc->depthStart, 1);
        EXPECT_EQ(dc->depthEnd, 3);

        // Depth 2 is strictly between 1 and 3, so the range stays right without b. Marking the one
        // draw call dirty is enough and the others need not be built again. The flags are read
        // before the frame that acts on them.
        b->set_enabled(false);
        EXPECT_FALSE(scene.panel->mRebuild);
        EXPECT_TRUE(dc->isDirty);
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 1);
        // The same object as before, now with the two remaining quads: 2 * 2 = 4 triangles.
        EXPECT_EQ(scene.panel->drawCalls->buffer[0], dc);
        EXPECT_EQ(dc->get_triangles(), 4);

        // a sits at depthStart, so the recorded range would be wrong without it. The panel has to
        // rebuild, and the new call starts at 3, the depth of c.
        a->set_enabled(false);
        EXPECT_TRUE(scene.panel->mRebuild);
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 1);
        EXPECT_EQ(scene.panel->drawCalls->buffer[0]->depthStart, 3);
        EXPECT_EQ(c->drawCall, scene.panel->drawCalls->buffer[0]);
    }

    TEST(UIPanelTest, AWidgetWithNothingToDrawWithLosesItsDrawCall)
    {
        UiTestScene scene;
        Ref<SolidQuadWidget> w = AddQuad(scene.panel->get_gameObject(), 1, NewMaterial());
        scene.StepFrame();
        ASSERT_NE(w->drawCall, nullptr);
        // Its own buffers stay; only the material goes.
        w->fillGeometry = false;
        w->mMaterial = nullptr;
        // Asks for a rebuild that the next frame carries out. FillAllDrawCalls, used in other
        // tests, has its result read without a frame in between.
        scene.panel->RebuildAllDrawCalls();
        scene.StepFrame();
        EXPECT_EQ(scene.panel->drawCalls->size, 0);
        EXPECT_EQ(w->drawCall, nullptr);
    }

    // A destroyed material draws nothing, held by one widget or by a run of
    // them, next to a widget without one or not; it still ends the run of
    // the live material around it.
    TEST(UIPanelTest, WidgetsWithADestroyedMaterialLoseTheirDrawCall)
    {
        UiTestScene scene;
        const Ref<Material> live = NewMaterial();
        const Ref<Material> gone = NewMaterial();
        const Ref<Material> alsoGone = NewMaterial();
        const Ref<GameObject> host = scene.panel->get_gameObject();
        Ref<SolidQuadWidget> a = AddQuad(host, 1, live);
        Ref<SolidQuadWidget> b = AddQuad(host, 2, gone);
        Ref<SolidQuadWidget> c = AddQuad(host, 3, gone);
        Ref<SolidQuadWidget> d = AddQuad(host, 4, alsoGone);
        Ref<SolidQuadWidget> e = AddQuad(host, 5, nullptr);
        Ref<SolidQuadWidget> f = AddQuad(host, 6, live);
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 4);
        // Four calls for six widgets: a alone, b and c together, d, then f. The widget without a
        // material has none. a and f share a material but are kept apart by what lies between
        // them.
        EXPECT_EQ(Batches(scene.panel, {a, b, c, d, e, f}), (std::vector<int>{0, 1, 1, 2, -1, 3}));

        // The widgets still hold non-null references to the two materials, so a plain null check
        // would take them for usable. The rebuild has to ask whether the engine object is alive.
        Object::DestroyImmediate(gone);
        Object::DestroyImmediate(alsoGone);
        scene.panel->FillAllDrawCalls();
        ASSERT_EQ(scene.panel->drawCalls->size, 2);
        // a and f stay in two separate calls although nothing visible is left between them;
        // merging them would give f the index 0.
        EXPECT_EQ(Batches(scene.panel, {a, b, c, d, e, f}), (std::vector<int>{0, -1, -1, -1, -1, 1}));
        EXPECT_EQ(scene.panel->drawCalls->buffer[0]->get_triangles(), 2);
        EXPECT_EQ(scene.panel->drawCalls->buffer[1]->get_triangles(), 2);
    }

    // The finiteness a rebuild reads is the one the last transform found:
    // a non-finite uv or placement drops the widget from its draw call, and
    // a finite transform brings it back.
    TEST(UIPanelTest, ANonFiniteWidgetIsLeftOutUntilItIsTransformedFinite)
    {
        UiTestScene scene;
        Ref<SolidQuadWidget> w = AddQuad(scene.panel->get_gameObject(), 1, NewMaterial());
        scene.StepFrame();
        ASSERT_NE(w->drawCall, nullptr);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const Ref<UIWidgetGeometry> geometry = w->geometry;

        // One bad uv out of the widget's vertices is enough. The positions stay finite, so this
        // covers the uv half of the check by itself.
        geometry->uvs->buffer[1] = Vector2(nan, 0.0f);
        // ApplyTransform is what scans the values and stores the verdict. Changing the buffer
        // alone would leave the earlier finding in force at the rebuild.
        geometry->ApplyTransform(Matrix4x4::get_identity());
        scene.panel->FillAllDrawCalls();
        EXPECT_EQ(w->drawCall, nullptr);

        geometry->uvs->buffer[1] = Vector2(0.0f, 1.0f);
        geometry->ApplyTransform(Matrix4x4::get_identity());
        scene.panel->FillAllDrawCalls();
        EXPECT_NE(w->drawCall, nullptr);

        Matrix4x4 placed = Matrix4x4::get_identity();
        // m03 is the x translation, so an infinite value spoils the position of the vertices while
        // the uvs, repaired above, are finite. This is the other half of the check.
        placed.m03 = std::numeric_limits<float>::infinity();
        geometry->ApplyTransform(placed);
        scene.panel->FillAllDrawCalls();
        EXPECT_EQ(w->drawCall, nullptr);

        // An emptied geometry counts as finite. Without this reset the verdict from the infinite
        // placement would outlast the vertices it was about.
        geometry->Clear();
        EXPECT_TRUE(geometry->HasFiniteVertices());
    }

    // A rebuild asks a run of widgets sharing a material for its texture
    // once; what it learnt must not outlive the rebuild.
    TEST(UIPanelTest, ARebuildSeesTheSharedMaterialAsItIsNow)
    {
        UiTestScene scene;
        const Ref<Material> m = NewMaterial();
        const Ref<GameObject> host = scene.panel->get_gameObject();
        Ref<SolidQuadWidget> a = AddQuad(host, 1, m);
        Ref<SolidQuadWidget> b = AddQuad(host, 2, m);
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 1);
        // The first rebuild found no texture. This is the answer that must not be reused once the
        // material has one.
        EXPECT_EQ(scene.panel->drawCalls->buffer[0]->get_mainTexture(), nullptr);

        const Ref<Texture2D> texture = Texture2D::New(4, 4);
        m->set_mainTexture(Ref<Texture>(texture.Get()));
        // The widget reads the new texture from the material straight away; the draw call shows it
        // after the rebuild.
        ASSERT_EQ(a->get_mainTexture().Get(), texture.Get());
        scene.panel->RebuildAllDrawCalls();
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 1);
        EXPECT_EQ(scene.panel->drawCalls->buffer[0]->get_mainTexture().Get(), texture.Get());
        EXPECT_EQ(Batches(scene.panel, {a, b}), (std::vector<int>{0, 0}));

        // Between rebuilds a widget asks the engine again.
        m->set_mainTexture(nullptr);
        // No rebuild and no frame since the change, so a null here can only come from asking the
        // material itself.
        EXPECT_EQ(b->get_mainTexture(), nullptr);
    }

    // A full rebuild hands each draw call back its material copy while the
    // base material stays the same, refreshed from the base, whatever order
    // the pool gives the draw calls back in; another base material gets a
    // copy of its own and the old one goes.
    TEST(UIPanelTest, ARebuildKeepsTheCopyOfAnUnchangedMaterialAndRefreshesIt)
    {
        UiTestScene scene;
        const Ref<Material> m1 = NewMaterial();
        const Ref<Material> m2 = NewMaterial();
        const Ref<Material> m3 = NewMaterial();
        const Ref<GameObject> host = scene.panel->get_gameObject();
        Ref<SolidQuadWidget> w1 = AddQuad(host, 1, m1);
        AddQuad(host, 2, m2);
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 2);
        // The references are kept past the rebuilds so that identity can be compared and, at the
        // end, the destruction of copy1 observed.
        const Ref<Material> copy1 = scene.panel->drawCalls->buffer[0]->get_dynamicMaterial();
        const Ref<Material> copy2 = scene.panel->drawCalls->buffer[1]->get_dynamicMaterial();
        ASSERT_TRUE(Object::op_Implicit(Ref<Object>(copy1.Get())));
        ASSERT_TRUE(Object::op_Implicit(Ref<Object>(copy2.Get())));

        // Set on the base, not on the copy. The keyword can reach the copy only if the rebuild
        // refreshes it from its base.
        m1->EnableKeyword(Scripting::NewString("BENCH_TINT"));
        scene.panel->FillAllDrawCalls();
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 2);
        const Ref<Material> kept = scene.panel->drawCalls->buffer[0]->get_dynamicMaterial();
        // Call 0 gets copy1 and call 1 gets copy2. A mix-up by pool order would swap the two and
        // draw each widget with the other's material.
        EXPECT_EQ(kept.Get(), copy1.Get());
        EXPECT_EQ(scene.panel->drawCalls->buffer[1]->get_dynamicMaterial().Get(), copy2.Get());
        const Scripting::ArrayRef<Scripting::StringRef> keywords = kept->get_shaderKeywords();
        // An ASSERT, because the next line indexes the first keyword.
        ASSERT_EQ(keywords.Length(), 1);
        EXPECT_EQ(Scripting::ToUTF8(keywords[0]), "BENCH_TINT");

        // The copy belongs to m1, so it cannot serve m3. The draw call makes a new copy, and copy1
        // is destroyed, since otherwise a material would be left behind at each such change.
        w1->mMaterial = m3;
        scene.panel->FillAllDrawCalls();
        scene.StepFrame();
        ASSERT_EQ(scene.panel->drawCalls->size, 2);
        const Ref<Material> other = scene.panel->drawCalls->buffer[0]->get_dynamicMaterial();
        ASSERT_TRUE(Object::op_Implicit(Ref<Object>(other.Get())));
        EXPECT_NE(other.Get(), copy1.Get());
        EXPECT_FALSE(Object::op_Implicit(Ref<Object>(copy1.Get()))) << "the old base's copy is destroyed";
    }

    // A copy taken back on a full rebuild keeps the variant and name it was
    // made with only while what they come from stays: each edit of the base
    // material or the panel's clipping between two rebuilds reaches the copy.
    TEST(UIPanelTest, ARebuiltCopyFollowsEveryEditOfWhatItIsMadeFrom)
    {
        UiTestScene scene;
        const Ref<OrvanEngine::Shader> other = NewShader("Test/Other", true);
        // The names follow the pattern that the variant search builds from "Test/Other" and the
        // number of clip regions, so the three shaders are the possible results for none, one and
        // two regions.
        const Ref<OrvanEngine::Shader> clipped = NewShader("Hidden/Test/Other 1", true);
        const Ref<OrvanEngine::Shader> clippedTwice = NewShader("Hidden/Test/Other 2", true);
        const Ref<Material> m = Material::New(NewShader("Test/Own", true));
        const Ref<OrvanEngine::Shader> own = m->get_shader();
        // Inside a second panel, so that two regions can clip it.
        const Ref<UIPanel> panel = LoomTools::AddChild(scene.panel->get_gameObject(), false)->AddComponent<UIPanel>();
        AddQuad(panel->get_gameObject(), 1, m);
        scene.StepFrame();
        ASSERT_EQ(panel->drawCalls->size, 1);
        const Ref<Material> copy = panel->drawCalls->buffer[0]->get_dynamicMaterial();
        ASSERT_TRUE(Object::op_Implicit(Ref<Object>(copy.Get())));

        // Rebuilds, lets a frame pass, and checks that the single draw call still has the copy
        // made at the start. The checks below then concern what was refreshed in that copy, not a
        // newly made material.
        const auto rebuild = [&]
        {
            panel->FillAllDrawCalls();
            scene.StepFrame();
            EXPECT_EQ(panel->drawCalls->size, 1);
            const Ref<Material> now = panel->drawCalls->buffer[0]->get_dynamicMaterial();
            EXPECT_EQ(now.Get(), copy.Get()) << "the same base keeps its copy";
            return now;
        };
        const auto shaderOf = [](const Ref<Material>& material) { return material->get_shader().Get(); };

        // The baseline: with no edit between the rebuilds, the copy keeps the shader it was made
        // with.
        EXPECT_EQ(shaderOf(rebuild()), own.Get()) << "nothing changed";

        m->set_name(Scripting::NewString("Renamed"));
        // The copy's name is the prefix "[Loom] " followed by the base's current name, so renaming
        // the base must rebuild it.
        EXPECT_EQ(Scripting::ToUTF8(rebuild()->get_name()), "[Loom] Renamed");

        // Gives the empty string unless there is exactly one keyword, so a lost keyword and a
        // duplicated one both fail the comparison with "TINT_ON".
        const auto keywordsOf = [](const Ref<Material>& material)
        {
            const Scripting::ArrayRef<Scripting::StringRef> keywords = material->get_shaderKeywords();
            return keywords.Length() == 1 ? Scripting::ToUTF8(keywords[0]) : std::string();
        };
        m->EnableKeyword(Scripting::NewString("TINT_ON"));
        EXPECT_EQ(keywordsOf(rebuild()), "TINT_ON");

        const Ref<Texture2D> texture = Texture2D::New(4, 4);
        m->set_mainTexture(Ref<Texture>(texture.Get()));
        EXPECT_EQ(rebuild()->get_mainTexture().Get(), texture.Get());

        m->set_shader(other);
        EXPECT_EQ(shaderOf(rebuild()), other.Get()) << "the base's new shader";
        // A second rebuild after the shader change, with no further edit. The keyword has to
        // survive both the switch of shader and the refresh that finds nothing new.
        EXPECT_EQ(keywordsOf(rebuild()), "TINT_ON") << "kept across the change";

        // The base material is untouched from here on; only the clipping changes. A refresh that
        // watched the material alone would keep the unclipped shader.
        panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
        panel->set_baseClipRegion(Vector4(0.0f, 0.0f, 100.0f, 100.0f));
        EXPECT_EQ(shaderOf(rebuild()), clipped.Get()) << "the variant for one clip region";

        // Now the outer panel clips too. The inner panel's own settings stay the same, yet its
        // count goes from 1 to 2, so the variant depends on the ancestors as well.
        scene.panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
        scene.panel->set_baseClipRegion(Vector4(0.0f, 0.0f, 200.0f, 200.0f));
        ASSERT_EQ(panel->get_clipCount(), 2);
        EXPECT_EQ(shaderOf(rebuild()), clippedTwice.Get()) << "the variant for two clip regions";

        // With both panels unclipped the count is 0 and the copy must return to the plain shader,
        // not stay on the last variant.
        panel->set_clipping(std::int32_t(UIDrawCall::Clipping::None));
        scene.panel->set_clipping(std::int32_t(UIDrawCall::Clipping::None));
        EXPECT_EQ(shaderOf(rebuild()), other.Get()) << "no clipping, no variant";
        EXPECT_EQ(shaderOf(rebuild()), other.Get());
    }

    TEST(UIPanelTest, RenderQueuesRunAcrossPanelsInDepthOrder)
    {
        UiTestScene scene;
        const Ref<Material> m1 = NewMaterial();
        const Ref<Material> m2 = NewMaterial();
        const Ref<GameObject> rootObject = scene.root->get_gameObject();
        Ref<UIPanel> p = scene.panel;
        Ref<UIPanel> q = LoomTools::AddChild(rootObject, false)->AddComponent<UIPanel>();
        Ref<UIPanel> r = LoomTools::AddChild(rootObject, false)->AddComponent<UIPanel>();
        // Depths 1 and 2 put q and r behind p in the order of the queues, which are handed out
        // panel by panel.
        q->set_depth(1);
        r->set_depth(2);
        // StartAt gives q's first draw call the queue 3100 and counts on from there.
        q->renderQueue = UIPanel::RenderQueue::StartAt;
        q->startingRenderQueue = 3100;
        AddQuad(p->get_gameObject(), 1, m1);
        AddQuad(p->get_gameObject(), 2, m2);
        AddQuad(q->get_gameObject(), 1, m1);
        AddQuad(r->get_gameObject(), 1, m1);
        scene.StepFrame();
        ASSERT_EQ(p->drawCalls->size, 2);
        EXPECT_EQ(p->drawCalls->buffer[0]->get_renderQueue(), 3000);
        EXPECT_EQ(p->drawCalls->buffer[1]->get_renderQueue(), 3001);
        EXPECT_EQ(q->drawCalls->buffer[0]->get_renderQueue(), 3100);
        // r sets no queue of its own. It continues after q's 3100 rather than after p's 3001, so r
        // is still drawn on top of q.
        EXPECT_EQ(r->drawCalls->buffer[0]->get_renderQueue(), 3101);

        // One queue for all three calls of an explicit panel; the next
        // automatic one continues after it.
        AddQuad(q->get_gameObject(), 2, m2);
        // The materials now alternate m1, m2, m1 over depths 1 to 3, which makes three draw calls
        // and lets the loop below tell a shared queue from a counted one.
        AddQuad(q->get_gameObject(), 3, m1);
        q->renderQueue = UIPanel::RenderQueue::Explicit;
        q->startingRenderQueue = 4000;
        scene.StepFrame();
        ASSERT_EQ(q->drawCalls->size, 3);
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(q->drawCalls->buffer[i]->get_renderQueue(), 4000);
        // 4001 and not 4003: three calls in one explicit queue use up a single number.
        EXPECT_EQ(r->drawCalls->buffer[0]->get_renderQueue(), 4001);
    }

    TEST(UIPanelTest, AMovedWidgetIsRetransformedWithoutRefillingUnlessWidgetsAreStatic)
    {
        UiTestScene scene;
        Ref<SolidQuadWidget> w = AddQuad(scene.panel->get_gameObject(), 1, NewMaterial());
        w->SetDimensions(20, 10);
        scene.StepFrame();
        // The number of times the widget has produced its vertices. It has to stay the same across
        // the move, which shows that the move took the cheaper path.
        const std::int32_t fills = w->fills;
        ASSERT_GT(fills, 0);
        const Ref<UIDrawCall> dc = w->drawCall;
        ASSERT_NE(dc, nullptr);
        // The vertices after the transform into the panel's space, which the draw call is filled
        // from. A 20 by 10 widget around its centre has its first corner at (-10, -5).
        const Ref<FastList<Vector3>> drawn = w->geometry->mRtpVerts;
        EXPECT_EQ(drawn->buffer[0], Vector3(-10.0f, -5.0f, 0.0f));

        w->get_cachedTransform()->set_localPosition(Vector3(30.0f, 40.0f, 0.0f));
        scene.StepFrame();
        EXPECT_EQ(w->fills, fills);
        // The move by (30, 40) takes the corner to (-10 + 30, -5 + 40) = (20, 35). The list
        // fetched before the move is read again, so the result was written in place.
        EXPECT_EQ(drawn->buffer[0], Vector3(20.0f, 35.0f, 0.0f));
        EXPECT_EQ(w->drawCall, dc);
        EXPECT_FALSE(dc->isDirty) << "refilled in the same frame";

        // Tells the panel not to look for moved widgets. The widget goes back to the origin, but
        // its drawn corner stays at (20, 35).
        scene.panel->widgetsAreStatic = true;
        w->get_cachedTransform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        scene.StepFrame();
        EXPECT_EQ(drawn->buffer[0], Vector3(20.0f, 35.0f, 0.0f));
    }

    TEST(UIPanelTest, ClipRegionRoundsAndIgnoresTinyMoves)
    {
        UiTestScene scene;
        Ref<UIPanel> panel = scene.panel;
        panel->SetRect(10.4f, -3.5f, 101.0f, 1.0f);
        // The position is rounded with halves going up, so 10.4 becomes 10 and -3.5 becomes -3.
        // The size comes out even and at least 2: 101 gives 100 and 1 gives 2.
        EXPECT_EQ(panel->get_baseClipRegion(), Vector4(10.0f, -3.0f, 100.0f, 2.0f));

        int moves = 0;
        panel->set_clipOffset(Vector2(0.0005f, 0.0005f));
        // x is compared exactly as well, so that a small shift would still be noticed if the
        // vector comparison allowed a tolerance.
        if (!(panel->get_clipOffset() == Vector2(0.0f, 0.0f)) || panel->get_clipOffset().x != 0.0f)
            ++moves;
        EXPECT_EQ(moves, 0);
        // 0.002 in one axis is enough to be taken over, while 0.0005 in both was not. The
        // threshold lies between them and keeps tiny scroll steps from updating the panel.
        panel->set_clipOffset(Vector2(0.002f, 0.0f));
        EXPECT_EQ(panel->get_clipOffset().x, 0.002f);
    }
}

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;

    TEST(UIPanelToolsTest, WidgetChildrenTakeTheNextDepthAndJoinTheirPanelAtOnce)
    {
        UiTestScene scene;
        const Ref<GameObject> host = LoomTools::AddChild(scene.panel->get_gameObject(), false);
        // With no widget below the host, numbering starts at 0.
        EXPECT_EQ(LoomTools::NextWidgetDepth(host), 0);
        LoomTools::AddWidgetChild<UIWidget>(host, 3);
        LoomTools::AddWidgetChild<UIWidget>(host, 7);
        Ref<UIWidget> next = LoomTools::AddWidgetChild<UIWidget>(host);
        // One above the highest depth, 7 + 1 = 8. The free depths between 3 and 7 are not used, as
        // a widget placed there would be covered by the one at 7.
        EXPECT_EQ(next->get_depth(), 8);
        EXPECT_EQ(next->get_width(), 100);

        // Runs the pending start-up steps under host without a frame. The widgets know their panel
        // afterwards, and the raycast depth needs it.
        LoomTools::RunNamedStepsNow(host);
        EXPECT_EQ(next->panel, scene.panel);
        // The panel's depth counts in thousands, so a widget in a higher panel is hit first as
        // long as widget depths stay below 1000.
        EXPECT_EQ(next->get_raycastDepth(), 8 + scene.panel->get_depth() * 1000);
    }

    TEST(UIPanelToolsTest, PixelPerfectHierarchyRoundsAllButTheRoot)
    {
        UiTestScene scene;
        const Ref<Transform> rootTransform = scene.root->get_transform();
        const Vector3 rootScale = rootTransform->get_localScale();
        Ref<UIWidget> w = LoomTools::AddChild(scene.panel->get_gameObject(), false)->AddComponent<UIWidget>();
        const Ref<Transform> wt = w->get_cachedTransform();
        wt->set_localPosition(Vector3(10.4f, 3.6f, 0.5f));
        wt->set_localScale(Vector3(-1.2f, 0.7f, 3.0f));
        const Ref<Transform> plain = LoomTools::AddChild(w->get_gameObject(), false)->get_transform();
        plain->set_localPosition(Vector3(2.5f, 3.5f, -1.5f));

        LoomTools::MakeHierarchyPixelPerfect(rootTransform);
        // The rounding gives 10.4 to 10 and 3.6 to 4; z is rounded too, and its 0.5 goes to the
        // even neighbour 0.
        EXPECT_EQ(wt->get_localPosition(), Vector3(10.0f, 4.0f, 0.0f));
        // A widget's scale shrinks to its sign: -1.2 becomes -1, so a mirrored widget stays
        // mirrored, and both 0.7 and 3 become 1. Its size is meant to come from its dimensions.
        EXPECT_EQ(wt->get_localScale(), Vector3(-1.0f, 1.0f, 1.0f));
        EXPECT_EQ(plain->get_localPosition(), Vector3(2.0f, 4.0f, -2.0f)) << "halves to even";
        EXPECT_EQ(rootTransform->get_localScale(), rootScale) << "the root keeps its screen scale";
    }

    TEST(UIPanelToolsTest, UnscaledClockIsTheFramesClock)
    {
        UiTestScene scene;
        // One frame first, so the clock is read between two frames and not before it has started.
        scene.StepFrame();
        const float before = UnscaledClock::get_time();
        EXPECT_EQ(UnscaledClock::get_time(), before) << "fixed within a frame";
        scene.StepFrame();
        // The next frame moves the clock on, and the delta is above zero, so animations driven by
        // it make progress.
        EXPECT_GT(UnscaledClock::get_time(), before);
        EXPECT_GT(UnscaledClock::get_deltaTime(), 0.0f);
    }
}

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using UiSceneTests::NewMaterial;

    TEST(UIPanelStateTest, OrderAlphaAndClippedVisibility)
    {
        UiTestScene scene;
        Ref<UIPanel> p = scene.panel;
        Ref<UIPanel> q = LoomTools::AddChild(p->get_gameObject(), false)->AddComponent<UIPanel>();
        scene.StepFrame();
        q->set_depth(3);
        p->set_depth(-7);
        // One above the highest depth in use: 3 + 1 = 4. The negative depth of p plays no part.
        EXPECT_EQ(UIPanel::get_nextUnusedDepth(), 4);
        // The lower depth sorts first: -7 before 3 gives -1.
        EXPECT_EQ(UIPanel::CompareFunc(p, q), -1);
        q->set_depth(-7);
        EXPECT_NE(UIPanel::CompareFunc(p, q), 0) << "equal depths fall back to instance ids";
        // Swapping the arguments must flip the sign. A sort relies on this, and panels of equal
        // depth would otherwise change places from one sort to the next.
        EXPECT_EQ(UIPanel::CompareFunc(p, q), -UIPanel::CompareFunc(q, p));

        // Alpha is clamped to at most 1.
        p->set_alpha(1.5f);
        EXPECT_EQ(p->get_alpha(), 1.0f);

        // A soft-clipped child panel culls what lies wholly outside it; the
        // unclipped one above does not count.
        q->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
        q->set_baseClipRegion(Vector4(0.0f, 0.0f, 100.0f, 100.0f));
        // The step lets q find its parent panel and count the clipping panels above it, both of
        // which are read next.
        scene.StepFrame();
        EXPECT_EQ(q->get_parentPanel(), p);
        EXPECT_EQ(q->get_clipCount(), 1);
        EXPECT_EQ(p->get_clipCount(), 0);
        Ref<UIWidget> inside = LoomTools::AddWidgetChild<UIWidget>(q->get_gameObject(), 1);
        Ref<UIWidget> outside = LoomTools::AddWidgetChild<UIWidget>(q->get_gameObject(), 1);
        // The region is 100 wide around 0 and ends at x = 50. A widget 100 wide at 300 starts at
        // 250, well outside, while the other one sits at the centre.
        outside->get_cachedTransform()->set_localPosition(Vector3(300.0f, 0.0f, 0.0f));
        scene.StepFrame();
        EXPECT_TRUE(q->IsVisible(inside));
        EXPECT_FALSE(q->IsVisible(outside));
        // IsVisible computes the answer when asked; this is the result the frame stored in the
        // widget.
        EXPECT_FALSE(outside->isVisibleByPanel);
        EXPECT_TRUE(q->Affects(inside));
        EXPECT_FALSE(p->Affects(inside)) << "the panel above does not clip";
    }

    TEST(UIPanelStateTest, AlphaChangesReachChildrenAndEmptyTheBuffers)
    {
        UiTestScene scene;
        // child is placed under parent's object and not beside it, so parent is the rectangle it
        // inherits its alpha from.
        Ref<SolidQuadWidget> parent =
            LoomTools::AddChild(scene.panel->get_gameObject(), false)->AddComponent<SolidQuadWidget>();
        parent->mMaterial = NewMaterial();
        Ref<SolidQuadWidget> child = LoomTools::AddChild(parent->get_gameObject(), false)->AddComponent<SolidQuadWidget>();
        child->mMaterial = parent->mMaterial;
        scene.StepFrame();
        ASSERT_TRUE(child->get_hasVertices());
        EXPECT_EQ(child->get_parent(), Ref<UIAnchoredRect>(parent));

        parent->set_alpha(0.0f);
        // Read before a frame has passed: setting the alpha already walks down to the children,
        // and the frame then only has to drop their vertices.
        EXPECT_TRUE(child->changed) << "invalidated at once";
        EXPECT_FALSE(child->isVisibleByAlpha);
        scene.StepFrame();
        EXPECT_FALSE(child->get_hasVertices());
        EXPECT_FALSE(child->get_isVisible());
        // An invisible widget stays with its panel, so raising the alpha later does not need a new
        // registration, though no draw call is left.
        EXPECT_NE(child->panel, nullptr) << "keeps its registration";
        EXPECT_EQ(scene.panel->drawCalls->size, 0);

        // Without a panel, children are not visited.
        child->RemoveFromPanel();
        parent->RemoveFromPanel();
        // Cleared by hand, so that a true value below could only come from the Invalidate call on
        // the parent.
        child->changed = false;
        parent->Invalidate(true);
        EXPECT_FALSE(child->changed);
    }

    TEST(UIPanelStateTest, WidgetsCompareByDepthThenMaterial)
    {
        UiTestScene scene;
        const Ref<GameObject> host = scene.panel->get_gameObject();
        Ref<SolidQuadWidget> a = LoomTools::AddChild(host, false)->AddComponent<SolidQuadWidget>();
        Ref<SolidQuadWidget> b = LoomTools::AddChild(host, false)->AddComponent<SolidQuadWidget>();
        Ref<SolidQuadWidget> none = LoomTools::AddChild(host, false)->AddComponent<SolidQuadWidget>();
        a->mMaterial = NewMaterial();
        b->mMaterial = NewMaterial();
        // Two materials at equal depth are ordered by instance id. Which id is lower is not fixed,
        // so the expected sign is worked out from the ids instead of being written down.
        const int lower = a->mMaterial->GetInstanceID() < b->mMaterial->GetInstanceID() ? -1 : 1;
        EXPECT_EQ(UIWidget::PanelCompareFunc(a, b), lower);
        EXPECT_EQ(UIWidget::PanelCompareFunc(b, a), -lower);
        // At equal depth a widget without a material goes behind those that have one, whichever
        // side it is passed on. Runs of drawable widgets are thus not interrupted by it.
        EXPECT_EQ(UIWidget::PanelCompareFunc(none, a), 1);
        EXPECT_EQ(UIWidget::PanelCompareFunc(a, none), -1);
        // Depth is compared first: at -1 the widget comes before a at 0, even without a material.
        none->set_depth(-1);
        EXPECT_EQ(UIWidget::PanelCompareFunc(none, a), -1);
        EXPECT_EQ(UIWidget::PanelCompareFunc(a, a), 0);
    }
}

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;

    // Kept outside the test because the hook is a plain function pointer and cannot capture a
    // local variable.
    Vector3 s_SpringTarget;
    void RecordSpring(Ref<GameObject>, Vector3 localPosition, float, bool refreshScrollView)
    {
        EXPECT_FALSE(refreshScrollView);
        s_SpringTarget = localPosition;
    }

    TEST(UIPanelStateTest, ConstrainingMovesAtOnceOrHandsTheMoveToASpring)
    {
        UiTestScene scene;
        Ref<UIPanel> panel = scene.panel;
        panel->set_clipping(std::int32_t(UIDrawCall::Clipping::ConstrainOnly));
        panel->set_baseClipRegion(Vector4(0.0f, 0.0f, 100.0f, 100.0f));
        const Ref<Transform> target = LoomTools::AddChild(panel->get_gameObject(), false)->get_transform();
        // Content 20 wide sticking 30 out on the right.
        UIPanel::Bounds bounds{Vector3(70.0f, 0.0f, 0.0f), Vector3(10.0f, 10.0f, 0.0f)};

        // Set around this one call and taken off again, as the pointer is static and would
        // otherwise stay installed for later tests.
        UIPanel::sBeginSpring = &RecordSpring;
        EXPECT_TRUE(panel->ConstrainTargetToBounds(target, bounds, false));
        UIPanel::sBeginSpring = nullptr;
        // The spring receives the final local position, 0 - 30 = -30, not the offset. The target
        // itself has not moved yet; moving it is left to the spring.
        EXPECT_EQ(s_SpringTarget, Vector3(-30.0f, 0.0f, 0.0f));
        EXPECT_EQ(target->get_localPosition(), Vector3(0.0f, 0.0f, 0.0f));

        // The same bounds again, still at 70 because the spring call left them alone. The
        // immediate form moves the target and shifts the bounds with it, 70 - 30 = 40, so a
        // repeated call finds nothing to do.
        EXPECT_TRUE(panel->ConstrainTargetToBounds(target, bounds, true));
        EXPECT_EQ(target->get_localPosition(), Vector3(-30.0f, 0.0f, 0.0f));
        EXPECT_EQ(bounds.center, Vector3(40.0f, 0.0f, 0.0f));
        EXPECT_FALSE(panel->ConstrainTargetToBounds(target, bounds, true)) << "already inside";

        // Measured from the widgets under the target: a 40 x 40 widget at
        // (-70, 60) comes back to touch the left and top sides.
        const Ref<GameObject> content = LoomTools::AddChild(panel->get_gameObject(), false);
        Ref<UIWidget> w = LoomTools::AddChild(content, false)->AddComponent<UIWidget>();
        w->SetDimensions(40, 40);
        w->get_cachedTransform()->set_localPosition(Vector3(-70.0f, 60.0f, 0.0f));
        EXPECT_TRUE(panel->ConstrainTargetToBounds(content->get_transform(), true));
        // The widget spans -90 to -50 in x and 40 to 80 in y, against a region from -50 to 50.
        // Moving by 40 brings its left side to -50 and by -30 its top to 50. The content object
        // moves, not the widget.
        EXPECT_EQ(content->get_transform()->get_localPosition(), Vector3(40.0f, -30.0f, 0.0f));
        // This form measures the widgets anew at each call, so it sees the moved content, and
        // touching the border counts as inside.
        EXPECT_FALSE(panel->ConstrainTargetToBounds(content->get_transform(), true));
    }
}
