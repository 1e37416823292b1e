/*
 * Checks the stored bytes, type trees and read-back values of the time and input managers,
 * animation curves and gradients. Most tests write an object to bytes, compare the size or content
 * with a layout worked out by hand, and read the bytes into another object or one that was reset,
 * so that the values checked come from the data. Type trees are compared by field name, type and
 * version. One test instead passes an object with the layout of an older class version through
 * SafeRead, to see the reader bring it up to date.
 */
#include "Runtime/Objects/AnimationCurve.h"
#include "Runtime/Objects/Gradient.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using FrameManagersTransferTest = FrameManagersTest;

// Copies the bytes with memcpy because an offset into a byte buffer need not be aligned for a
// float. The bytes are taken in the machine's own order.
float FloatAt(const Bytes& bytes, std::size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Lists the direct children only, as "name:type" in tree order, so a comparison catches a renamed,
// retyped or reordered field but not a change deeper down.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    return names;
}

// Searches for the characters without the terminating zero, so the length or padding stored around
// a string does not matter.
bool Contains(const Bytes& bytes, const char* text)
{
    const std::size_t length = std::strlen(text);
    return std::search(bytes.begin(), bytes.end(), text, text + length) != bytes.end();
}

TEST_F(FrameManagersTransferTest, TimeManagerStoresThreeFloatsInEveryByteOrder)
{
    m_Time->SetFixedDeltaTime(0.05f);
    m_Time->SetMaximumDeltaTime(0.5f);
    m_Time->SetTimeScale(2.0f);
    const Bytes bytes = WriteToBytes(*m_Time);
    ASSERT_EQ(bytes.size(), 12u);
    // Exact comparison is right although 0.05 has no exact float form: the bits are stored and
    // read back unchanged.
    EXPECT_EQ(FloatAt(bytes, 0), 0.05f);
    EXPECT_EQ(FloatAt(bytes, 4), 0.5f);
    EXPECT_EQ(FloatAt(bytes, 8), 2.0f);

    TypeTree tree;
    BuildTree(*m_Time, tree);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"Fixed Timestep:float", "Maximum Allowed Timestep:float",
                                                          "m_TimeScale:float"}));

    // Big-endian data: each float reversed on its own.
    Bytes swapped = bytes;
    for (std::size_t i = 0; i < swapped.size(); i += 4)
        std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(i), swapped.begin() + static_cast<std::ptrdiff_t>(i) + 4);
    // Called before the read so that the checks below do not rest on the values set at the start.
    // Reversing all 12 bytes at once above would have swapped the order of the fields as well.
    m_Time->Reset();
    const ReadResult result = ReadFromBytes<StreamReadSwapTransfer>(swapped, *m_Time);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.5f);
    EXPECT_EQ(m_Time->GetTimeScale(), 2.0f);
}

TEST_F(FrameManagersTransferTest, InputAxesStoreKeysByName)
{
    // A reference into the axis list, so the list must not grow or be replaced while it is in use.
    InputAxis& horizontal = m_Input->GetAxes()[0];
    const Bytes bytes = WriteToBytes(horizontal);
    EXPECT_TRUE(Contains(bytes, "Horizontal"));
    EXPECT_TRUE(Contains(bytes, "right"));
    EXPECT_TRUE(Contains(bytes, "left"));

    TypeTree tree;
    BuildTree(horizontal, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 3);
    EXPECT_EQ(ChildNames(tree),
              (std::vector<std::string>{"m_Name:string", "descriptiveName:string", "descriptiveNegativeName:string",
                                        "negativeButton:string", "positiveButton:string", "altNegativeButton:string",
                                        "altPositiveButton:string", "gravity:float", "dead:float",
                                        "sensitivity:float", "snap:bool", "invert:bool", "type:int", "axis:int",
                                        "joyNum:int"}));

    InputAxis copy;
    const ReadResult result = ReadFromBytes<StreamReadTransfer>(bytes, copy);
    EXPECT_FALSE(result.outOfBounds);
    // Ending exactly on the last byte shows that writer and reader agree on the size and padding
    // of the fields.
    EXPECT_EQ(result.position, bytes.size());
    EXPECT_STREQ(copy.m_Name.c_str(), "Horizontal");
    // The hash is not among the stored fields listed above, so the copy has to get it from the
    // name it read.
    EXPECT_EQ(copy.GetNameHash(), horizontal.GetNameHash());
    // Buttons are key codes in memory and names in the data, so equal codes show that both
    // conversions match.
    EXPECT_EQ(copy.positiveButton, horizontal.positiveButton);
    EXPECT_EQ(copy.negativeButton, horizontal.negativeButton);
    EXPECT_EQ(copy.altPositiveButton, horizontal.altPositiveButton);
    EXPECT_EQ(copy.altNegativeButton, horizontal.altNegativeButton);
    EXPECT_EQ(copy.sensitivity, 3.0f);
    EXPECT_TRUE(copy.snap);
}

// An input manager as data of class version 1 stored it.
struct InputManagerVersion1
{
    // Gives the same type name as the current manager, so the data passes for an older form of
    // that class.
    static const char* GetTypeString() { return "InputManager"; }
    dynamic_array<InputAxis> axes;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(axes, "m_Axes", 0x800);
    }
};

TEST_F(FrameManagersTransferTest, OldInputManagerDataGetsSubmitAndCancelAxes)
{
    InputManagerVersion1 stored;
    stored.axes.push_back(InputAxis("Throttle"));
    stored.axes.push_back(InputAxis("Brake"));
    // Compared after the read, to show that the contents of stored axes survive and not just their
    // number.
    stored.axes[1].MakeButton(KeyNameToCode("b"), 0);

    const ReadResult result = SafeRead(stored, *m_Input);
    EXPECT_FALSE(result.outOfBounds);
    // The two stored axes stay in front and three are added behind them, "Submit" twice, which
    // makes 2 + 3 = 5.
    const char* const names[] = {"Throttle", "Brake", "Submit", "Submit", "Cancel"};
    ASSERT_EQ(m_Input->GetAxes().size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(m_Input->GetAxes()[i].m_Name.c_str(), names[i]) << i;
    EXPECT_EQ(m_Input->GetAxes()[1].positiveButton, KeyNameToCode("b"));

    // Current data is taken as stored.
    InputManager* current =
        static_cast<InputManager*>(Produce(InputManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    // A single axis that is neither Submit nor Cancel: if the repair ran for current data too, the
    // count below would exceed 1. It also shows that a read replaces the five axes from before.
    current->GetAxes().clear();
    current->GetAxes().push_back(InputAxis("Only"));
    SafeRead(*current, *m_Input);
    ASSERT_EQ(m_Input->GetAxes().size(), 1u);
    EXPECT_EQ(m_Input->GetAxis("Only"), 0.0f);
    EXPECT_EQ(m_Input->GetAxes()[0].GetNameHash(), InputAxis("Only").GetNameHash());
}

TEST(CurveTransferTest, CurveRoundTripsAndDropsItsCaches)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(Keyframe(2.0f, 5.0f));
    curve.SetPreInfinity(static_cast<int>(WrapMode::PingPong));
    curve.SetPostInfinity(static_cast<int>(WrapMode::Repeat));
    curve.SetRotationOrder(2);
    const Bytes bytes = WriteToBytes(curve);
    // Count, two keys of four floats, three ints.
    EXPECT_EQ(bytes.size(), 4u + 2u * 16u + 12u);

    AnimationCurve copy;
    // The copy starts with a key and an evaluation of its own, so the read has to replace the key
    // and also forget what was cached for it.
    copy.AddKey(Keyframe(10.0f, 10.0f));
    copy.Evaluate(10.0f);
    const ReadResult result = ReadFromBytes<StreamReadTransfer>(bytes, copy);
    EXPECT_FALSE(result.outOfBounds);
    ASSERT_EQ(copy.GetKeyCount(), 2);
    EXPECT_EQ(copy.GetKey(1).value, 5.0f);
    // The getters return plain ints: the PingPong set above comes back as 0 and Repeat as 1.
    EXPECT_EQ(copy.GetPreInfinity(), 0);
    EXPECT_EQ(copy.GetPostInfinity(), 1);
    EXPECT_EQ(copy.GetRotationOrder(), 2);
    // An infinite start is the dropped state. A range kept from the old key at time 10 would no
    // longer match the keys that were read.
    EXPECT_EQ(copy.GetEvalCache().start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(copy.Evaluate(1.0f), curve.Evaluate(1.0f));

    TypeTree tree;
    BuildTree(curve, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Curve:vector", "m_PreInfinity:int",
                                                          "m_PostInfinity:int", "m_RotationOrder:int"}));
}

TEST(CurveTransferTest, QuaternionKeysCarryFourComponents)
{
    QuaternionCurve curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    TypeTree tree;
    BuildTree(curve, tree);
    // m_Curve > Array > data (Keyframe) > value.
    TypeTreeIterator key = tree.Root().Children().Children().Children().Next();
    ASSERT_FALSE(key.IsNull());
    EXPECT_STREQ(key.Type(), "Keyframe");
    // The value is the second child of a key, so the first one is stepped over.
    TypeTreeIterator value = key.Children().Next();
    EXPECT_STREQ(value.Name(), "value");
    std::string components;
    for (TypeTreeIterator c = value.Children(); !c.IsNull(); c = c.Next())
        components += c.Name();
    EXPECT_EQ(components, "xyzw");
}

TEST(GradientTransferTest, StoredKeysAreColourBytesAndSingleKeysAreRepaired)
{
    Gradient gradient;
    gradient.m_Keys[0] = ColorRGBA32(255, 0, 0, 200);
    // One colour key is the case to be repaired. It is written as it stands, and the read turns it
    // into two.
    gradient.m_NumColorKeys = 1;
    gradient.m_NumAlphaKeys = 2;
    const Bytes bytes = WriteToBytes(gradient);
    // 8 colours, 16 times, two counts, then alignment.
    ASSERT_EQ(bytes.size(), 68u);
    EXPECT_EQ((Bytes{bytes[0], bytes[1], bytes[2], bytes[3]}), (Bytes{255, 0, 0, 200}));
    // Colours take 8 * 4 and times 16 * 2 bytes, so the counts start at offset 64. They end at 66,
    // and alignment pads the total to 68.
    EXPECT_EQ(bytes[64], 1);

    Gradient copy;
    const ReadResult result = ReadFromBytes<StreamReadTransfer>(bytes, copy);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.position, 68u);
    // The data holds a count of 1, so the second key is made during the read: it has the red of
    // the first and sits at 65535, the largest 16-bit time.
    EXPECT_EQ(copy.m_NumColorKeys, 2);
    EXPECT_EQ(copy.m_Keys[1].r, 255);
    EXPECT_EQ(copy.m_Keys[1].g, 0);
    EXPECT_EQ(copy.m_ColorTime[1], 65535);

    TypeTree tree;
    BuildTree(gradient, tree);
    TypeTreeIterator key0 = tree.Root().Children();
    EXPECT_STREQ(key0.Name(), "key0");
    EXPECT_STREQ(key0.Type(), "ColorRGBA");
    EXPECT_EQ(key0.GetNode().m_Version, 2);
    // The colour is a single packed unsigned int, and its node carries the hidden flag.
    EXPECT_NE(key0.Children().GetNode().m_MetaFlag & kHiddenMetaFlag, 0u);
    EXPECT_STREQ(key0.Children().Type(), "unsigned int");
}
} // namespace
