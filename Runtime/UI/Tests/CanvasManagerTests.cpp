/*
 * Covers the canvas manager: the order of its root canvas list, its lists of renderers waiting for
 * a sync, and the player loop hooks it installs. Setters on canvases and renderers feed the
 * manager, which the tests then drive directly or through the hooks, reading the results from
 * renderer records and dirty counts. Creating objects leaves marks as well, so tests that count
 * marks first run WillRenderCanvases to start from an empty list.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Player/PlayerLoop.h"

#include <string>
#include <vector>

namespace
{
// Copies the manager's list into a vector so that it can be compared with an expected one; the
// canvases are compared by address.
std::vector<UI::Canvas*> Roots()
{
    const dynamic_array<UI::Canvas*>& roots = GetCanvasManager()->GetRootCanvases();
    return {roots.begin(), roots.end()};
}
} // namespace

using CanvasManagerTest = UITest;

TEST_F(CanvasManagerTest, OverlayCanvasesListByOrderThenInstanceID)
{
    UI::Canvas& five = MakeCanvas("five");
    UI::Canvas& one = MakeCanvas("one");
    for (UI::Canvas* canvas : {&five, &one})
        canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    five.SetSortingOrder(5);
    one.SetSortingOrder(1);
    // No explicit sort is asked for: changing a sorting order is enough to move a canvas within
    // the list.
    EXPECT_EQ((std::vector<UI::Canvas*>{&one, &five}), Roots());

    // Insertion keeps equal orders in the order they came.
    CanvasManager& manager = *GetCanvasManager();
    five.SetSortingOrder(1);
    // Both canvases now have order 1. Taking them out and adding five first puts five ahead of
    // one, whatever their instance IDs are.
    manager.RemoveRootCanvas(five);
    manager.RemoveRootCanvas(one);
    manager.AddRootCanvas(five);
    manager.AddRootCanvas(one);
    EXPECT_EQ((std::vector<UI::Canvas*>{&five, &one}), Roots());
    manager.SortRootCanvases();
    // A full sort breaks the tie by instance ID. The expected order is worked out from the actual
    // IDs, so the test does not depend on how IDs are handed out.
    UI::Canvas* lower = five.GetInstanceID() < one.GetInstanceID() ? &five : &one;
    UI::Canvas* higher = lower == &five ? &one : &five;
    EXPECT_EQ((std::vector<UI::Canvas*>{lower, higher}), Roots());
    UI::Canvas& world = MakeCanvas("world");
    // The new canvas was not switched to overlay mode and lists after both overlay canvases.
    EXPECT_EQ((std::vector<UI::Canvas*>{lower, higher, &world}), Roots());
}

TEST_F(CanvasManagerTest, CameraCanvasesListTheFartherPlaneFirst)
{
    GameObject& cameraObject = CreateGameObject("camera", {"Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    UI::Canvas& near = MakeCanvas("near");
    UI::Canvas& far = MakeCanvas("far");
    near.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    far.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    near.SetCamera(camera);
    far.SetCamera(camera);
    // The canvas called near gets the larger distance, 100 against 50, and is therefore the one
    // expected first.
    far.SetPlaneDistance(50.0f);
    near.SetPlaneDistance(100.0f);
    EXPECT_EQ((std::vector<UI::Canvas*>{&near, &far}), Roots());
    EXPECT_TRUE(CompareRootCanvases(&near, &far));
    // The comparison is tried both ways round, since an ordering used for sorting must not hold in
    // both directions for the same pair.
    EXPECT_FALSE(CompareRootCanvases(&far, &near));
}

TEST_F(CanvasManagerTest, ChangesMadeInLateUpdateAreSyncedTheSameFrame)
{
    UI::Canvas& canvas = MakeCanvas("canvas");
    UI::CanvasRenderer& renderer = MakeRenderer("element", &ObjectOf(canvas));
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // The first pass gives the renderer its record; without one the later sync would have nothing
    // to write the colour into.
    hooks.CanvasWillRender();
    ASSERT_TRUE(renderer.GetMainHandle().IsValid());

    // What the frame runs after the scripts' late update.
    renderer.SetColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    hooks.CanvasAfterLateUpdate();
    hooks.CanvasLayoutUpdate();
    hooks.CanvasWillRender();
    EXPECT_EQ(0.0f, MainRecord(renderer).color.r);
    EXPECT_EQ(0, renderer.GetDirty());
    EXPECT_EQ(0, canvas.GetDirtyFlags());
}

TEST_F(CanvasManagerTest, AnInactiveCanvasLeavesNoDirtyEntry)
{
    UI::Canvas& canvas = MakeCanvas("canvas");
    UI::CanvasRenderer& renderer = MakeRenderer("element", &ObjectOf(canvas));
    // Clears the marks left by creating the objects, so that a count above 0 later on could come
    // only from the changes below.
    GetCanvasManager()->WillRenderCanvases();
    ASSERT_EQ(0u, GetCanvasManager()->GetDirtyCanvasCount());
    ObjectOf(canvas).SetActive(false);
    renderer.SetColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(0u, GetCanvasManager()->GetDirtyCanvasCount());
    // Goes past the setter and hands the renderer over directly: the manager itself has to turn
    // away a renderer whose canvas is inactive.
    GetCanvasManager()->AddDirtyRenderer(&canvas, renderer);
    EXPECT_EQ(0u, GetCanvasManager()->GetDirtyCanvasCount());
}

TEST_F(CanvasManagerTest, DestroyTakesOutEveryHookAndTheCameraCallback)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    auto& cameraCallbacks = GlobalCallbacks::Get().beforeStandaloneCameraRender;
    // Compared as a difference, because other code may have callbacks registered here too; Destroy
    // must take out exactly one.
    const int registered = cameraCallbacks.GetNumRegistered();
    ASSERT_NE(nullptr, hooks.CanvasPreInputUpdate);
    ASSERT_NE(nullptr, hooks.CanvasRenderOverlays);

    CanvasManager::Destroy();
    EXPECT_EQ(nullptr, GetCanvasManager());
    // The hooks are copied after Destroy, so the array holds what it left in them.
    const PlayerLoopHooks::Hook plain[] = {hooks.CanvasPreInputUpdate, hooks.CanvasAfterLateUpdate,
                                           hooks.CanvasLayoutUpdate,   hooks.CanvasWillRender,
                                           hooks.CanvasPrepareRender,  hooks.CanvasPrepareRender2};
    for (PlayerLoopHooks::Hook hook : plain)
        EXPECT_EQ(nullptr, hook);
    EXPECT_EQ(nullptr, hooks.CanvasRenderOverlays);
    EXPECT_EQ(registered - 1, cameraCallbacks.GetNumRegistered());
    // Canvases living on find no manager and stay quiet.
    UI::Canvas& canvas = MakeCanvas("late");
    canvas.SetSortingOrder(3);
    // Puts a manager back before the fixture's teardown runs.
    CanvasManager::Create();
}

TEST_F(CanvasManagerTest, ARendererMarkedManyTimesSyncsOnceAndARemovedOneNotAtAll)
{
    // Past the 64 at which repeats are folded, marked again and again in
    // no particular order; one taken out before the sync.
    UI::Canvas& canvas = MakeCanvas("canvas");
    std::vector<UI::CanvasRenderer*> renderers;
    for (int i = 0; i < 70; ++i)
        renderers.push_back(&MakeRenderer(("row" + std::to_string(i)).c_str(), &ObjectOf(canvas)));
    CanvasManager& manager = *GetCanvasManager();
    manager.WillRenderCanvases();
    ASSERT_FALSE(manager.HasDirtyRenderers(canvas));
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 70; ++i)
        {
            // 37 and 70 share no factor, so the inner loop reaches each of the 70 renderers once
            // per round: round 0 visits 0, 37, 4, 41 and so on, and later rounds start one further
            // along.
            UI::CanvasRenderer& renderer = *renderers[std::size_t((i * 37 + round) % 70)];
            // Red is 0, 0.25 and then 0.5 over the three rounds, so the 0.5 expected at the end
            // shows that the sync wrote the latest colour. These values are exact in binary and
            // can be compared with ==.
            renderer.SetColor(ColorRGBAf(float(round) / 4.0f, 0.0f, 0.0f, 1.0f));
            // SetColor has already marked the renderer; this adds a repeat, which makes six marks
            // per renderer in all.
            manager.AddDirtyRenderer(&canvas, renderer);
        }
    }
    UI::CanvasRenderer& removed = *renderers[12];
    manager.RemoveDirtyRenderer(&canvas, removed);
    ASSERT_TRUE(manager.HasDirtyRenderers(canvas));

    manager.SyncDirtyRenderers(canvas);
    EXPECT_FALSE(manager.HasDirtyRenderers(canvas));
    for (UI::CanvasRenderer* renderer : renderers)
    {
        if (renderer == &removed)
        {
            // Removal takes the renderer off the list but leaves its own dirty bits set.
            EXPECT_NE(0, renderer->GetDirty()) << "a removed renderer is not synced";
            continue;
        }
        EXPECT_EQ(0, renderer->GetDirty());
        EXPECT_EQ(0.5f, MainRecord(*renderer).color.r);
    }
}

TEST_F(CanvasManagerTest, ARendererIsListedAgainAfterEachWayOutOfItsCanvasList)
{
    // A renderer knows it is listed without a search; each way out of the
    // list (a sync, a removal, the canvas's list dropped) lets the next
    // mark list it again.
    UI::Canvas& canvas = MakeCanvas("canvas");
    UI::CanvasRenderer& renderer = MakeRenderer("element", &ObjectOf(canvas));
    CanvasManager& manager = *GetCanvasManager();
    manager.WillRenderCanvases();
    ASSERT_FALSE(manager.HasDirtyRenderers(canvas));
    // One full cycle: a colour change must list the renderer again, and the sync must write the
    // colour and empty the list. If the renderer still believed itself listed after leaving the
    // list, the first expectation would fail. The text names the way out that came just before.
    const auto markAndSync = [&](float red, const char* after) {
        renderer.SetColor(ColorRGBAf(red, 0.0f, 0.0f, 1.0f));
        EXPECT_TRUE(manager.HasDirtyRenderers(canvas)) << after;
        EXPECT_EQ(1u, manager.GetDirtyCanvasCount()) << after;
        manager.SyncDirtyRenderers(canvas);
        EXPECT_EQ(red, MainRecord(renderer).color.r) << after;
        EXPECT_EQ(0, renderer.GetDirty()) << after;
        EXPECT_EQ(0u, manager.GetDirtyCanvasCount()) << after;
    };
    markAndSync(0.25f, "the first mark");
    markAndSync(0.5f, "a sync");
    renderer.SetColor(ColorRGBAf(0.1f, 0.0f, 0.0f, 1.0f));
    manager.RemoveDirtyRenderer(&canvas, renderer);
    EXPECT_FALSE(manager.HasDirtyRenderers(canvas));
    markAndSync(0.75f, "a removal");
    renderer.SetColor(ColorRGBAf(0.2f, 0.0f, 0.0f, 1.0f));
    // Drops the canvas's list while the canvas and its renderer live on, so both can be used again
    // right after.
    manager.ForgetCanvas(canvas);
    EXPECT_FALSE(manager.HasDirtyRenderers(canvas));
    markAndSync(1.0f, "the canvas's list dropped");

    // Marks alternating between two canvases each land in their own list.
    UI::Canvas& other = MakeCanvas("other");
    UI::CanvasRenderer& elsewhere = MakeRenderer("elsewhere", &ObjectOf(other));
    // Syncs the marks from creating the second canvas, so the count of 2 below comes from the
    // three colour changes alone.
    manager.WillRenderCanvases();
    renderer.SetColor(ColorRGBAf(0.3f, 0.0f, 0.0f, 1.0f));
    elsewhere.SetColor(ColorRGBAf(0.4f, 0.0f, 0.0f, 1.0f));
    renderer.SetColor(ColorRGBAf(0.6f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(2u, manager.GetDirtyCanvasCount());
    manager.SyncDirtyRenderers(other);
    EXPECT_EQ(0.4f, MainRecord(elsewhere).color.r);
    // Syncing one canvas must not touch the list of the other.
    EXPECT_TRUE(manager.HasDirtyRenderers(canvas));
    manager.SyncDirtyRenderers(canvas);
    // The renderer was marked twice, with 0.3 and then 0.6; the single sync writes the later
    // value.
    EXPECT_EQ(0.6f, MainRecord(renderer).color.r);
}
