/*
 * Exercises renderers that are built from a matrix and a bounding box: how their transform is
 * classified, what initialising them stores, when a list destroys them and how a canvas batch
 * shares its buffers with render nodes. A small stub that counts destructions serves the tests of
 * the base class and the list. The last test takes a real canvas batch from creation through
 * sub-draws and flattening to the release of its source and its removal from the global list.
 * Reference counts after the steps show who holds the buffers and the sheet at each point.
 */
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

namespace
{
// Outlives the renderers it counts. Any stub that goes out of scope raises it, including the one
// in the initialisation test, so the list test sets it to 0 first.
int s_Destroyed = 0;

class CountedIntermediate : public IntermediateRenderer
{
public:
    CountedIntermediate() : IntermediateRenderer(kRendererCanvasBatch) {}
    ~CountedIntermediate() override { ++s_Destroyed; }
    void ReleaseSourceData() override {}
};

// Writes the diagonal alone and relies on a default matrix being the identity for the rest.
Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.Get(0, 0) = x;
    m.Get(1, 1) = y;
    m.Get(2, 2) = z;
    return m;
}

// The type follows from the lengths of the axes, not from the diagonal, which is 0, 0, 1 for the
// rotation. A deviation of 0.000001 still counts as no scale, and an all-zero scale is classed as
// non-uniform although its axes are equal.
TEST(IntermediateRenderer, TransformTypeFromTheMatrix)
{
    Matrix4x4f rotation;  // 90 degrees about z: axes keep unit length
    rotation.Get(0, 0) = 0.0f;
    rotation.Get(1, 0) = 1.0f;
    rotation.Get(0, 1) = -1.0f;
    rotation.Get(1, 1) = 0.0f;
    const struct
    {
        Matrix4x4f matrix;
        std::uint32_t type;
    } cases[] = {
        {Scale(2, 2, 2), kUniformScaleTransform},
        {Scale(1, 2, 1), kNonUniformScaleTransform},
        {rotation, kNoScaleTransform},
        {Scale(1.000001f, 1, 1), kNoScaleTransform},
        {Scale(0, 0, 0), kNonUniformScaleTransform},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeTransformType(c.matrix), c.type);
}

TEST(IntermediateRenderer, InitializeFixesLayerFlagsAndBounds)
{
    CountedIntermediate renderer;
    Matrix4x4f matrix = Scale(2, 2, 2);
    matrix.Get(0, 3) = 5.0f;
    // Layer 32 has no bit in a 32-bit mask, so it falls back to layer 0 with mask 1. The 3 is the
    // shadow casting mode and the final 1 turns on receiving shadows.
    renderer.Initialize(matrix, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 42, 32, 3, 1);
    EXPECT_EQ(renderer.GetLayer(), 0u);
    EXPECT_EQ(renderer.GetLayerMask(), 1u);
    const BaseRendererData& data = renderer.GetData();
    EXPECT_EQ(data.GetCastShadows(), 3);
    EXPECT_NE(data.flags & kReceiveShadowsBit, 0);
    EXPECT_EQ(data.flags & kMotionVectorsBit, 0);
    EXPECT_EQ(data.GetRendererType(), kRendererCanvasBatch);
    EXPECT_TRUE(renderer.IsVisibleInScene());
    EXPECT_EQ(data.transformInfo.transformType, kUniformScaleTransform);
    AABB world;
    renderer.GetTransformInfo(world);
    // The local box goes through the matrix: centre 0 moves to 5 with the translation, and extent
    // 1 doubles to 2.
    EXPECT_EQ(world.m_Center.x, 5.0f);
    EXPECT_EQ(world.m_Extent.y, 2.0f);
    // There is one material, returned even for index 3.
    EXPECT_EQ(renderer.GetMaterial(3), 42);
    renderer.Initialize(matrix, AABB(), 42, 7, 0, 0);
    EXPECT_EQ(renderer.GetLayerMask(), 1u << 7);
}

TEST(IntermediateRenderers, ClearDestroysFromTheGivenIndex)
{
    s_Destroyed = 0;
    {
        IntermediateRenderers list;
        for (int i = 0; i < 3; ++i)
        {
            // The list takes ownership on Add, so nothing is deleted here. Clear(1) destroys the
            // second and third, and the end of the inner scope destroys the one left.
            auto* renderer = new CountedIntermediate();
            renderer->Initialize(Matrix4x4f(), AABB(Vector3f(float(i), 0, 0), Vector3f(1, 1, 1)), 0, i, 1, 1);
            list.Add(renderer);
        }
        EXPECT_EQ(list.GetEntries()[2].layer, 2u);
        EXPECT_EQ(list.GetEntries()[2].occlusionIndex, -1);
        EXPECT_EQ(list.GetBounds()[1].m_Center.x, 1.0f);
        list.Clear(1);
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(s_Destroyed, 2);
    }
    EXPECT_EQ(s_Destroyed, 3);
}

// The node keeps its own references on the buffers and sheets, the clean-up
// gives them back, and a batch whose source went away draws nothing more.
TEST(CanvasBatchIntermediateRenderer, NodesHoldTheirOwnReferences)
{
    auto* vertices = NewThreadSharedObject<SharedGfxBuffer>(kMemGeometry, nullptr);
    auto* indices = NewThreadSharedObject<SharedGfxBuffer>(kMemGeometry, nullptr);
    auto* sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    CanvasBatchIntermediateRenderer::SourceNode source;
    source.MakeEmptyHead();
    IntermediateRenderers& global = GetRendererScene().GetGlobalIntermediateRenderers();
    // The global list is shared, so the test notes its length and later clears from there, leaving
    // earlier entries alone.
    const std::size_t before = global.size();
    CanvasBatchIntermediateRenderer* batch = CanvasBatchIntermediateRenderer::Create(
        &source, vertices, nullptr, 12, indices, Scale(2, 2, 2), 7, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0, 40,
        0, 0, nullptr);
    ASSERT_EQ(global.size(), before + 1);
    EXPECT_EQ(source.next->owner, batch);
    EXPECT_EQ(batch->GetLayer(), 0u);
    // One reference is the test's own, the other the batch's.
    EXPECT_EQ(vertices->GetRefCount(), 2);

    RenderNodeQueue queue(kMemRenderer);
    // Flattening writes into existing node storage, so room for one node is made by hand.
    queue.m_Nodes.resize_uninitialized(1);
    PageBuffer pages(queue.GetAllocator());
    const RenderNodeRequest request{batch, 0.0f, 0, &pages};
    EXPECT_EQ(batch->FlattenToRenderNode(queue.GetNodes(), request), kNoRenderNode) << "no sub-draws";

    DrawBuffersRange first;
    first.indexCount = 6;
    DrawBuffersRange second;
    second.firstIndexByte = 12;
    second.indexCount = 3;
    batch->AddSubDraw(first, sheet);
    batch->AddSubDraw(second, nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 2);
    ASSERT_EQ(batch->FlattenToRenderNode(queue.GetNodes(), request), 0u);
    // Set by hand so that the queue counts the node and cleans it up later.
    queue.m_NodeCount = 1;
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.sortTieBreak, 7);
    EXPECT_EQ(node.nodeFlags, 0u);
    EXPECT_EQ(node.DrawBatch(), nullptr);
    ASSERT_NE(node.DrawSingle(), nullptr);
    const auto* data = static_cast<const CanvasBatchNodeData*>(node.drawData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->subDrawCount, 2u);
    EXPECT_EQ(data->subDraws[1].range.firstIndexByte, 12u);
    EXPECT_EQ(data->stride, 12u);
    // Test, batch and node now hold one reference each. The next steps take away the batch's and
    // then the node's.
    EXPECT_EQ(vertices->GetRefCount(), 3);
    EXPECT_EQ(indices->GetRefCount(), 3);
    EXPECT_EQ(sheet->GetRefCount(), 3);

    // The source goes first: the node still holds what it draws.
    batch->ReleaseSourceData();
    EXPECT_EQ(vertices->GetRefCount(), 2);
    EXPECT_EQ(sheet->GetRefCount(), 2);
    queue.Clear();
    EXPECT_EQ(vertices->GetRefCount(), 1);
    EXPECT_EQ(indices->GetRefCount(), 1);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    // A slot is available again, so the refusal below comes from the released batch and not from a
    // lack of room.
    queue.m_Nodes.resize_uninitialized(1);
    PageBuffer after(queue.GetAllocator());
    EXPECT_EQ(batch->FlattenToRenderNode(queue.GetNodes(), {batch, 0.0f, 0, &after}), kNoRenderNode);

    global.Clear(before);
    // Destroying the batch has also unlinked it from its source.
    EXPECT_TRUE(source.IsEmptyHead());
    SharedGfxBuffer::Release(vertices);
    SharedGfxBuffer::Release(indices);
    sheet->Release(kMemShader);
}
} // namespace
