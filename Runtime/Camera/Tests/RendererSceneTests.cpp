/*
 * Drives a RendererScene through adds, removals, culling, the end-of-frame visibility walk and an
 * occlusion rebuild, checking that its dense arrays stay consistent. Add gives each renderer
 * bounds centred on its id, so a test can tell whose data sits in a slot after entries move. Cull
 * plays a finished culling pass and EndOfFrameVisibility closes the frame. Handles are array
 * indexes that change on compaction, and a renderer learns its new one through SceneHandleMoved.
 */
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/RendererTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
AABB Box(float x)
{
    return AABB(Vector3f(x, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
}

class RendererSceneTest : public testing::Test
{
protected:
    // Bounds are set before AddRenderer because the scene reads them while adding. The unique_ptr
    // keeps each renderer at a fixed address, so returned references and the scene's pointers
    // survive growth of the vector.
    TestRenderer& Add(int id)
    {
        renderers.push_back(std::make_unique<TestRenderer>(kRendererMesh, id));
        TestRenderer& renderer = *renderers.back();
        renderer.bounds = Box(float(id));
        renderer.handle = scene.AddRenderer(&renderer);
        return renderer;
    }
    // The list is a local copy that outlives the CullingFinished call, since the output only
    // points into it.
    void Cull(std::vector<std::int32_t> handles)
    {
        CullingOutput output;
        output.visible[1] = handles.data();
        output.visibleCount[1] = int(handles.size());
        scene.CullingFinished(output);
    }

    RendererScene scene;
    std::vector<std::unique_ptr<TestRenderer>> renderers;
};

TEST_F(RendererSceneTest, AddRecordsBoundsLayerAndRefreshesTheTransformOnce)
{
    TestRenderer& a = Add(3);
    EXPECT_EQ(a.handle, 0);
    EXPECT_EQ(a.transformUpdates, 1);
    EXPECT_EQ(scene.GetBounds()[0].m_Center.x, 3.0f);
    EXPECT_EQ(scene.GetEntries()[0].occlusionIndex, -1);
    EXPECT_EQ(Add(4).handle, 1);
}

TEST_F(RendererSceneTest, RemovingTheLastHandleOnlyShortens)
{
    TestRenderer& a = Add(0);
    TestRenderer& b = Add(1);
    EXPECT_EQ(scene.RemoveRenderer(b.handle), &b);
    EXPECT_EQ(scene.GetRendererCount(), 1);
    EXPECT_EQ(scene.GetEntries()[0].renderer, &a);
    EXPECT_EQ(a.handle, 0);
}

// Removing handle 0 of three moves the last entry, c, from slot 2 into slot 0. The queued refresh
// has to follow it: the stored centre was 2, and only the later update brings in 9.
TEST_F(RendererSceneTest, MovedEntryKeepsItsQueuedBoundsRefresh)
{
    TestRenderer& a = Add(0);
    Add(1);
    TestRenderer& c = Add(2);
    scene.SetDirtyBounds(c.handle);
    c.bounds = Box(9.0f);
    c.SetBoundsDirty();
    scene.RemoveRenderer(a.handle);
    ASSERT_EQ(c.handle, 0);
    EXPECT_EQ(scene.GetRendererCount(), 2);
    scene.UpdateDirtyBounds();
    EXPECT_EQ(scene.GetBounds()[0].m_Center.x, 9.0f);
    EXPECT_EQ(scene.GetEntries()[0].boundsQueued, 0);
    EXPECT_EQ(scene.GetDirtyBoundsCount(), 0);
}

// With one entry the only valid handle is 0, so 5 lies past the end and -1 below it.
TEST_F(RendererSceneTest, InvalidHandleIsAnErrorAndRemovesNothing)
{
    Add(0);
    ScopedLogCapture log;
    EXPECT_EQ(scene.RemoveRenderer(5), nullptr);
    EXPECT_EQ(scene.RemoveRenderer(-1), nullptr);
    EXPECT_TRUE(log.Contains("Invalid SceneHandle"));
    EXPECT_EQ(scene.GetRendererCount(), 1);
}

TEST_F(RendererSceneTest, AddFromAVisibilityMessageIsRefused)
{
    TestRenderer& a = Add(0);
    TestRenderer late(kRendererMesh, 7);
    late.name = "Late";
    // Starts as a valid handle value, so the later check proves that the callback ran and got the
    // refusal.
    SceneHandle lateHandle = 0;
    a.onVisible = [&] { lateHandle = scene.AddRenderer(&late); };
    ScopedLogCapture log;
    Cull({0});
    EXPECT_EQ(lateHandle, kInvalidSceneHandle);
    EXPECT_TRUE(log.Contains(
        "Enabling or adding a Renderer during rendering; this is not allowed. Renderer 'Late' will not be added."));
    EXPECT_EQ(scene.GetRendererCount(), 1);
}

// Two culls in the first frame and one in the second give a single visible message. The third
// frame has no cull, so its end sends the invisible one.
TEST_F(RendererSceneTest, SeenSeenUnseenSendsEachMessageOnce)
{
    TestRenderer& a = Add(0);
    Cull({0});
    Cull({0});  // a shadow pass of the same frame
    scene.EndOfFrameVisibility();
    Cull({0});
    scene.EndOfFrameVisibility();
    EXPECT_EQ(a.becameVisible, 1);
    EXPECT_EQ(a.becameInvisible, 0);
    EXPECT_TRUE(a.IsVisibleInScene());
    scene.EndOfFrameVisibility();
    EXPECT_EQ(a.becameVisible, 1);
    EXPECT_EQ(a.becameInvisible, 1);
    EXPECT_FALSE(a.IsVisibleInScene());
}

// Handles 1 and 3 are removed while rendering: their entries turn null at once but the count stays
// 5, so the other handles keep their meaning. Once rendering ends, applying the removals compacts
// 5 entries to 3.
TEST_F(RendererSceneTest, RemovalsDuringRenderingWaitAndNeverReadTheRendererAgain)
{
    for (int i = 0; i < 5; ++i)
        Add(i);
    TestRenderer* b = renderers[1].get();
    scene.SetRendering(true);
    EXPECT_EQ(scene.RemoveRenderer(1), b);
    EXPECT_EQ(scene.RemoveRenderer(3), renderers[3].get());
    EXPECT_EQ(scene.GetRendererCount(), 5);
    EXPECT_EQ(scene.GetEntries()[1].renderer, nullptr);
    renderers[1].reset();  // destroyed while its removal waits
    renderers[3].reset();
    scene.ApplyPendingRemovals();  // still rendering: nothing moves
    EXPECT_EQ(scene.GetRendererCount(), 5);
    // Handles 1 and 3 now name null entries, which the culling and update passes have to step
    // over.
    Cull({0, 1, 2, 3, 4});
    scene.UpdateDirtyBounds();
    scene.UpdatePreviousWorldMatrices();
    scene.SetRendering(false);
    scene.ApplyPendingRemovals();
    ASSERT_EQ(scene.GetRendererCount(), 3);
    // Which survivor fills which gap is left open; the loop only requires that renderer, handle
    // and bounds agree in each slot.
    for (int handle = 0; handle < 3; ++handle)
    {
        auto* renderer = static_cast<TestRenderer*>(scene.GetEntries()[handle].renderer);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->handle, handle);
        EXPECT_EQ(scene.GetBounds()[handle].m_Center.x, float(renderer->id));
    }
    EXPECT_EQ(scene.GetPendingRemovalCount(), 0);
}

// The walk reaches a first, and its callback removes b and adds a renderer. The slot of b stays
// taken until the walk ends, so the new one gets handle 2; then the removal of b moves it into
// slot 1.
TEST_F(RendererSceneTest, EndOfFrameWalkDefersRemovalsAndSkipsAdditions)
{
    TestRenderer& a = Add(0);
    TestRenderer& b = Add(1);
    Cull({0, 1});
    scene.EndOfFrameVisibility();
    TestRenderer added(kRendererMesh, 2);
    SceneHandle addedHandle = kInvalidSceneHandle;
    a.onInvisible = [&] {
        scene.RemoveRenderer(b.handle);
        addedHandle = scene.AddRenderer(&added);
    };
    scene.EndOfFrameVisibility();  // both were seen last frame, neither now
    EXPECT_EQ(a.becameInvisible, 1);
    EXPECT_EQ(b.becameInvisible, 0);  // its removal came first
    EXPECT_EQ(addedHandle, 2);
    EXPECT_EQ(added.becameInvisible, 0);
    ASSERT_EQ(scene.GetRendererCount(), 2);
    EXPECT_EQ(scene.GetEntries()[1].renderer, &added);
    EXPECT_EQ(added.handle, 1);
}

// Occlusion data made of plain lists: ids gives the static order, and known holds the renderers
// that can be found. An id missing from known leaves the scene with a placeholder.
class FakeOcclusion : public OcclusionDataSource
{
public:
    int GetStaticRendererCount() const override { return int(ids.size()); }
    std::int32_t GetStaticRendererInstanceID(int index) const override { return ids[std::size_t(index)]; }
    // The counter's address serves as a non-null token; buffers is back at 0 once each creation is
    // matched by a free.
    void* CreateVisibilityBuffer() override
    {
        ++buffers;
        return &buffers;
    }
    void FreeVisibilityBuffer(void*) override { --buffers; }
    BaseRenderer* FindRenderer(std::int32_t instanceID, SceneHandle& handle) const override
    {
        for (TestRenderer* renderer : known)
        {
            if (renderer->instanceID == instanceID)
            {
                handle = renderer->handle;
                return renderer;
            }
        }
        return nullptr;
    }

    std::vector<std::int32_t> ids;
    std::vector<TestRenderer*> known;
    int buffers = 0;
};

// Static ids {11, 99} put b in slot 0 and a null placeholder for the unknown 99 in slot 1, so the
// dynamic a moves to handle 2. Removing b empties its slot without shortening the array; clearing
// then drops both placeholders and a ends at handle 0.
TEST_F(RendererSceneTest, OcclusionRebuildOrdersTheStaticPartitionAndClearsPlaceholders)
{
    TestRenderer& a = Add(0);
    TestRenderer& b = Add(1);
    a.instanceID = 10;
    b.instanceID = 11;
    FakeOcclusion occlusion;
    occlusion.known = {&a, &b};
    occlusion.ids = {11, 99};
    scene.SetOcclusionData(&occlusion);
    scene.RebuildIfOcclusionDataChanged();
    ASSERT_EQ(scene.GetRendererCount(), 3);
    EXPECT_EQ(scene.GetStaticCount(), 2);
    EXPECT_EQ(scene.GetEntries()[0].renderer, &b);
    EXPECT_EQ(b.handle, 0);
    EXPECT_EQ(scene.GetEntries()[1].renderer, nullptr);
    EXPECT_EQ(scene.GetEntries()[1].occlusionIndex, 1);
    EXPECT_EQ(a.handle, 2);
    EXPECT_EQ(scene.GetDynamicCount(), 1);
    EXPECT_EQ(occlusion.buffers, 1);

    // A static renderer leaves a placeholder; clearing drops placeholders.
    scene.RemoveRenderer(0);
    EXPECT_EQ(scene.GetRendererCount(), 3);
    scene.ClearOcclusionData();
    ASSERT_EQ(scene.GetRendererCount(), 1);
    EXPECT_EQ(scene.GetEntries()[0].renderer, &a);
    EXPECT_EQ(a.handle, 0);
    EXPECT_EQ(occlusion.buffers, 0);
}
} // namespace
