// Grids and tables in a headless scene: rows, columns and cell snapping,
// the pivot shift over every child (spring targets too), sortings,
// adding and removing children, table cells sized by widget bounds, and the
// self-disabling after a layout.

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UITable.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Pivot = UIWidget::Pivot;

    // The returned vector is in creation order, so children[i] is the object named "c" plus i, and
    // the tests use i as the index the layout should give it.
    std::vector<Ref<Transform>> AddChildren(const Ref<GameObject>& parent, int count)
    {
        std::vector<Ref<Transform>> children;
        for (int i = 0; i < count; ++i)
        {
            Ref<GameObject> go = LoomTools::AddChild(parent);
            go->set_name(Scripting::NewString(("c" + std::to_string(i)).c_str()));
            children.push_back(go->get_transform());
        }
        return children;
    }

    // Compares x and y in the parent's space and leaves z out. A mismatch is reported with the
    // given text and the test goes on, so one run shows every misplaced child.
    void ExpectAt(const Ref<Transform>& t, float x, float y, const std::string& what)
    {
        const Vector3 p = t->get_localPosition();
        EXPECT_FLOAT_EQ(p.x, x) << what;
        EXPECT_FLOAT_EQ(p.y, y) << what;
    }

    // The spring targets the grid handed out or shifted, by object.
    std::map<System::Object*, Vector3>& Springs()
    {
        // The hooks below are lambdas without captures, so they reach the map through this
        // function instead of through the fixture. A static outlives the test that filled it and
        // its keys are plain object addresses, which is why SetUp clears it.
        static std::map<System::Object*, Vector3> springs;
        return springs;
    }

    class LayoutTest : public testing::Test
    {
    protected:
        void SetUp() override { Springs().clear(); }
        // Both hooks are static, so a recorder left in place would also be called by grids in
        // later tests. This runs before the scene member is destroyed.
        void TearDown() override
        {
            UIPanel::sBeginSpring = nullptr;
            UIGrid::sShiftSpringTarget = nullptr;
        }

        // The grid starts disabled, so the tests lay it out by calling Reposition, Start or Update
        // themselves, and a later check of the enabled state shows what those calls did to it.
        Ref<UIGrid> NewGrid()
        {
            Ref<UIGrid> grid = UiTestScene::NewObject("grid")->AddComponent<UIGrid>();
            grid->set_enabled(false);
            return grid;
        }

        // Built before SetUp and destroyed after TearDown, so objects made in a test body have a
        // live scene for the whole test.
        UiTestScene scene{{.createHierarchy = false}};
    };

    TEST_F(LayoutTest, AGridFillsRowsAndShiftsTheBlockToItsPivot)
    {
        Ref<UIGrid> grid = NewGrid();
        const auto children = AddChildren(grid->get_gameObject(), 7);
        grid->maxPerLine = 3;
        grid->Reposition();
        // Cells are 200 apart here without the test setting a size. Child 5 is in column 5 % 3 = 2
        // and row 5 / 3 = 1, so it sits at (400, -200); y falls as rows go down.
        for (int i = 0; i < 7; ++i)
            ExpectAt(children[std::size_t(i)], 200.0f * float(i % 3), -200.0f * float(i / 3), "top left " + std::to_string(i));

        grid->pivot = Pivot::Center;
        grid->Reposition();
        // Seven children in rows of three reach column 2 and row 2, so the origins span 400 x 400
        // and the centre pivot shifts everything by (-200, +200). Child 0 lands at (-200, 200) and
        // child 6, alone in the last row, at (-200, -200).
        for (int i = 0; i < 7; ++i)
            ExpectAt(children[std::size_t(i)], 200.0f * float(i % 3) - 200.0f, -200.0f * float(i / 3) + 200.0f,
                     "centred " + std::to_string(i));

        grid->pivot = Pivot::TopLeft;
        // Zero means no limit per line, so child 6 ends at x = 1200 in the same row.
        grid->maxPerLine = 0;
        grid->Reposition();
        for (int i = 0; i < 7; ++i)
            ExpectAt(children[std::size_t(i)], 200.0f * float(i), 0.0f, "one row " + std::to_string(i));

        grid->arrangement = UIGrid::Arrangement::Vertical;
        grid->maxPerLine = 2;
        grid->Reposition();
        ExpectAt(children[3], 200.0f, -200.0f, "columns fill first");
    }

    TEST_F(LayoutTest, CellSnapRoundsEachChildToTheNearestCell)
    {
        Ref<UIGrid> grid = NewGrid();
        const auto children = AddChildren(grid->get_gameObject(), 2);
        grid->arrangement = UIGrid::Arrangement::CellSnap;
        // In cells of 200, 310 is 1.55 and rounds to 2, giving 400, while -95 is -0.475 and rounds
        // to 0. The z of 7 has to come through untouched.
        children[0]->set_localPosition(Vector3(310.0f, -95.0f, 7.0f));
        // Two exact halves show the tie rule: 100 is 0.5 and goes down to 0, 300 is 1.5 and goes
        // up to 2, giving 400. Rounding halves away from zero would put x at 200.
        children[1]->set_localPosition(Vector3(100.0f, 300.0f, 0.0f));
        grid->Reposition();
        ExpectAt(children[0], 400.0f, 0.0f, "1.55 and -0.475");
        EXPECT_FLOAT_EQ(children[0]->get_localPosition().z, 7.0f);
        ExpectAt(children[1], 0.0f, 400.0f, "halves go to even");
    }

    TEST_F(LayoutTest, SortingsOrderTheChildList)
    {
        Ref<UIGrid> grid = NewGrid();
        const auto children = AddChildren(grid->get_gameObject(), 4);
        // "b" and "B" differ in case alone, and "B" also gets the NaN x, so one set of children
        // covers both awkward comparisons. The y values rise with the index, so sorting top first
        // reverses the creation order.
        const char* names[] = {"b", "B", "a", "c"};
        const float xs[] = {3.0f, std::nanf(""), -1.0f, 2.0f};
        for (int i = 0; i < 4; ++i)
        {
            children[std::size_t(i)]->get_gameObject()->set_name(Scripting::NewString(names[i]));
            children[std::size_t(i)]->set_localPosition(Vector3(xs[i], float(i), 0.0f));
        }
        // Asks the grid for a fresh list on each call, so it reflects the sorting set just before.
        // The names are one letter each, which lets a whole order be compared as one string.
        const auto order = [&]() {
            std::string out;
            Ref<UIGrid::TransformList> list = grid->GetChildList();
            for (std::int32_t i = 0; i < list->Count(); ++i)
                out += Scripting::ToUTF8((*list)[i]->get_gameObject()->get_name());
            return out;
        };
        struct Case
        {
            UIGrid::Sorting sorting;
            const char* order;
        };
        const Case cases[] = {
            {UIGrid::Sorting::None, "bBac"},
            {UIGrid::Sorting::Alphabetic, "abBc"},
            {UIGrid::Sorting::Horizontal, "Bacb"},  // NaN first
            {UIGrid::Sorting::Vertical, "caBb"},    // top first
            {UIGrid::Sorting::Custom, "bBac"},      // the grid's own Sort keeps the order
        };
        // GetChildList sorts without laying out. Calling Reposition here would overwrite the x and
        // y values that the Horizontal and Vertical cases sort by.
        for (const Case& c : cases)
        {
            grid->sorting = c.sorting;
            EXPECT_EQ(order(), c.order) << int(c.sorting);
        }
        grid->arrangement = UIGrid::Arrangement::CellSnap;
        grid->sorting = UIGrid::Sorting::Alphabetic;
        EXPECT_EQ(order(), "bBac") << "cell snap never sorts";

        // The deprecated switch turns no sorting into names, once.
        grid->arrangement = UIGrid::Arrangement::Horizontal;
        grid->sorting = UIGrid::Sorting::None;
        grid->sorted = true;
        grid->Reposition();
        EXPECT_FALSE(grid->sorted);
        EXPECT_EQ(grid->sorting, UIGrid::Sorting::Alphabetic);
    }

    TEST_F(LayoutTest, AddingAndRemovingChildrenLaysOutTheRest)
    {
        Ref<UIGrid> grid = NewGrid();
        const auto children = AddChildren(grid->get_gameObject(), 3);
        grid->Reposition();
        // RemoveChild lays out again by itself: child 1 moves from 200 to 0 without a Reposition
        // call. Child 0 is skipped in that layout, so the two end up at the same place.
        EXPECT_TRUE(grid->RemoveChild(children[0]));
        ExpectAt(children[1], 0.0f, 0.0f, "moved up");
        ExpectAt(children[0], 0.0f, 0.0f, "left where it was");
        EXPECT_EQ(children[0]->get_parent(), grid->get_transform()) << "still parented";
        EXPECT_FALSE(grid->RemoveChild(UiTestScene::NewObject("stranger")->get_transform()));

        // Child 0 is still parented to the grid, so the layout made by AddChild counts it again.
        // That makes the new child the fourth, at index 3 and x = 3 * 200 = 600, and index 4 is
        // past the end.
        Ref<Transform> extra = UiTestScene::NewObject("extra")->get_transform();
        grid->AddChild(extra);
        EXPECT_EQ(extra->get_parent(), grid->get_transform());
        ExpectAt(extra, 600.0f, 0.0f, "appended");
        EXPECT_EQ(grid->GetIndex(extra), 3);
        EXPECT_EQ(grid->GetChild(3), extra);
        EXPECT_EQ(grid->GetChild(4), nullptr);
    }

    TEST_F(LayoutTest, SpringsCarryChildrenAndThePivotShiftMovesTheirTargets)
    {
        // Stands in for the real spring: it records the target and moves nothing, so a child keeps
        // its position until something else places it.
        UIPanel::sBeginSpring = [](Ref<GameObject> go, Vector3 p, float strength, bool refreshScrollView) {
            EXPECT_EQ(strength, UIGrid::kSpringStrength);
            EXPECT_TRUE(refreshScrollView) << "grid springs keep a scroll view's bars in step";
            Springs()[go.Get()] = p;
        };
        // Moves a recorded target by the pivot offset and returns whether the object had one.
        UIGrid::sShiftSpringTarget = [](Ref<GameObject> go, Vector3 offset) {
            auto it = Springs().find(go.Get());
            if (it == Springs().end())
                return false;
            it->second = it->second + offset;
            return true;
        };
        Ref<UIGrid> grid = NewGrid();
        const auto children = AddChildren(grid->get_gameObject(), 2);
        grid->animateSmoothly = true;
        // The two children get targets 0 and 200, and a right pivot then subtracts the full 200
        // between them. Child 1 ends with target 0, provided the shift reaches the recorded target
        // and not the child's position.
        grid->pivot = Pivot::Right;
        grid->Reposition();
        // This has to stop the test on failure: the lookup below uses operator[], which would
        // insert a default target for a missing object and hide that no spring was begun.
        ASSERT_EQ(Springs().size(), 2u);
        const Vector3 target = Springs()[children[1]->get_gameObject().Get()];
        EXPECT_FLOAT_EQ(target.x, 0.0f) << "200 shifted by the block's width";
        ExpectAt(children[1], 0.0f, 0.0f, "the child itself waits for its spring");

        // The first layout after start is placed at once.
        Springs().clear();
        // Start lays out with smoothing switched off for that one call, then puts the flag back
        // and disables the grid. Child 1 is placed at 200 and shifted by -200, so it is again at
        // 0, this time without a spring.
        grid->Start();
        EXPECT_TRUE(Springs().empty());
        EXPECT_TRUE(grid->animateSmoothly) << "restored";
        ExpectAt(children[1], 0.0f, 0.0f, "placed");
        EXPECT_FALSE(grid->get_enabled());
    }

    TEST_F(LayoutTest, RepositionNowEnablesForOneLayout)
    {
        // Setting the property to false does nothing, while true enables the component and raises
        // mReposition. Update then uses up the request and disables the component again, so an
        // idle grid costs no updates.
        Ref<UIGrid> grid = NewGrid();
        grid->set_repositionNow(false);
        EXPECT_FALSE(grid->get_enabled());
        grid->set_repositionNow(true);
        EXPECT_TRUE(grid->get_enabled());
        EXPECT_TRUE(grid->mReposition);
        grid->Update();
        EXPECT_FALSE(grid->get_enabled());
        EXPECT_FALSE(grid->mReposition);

        Ref<UITable> table = UiTestScene::NewObject("table")->AddComponent<UITable>();
        table->set_enabled(false);
        table->set_repositionNow(false);
        EXPECT_FALSE(table->get_enabled());
    }

    TEST(LayoutPanelTest, KeepWithinPanelMovesTheContentInsideTheClipRegion)
    {
        UiTestScene scene;
        scene.panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
        // Centred on the origin and 200 wide, so the visible range runs from -100 to 100 on both
        // axes.
        scene.panel->set_baseClipRegion(UIWidget::Vector4(0.0f, 0.0f, 200.0f, 200.0f));
        Ref<UIGrid> grid = LoomTools::AddChild(scene.panel->get_gameObject())->AddComponent<UIGrid>();
        grid->set_enabled(false);
        grid->cellWidth = 100.0f;
        grid->keepWithinPanel = true;
        // Two 40 wide widgets centred 100 apart cover -20 to 120. That is 20 past the right edge
        // of the clip region, yet at 140 wide the content fits once it is moved left.
        for (int i = 0; i < 2; ++i)
            LoomTools::AddChild(grid->get_gameObject())->AddComponent<UIWidget>()->SetDimensions(40, 40);
        grid->Init();
        grid->Reposition();
        const Bounds b = LoomMath::RelativeWidgetBounds(scene.panel->get_cachedTransform(), grid->get_transform());
        EXPECT_GE(b.get_min().x, -100.0f - 1e-3f);
        EXPECT_LE(b.get_max().x, 100.0f + 1e-3f);
        EXPECT_FLOAT_EQ(b.get_max().x - b.get_min().x, 140.0f);
        EXPECT_NE(grid->get_transform()->get_localPosition().x, 0.0f) << "the grid itself moved";
    }

    class TableTest : public LayoutTest
    {
    protected:
        // A child holding one widget of the given size, pivot top left.
        Ref<Transform> AddCell(const Ref<UITable>& table, std::int32_t width, std::int32_t height)
        {
            Ref<GameObject> go = LoomTools::AddChild(table->get_gameObject());
            Ref<UIWidget> w = go->AddComponent<UIWidget>();
            // With this pivot a widget extends right and down from its transform, so without
            // padding or alignment a child's position is the top left corner of its cell.
            w->set_rawPivot(Pivot::TopLeft);
            w->SetDimensions(width, height);
            return go->get_transform();
        }

        Ref<UITable> NewTable()
        {
            Ref<UITable> table = UiTestScene::NewObject("table")->AddComponent<UITable>();
            table->set_enabled(false);
            return table;
        }
    };

    TEST_F(TableTest, ColumnsAndRowsFollowTheWidestAndTallestCells)
    {
        Ref<UITable> table = NewTable();
        table->columns = 2;
        const Ref<Transform> a = AddCell(table, 100, 50);
        const Ref<Transform> b = AddCell(table, 60, 80);
        const Ref<Transform> c = AddCell(table, 40, 30);
        const Ref<Transform> d = AddCell(table, 120, 20);
        // Column 0 is max(100, 40) = 100 wide and row 0 is max(50, 80) = 80 high, so d starts at
        // (100, -80) although neither a nor c alone gives both numbers.
        table->Reposition();
        ExpectAt(a, 0.0f, 0.0f, "a");
        ExpectAt(b, 100.0f, 0.0f, "column 0 is as wide as a");
        ExpectAt(c, 0.0f, -80.0f, "row 0 is as tall as b");
        ExpectAt(d, 100.0f, -80.0f, "four children in two columns, the third row empty");

        // Each cell gets the padding on both sides: b is at 5 + 100 + 5 + 5 = 115, and c at -(10 +
        // 80 + 10 + 10) = -110.
        table->padding = Vector2(5.0f, 10.0f);
        table->Reposition();
        ExpectAt(a, 5.0f, -10.0f, "padding on the near sides");
        ExpectAt(b, 115.0f, -10.0f, "and on both sides of each cell");
        ExpectAt(c, 5.0f, -110.0f, "c padded");

        table->padding = Vector2(0.0f, 0.0f);
        // Row 1 now starts 80 above the origin. The widget hangs down from its top left pivot, so
        // c has to sit its own height of 30 higher, at 110, to stand on that line.
        table->direction = UITable::Direction::Up;
        table->Reposition();
        ExpectAt(c, 0.0f, 80.0f + 30.0f, "rows grow upwards");
    }

    TEST_F(TableTest, ScaledChildrenCountWithTheirScaledBounds)
    {
        Ref<UITable> table = NewTable();
        const Ref<Transform> a = AddCell(table, 50, 20);
        const Ref<Transform> b = AddCell(table, 50, 20);
        a->set_localScale(Vector3(2.0f, 2.0f, 1.0f));
        table->Reposition();
        ExpectAt(b, 100.0f, 0.0f, "twice the first child's width");

        // Half the block is 75 x 20, so b goes from 100 to 25. The second Reposition starts from
        // the unshifted layout, so pivot shifts don't add up over repeated calls.
        table->pivot = Pivot::Center;
        table->Reposition();
        // The block spans 150 x 40 (the scaled child is 40 high).
        ExpectAt(a, -75.0f, 20.0f, "a centred");
        ExpectAt(b, 25.0f, 20.0f, "b centred");
    }

    TEST_F(TableTest, CellAlignmentPlacesSmallChildrenInsideTheirCells)
    {
        Ref<UITable> table = NewTable();
        table->columns = 1;
        // The slack in a cell is split evenly: (100 - 40) / 2 = 30 for the narrow child and 0 for
        // the wide one. Both rows are exactly 20 high, so there is no vertical slack and y stays
        // at -20.
        table->cellAlignment = Pivot::Center;
        const Ref<Transform> wide = AddCell(table, 100, 20);
        const Ref<Transform> narrow = AddCell(table, 40, 20);
        table->Reposition();
        ExpectAt(wide, 0.0f, 0.0f, "fills its column");
        ExpectAt(narrow, 30.0f, -20.0f, "centred in the 100 wide column");
    }
}
