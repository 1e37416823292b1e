/*
 * Covers what a canvas renderer marks dirty on a change and what the next Update writes into its
 * records. The tests call a setter, look at the dirty bits or the manager's list, run Update and
 * then read the record or the canvas's totals. Further tests cover culling, moves, pop
 * instructions, inactive objects, refused materials and meshes, and the slots left by destroyed
 * renderers.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ComponentUtility.h"

#include <functional>
#include <string>

// Starts each test with one canvas and one renderer already synced. The renderer then has a valid
// main record and no dirty bits, so a test can compare the whole dirty value after a single
// change.
class CanvasRendererTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_Canvas = &MakeCanvas("canvas");
        m_Renderer = &MakeRenderer("element", &ObjectOf(*m_Canvas));
        Update(*m_Canvas);
        ASSERT_TRUE(m_Renderer->GetMainHandle().IsValid());
        ASSERT_EQ(0, m_Renderer->GetDirty());
    }

    UI::Canvas* m_Canvas = nullptr;
    UI::CanvasRenderer* m_Renderer = nullptr;
};

TEST_F(CanvasRendererTest, SetColorMarksEvenWithTheSameColour)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    m_Renderer->SetColor(white);
    // The whole value is compared, so a missing bit fails as well as an extra one.
    EXPECT_EQ(0x840, m_Renderer->GetDirty());
    EXPECT_TRUE(GetCanvasManager()->HasDirtyRenderers(*m_Canvas));

    m_Renderer->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f));
    Update(*m_Canvas);
    EXPECT_EQ(0, m_Renderer->GetDirty());
    EXPECT_EQ(0.0f, MainRecord(*m_Renderer).color.g);
    EXPECT_EQ(0.5f, MainRecord(*m_Renderer).color.a);
}

TEST_F(CanvasRendererTest, MaterialIndicesOutsideTheCountAreRefused)
{
    Object* material = ProduceObjectOfClass(StandInMaterial::kClassID);
    m_Renderer->SetMaterialCount(2);
    // A count of 2 allows the indices 0 and 1; the first value past the end and a negative one are
    // tried.
    for (int index : {2, -1})
    {
        // A new capture per index, so the message from the first cannot satisfy the check for the
        // second.
        ScopedLogCapture capture;
        m_Renderer->SetMaterial(material, index);
        EXPECT_TRUE(capture.Contains("Failed setting material. Index is out of bounds.")) << index;
    }
    // Pop materials have a count of their own: index 1 is refused here although the main materials
    // would accept it.
    m_Renderer->SetPopMaterialCount(1);
    {
        ScopedLogCapture capture;
        m_Renderer->SetPopMaterial(material, 1);
        EXPECT_TRUE(capture.Contains("Failed setting material. Index is out of bounds."));
    }
    // Syncs the marks of the count changes, so the bits checked below come from SetMaterial alone.
    Update(*m_Canvas);
    m_Renderer->SetMaterial(material, 1);
    EXPECT_EQ(0x808, m_Renderer->GetDirty());
    Update(*m_Canvas);
    EXPECT_EQ(material->GetInstanceID(), MainRecord(*m_Renderer).materialIDs[1]);
    m_Renderer->SetMaterial(material, 1);
    EXPECT_EQ(0, m_Renderer->GetDirty()); // the same material changes nothing
}

TEST_F(CanvasRendererTest, TenSubMeshesFillEightSlotsWithAWarning)
{
    // Ten triangles of three vertices each, 30 vertices in total.
    Mesh& mesh = MakeMesh({{0, 3}, {3, 3}, {6, 3}, {9, 3}, {12, 3}, {15, 3}, {18, 3}, {21, 3}, {24, 3}, {27, 3}}, 30,
                          "ten");
    Object* material = ProduceObjectOfClass(StandInMaterial::kClassID);
    m_Renderer->SetMaterialCount(10);
    for (int i = 0; i < 10; ++i)
        m_Renderer->SetMaterial(material, i);
    // Opened after the materials are set, so what it records comes from SetMesh and the calls that
    // follow.
    ScopedLogCapture capture;
    m_Renderer->SetMesh(&mesh);
    EXPECT_TRUE(capture.Contains("Mesh 'ten' has more than the 8 submeshes. Extra submeshes will be ignored."));
    Update(*m_Canvas);
    EXPECT_EQ(8, MainRecord(*m_Renderer).materialSlotCount);
    // Eight sub-meshes of three vertices count, not the mesh's 30.
    EXPECT_EQ(24, m_Canvas->GetRecords().GetVertexTotal());
    // Acquiring takes a reference, which the Release below gives back. The equal pointers show
    // that the record shares the mesh's data instead of holding a copy.
    SharedMeshData* shared = mesh.AcquireSharedMeshData();
    EXPECT_EQ(shared, MainRecord(*m_Renderer).meshData);
    shared->Release(kMemVertexData);
}

TEST_F(CanvasRendererTest, SubMeshesThatLeaveTheirVertexRangeAreDropped)
{
    Mesh& mesh = MakeMesh({{0, 3}, {3, 3}}, 6, "crossing");
    // The second sub-mesh claims only its first two vertices but its
    // triangle uses the third.
    SharedMeshData& data = const_cast<SharedMeshData&>(mesh.GetSharedMeshData());
    data.m_SubMeshes[1].vertexCount = 2;
    ScopedLogCapture capture;
    m_Renderer->SetMesh(&mesh);
    EXPECT_TRUE(capture.Contains("Mesh 'crossing' submesh 1 uses indices outside its vertex range."));
    ASSERT_EQ(1u, m_Renderer->GetSubMeshes().size());
    Update(*m_Canvas);
    // Just the first sub-mesh's three vertices remain.
    EXPECT_EQ(3, m_Canvas->GetRecords().GetVertexTotal());
}

TEST_F(CanvasRendererTest, ClearUnderAnInactiveObjectStillReachesItsRecord)
{
    m_Renderer->SetColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    Update(*m_Canvas);
    ObjectOf(*m_Renderer).SetActive(false);

    m_Renderer->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    Update(*m_Canvas);
    EXPECT_NE(0, m_Renderer->GetDirty()); // kept until the object is active
    // Still the black synced while the object was active; the grey has not reached the record.
    EXPECT_EQ(0.0f, MainRecord(*m_Renderer).color.r);

    m_Renderer->Clear();
    Update(*m_Canvas);
    EXPECT_EQ(0, m_Renderer->GetDirty());
    // Clear resets the colour, and the sync writes it although the object is still inactive,
    // unlike the colour change before it.
    EXPECT_EQ(1.0f, MainRecord(*m_Renderer).color.r);
}

TEST_F(CanvasRendererTest, TotalsFollowCullAndPopInstruction)
{
    Mesh& mesh = MakeMesh({{0, 4}}, 4);
    m_Renderer->SetMesh(&mesh);
    Update(*m_Canvas);
    // A reference to the canvas's own records, so it shows the state after each Update below.
    const CanvasRendererRecords& records = m_Canvas->GetRecords();
    struct Step
    {
        const char* name;
        bool cull;
        bool pop;
        int vertices;
        int indices;
    };
    // The steps build on one another. A culled renderer adds nothing to the totals, and a pop
    // instruction draws the mesh a second time: 2 * 4 = 8 vertices and 2 * 6 = 12 indices.
    const Step steps[] = {
        {"plain", false, false, 4, 6},
        {"culled", true, false, 0, 0},
        {"unculled", false, false, 4, 6},
        {"pop", false, true, 8, 12},
    };
    for (const Step& step : steps)
    {
        m_Renderer->SetCull(step.cull);
        m_Renderer->SetHasPopInstruction(step.pop);
        Update(*m_Canvas);
        EXPECT_EQ(step.vertices, records.GetVertexTotal()) << step.name;
        EXPECT_EQ(step.indices, records.GetIndexTotal()) << step.name;
        EXPECT_EQ(step.cull ? 1 : 0, MainRecord(*m_Renderer).culled) << step.name;
    }
    EXPECT_TRUE(m_Renderer->GetPopHandle().IsValid());
}

TEST_F(CanvasRendererTest, AMovedCanvasRefreshesMatricesWithoutARebuild)
{
    Mesh& mesh = MakeMesh({{0, 4}}, 4);
    m_Renderer->SetMesh(&mesh);
    TransformOf(*m_Renderer).SetLocalPositionAndNotify(Vector3f(3.0f, 0.0f, 0.0f));
    Update(*m_Canvas);
    ASSERT_FALSE(m_Canvas->GetPixelPerfect());

    TransformOf(*m_Canvas).SetPositionAndRotation(Vector3f(10.0f, 0.0f, 0.0f), Quaternionf::identity);
    // SetPositionAndRotation is followed by an explicit notification, which is what marks the
    // renderer; SetLocalPositionAndNotify does both in one call.
    TransformOf(*m_Canvas).SendTransformChanged(kPositionChanged);
    EXPECT_EQ(0x013, m_Renderer->GetDirty());
    Update(*m_Canvas);
    // Canvas space moves with the canvas, so the element keeps its place.
    EXPECT_FLOAT_EQ(3.0f, MainRecord(*m_Renderer).matrix.MultiplyPoint3(Vector3f::zero).x);
    // The mesh reaches 1 to the right of its origin, so at x = 3 its bounds end at 4.
    EXPECT_FLOAT_EQ(4.0f, MainRecord(*m_Renderer).canvasBounds.m_Max.x);

    // The element's own move asks for a rebuild.
    TransformOf(*m_Renderer).SetLocalPositionAndNotify(Vector3f(5.0f, 0.0f, 0.0f));
    // The same bits as for the canvas's move plus 0x800.
    EXPECT_EQ(0x813, m_Renderer->GetDirty());
    Update(*m_Canvas);
    EXPECT_FLOAT_EQ(5.0f, MainRecord(*m_Renderer).matrix.MultiplyPoint3(Vector3f::zero).x);
}

TEST_F(CanvasRendererTest, ACulledRendererMovedAndReclippedIsInPlaceOnceUnculled)
{
    Mesh& mesh = MakeMesh({{0, 4}}, 4);
    m_Renderer->SetMesh(&mesh);
    m_Renderer->EnableRectClipping(Rectf(0.0f, 0.0f, 50.0f, 50.0f));
    Update(*m_Canvas);
    // The second round repeats the sequence with a pop instruction set, and so with a second
    // record.
    for (const bool popInstruction : {false, true})
    {
        m_Renderer->SetHasPopInstruction(popInstruction);
        m_Renderer->SetCull(true);
        Update(*m_Canvas);
        // The rounds use different places, 3 and then 7, so a value left over from the first
        // cannot pass in the second.
        const float x = popInstruction ? 7.0f : 3.0f;
        // Moved and clipped anew over two frames while culled.
        TransformOf(*m_Renderer).SetLocalPositionAndNotify(Vector3f(x - 1.0f, 0.0f, 0.0f));
        Update(*m_Canvas);
        TransformOf(*m_Renderer).SetLocalPositionAndNotify(Vector3f(x, 0.0f, 0.0f));
        m_Renderer->EnableRectClipping(Rectf(x, 0.0f, 20.0f, 20.0f));
        Update(*m_Canvas);
        EXPECT_EQ(1, MainRecord(*m_Renderer).culled);
        // A sync settles the move even while the renderer stays culled, so uncovering it later
        // must not depend on the moved state.
        EXPECT_FALSE(m_Renderer->HasMoved());

        m_Renderer->SetCull(false);
        Update(*m_Canvas);
        const CanvasRendererRecord& record = MainRecord(*m_Renderer);
        EXPECT_EQ(0, record.culled);
        EXPECT_EQ(x, record.matrix.MultiplyPoint3(Vector3f::zero).x) << popInstruction;
        EXPECT_EQ(x + 1.0f, record.canvasBounds.m_Max.x) << popInstruction;
        EXPECT_EQ(1, record.clip);
        EXPECT_EQ(x, record.clipRect.x) << popInstruction;
        EXPECT_EQ(0, m_Renderer->GetDirty());
    }
}

TEST_F(CanvasRendererTest, AMovedCulledRendererCountsAsMovedUntilItsCanvasSyncs)
{
    Mesh& mesh = MakeMesh({{0, 4}}, 4);
    m_Renderer->SetMesh(&mesh);
    m_Renderer->SetCull(true);
    Update(*m_Canvas);
    const auto moveTo = [&](float x) { TransformOf(*m_Renderer).SetLocalPositionAndNotify(Vector3f(x, 0.0f, 0.0f)); };

    // Marked until the sync, though no other renderer waits for it.
    moveTo(2.0f);
    EXPECT_EQ(0x813, m_Renderer->GetDirty());
    EXPECT_TRUE(m_Renderer->HasMoved());
    Update(*m_Canvas);
    EXPECT_EQ(0, m_Renderer->GetDirty());
    EXPECT_FALSE(m_Renderer->HasMoved());

    // Moved, then unculled before the sync: in place at once.
    moveTo(3.0f);
    m_Renderer->SetCull(false);
    Update(*m_Canvas);
    EXPECT_EQ(0, MainRecord(*m_Renderer).culled);
    EXPECT_EQ(3.0f, MainRecord(*m_Renderer).matrix.MultiplyPoint3(Vector3f::zero).x);
    EXPECT_EQ(0, m_Renderer->GetDirty());

    // Moved, then its object made inactive before the sync: the marks stay
    // until the object is active, and the place comes with the uncull.
    m_Renderer->SetCull(true);
    Update(*m_Canvas);
    moveTo(4.0f);
    ObjectOf(*m_Renderer).SetActive(false);
    Update(*m_Canvas);
    EXPECT_EQ(0x813, m_Renderer->GetDirty());
    // Active again before the Update, since marks on an inactive object are not synced.
    ObjectOf(*m_Renderer).SetActive(true);
    m_Renderer->SetCull(false);
    Update(*m_Canvas);
    EXPECT_EQ(0, m_Renderer->GetDirty());
    EXPECT_EQ(4.0f, MainRecord(*m_Renderer).matrix.MultiplyPoint3(Vector3f::zero).x);
}

TEST_F(CanvasRendererTest, AMoveMarksWhatItsRendererAndCanvasAsk)
{
    Mesh& mesh = MakeMesh({{0, 4}}, 4);
    m_Renderer->SetMesh(&mesh);
    struct Case
    {
        const char* name;
        bool culled;
        bool pixelPerfect;
        bool inactive;
        bool canvasMoves;
        // The exact dirty value expected after the move.
        std::uint16_t dirty;
        // Whether the canvas then has a renderer waiting in the manager's list. Dirty bits and the
        // list are separate: a culled renderer can carry marks without being listed.
        bool listed;
    };
    // A culled, active renderer is marked but not listed when it or its canvas moves; being shown
    // or inactive gets it listed. Pixel-perfect makes no difference to a culled one. A move of the
    // canvas lacks the 0x800 that the renderer's own move adds.
    const Case cases[] = {
        {"culled", true, false, false, false, 0x813, false},
        {"culled, pixel-perfect canvas", true, true, false, false, 0x813, false},
        {"culled, the canvas moved", true, false, false, true, 0x013, false},
        {"shown", false, false, false, false, 0x813, true},
        {"culled, inactive", true, false, true, false, 0x813, true},
    };
    for (const Case& c : cases)
    {
        m_Canvas->SetPixelPerfect(c.pixelPerfect);
        m_Renderer->SetCull(c.culled);
        // Syncs the flag changes of this case, so that the marks checked below come from the move.
        Update(*m_Canvas);
        ASSERT_EQ(0, m_Renderer->GetDirty()) << c.name;
        if (c.inactive)
            ObjectOf(*m_Renderer).SetActive(false);
        if (c.canvasMoves)
        {
            TransformOf(*m_Canvas).SetPositionAndRotation(Vector3f(1.0f, 0.0f, 0.0f), Quaternionf::identity);
            TransformOf(*m_Canvas).SendTransformChanged(kPositionChanged);
        }
        else
            TransformOf(*m_Renderer).SetLocalPositionAndNotify(TransformOf(*m_Renderer).GetLocalPosition() +
                                                               Vector3f(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(c.dirty, m_Renderer->GetDirty()) << c.name;
        EXPECT_EQ(c.listed, GetCanvasManager()->HasDirtyRenderers(*m_Canvas)) << c.name;
        // Undone for the next case: the marks of an inactive object would outlast the Update.
        ObjectOf(*m_Renderer).SetActive(true);
        m_Renderer->SetCull(false);
        Update(*m_Canvas);
        EXPECT_EQ(0, m_Renderer->GetDirty()) << c.name;
    }
}

TEST_F(CanvasRendererTest, DestroyingARendererLeavesAnEmptySlot)
{
    UI::CanvasRenderer& other = MakeRenderer("other", &ObjectOf(*m_Canvas));
    Update(*m_Canvas);
    ASSERT_EQ(2u, m_Canvas->GetRecords().GetHandles().size());
    DestroyGameObject(ObjectOf(*m_Renderer));
    // The slot is emptied, not removed, so the indices of later renderers stay valid.
    EXPECT_EQ(nullptr, m_Canvas->GetRecords().GetHandles()[0]);
    EXPECT_FALSE(GetCanvasManager()->HasDirtyRenderers(*m_Canvas));
    // Its record stays in place but draws nothing.
    EXPECT_EQ(0, m_Canvas->GetRecords().GetRecord(0).materialSlotCount);
    EXPECT_EQ(nullptr, m_Canvas->GetRecords().GetRecord(0).meshData);
    Update(*m_Canvas);
    // The other renderer is still at index 1 after a further Update; the list was not closed up
    // over the gap.
    EXPECT_EQ(&other.GetMainHandle(), m_Canvas->GetRecords().GetHandles()[1]);
}

TEST_F(CanvasRendererTest, EachRecordsSkippedByteFollowsItsCullAndPlaceholder)
{
    // A renderer with a pop instruction (two records), a nested canvas's
    // placeholder, culls and unculls, a renderer taken away and the records
    // collected anew: after each step a record's byte is set exactly when it
    // is culled and no placeholder.
    UI::CanvasRenderer& popped = MakeRenderer("popped", &ObjectOf(*m_Canvas));
    popped.SetHasPopInstruction(true);
    MakeCanvas("nested", &ObjectOf(*m_Canvas));
    UI::CanvasRenderer& last = MakeRenderer("last", &ObjectOf(*m_Canvas));
    struct Step
    {
        const char* name;
        std::function<void()> change;
    };
    // The steps run in order on the same objects, and each starts from the culls the one before
    // left.
    const Step kSteps[] = {
        {"collected", [] {}},
        {"culled", [&] { m_Renderer->SetCull(true); popped.SetCull(true); last.SetCull(true); }},
        {"one unculled", [&] { popped.SetCull(false); }},
        {"taken away while culled", [&] { ObjectOf(last).SetActive(false); }},
        {"collected anew", [&] {
             // Collecting and culling fall into the same Update, so the bytes must be right for
             // records that were only just rebuilt.
             m_Canvas->SetDirtyFlags(UI::Canvas::kDirtyOrder);
             popped.SetCull(true);
         }},
        {"all unculled", [&] { m_Renderer->SetCull(false); popped.SetCull(false); }},
    };
    for (const Step& step : kSteps)
    {
        step.change();
        Update(*m_Canvas);
        const CanvasRendererRecords& records = m_Canvas->GetRecords();
        // Keeps the loop below from passing with too few records to look at.
        ASSERT_GE(records.GetRecordCount(), 3u) << step.name;
        for (std::size_t i = 0; i < records.GetRecordCount(); ++i)
        {
            const CanvasRendererRecord& record = records.GetRecord(std::int32_t(i));
            // A placeholder's byte stays 0 even when its record is culled.
            EXPECT_EQ(record.culled != 0 && record.nestedPlaceholder == 0 ? 1 : 0, records.GetSkippedData()[i])
                << step.name << ", record " << i;
        }
    }
}
