/*
 * Checks canvases through their public calls: serialized bytes, setters, nesting and root lists,
 * placement on the screen or before a camera, and the depth numbers of renderers. The tests build
 * small hierarchies with the fixture's helpers, change a setting or run an update, and compare the
 * getters with figures worked out by hand. Record numbering and the order of nested canvases come
 * from a walk over the hierarchy, so the tests on them call Update on the root before they read
 * anything. UITest starts a fresh world for each test and stops it afterwards.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ComponentUtility.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Copies instead of casting the pointer, since fields may sit at offsets their type is not aligned
// for, such as the 8-byte path ID at 12. There is no bounds check: the caller must know that
// offset + sizeof(T) fits in the bytes.
template <class T>
T ReadAt(const Bytes& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

Camera& MakeCameraObject(const char* name, GameObject* parent = nullptr)
{
    GameObject& gameObject = CreateGameObject(name, {"Camera"});
    if (parent != nullptr)
    {
        // A failed SetParent is reported but does not stop the test, which would go on with the
        // camera at the top level.
        EXPECT_TRUE(gameObject.QueryTransform()->SetParent(parent->QueryTransform(),
                                                          TransformParentMode::LocalPositionStays));
    }
    return *gameObject.QueryComponent<Camera>();
}

// Depths come back in the order of the arguments, not in drawing order, so an expected list has to
// be written in the same order as the call.
std::vector<int> Depths(std::initializer_list<const UI::CanvasRenderer*> renderers)
{
    std::vector<int> depths;
    for (const UI::CanvasRenderer* renderer : renderers)
        depths.push_back(renderer->GetAbsoluteDepth());
    return depths;
}
} // namespace

using CanvasTest = UITest;

// Pins the byte layout, so inserting, widening or reordering a field shifts the offsets and fails
// here. The last field read is the single byte at 38, hence the minimum of 39 bytes, asserted
// before any read so that a short buffer ends the test.
TEST_F(CanvasTest, ANewCanvasSerializesItsDefaults)
{
    UI::Canvas& canvas = MakeCanvas("canvas");
    const Bytes bytes = WriteToBytes(canvas, kSkipComponentLinksTransferFlag);
    // m_Enabled and its alignment take the first 4 bytes.
    ASSERT_GE(bytes.size(), 39u);
    EXPECT_EQ(2, ReadAt<std::int32_t>(bytes, 4));        // m_RenderMode
    EXPECT_EQ(0, ReadAt<std::int32_t>(bytes, 8));        // m_Camera.m_FileID
    EXPECT_EQ(0, ReadAt<std::int64_t>(bytes, 12));       // m_Camera.m_PathID
    EXPECT_EQ(100.0f, ReadAt<float>(bytes, 20));         // m_PlaneDistance
    EXPECT_EQ(0, bytes[24]);                             // m_PixelPerfect
    EXPECT_EQ(1, bytes[25]);                             // m_ReceivesEvents
    EXPECT_EQ(0, bytes[26]);                             // m_OverrideSorting
    EXPECT_EQ(0, bytes[27]);                             // m_OverridePixelPerfect
    EXPECT_EQ(0.0f, ReadAt<float>(bytes, 28));           // m_SortingBucketNormalizedSize
    EXPECT_EQ(0, ReadAt<std::int32_t>(bytes, 32));       // m_SortingLayerID
    EXPECT_EQ(0, ReadAt<std::int16_t>(bytes, 36));       // m_SortingOrder
    EXPECT_EQ(0, static_cast<std::int8_t>(bytes[38]));   // m_TargetDisplay
}

// Each value set here differs from the default of a new canvas, so a reader that skips a field
// cannot pass by luck on the ones compared. The -7 also shows that the sign of the sorting order
// survives. The reader's name is added to each failure because the same checks run once per
// reader.
TEST_F(CanvasTest, SerializedFormRoundTripsInEveryReaderAndByteOrder)
{
    Camera& camera = MakeCameraObject("camera");
    UI::Canvas& canvas = MakeCanvas("canvas");
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    canvas.SetCamera(&camera);
    canvas.SetPlaneDistance(42.0f);
    canvas.SetPixelPerfect(true);
    canvas.SetSortingOrder(-7);
    canvas.SetTargetDisplay(3);

    ExpectRoundTrip<UI::Canvas>(canvas, [&](UI::Canvas& copy, const char* reader) {
        EXPECT_EQ(UI::Canvas::kScreenSpaceCamera, copy.GetStoredRenderMode()) << reader;
        EXPECT_EQ(camera.GetInstanceID(), copy.GetCameraInstanceID()) << reader;
        EXPECT_EQ(42.0f, copy.GetPlaneDistance()) << reader;
        EXPECT_TRUE(copy.GetReceivesEvents()) << reader;
        EXPECT_EQ(-7, copy.GetStoredSortingOrder()) << reader;
        EXPECT_EQ(3, copy.GetTargetDisplay()) << reader;
    });
}

// Overriding sorting moves a nested canvas from its parent's list into the manager's root list,
// but leaves the hierarchy alone: its root canvas is still top, and it still reads top's scale of
// 2.5.
TEST_F(CanvasTest, NestedCanvasesJoinTheirParentUnlessTheyOverrideSorting)
{
    UI::Canvas& top = MakeCanvas("top");
    UI::Canvas& nested = MakeCanvas("nested", &ObjectOf(top));
    const CanvasManager& manager = *GetCanvasManager();
    EXPECT_EQ(&top, nested.GetParentCanvas());
    EXPECT_EQ(std::vector<UI::Canvas*>{&top},
              std::vector<UI::Canvas*>(manager.GetRootCanvases().begin(), manager.GetRootCanvases().end()));
    ASSERT_EQ(1u, top.GetNestedCanvases().size());

    top.SetScaleFactor(2.5f);
    nested.SetOverrideSorting(true);
    EXPECT_TRUE(top.GetNestedCanvases().empty());
    EXPECT_EQ(2u, manager.GetRootCanvases().size());
    // Render order is a zero-based position in the root list, so the second of two roots gets 1.
    EXPECT_EQ(1, nested.GetRenderOrder());
    EXPECT_EQ(&top, nested.GetRootCanvas());
    EXPECT_EQ(2.5f, nested.GetScaleFactor());

    nested.SetOverrideSorting(false);
    EXPECT_EQ(1u, top.GetNestedCanvases().size());
    EXPECT_EQ(1u, manager.GetRootCanvases().size());
    EXPECT_EQ(1, nested.GetRenderOrder()); // absent: the list's length
}

TEST_F(CanvasTest, SettersKeepTheirRules)
{
    UI::Canvas& canvas = MakeCanvas("canvas");
    UI::Canvas& nested = MakeCanvas("nested", &ObjectOf(canvas));

    // The order is kept in 16 signed bits and wraps instead of clamping: 40000 - 65536 = -25536.
    canvas.SetSortingOrder(40000);
    EXPECT_EQ(-25536, canvas.GetStoredSortingOrder());
    nested.SetSortingOrder(5);
    EXPECT_EQ(0, nested.GetStoredSortingOrder()); // nested without its own sorting
    // The getter without "Stored" answers for a joined canvas with its root's order, while its own
    // field stays 0.
    EXPECT_EQ(-25536, nested.GetSortingOrder());

    canvas.SetScaleFactor(0.0f);
    EXPECT_EQ(0.0001f, canvas.GetScaleFactor());
    // NaN compares false with everything, so a plain "less than the minimum" test would let it
    // through. The result must still be the minimum.
    canvas.SetScaleFactor(std::nanf(""));
    EXPECT_EQ(0.0001f, canvas.GetScaleFactor());
    // Set through the nested canvas but read from the root: the value lands there, and is held to
    // the same minimum of 0.0001.
    nested.SetReferencePixelsPerUnit(-3.0f);
    EXPECT_EQ(0.0001f, canvas.GetReferencePixelsPerUnit());

    // Two separate reasons leave the layer at 0: an overlay canvas does not take one, and a world
    // space canvas takes none that is unknown.
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    canvas.SetSortingLayerID(12345);
    EXPECT_EQ(0, canvas.GetStoredSortingLayerID());
    canvas.SetRenderMode(UI::Canvas::kWorldSpace);
    canvas.SetSortingLayerID(12345); // no tag manager knows it
    EXPECT_EQ(0, canvas.GetStoredSortingLayerID());
}

// Rotation and depth are disturbed first so that the update has something to undo. The size is the
// fixture's 200 x 100 screen, and the anchored position is its middle, 100, 50.
TEST_F(CanvasTest, AnOverlayRootIsTurnedBackAndSizedToTheScreen)
{
    UI::Canvas& canvas = MakeCanvas("overlay");
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    Transform& transform = TransformOf(canvas);
    transform.SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.5f, 0.0f)));
    const Vector3f position = transform.GetLocalPosition();
    transform.SetLocalPosition(Vector3f(position.x, position.y, 5.0f));

    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Quaternionf::identity, transform.GetRotation());
    EXPECT_EQ(0.0f, transform.GetLocalPosition().z);
    const UI::RectTransform& rect = *canvas.GetRectTransform();
    EXPECT_EQ(Vector2f(200.0f, 100.0f), rect.GetSizeDelta());
    EXPECT_EQ(Vector2f(100.0f, 50.0f), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), transform.GetLocalScale());
}

TEST_F(CanvasTest, ACameraCanvasFollowsItsCameraUnlessTheCameraIsItsChild)
{
    UI::Canvas& canvas = MakeCanvas("camera canvas");
    Camera& camera = MakeCameraObject("camera");
    TransformOf(camera).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    canvas.SetCamera(&camera);
    canvas.SetPlaneDistance(10.0f);
    ASSERT_EQ(UI::Canvas::kScreenSpaceCamera, canvas.GetRenderMode());
    EXPECT_EQ(kPositionChanged, canvas.AlignWithCamera());
    // The camera is not rotated and looks along +z, so the plane distance adds to z alone: 3 + 10
    // = 13.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 13.0f), TransformOf(canvas).GetPosition());
    // Nothing moved since the last call, so no change bits come back.
    EXPECT_EQ(0, canvas.AlignWithCamera());

    // Here the camera hangs below the canvas. Moving the canvas would carry the camera along and
    // ask for yet another move, so the canvas must stay where it is.
    UI::Canvas& owner = MakeCanvas("owner");
    Camera& own = MakeCameraObject("own camera", &ObjectOf(owner));
    TransformOf(own).SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    owner.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    owner.SetCamera(&own);
    const Vector3f before = TransformOf(owner).GetPosition();
    EXPECT_EQ(0, owner.AlignWithCamera());
    owner.UpdateCanvasRectTransform(true);
    EXPECT_EQ(before, TransformOf(owner).GetPosition());
    EXPECT_EQ(Quaternionf::identity, TransformOf(owner).GetRotation());
}

TEST_F(CanvasTest, RendererOrderNumbersNestedCanvasesRemovedRenderersAndPopRecords)
{
    // root
    //   a
    //   n1 (canvas) / n1r
    //   b (pop) / c
    //   n2 (canvas) / n2r
    //   d
    UI::Canvas& root = MakeCanvas("root");
    GameObject& rootObject = ObjectOf(root);
    UI::CanvasRenderer& a = MakeRenderer("a", &rootObject);
    UI::Canvas& n1 = MakeCanvas("n1", &rootObject);
    UI::CanvasRenderer& n1r = MakeRenderer("n1r", &ObjectOf(n1));
    UI::CanvasRenderer& b = MakeRenderer("b", &rootObject);
    b.SetHasPopInstruction(true);
    UI::CanvasRenderer& c = MakeRenderer("c", &ObjectOf(b));
    UI::Canvas& n2 = MakeCanvas("n2", &rootObject);
    UI::CanvasRenderer& n2r = MakeRenderer("n2r", &ObjectOf(n2));
    UI::CanvasRenderer& d = MakeRenderer("d", &rootObject);

    Update(root);
    // Records: a, n1 placeholder, b, c, b's pop, n2 placeholder, d.
    const CanvasRendererRecords& records = root.GetRecords();
    ASSERT_EQ(7u, records.GetRecordCount());
    std::string kinds;
    for (std::size_t i = 0; i < records.GetRecordCount(); ++i)
        kinds += records.GetRecord(std::int32_t(i)).nestedPlaceholder ? 'P' : 'R';
    EXPECT_EQ("RPRRRPR", kinds);
    EXPECT_EQ(0.0f, n1.GetOrderIndex());
    EXPECT_EQ(1.0f, n2.GetOrderIndex());
    // A pop record follows the whole subtree of its renderer: b is record 2, c is 3, and b's pop
    // is 4.
    EXPECT_EQ(4, b.GetPopHandle().recordIndex);

    struct Case
    {
        const char* name;
        bool removeC;
        std::vector<int> expected; // a, n1r, b, c, n2r, d
    };
    // A placeholder takes no depth itself; the nested canvas's renderers are numbered in its
    // place. A pop does take one: b 2, c 3, pop 4, so n2r gets 5 and d 6. Without c the pop moves
    // up to 3, n2r to 4 and d to 5. The cases must run in this order, because the removal is not
    // undone.
    const Case cases[] = {
        {"whole tree", false, {0, 1, 2, 3, 5, 6}},
        // c's slot stays, empty, and still counts for the placement of n2.
        {"c removed", true, {0, 1, 2, -1, 4, 5}},
    };
    for (const Case& testCase : cases)
    {
        if (testCase.removeC)
        {
            // The getter hands out a const handle, but Remove needs one it can change. Afterwards
            // c reports -1, the depth of a renderer without a place.
            CanvasRendererHandle& handle = const_cast<CanvasRendererHandle&>(c.GetMainHandle());
            root.GetRecords().Remove(handle);
            // Depths are renumbered from 0 over the existing records. A full Update is not used,
            // since it could walk the hierarchy, where c still is.
            int running = 0;
            root.AssignAbsoluteDepths(running);
        }
        EXPECT_EQ(testCase.expected, Depths({&a, &n1r, &b, &c, &n2r, &d})) << testCase.name;
    }
}

TEST_F(CanvasTest, NestedCanvasesFollowTheirPlacementInTheWalk)
{
    UI::Canvas& root = MakeCanvas("root");
    UI::Canvas& first = MakeCanvas("first", &ObjectOf(root));
    UI::Canvas& second = MakeCanvas("second", &ObjectOf(root));
    UI::Canvas& empty = MakeCanvas("empty", &ObjectOf(root));
    MakeRenderer("in first", &ObjectOf(first));
    MakeRenderer("in second", &ObjectOf(second));
    // Puts second ahead of first among the siblings, so creation order and walk order differ and
    // the test can tell which one decides.
    TransformOf(second).SetSiblingIndex(0, TransformNotify::Notify);

    Update(root);
    // A nested canvas without renderers gets no placement and goes last.
    const std::vector<UI::Canvas*> expected{&second, &first, &empty};
    EXPECT_EQ(expected, std::vector<UI::Canvas*>(root.GetNestedCanvases().begin(), root.GetNestedCanvases().end()));
    EXPECT_EQ(-1.0f, empty.GetOrderIndex());
    // An index of -1 means no placement and must compare as last; a plain less-than would put it
    // first. Checking both directions guards the strict ordering that sorting needs.
    EXPECT_FALSE(UI::CompareNestedCanvases(&empty, &first));
    EXPECT_TRUE(UI::CompareNestedCanvases(&first, &empty));
}

TEST_F(CanvasTest, SortingGridCellAndInheritedAlpha)
{
    UI::Canvas& canvas = MakeCanvas("canvas");
    canvas.GetRectTransform()->SetSizeDelta(Vector2f(300.0f, 50.0f));
    // A width of 300 gives 30, a tenth. A width of 15 gives 1, where a tenth would be 1.5, so the
    // fraction is dropped.
    EXPECT_EQ(30, canvas.GetSortingGridMinCellSize());
    canvas.GetRectTransform()->SetSizeDelta(Vector2f(15.0f, 1.0f));
    EXPECT_EQ(1, canvas.GetSortingGridMinCellSize());

    AddComponentByName(ObjectOf(canvas), "CanvasGroup");
    ObjectOf(canvas).QueryComponent<UI::CanvasGroup>()->SetAlpha(0.5f);
    UI::Canvas& nested = MakeCanvas("nested", &ObjectOf(canvas));
    AddComponentByName(ObjectOf(nested), "CanvasGroup");
    ObjectOf(nested).QueryComponent<UI::CanvasGroup>()->SetAlpha(0.5f);
    // A group on the canvas's own object counts too, and groups multiply down the hierarchy: 0.5 *
    // 0.5 = 0.25. Both are exact in binary, so exact comparison works.
    EXPECT_EQ(0.5f, canvas.GetInheritedAlpha());
    EXPECT_EQ(0.25f, nested.GetInheritedAlpha());
}

// The object is made without a RectTransform, which MakeCanvas would have added, so that the
// repair has one to supply.
TEST_F(CanvasTest, CheckConsistencyRepairsScaleListsAndTransform)
{
    GameObject& plain = CreateGameObject("plain");
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(AddComponent(plain, UI::Canvas::kClassID));
    ASSERT_EQ(nullptr, canvas.GetRectTransform());
    // 0.0002 passes the setter's minimum of 0.0001 but lies below the 0.001 that CheckConsistency
    // enforces.
    canvas.SetScaleFactor(0.0002f);
    canvas.CheckConsistency();
    EXPECT_EQ(0.001f, canvas.GetScaleFactor());
    EXPECT_NE(nullptr, canvas.GetRectTransform());

    UI::Canvas& nested = MakeCanvas("nested", &ObjectOf(canvas));
    ASSERT_EQ(&canvas, nested.GetParentCanvas());
    // A loaded flag that disagrees with the lists.
    canvas.RemoveNestedCanvas(nested);
    // The nested canvas repairs its parent's list by joining it again, and must not end up among
    // the roots as well: canvas stays the only one.
    nested.CheckConsistency();
    EXPECT_EQ(1u, canvas.GetNestedCanvases().size());
    EXPECT_EQ(1u, GetCanvasManager()->GetRootCanvases().size());
}
