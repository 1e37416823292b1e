/*
 * Exercises AnimationClip from its stored form to its runtime queries: writing, reading by stream
 * and by type tree, compressed rotations, upgrades of older data, event firing, and the messages
 * and version that tell users of a change. Most tests fill a clip, turn it into bytes, read those
 * into a fresh clip and compare the two. FillClip and ExpectFilled belong together, so a value
 * changed in one has to change in the other. The fixture starts the object model for each test and
 * resets the message log and the two global hooks; the last test needs no objects and runs without
 * it.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/HumanCurveSlots.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Encoding = ClipBuilder::Encoding;

// Holds receiver and message in order of arrival. The message is kept as the address of its
// identifier, so the tests compare pointers, not names.
std::vector<std::pair<int, const MessageIdentifier*>> g_Messages;

void RecordModify(Object* receiver, int, MessageData&)
{
    g_Messages.emplace_back(receiver->GetInstanceID(), &kOnDidModifyMotion);
}
void RecordDelete(Object* receiver, int, MessageData&)
{
    g_Messages.emplace_back(receiver->GetInstanceID(), &kOnDidDeleteMotion);
}

// Runs each test inside a started object model, with the two motion messages of StandInAnimator
// routed into g_Messages. The handlers are registered from the callback given to StartObjectModel.
class AnimationClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Messages.clear();
        StartObjectModel([] {
            RegisterMessageHandler(StandInAnimator::kClassID, kOnDidModifyMotion, &RecordModify, kMessageArgNone);
            RegisterMessageHandler(StandInAnimator::kClassID, kOnDidDeleteMotion, &RecordDelete, kMessageArgNone);
        });
    }
    void TearDown() override
    {
        // The hooks are set through free functions and would outlive the test, so both are cleared
        // before the object model stops; otherwise a later test would still call this one's
        // lambda.
        SetAnimationClipChangedCallback(nullptr);
        SetAnimationEventDispatcher(nullptr);
        StopObjectModel();
    }

    // Hands out a reference to a produced object that the tests don't delete themselves, so a test
    // can hold several clips side by side.
    static AnimationClip& NewClip() { return *ProduceObject<AnimationClip>(); }
};

// A unit quaternion for a turn about y, with the angle in radians. The half angle goes into sine
// and cosine: Rotation(1) is about (0, 0.479, 0, 0.878).
Quaternionf Rotation(float angle)
{
    return Quaternionf(0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2));
}

// Appends keys in the order given, with the slopes left to the key's constructor. Callers spell
// out std::pair for the first key only: that one fixes Value, and the braced pairs after it
// convert to it.
template <class Curve, class Value>
void AddKeys(Curve& curve, std::initializer_list<std::pair<float, Value>> keys)
{
    for (const auto& [time, value] : keys)
        curve.AddKey(typename Curve::KeyType(time, value));
}

// Every curve kind, two events, bindings and runtime curves in all three
// encodings.
void FillClip(AnimationClip& clip)
{
    // A name of four letters needs no padding, so it takes eight bytes with its length.
    // CompressedRotationsAndTheOptionThatLeavesThemOut counts on that when it reads at a fixed
    // offset.
    clip.SetName("Walk");
    clip.SetSampleRate(30.0f);
    clip.SetWrapMode(2);
    clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));

    AnimationClip::QuaternionCurve& rotation = clip.GetRotationCurves().emplace_back();
    rotation.path = "Hips";
    AddKeys(rotation.curve, {std::pair{0.0f, Rotation(0)}, {0.5f, Rotation(0.5f)}, {1.0f, Rotation(1)}});
    AnimationClip::Vector3Curve& euler = clip.GetEulerCurves().emplace_back();
    euler.path = "Hips/Spine";
    AddKeys(euler.curve, {std::pair{0.0f, Vector3f(0, 90, 0)}});
    AnimationClip::Vector3Curve& position = clip.GetPositionCurves().emplace_back();
    // This curve keeps its default, empty path, while the scale curve below has a path and no
    // keys, so both kinds of emptiness go through the readers.
    AddKeys(position.curve, {std::pair{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 2, 3)}});
    clip.GetScaleCurves().emplace_back().path = "Hips/Spine/Chest";
    AnimationClip::FloatCurve& value = clip.GetFloatCurves().emplace_back();
    value.attribute = "m_Color.r";
    value.path = "Hips";
    value.classID = 23;
    // The referenced ids, 77 here and 41 to 44 further down, are all different, so the remap test
    // can tell from the id alone which field a reference came from.
    value.script = PPtr<MonoScript>(77);
    AddKeys(value.curve, {std::pair{0.25f, 0.5f}, {0.75f, 1.0f}});
    value.curve.SetPreInfinity(1);
    AnimationClip::PPtrCurve& sprite = clip.GetPPtrCurves().emplace_back();
    sprite.attribute = "m_Sprite";
    sprite.classID = 212;
    sprite.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(41)});
    sprite.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(42)});

    AnimationEvent& step = clip.GetEvents().emplace_back();
    step.time = 0.25f;
    step.functionName = "Step";
    step.data = "left";
    step.objectReferenceParameter = PPtr<Object>(43);
    step.floatParameter = 1.5f;
    step.intParameter = -3;
    step.messageOptions = 1;
    // The second event sets only its time. Its null object reference still shows up in the remap
    // test, as the last {0, 1}.
    clip.GetEvents().emplace_back().time = 0.75f;

    // The runtime curves are added with the encodings mixed: streamed, dense, constant, streamed,
    // constant. That makes the binding order checked in ExpectFilled differ from the order of
    // these calls.
    GenericBinding value95;
    value95.attribute = 123;
    value95.classID = 95;
    ClipBuilder()
        .SetTiming(0.0f, 1.0f, true)
        .AddPosition(Encoding::Streamed, 11, {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}})
        .AddRotation(Encoding::Dense, 12, {{0.0f, Quaternionf(0, 0, 0, 1)}, {1.0f, Rotation(1)}})
        .AddScale(Encoding::Constant, 13, {{0.0f, Vector3f(1, 1, 1)}})
        .AddFloat(Encoding::Streamed, value95, {{0.0f, 2.0f}, {0.5f, 3.0f}})
        .AddRootSlot(Encoding::Constant, 7, {{0.0f, 0.25f}})
        .Build(clip);
    clip.GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(44));
}

// Checks one reader's result against FillClip. The sizes are asserted before the elements are
// indexed where a short list would otherwise be read past its end, and the trace names the reader
// in a failure.
void ExpectFilled(AnimationClip& clip, const char* reader)
{
    SCOPED_TRACE(reader);
    EXPECT_STREQ(clip.GetName(), "Walk");
    EXPECT_EQ(clip.GetSampleRate(), 30.0f);
    EXPECT_EQ(clip.GetWrapMode(), 2);
    EXPECT_EQ(clip.GetBounds().m_Extent.z, 6.0f);
    ASSERT_EQ(clip.GetRotationCurves().size(), 1u);
    EXPECT_EQ(clip.GetRotationCurves()[0].path, "Hips");
    ASSERT_EQ(clip.GetRotationCurves()[0].curve.GetKeyCount(), 3);
    EXPECT_EQ(clip.GetRotationCurves()[0].curve.GetKey(2).value.y, Rotation(1).y);
    EXPECT_EQ(clip.GetEulerCurves()[0].curve.GetKey(0).value.y, 90.0f);
    EXPECT_EQ(clip.GetPositionCurves()[0].curve.GetKey(1).value.z, 3.0f);
    EXPECT_EQ(clip.GetScaleCurves()[0].path, "Hips/Spine/Chest");
    const AnimationClip::FloatCurve& value = clip.GetFloatCurves()[0];
    EXPECT_EQ(value.attribute, "m_Color.r");
    EXPECT_EQ(value.classID, 23);
    EXPECT_EQ(value.script.GetInstanceID(), 77);
    EXPECT_EQ(value.curve.GetPreInfinity(), 1);
    EXPECT_EQ(value.curve.GetKey(1).value, 1.0f);
    ASSERT_EQ(clip.GetPPtrCurves()[0].curve.size(), 2u);
    EXPECT_EQ(clip.GetPPtrCurves()[0].curve[1].value.GetInstanceID(), 42);
    ASSERT_EQ(clip.GetEvents().size(), 2u);
    const AnimationEvent& step = clip.GetEvents()[0];
    EXPECT_EQ(step.functionName, "Step");
    EXPECT_EQ(step.data, "left");
    EXPECT_EQ(step.objectReferenceParameter.GetInstanceID(), 43);
    EXPECT_EQ(step.intParameter, -3);
    EXPECT_EQ(step.messageOptions, 1);

    const rotavex::ClipMuscleConstant* muscle = clip.GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    EXPECT_TRUE(muscle->m_LoopTime);
    const rotavex::Clip& curves = *muscle->m_Clip;
    // Streamed holds the position's three floats and the single float curve, 3 + 1 = 4. Dense
    // holds the rotation's four, and constant the scale's three plus the root slot.
    EXPECT_EQ(curves.m_StreamedClip.m_CurveCount, 4u);
    EXPECT_EQ(curves.m_DenseClip.m_CurveCount, 4u);
    // Both ends of the one-second range are stored, so 30 steps take 31 frames.
    EXPECT_EQ(curves.m_DenseClip.m_FrameCount, 31);
    EXPECT_EQ(curves.m_ConstantClip.m_DataCount, 4u);
    // The scale fills constants 0 to 2, so the root slot's 0.25 comes fourth.
    EXPECT_EQ(curves.m_ConstantClip.m_Data[3], 0.25f);
    const dynamic_array<GenericBinding>& bindings = clip.GetBindingConstant().genericBindings;
    ASSERT_EQ(bindings.size(), 5u);
    // Bindings follow the curve data: streamed first, then dense, then constant. The float binding
    // with attribute 123 was added fourth but is second here, ahead of the rotation.
    EXPECT_EQ(bindings[0].path, 11u);
    EXPECT_EQ(bindings[1].attribute, 123u);
    EXPECT_EQ(bindings[2].attribute, 2u);
    EXPECT_EQ(bindings[4].customType, 8);
    EXPECT_EQ(clip.GetBindingConstant().pptrCurveMapping[0].GetInstanceID(), 44);
}

// The clip isn't const because writing can create runtime data it lacks;
// BindingsComeFromAnOlderValueArray calls this for that effect alone.
Bytes Write(AnimationClip& clip, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    return WriteObjectToBytes(clip, flags);
}

// Reads without a type tree, so the bytes must have the current layout and the flags must be those
// they were written with. A flag that leaves a field out on one side only would shift whatever
// follows it.
template <class Transfer>
ReadResult StreamRead(const Bytes& bytes, AnimationClip& clip, TransferInstructionFlags flags = 0)
{
    return ReadObjectFromBytes<Transfer>(bytes, clip, flags);
}

// The tree describes the layout that Write gives for the same flags, so the two calls need
// matching flags before SafeRead can use them together.
void BuildClipTree(AnimationClip& clip, TypeTree& tree, TransferInstructionFlags flags = 0)
{
    BuildObjectTypeTree(clip, tree, flags);
}

// Reads by the stored tree instead of by position. This lets a test change the tree's version, or
// leave out a field, and see how the clip adapts.
ReadResult SafeRead(const TypeTree& tree, const Bytes& bytes, AnimationClip& clip, TransferInstructionFlags flags = 0)
{
    return SafeReadObjectBytes(tree, bytes, clip, flags);
}

// Records every reference it is shown, with its meta flags.
class RecordingFunctor final : public GenerateIDFunctor
{
public:
    // Returns the id unchanged, so looking at the references changes none of them. Only the hidden
    // bit of the flags is kept, which gives the 1 or 0 in the expected list.
    int MapInstanceID(int instanceID, std::uint32_t metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags & kHiddenMetaFlag);
        return instanceID;
    }
    std::vector<std::pair<int, std::uint32_t>> seen;
};
} // namespace

TEST_F(AnimationClipTest, LoadsThroughEveryReaderInBothByteOrdersAndWritesTheSameBytes)
{
    AnimationClip& clip = NewClip();
    FillClip(clip);
    // Only checks that a whole file can be built in each byte order. The contents are compared
    // further down, on the object's bare bytes.
    for (bool bigEndian : {false, true})
    {
        SerializedWriterOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(clip, 1)) << bigEndian;
        EXPECT_FALSE(writer.Build().empty()) << bigEndian;
    }
    TypeTree tree;
    BuildClipTree(clip, tree);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "AnimationClip");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);
    const Bytes bytes = Write(clip);
    // The conversion works in place and is guided by the tree, so it runs on a copy; the original
    // bytes remain the reference for each rewrite below.
    Bytes big(bytes);
    ASSERT_TRUE(ConvertObjectDataByTypeTree(tree, big, true, true));

    AnimationClip& streamed = NewClip();
    // Ending exactly at the size shows that the reader took each stored byte and went no further,
    // which checking the field values alone would not.
    EXPECT_EQ(StreamRead<StreamReadTransfer>(bytes, streamed).position, bytes.size());
    ExpectFilled(streamed, "stream");
    // Writing the clip again and comparing bytes also covers the fields that ExpectFilled doesn't
    // look at, such as the curve slopes.
    EXPECT_EQ(Write(streamed), bytes);
    AnimationClip& swapped = NewClip();
    EXPECT_EQ(StreamRead<StreamReadSwapTransfer>(big, swapped).position, big.size());
    ExpectFilled(swapped, "swapped stream");
    EXPECT_EQ(Write(swapped), bytes);
    AnimationClip& safe = NewClip();
    EXPECT_FALSE(SafeRead(tree, bytes, safe).outOfBounds);
    ExpectFilled(safe, "type tree");
    EXPECT_EQ(Write(safe), bytes);
    AnimationClip& safeSwapped = NewClip();
    EXPECT_FALSE(SafeRead(tree, big, safeSwapped, kSwapEndianess).outOfBounds);
    ExpectFilled(safeSwapped, "swapped type tree");
    EXPECT_EQ(Write(safeSwapped), bytes);

    // The remap sees the references in the stored order: float curve
    // scripts (hidden), object keys then their curve's script (hidden),
    // binding scripts and the mapping (not hidden), event objects (hidden).
    RecordingFunctor functor;
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::Off, &functor);
    clip.TransferRemap(remap);
    // The five {0, 0} entries are the null scripts of the five bindings. The {0, 1} before them is
    // the sprite curve's null script, after its two keys.
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {77, 1}, {41, 1}, {42, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {44, 0}, {43, 1}, {0, 1}};
    EXPECT_EQ(functor.seen, expected);
}

TEST_F(AnimationClipTest, StoredSizesOfItsRecords)
{
    // A rotation curve of 3 keys: count, 3 x 52 bytes of keys, three ints,
    // then the path.
    AnimationClip::QuaternionCurve rotation;
    // A key is a time and three quaternions (value, in slope, out slope): 4 + 3 x 16 = 52 bytes.
    // The curve takes 4 + 156 + 12 = 172, and the path "Hips" 4 + 4.
    AddKeys(rotation.curve, {std::pair{0.0f, Rotation(0)}, {0.5f, Rotation(0.5f)}, {1.0f, Rotation(1)}});
    rotation.path = "Hips";
    EXPECT_EQ(WriteToBytes(rotation).size(), 172u + 8u);
    // A 5-byte attribute takes 4 + 5 + 3 bytes.
    AnimationClip::FloatCurve value;
    value.attribute = "m_Foo";
    // In stored order: key count, three curve ints, padded attribute, empty path, class and script
    // reference, 48 bytes in all. An empty string still takes its four-byte length.
    EXPECT_EQ(WriteToBytes(value).size(), 4u + 12u + 12u + 4u + 4u + 12u);
    // Event names of 4 bytes have no padding, of 5 bytes three.
    AnimationEvent event;
    event.functionName = "Step";
    const std::size_t four = WriteToBytes(event).size();
    event.functionName = "Steps";
    EXPECT_EQ(WriteToBytes(event).size(), four + 4);
    // Time, function name, empty data string, object reference, then the float, the int and the
    // options: 40 bytes. The fifth letter in "Steps" costs four bytes more, because three pad
    // bytes come with it.
    EXPECT_EQ(four, 4u + 8u + 4u + 12u + 12u);
    // Two bindings: 48 bytes after the count.
    AnimationClipBindingConstant bindings;
    bindings.genericBindings.resize_initialized(2, GenericBinding());
    // Each binding takes 24 bytes, and the last four are the count of the empty object mapping.
    EXPECT_EQ(WriteToBytes(bindings).size(), 4u + 48u + 4u);

    // An empty clip: the name (4 bytes, "Walk"), three flag bytes and one
    // pad byte, then a zero rotation count.
    AnimationClip& clip = NewClip();
    clip.SetName("Walk");
    const Bytes bytes = Write(clip);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes[8], 0);  // m_Legacy
    EXPECT_EQ(bytes[9], 0);  // m_Compressed
    EXPECT_EQ(bytes[10], 1); // m_UseHighQualityCurve
    EXPECT_EQ(bytes[11], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 12, bytes.begin() + 20), std::vector<std::uint8_t>(8, 0));
    // Writing made a default constant, which the clip keeps.
    EXPECT_EQ(clip.GetMuscleClip(), nullptr);
    AnimationClip& read = NewClip();
    StreamRead<StreamReadTransfer>(bytes, read);
    // Rewriting the clip that was read gives the same bytes, so an empty clip gains nothing by a
    // trip through storage.
    EXPECT_EQ(Write(read), bytes);
}

TEST_F(AnimationClipTest, CompressedRotationsAndTheOptionThatLeavesThemOut)
{
    AnimationClip& clip = NewClip();
    FillClip(clip);
    clip.SetCompressed(true);
    const Bytes bytes = Write(clip);
    // The same clip with the same compressed setting; only the flag differs, so any difference in
    // size comes from the packed list.
    const Bytes without = Write(clip, kSkipCompressedRotationCurvesFlag);
    // The rotation count is 0 in both; only the compressed list differs.
    std::int32_t rotationCount = -1;
    // Offset 12 lies past the name (4 + 4 bytes), the three flags and their pad byte. The clip
    // does hold a rotation curve; when compressed, it is stored in the packed list instead.
    std::memcpy(&rotationCount, bytes.data() + 12, 4);
    EXPECT_EQ(rotationCount, 0);
    CompressedAnimationCurve packed;
    packed.CompressQuaternionCurve(clip.GetRotationCurves()[0].curve, "Hips");
    std::vector<CompressedAnimationCurve> list{packed};
    // Packing the same curve by hand gives the expected size of the list, its count included. The
    // path has to match as well, since the record stores it.
    EXPECT_EQ(bytes.size(), without.size() + WriteToBytes(list).size());
    EXPECT_EQ(std::memcmp(bytes.data() + 16, without.data() + 16, 4), 0); // Euler count right after

    // Read back within a quantisation step.
    for (const bool omit : {false, true})
    {
        AnimationClip& read = NewClip();
        // The read gets the flag its bytes were written with. With the list left out, the stored
        // rotation count of 0 is all there is, and a fresh clip ends up without rotations.
        StreamRead<StreamReadTransfer>(omit ? without : bytes, read, omit ? kSkipCompressedRotationCurvesFlag : 0);
        if (omit)
        {
            EXPECT_TRUE(read.GetRotationCurves().empty());
            continue;
        }
        ASSERT_EQ(read.GetRotationCurves().size(), 1u);
        const QuaternionCurve& curve = read.GetRotationCurves()[0].curve;
        ASSERT_EQ(curve.GetKeyCount(), 3);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(curve.GetKey(k).time, clip.GetRotationCurves()[0].curve.GetKey(k).time);
            // Nine bits over the range from -1 to 1 make 511 steps of 2/511, about 0.004. That is
            // the coarsest component, so it serves as the tolerance for all four.
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(curve.GetKey(k).value[c], clip.GetRotationCurves()[0].curve.GetKey(k).value[c], 2.0f / 511);
        }
        EXPECT_EQ(read.GetRotationCurves()[0].path, "Hips");
    }

    // A stored compressed clip without the list keeps its rotations.
    TypeTree tree;
    BuildClipTree(clip, tree, kSkipCompressedRotationCurvesFlag);
    AnimationClip& safe = NewClip();
    // The planted curve shows whether the read touches the list. The bytes hold a rotation count
    // of 0, and taking that over would empty it.
    safe.GetRotationCurves().emplace_back();
    SafeRead(tree, without, safe);
    EXPECT_TRUE(safe.IsCompressed());
    EXPECT_EQ(safe.GetRotationCurves().size(), 1u);
}

TEST_F(AnimationClipTest, OlderVersionsAreBroughtUpToDate)
{
    AnimationClip& stored = NewClip();
    // Two curves that qualify for the renaming and two near misses: one has the right name on
    // another class, the other differs only in the case of its last letter.
    for (const auto& [classID, attribute] : {std::pair{95, "MotionQ.w"}, {95, "MotionT.y"}, {23, "MotionQ.w"}, {95, "MotionQ.W"}})
    {
        AnimationClip::FloatCurve& curve = stored.GetFloatCurves().emplace_back();
        curve.classID = classID;
        curve.attribute = attribute;
    }
    const Bytes bytes = Write(stored);
    TypeTree tree;
    BuildClipTree(stored, tree);
    auto attributes = [](AnimationClip& clip) {
        std::vector<std::string> names;
        for (const AnimationClip::FloatCurve& curve : clip.GetFloatCurves())
            names.push_back(curve.attribute);
        return names;
    };

    AnimationClip& current = NewClip();
    SafeRead(tree, bytes, current);
    EXPECT_EQ(attributes(current), (std::vector<std::string>{"MotionQ.w", "MotionT.y", "MotionQ.w", "MotionQ.W"}));
    EXPECT_FALSE(current.IsLegacy());

    // Only the version in the tree changes; the bytes stay those of the current layout. So the
    // differences from the read above come from the version alone.
    tree.GetNode(tree.Root()).m_Version = 4;
    AnimationClip& old = NewClip();
    SafeRead(tree, bytes, old);
    EXPECT_EQ(attributes(old), (std::vector<std::string>{"RootQ.w", "RootT.y", "MotionQ.w", "MotionQ.W"}));
    // Version 5 and older had no legacy flag: no stored animation type is legacy.
    EXPECT_TRUE(old.IsLegacy());

    // A human motion keeps the old names.
    AnimationClip& human = NewClip();
    // A muscle binding makes the target clip human before the read. The bytes and the tree are
    // those that were just renamed, so the kept name comes from the clip's own state.
    GenericBinding muscle;
    muscle.attribute = 20;
    muscle.classID = 95;
    ClipBuilder().AddFloat(Encoding::Constant, muscle, {{0, 0}}).Build(human);
    ASSERT_TRUE(human.IsHumanMotion());
    SafeRead(tree, bytes, human);
    EXPECT_EQ(attributes(human)[0], "MotionQ.w");

    tree.GetNode(tree.Root()).m_Version = 6;
    // With the current version the stored flag counts again. Setting it doesn't alter the layout,
    // so the tree built earlier still fits the new bytes.
    stored.SetLegacy(true);
    AnimationClip& legacy = NewClip();
    SafeRead(tree, Write(stored), legacy);
    EXPECT_TRUE(legacy.IsLegacy());
}

TEST_F(AnimationClipTest, BindingsComeFromAnOlderValueArray)
{
    // Older value arrays mark the kind of a value by the hash of a name, and these three are the
    // kinds the cases use.
    const std::uint32_t position = rotavex::CRC32("PositionX");
    const std::uint32_t rotation = rotavex::CRC32("QuaternionX");
    const std::uint32_t dynamic = rotavex::CRC32("DynamicCurve");
    struct Case
    {
        std::vector<rotavex::ValueConstant> entries;
        std::vector<std::array<std::uint32_t, 3>> bindings; // path, attribute, class
    };
    // A run of entries with one id becomes one binding: three positions with id 7 give {7, 1, 4}.
    // A run cut short, like the two with id 9, still gives one. A dynamic curve's id becomes the
    // attribute on class 95, with path 0. With no entries, the stored binding stays.
    const Case cases[] = {
        {{{7, position}, {7, position}, {7, position}, {99, dynamic}}, {{7, 1, 4}, {0, 99, 95}}},
        {{{8, rotation}, {8, rotation}, {8, rotation}, {8, rotation}}, {{8, 2, 4}}},
        {{{9, position}, {9, position}}, {{9, 1, 4}}},
        {{}, {{5, 6, 95}}},
    };
    for (const Case& c : cases)
    {
        AnimationClip& stored = NewClip();
        rotavex::ClipMuscleConstant& constant = stored.CreateMuscleClip(4096);
        (void)Write(stored); // makes the curve data and its value array
        rotavex::ValueArrayConstant& values = *constant.m_Clip->m_Binding;
        // The array comes from the clip's own allocator, as the clip's data will point at it, and
        // the test doesn't free it. The extra element keeps the request above zero bytes in the
        // case without entries.
        auto* entries = static_cast<rotavex::ValueConstant*>(
            stored.GetClipAllocator().Allocate(sizeof(rotavex::ValueConstant) * (c.entries.size() + 1), 4));
        std::copy(c.entries.begin(), c.entries.end(), entries);
        values.m_ValueArray.Set(entries);
        values.m_Count = std::uint32_t(c.entries.size());
        // Only this case stores a binding. The others store none, so the bindings they read back
        // can only come from the value array.
        if (c.entries.empty())
        {
            GenericBinding kept;
            kept.path = 5;
            kept.attribute = 6;
            kept.classID = 95;
            stored.GetBindingConstant().genericBindings.push_back(kept);
        }
        TypeTree tree;
        BuildClipTree(stored, tree);
        const Bytes bytes = Write(stored);

        AnimationClip& read = NewClip();
        SafeRead(tree, bytes, read);
        std::vector<std::array<std::uint32_t, 3>> bindings;
        for (const GenericBinding& binding : read.GetBindingConstant().genericBindings)
            bindings.push_back({binding.path, binding.attribute, binding.classID});
        EXPECT_EQ(bindings, c.bindings);
        // The stream readers leave the stored bindings alone.
        AnimationClip& streamed = NewClip();
        StreamRead<StreamReadTransfer>(bytes, streamed);
        // So the stream readers see one binding in the case without entries and none in the
        // others, where the type tree reader would have built them.
        EXPECT_EQ(streamed.GetBindingConstant().genericBindings.size(), c.entries.empty() ? 1u : 0u);
    }
}

TEST_F(AnimationClipTest, FiresEventsOverLoopsAndBackwards)
{
    // Static because the dispatcher lambda captures nothing and still has to reach it. It is
    // therefore cleared before each firing.
    static std::vector<float> fired;
    SetAnimationEventDispatcher([](const AnimationEvent& event, Object*, const void*, const void*) {
        fired.push_back(event.time);
    });
    AnimationClip& clip = NewClip();
    clip.GetEvents().emplace_back().time = 0.2f;
    clip.GetEvents().emplace_back().time = 0.5f;
    ClipBuilder().SetTiming(0.0f, 1.0f, true).Build(clip);

    struct Case
    {
        float from, to;
        bool reversed;
        std::vector<float> times; // the events' own times, in firing order
    };
    // Going forward, the start is left out and the end counts: 0.2 to 0.6 skips the event at 0.2,
    // so two ranges that share a bound don't fire it twice. Going down from 0.6 to 0.2 fires in
    // falling order, 0.5 before 0.2.
    const Case cases[] = {
        {0.9f, 2.6f, false, {0.2f, 0.5f, 0.2f, 0.5f}}, // 1.2, 1.5, 2.2, 2.5
        {0.6f, 0.2f, false, {0.5f, 0.2f}},             // the lower bound is inclusive
        {0.2f, 0.6f, false, {0.5f}},                   // and the upper one forward
        {0.2f, 0.6f, true, {}},
        {0.5f, 0.5f, false, {}},
    };
    for (const Case& c : cases)
    {
        fired.clear();
        clip.FireAnimationEvents(nullptr, nullptr, nullptr, c.from, c.to, c.reversed);
        EXPECT_EQ(fired, c.times) << c.from << " to " << c.to;
    }

    // A looping clip of no length passes its events once.
    AnimationClip& still = NewClip();
    still.GetEvents().emplace_back().time = 0.0f;
    ClipBuilder().SetTiming(0.0f, 0.0f, true).Build(still);
    fired.clear();
    // With a length of zero, stepping from loop to loop would never get closer to the end of the
    // range, so a single pass has to do.
    still.FireAnimationEvents(nullptr, nullptr, nullptr, -1.0f, 1.0e9f, false);
    EXPECT_EQ(fired, std::vector<float>{0.0f});
    // One of almost no length stops after a bounded number of passes.
    ClipBuilder().SetTiming(0.0f, 1.0e-6f, true).Build(still);
    fired.clear();
    // A length of a millionth of a second over a range of a million seconds would mean about 10^12
    // passes. The test fixes the limit of 1024 events, not an exact count.
    still.FireAnimationEvents(nullptr, nullptr, nullptr, 0.5f, 1.0e6f, false);
    EXPECT_GT(fired.size(), 0u);
    EXPECT_LE(fired.size(), 1024u);
}

TEST_F(AnimationClipTest, RangeLengthAndMotionQueries)
{
    AnimationClip& clip = NewClip();
    clip.FinishLoad(AwakeFromLoadMode(0));
    // Without curves, events or runtime data the range falls back to 0 to 1, and the length with
    // it, while the average duration stays 0.
    EXPECT_EQ(clip.GetRange(), (std::pair{0.0f, 1.0f}));
    EXPECT_EQ(clip.GetAverageDuration(), 0.0f);
    EXPECT_FALSE(clip.IsLooping());
    EXPECT_FALSE(clip.IsHumanMotion());
    EXPECT_EQ(clip.GetLength(), 1.0f);

    AnimationClip& keyed = NewClip();
    keyed.GetPPtrCurves().emplace_back().curve.push_back(PPtrKeyframe{2.0f, PPtr<Object>()});
    keyed.FinishLoad(AwakeFromLoadMode(0));
    // A single object key at 2 gives a range that ends 1/60 of a second later, so the range isn't
    // empty.
    EXPECT_EQ(keyed.GetRange(), (std::pair{2.0f, 2.0f + 1.0f / 60.0f}));
    // The range stays cached until the next load.
    keyed.GetEvents().emplace_back().time = 5.0f;
    EXPECT_EQ(keyed.GetRange().second, 2.0f + 1.0f / 60.0f);
    // FinishLoad drops the cached range. The event at 5 then moves the end, with no extra 1/60
    // added.
    keyed.FinishLoad(AwakeFromLoadMode(0));
    EXPECT_EQ(keyed.GetRange().second, 5.0f);

    ClipBuilder().SetTiming(0.5f, 2.0f, false).Build(keyed);
    rotavex::ClipMuscleConstant& constant = *keyed.GetMuscleClip();
    constant.m_AverageSpeed = {3.0f, 0.0f, 4.0f, 0.0f};
    constant.m_AverageAngularSpeed = 2.0f;
    // With runtime data the length comes from its timing, 2.0 - 0.5 = 1.5, and not from the range
    // of the keys and events.
    EXPECT_EQ(keyed.GetLength(), 1.5f);
    // The speed vector (3, 0, 4) has length 5, and the angular speed of 2 doubles it.
    EXPECT_EQ(keyed.GetApparentSpeed(), 10.0f); // 5 x (1 + 1)
    keyed.SetLegacy(true);
    // A legacy clip ignores the runtime timing. Its length is the end of the range, 5, not the end
    // minus the start, which would be 3.
    EXPECT_EQ(keyed.GetLength(), 5.0f);
    const dynamic_array<int> clips = keyed.GetAnimationClips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], keyed.GetInstanceID());
}

TEST_F(AnimationClipTest, MuscleCurvesMakeAClipHumanAndRootCurvesDoNot)
{
    rotavex::BuildHumanCurveNames();
    AnimationClip& clip = NewClip();
    AnimationClip::FloatCurve& root = clip.GetFloatCurves().emplace_back();
    root.classID = 95;
    root.attribute = "RootQ.w";
    EXPECT_FALSE(clip.IsHumanMotion());
    AnimationClip::FloatCurve& muscle = clip.GetFloatCurves().emplace_back();
    // The muscle name is first put on another class and must not count. Then only the class
    // changes, which shows that name and class are both needed.
    muscle.classID = 23;
    muscle.attribute = "Spine Front-Back";
    EXPECT_FALSE(clip.IsHumanMotion());
    muscle.classID = 95;
    EXPECT_TRUE(clip.IsHumanMotion());

    // Animator curves on slots bind as animator values by slot.
    GenericAnimationBindingCache cache;
    GenericBinding binding;
    cache.CreateGenericBinding("", 95, 0, "RootQ.w", false, binding);
    EXPECT_EQ(binding.customType, GenericAnimationBindingCache::kAnimatorValueCustomType);
    // The attribute holds the curve's slot number, 13 for "RootQ.w", and not a hash of its name.
    EXPECT_EQ(binding.attribute, 13u);
}

TEST_F(AnimationClipTest, UsersHearOfChangesAndDeletionAndTheHookOfLoads)
{
    static std::vector<AnimationClip*> hooked;
    // The list is static so that the captureless hook can reach it, and it would keep entries if
    // the test ran again in the same process.
    hooked.clear();
    SetAnimationClipChangedCallback([](AnimationClip* clip, AnimationClip::StateList&) { hooked.push_back(clip); });
    AnimationClip& clip = NewClip();
    Object* animator = ProduceObject<StandInAnimator>();
    ObjectUserList users(animator);
    clip.AddUser(users);

    clip.FinishLoad(AwakeFromLoadMode(0));
    clip.SetName("Run");
    clip.SetName("Run");
    const int id = animator->GetInstanceID();
    using Message = std::pair<int, const MessageIdentifier*>;
    // The load sends one message and the new name another; setting the same name again sends none.
    // The hook ran for the load only.
    EXPECT_EQ(g_Messages, (std::vector<Message>{{id, &kOnDidModifyMotion}, {id, &kOnDidModifyMotion}}));
    EXPECT_EQ(hooked, std::vector<AnimationClip*>{&clip});

    AnimationClip::StateList state;
    // Links a state into the clip's list, to show that the cleanup unlinks what is still attached
    // instead of leaving it pointing at a dead clip.
    state.InsertBefore(clip.GetStateList());
    clip.CleanupBeforeDestroy();
    EXPECT_EQ(g_Messages.back(), (Message{id, &kOnDidDeleteMotion}));
    // On destruction the hook gets null in place of the clip, so a hook must not use its first
    // argument unchecked.
    EXPECT_EQ(hooked.back(), nullptr);
    EXPECT_FALSE(state.IsLinked());
    EXPECT_EQ(users.GetCount(), 0u);
}

// Controllers keep their clips' runtime data until the version moves: each
// way the data is made, loaded or dropped must move it.
TEST_F(AnimationClipTest, EveryChangeOfRuntimeDataMovesTheVersion)
{
    AnimationClip& stored = NewClip();
    // The data is made and written once before the tree is built, so tree and bytes both describe
    // a clip with complete runtime data.
    stored.CreateMuscleClip(4096);
    (void)Write(stored);
    TypeTree tree;
    BuildClipTree(stored, tree);
    const Bytes bytes = Write(stored);
    AnimationClip& clip = NewClip();

    // The changes run in this order on one clip, so "released" has the data that "made" created,
    // and "read" starts from a clip without any.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"made", [&] { clip.CreateMuscleClip(4096); }},
        {"released", [&] { clip.ReleaseRuntimeData(); }},
        {"read", [&] { EXPECT_FALSE(SafeRead(tree, bytes, clip).outOfBounds); }},
        {"loaded", [&] { clip.FinishLoad(AwakeFromLoadMode(0)); }},
    };
    for (const auto& c : cases)
    {
        // The version is shared by all clips, so it is taken right before each change. Only a
        // difference is required: a change may move it by more than one.
        const std::uint32_t before = AnimationClip::GetRuntimeDataVersion();
        c.change();
        EXPECT_NE(AnimationClip::GetRuntimeDataVersion(), before) << c.what;
    }
}

TEST_F(AnimationClipTest, NegativeKeysAreReportedOncePerCompression)
{
    AnimationClip& clip = NewClip();
    clip.SetName("Jump");
    // Two curves with a negative key each, so a report per curve would give two log entries where
    // one is expected.
    for (int i = 0; i < 2; ++i)
        AddKeys(clip.GetRotationCurves().emplace_back().curve, {std::pair{-0.2f, Rotation(0)}, {0.0f, Rotation(1)}});
    ScopedLogCapture log;
    std::vector<CompressedAnimationCurve> compressed;
    clip.CompressRotationCurves(compressed);
    const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Animation Clip Jump contains negative time keys. This may cause your animation "
                                  "to look wrong, as negative time keys are not supported in compressed animation "
                                  "clips!");
    EXPECT_EQ(entries[0].instanceID, clip.GetInstanceID());
    EXPECT_EQ(entries[0].type, LogType::Log);
    // Times come back from 0.
    clip.DecompressRotationCurves(compressed);
    // The times shift but keep their spacing: -0.2 and 0 come back as 0 and 0.2.
    EXPECT_EQ(clip.GetRotationCurves()[1].curve.GetKey(0).time, 0.0f);
    EXPECT_NEAR(clip.GetRotationCurves()[1].curve.GetKey(1).time, 0.2f, 1e-6f);
}

TEST(CompressedAnimationCurve, RecordsThatDescribeNoCurveReadAsEmpty)
{
    QuaternionCurve source;
    for (const float time : {0.0f, 0.5f, 1.0f})
    {
        QuaternionCurve::KeyType key(time, Quaternionf(0, 0, 0, 1));
        // Equal in and out slopes let the record store them once, so three keys need 3 x 4 = 12
        // values, not 24. As all are zero, they take no bits each.
        key.inSlope = key.outSlope = Quaternionf(0, 0, 0, 0);
        source.AddKey(key);
    }
    CompressedAnimationCurve good;
    good.CompressQuaternionCurve(source, "");
    EXPECT_EQ(good.m_Times.m_BitSize, 6);
    EXPECT_EQ(good.m_Slopes.m_NumItems, 12u);
    EXPECT_EQ(good.m_Slopes.m_BitSize, 0);
    // Header 3; x at 9 bits, y and z at 10, all at their middle.
    std::uint32_t word = 0;
    std::memcpy(&word, good.m_Values.m_Data.data(), 4);
    // The fields fill one 32-bit word from the low end: 3 bits of header, 9 of x, 10 of y, 10 of
    // z. Zero lies halfway, at 255 of 511 and at 511 of 1023.
    EXPECT_EQ(word, 3u | (255u << 3) | (511u << 12) | (511u << 22));

    struct Damage
    {
        const char* what;
        void (*apply)(CompressedAnimationCurve&);
    };
    // Each entry misses a limit of the good record by one: three values of 4 bytes need 12 bytes,
    // three keys take 12 to 24 slopes, and a packed integer has at most 32 bits.
    const Damage damages[] = {
        {"fewer values than times", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 2; }},
        {"values counted but not stored", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize_uninitialized(11); }},
        {"fewer slopes than 4 a key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 11; }},
        {"more slopes than 8 a key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 25; }},
        {"times of 33 bits", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 33; }},
    };
    for (const Damage& damage : damages)
    {
        // Each damage is applied to a fresh copy, so they don't add up.
        CompressedAnimationCurve bad = good;
        damage.apply(bad);
        QuaternionCurve read;
        // The curve starts with a key, so a count of 0 shows that a rejected record clears the
        // target and doesn't just leave it alone.
        AddKeys(read, {std::pair{0.0f, Quaternionf(0, 0, 0, 1)}});
        bad.DecompressQuaternionCurve(read);
        EXPECT_EQ(read.GetKeyCount(), 0) << damage.what;
    }
    QuaternionCurve read;
    // The undamaged record still decompresses, so the empty results above are due to the damage.
    good.DecompressQuaternionCurve(read);
    ASSERT_EQ(read.GetKeyCount(), 3);
    EXPECT_EQ(read.GetKey(2).time, 1.0f);
}
