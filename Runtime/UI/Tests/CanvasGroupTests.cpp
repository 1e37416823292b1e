/*
 * Checks how a canvas group stores its alpha, how alphas multiply along the transform parents into
 * a renderer's record, and how a group survives serialization. The tests build their objects
 * through the UITest fixture and attach groups by class name. Alpha is read either from the record
 * after an Update of the canvas or straight from the static walk over the parents.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Objects/ComponentUtility.h"

#include <cmath>

namespace
{
UI::CanvasGroup& AddGroup(GameObject& gameObject)
{
    return *static_cast<UI::CanvasGroup*>(AddComponentByName(gameObject, "CanvasGroup"));
}
} // namespace

using CanvasGroupTest = UITest;

TEST_F(CanvasGroupTest, SetAlphaClampsAndIgnoresNaN)
{
    UI::CanvasGroup& group = AddGroup(MakeObject("group", {}));
    struct Case
    {
        const char* name;
        float value;
        float stored;
    };
    // The rows share one group and run in order, so the NaN row is read against the 0 that the row
    // before it left behind.
    const Case cases[] = {
        {"inside", 0.25f, 0.25f},
        {"above", 1.5f, 1.0f},
        {"below", -0.2f, 0.0f},
        {"not a number", std::nanf(""), 0.0f},
    };
    for (const Case& testCase : cases)
    {
        group.SetAlpha(testCase.value);
        EXPECT_EQ(testCase.stored, group.GetAlpha()) << testCase.name;
    }
}

TEST_F(CanvasGroupTest, AlphaMultipliesDownToTheRenderer)
{
    UI::Canvas& canvas = MakeCanvas("canvas");
    AddGroup(ObjectOf(canvas)).SetAlpha(0.1f); // on the canvas: outside the renderer's walk
    GameObject& outer = MakeObject("outer", {}, &ObjectOf(canvas));
    UI::CanvasGroup& outerGroup = AddGroup(outer);
    UI::CanvasRenderer& renderer = MakeRenderer("inner", &outer);
    UI::CanvasGroup& innerGroup = AddGroup(ObjectOf(renderer));
    outerGroup.SetAlpha(0.5f);
    innerGroup.SetAlpha(0.5f);

    struct Step
    {
        const char* name;
        bool ignoreParents;
        bool innerEnabled;
        float alpha;
    };
    // With both groups on, 0.5 * 0.5 gives 0.25; counting the canvas's own 0.1 as well would give
    // 0.025. In the third row the inner group still has its ignore flag set, but being disabled it
    // neither multiplies nor stops the walk, so the outer 0.5 comes through.
    const Step steps[] = {
        {"both", false, true, 0.25f},
        {"ignoring parents", true, true, 0.5f},
        {"inner disabled", true, false, 0.5f},
        {"both again", false, true, 0.25f},
    };
    for (const Step& step : steps)
    {
        innerGroup.SetIgnoreParentGroups(step.ignoreParents);
        innerGroup.SetEnabled(step.innerEnabled);
        UITest::Update(canvas);
        EXPECT_EQ(0, renderer.GetDirty()) << step.name;
        EXPECT_FLOAT_EQ(step.alpha, MainRecord(renderer).inheritedAlpha) << step.name;
    }
}

TEST_F(CanvasGroupTest, AGroupOnAnInactiveObjectStillCounts)
{
    GameObject& top = MakeObject("top", {});
    UI::CanvasGroup& group = AddGroup(top);
    group.SetAlpha(0.5f);
    GameObject& child = MakeObject("child", {}, &top);
    top.SetActive(false);
    // The last argument is the alpha the walk starts from: 0.5 times the group's 0.5 is 0.25, and
    // dividing by the start leaves the group's own share.
    EXPECT_FLOAT_EQ(0.5f, UI::CanvasGroup::GetAlphaAlongParents(child.QueryTransform(), nullptr, 0.5f) / 0.5f);
    EXPECT_FLOAT_EQ(0.25f, UI::CanvasGroup::GetAlphaAlongParents(child.QueryTransform(), nullptr, 0.5f));
}

TEST_F(CanvasGroupTest, SerializedFormRoundTripsInEveryReaderAndByteOrder)
{
    UI::CanvasGroup& group = AddGroup(MakeObject("group", {}));
    group.SetAlpha(0.75f);
    group.SetInteractable(false);
    group.SetIgnoreParentGroups(true);

    // m_Enabled and alignment, the float, three bools and alignment.
    EXPECT_EQ(12u, WriteToBytes(group, kSkipComponentLinksTransferFlag).size());
    ExpectRoundTrip<UI::CanvasGroup>(group, [](UI::CanvasGroup& copy, const char* reader) {
        EXPECT_EQ(0.75f, copy.GetAlpha()) << reader;
        EXPECT_FALSE(copy.GetInteractable()) << reader;
        // Never set above, so this checks that an untouched value comes back too.
        EXPECT_TRUE(copy.GetBlocksRaycasts()) << reader;
        EXPECT_TRUE(copy.GetIgnoreParentGroups()) << reader;
    });
}
