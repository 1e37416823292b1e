#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <cmath>
#include <vector>

namespace
{
UI::CanvasGroup& AddGroup(GameObject& gameObject)
{
    return *static_cast<UI::CanvasGroup*>(AddComponentByName(gameObject, "CanvasGroup"));
}

float RecordAlpha(const UI::CanvasRenderer& renderer)
{
    const CanvasRendererHandle& handle = renderer.GetMainHandle();
    return handle.records->GetRecord(handle.recordIndex).inheritedAlpha;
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
        EXPECT_FLOAT_EQ(step.alpha, RecordAlpha(renderer)) << step.name;
    }
}

TEST_F(CanvasGroupTest, AGroupOnAnInactiveObjectStillCounts)
{
    GameObject& top = MakeObject("top", {});
    UI::CanvasGroup& group = AddGroup(top);
    group.SetAlpha(0.5f);
    GameObject& child = MakeObject("child", {}, &top);
    top.SetActive(false);
    EXPECT_FLOAT_EQ(0.5f, UI::CanvasGroup::GetAlphaAlongParents(child.QueryTransform(), nullptr, 0.5f) / 0.5f);
    EXPECT_FLOAT_EQ(0.25f, UI::CanvasGroup::GetAlphaAlongParents(child.QueryTransform(), nullptr, 0.5f));
}

TEST_F(CanvasGroupTest, SerializedFormRoundTripsInEveryReaderAndByteOrder)
{
    UI::CanvasGroup& group = AddGroup(MakeObject("group", {}));
    group.SetAlpha(0.75f);
    group.SetInteractable(false);
    group.SetIgnoreParentGroups(true);

    for (bool bigEndian : {false, true})
    {
        SerializedWriterOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(group, 1)) << bigEndian;
        EXPECT_FALSE(writer.Build().empty()) << bigEndian;
    }

    const TransferInstructionFlags flags = kSkipComponentLinksTransferFlag;
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, flags);
        group.TransferTypeTree(build);
    }
    const Bytes bytes = WriteToBytes(group, flags);
    // m_Enabled and alignment, the float, three bools and alignment.
    EXPECT_EQ(12u, bytes.size());
    auto expectCopy = [&](UI::CanvasGroup& copy, const char* reader) {
        EXPECT_EQ(0.75f, copy.GetAlpha()) << reader;
        EXPECT_FALSE(copy.GetInteractable()) << reader;
        EXPECT_TRUE(copy.GetBlocksRaycasts()) << reader;
        EXPECT_TRUE(copy.GetIgnoreParentGroups()) << reader;
    };
    UI::CanvasGroup* streamed = ProduceObject<UI::CanvasGroup>();
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamReadTransfer>(bytes, *streamed, flags).position);
    expectCopy(*streamed, "stream");
    UI::CanvasGroup* safe = ProduceObject<UI::CanvasGroup>();
    SafeReadBytes(tree, bytes, *safe, flags);
    expectCopy(*safe, "type tree");

    std::vector<std::uint8_t> big(bytes.begin(), bytes.end());
    ASSERT_TRUE(ConvertObjectDataByTypeTree(tree, big, true, true));
    UI::CanvasGroup* swapped = ProduceObject<UI::CanvasGroup>();
    EXPECT_EQ(big.size(), ReadFromBytes<StreamReadSwapTransfer>(big, *swapped, flags).position);
    expectCopy(*swapped, "swapped stream");
    UI::CanvasGroup* safeSwapped = ProduceObject<UI::CanvasGroup>();
    SafeReadBytes(tree, big, *safeSwapped, flags | kSwapEndianess);
    expectCopy(*safeSwapped, "swapped type tree");
}
