// A humanoid avatar supplied as stored data: the built T-pose humanoid
// written and read back in every reader, the older skeleton field names,
// the same skeleton pose from the read avatar as from the built one, and
// the checks that keep a stored avatar from sending the solvers outside
// their records.

#include "Runtime/Animator/rotavex/AvatarEvaluation.h"
#include "Runtime/Animator/rotavex/AvatarTransfer.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tests/Support/HumanoidBuilder.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace rotavex::test
{
namespace
{
// Gives the transfer functions an object to visit. Both members are references, so a read puts the
// pointer it makes into the caller's own variable, and the records belong to the caller's
// allocator, which has to live as long as the avatar is used.
struct StoredAvatar
{
    memory::ChainedAllocator& allocator;
    AvatarConstant*& constant;

    static const char* GetTypeString() { return "Avatar"; }
    // One template serves the writer, the readers and the type tree builder, so they all visit the
    // fields in the same order.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAvatarConstant(transfer, constant, allocator);
    }
};

// The target of one read. Nothing here destroys the constant, because its memory comes from the
// allocator beside it and goes when that does. A constant still null after a read means that the
// avatar was rejected.
struct Loaded
{
    memory::ChainedAllocator allocator;
    AvatarConstant* constant = nullptr;
    // Refers to the two members above in this same object, so a Loaded has to stay where it was
    // made.
    StoredAvatar stored{allocator, constant};
};

// The builder's humanoid as an avatar whose skeleton is the human's own.
struct Supplied
{
    // The human's skeleton serves as the avatar's as well, so the maps between the two come out as
    // the identity, entry 7 holding 7. The constant is made in the body, after the heap and the
    // builder it draws on.
    explicit Supplied(const HumanoidShape& shape = {}) : builder(shape)
    {
        constant = CreateAvatarConstant(builder.skeleton(), builder.defaultPose(), nullptr, builder.human(), nullptr,
                                        -1, xform{}, heap);
    }
    // The body runs before the members go, so the heap and the builder's records still exist while
    // the constant is destroyed.
    ~Supplied() { DestroyAvatarConstant(constant, heap); }
    // A copy would hold the same constant pointer and destroy it a second time.
    Supplied(const Supplied&) = delete;

    // Writes the constant as it is now, including any damage done to it. Nothing validates it on
    // the way out, which is how the rejection tests get damaged bytes to read.
    Bytes Write()
    {
        // StoredAvatar needs an allocator to refer to, but writing should take nothing from it.
        // The round trip test checks that an absent extra pose is still null after the write.
        memory::ChainedAllocator unused;
        StoredAvatar stored{unused, constant};
        return WriteToBytes(stored);
    }
    // The builder hands out a const skeleton, and the cast lets a test damage it in place. This
    // works because the constant refers to the builder's records: a change made here after
    // construction has to show in ValidateAvatarConstant.
    SkeletonNode& Node(std::int32_t node) { return const_cast<SkeletonNode&>(builder.skeleton()->m_Node[node]); }
    HumanConstant& Human() { return *builder.human(); }

    // Declared first so that it is destroyed last, after whatever was allocated from it.
    memory::RotavexAllocator heap{kMemAnimation};
    HumanoidBuilder builder;
    AvatarConstant* constant = nullptr;
};

// The constant must not be null, so callers assert that the read succeeded before they compare
// bytes.
Bytes Write(Loaded& loaded)
{
    return WriteToBytes(loaded.stored);
}

// Looks at direct children only and returns the first with exactly this name. Without a match the
// iterator is a null one, which callers test with IsNull.
TypeTreeIterator FindChild(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    }
    return {};
}

// The reader's errors that name the record at fault (the stream's own
// reports of reading past the end come besides).
int AvatarErrors(const ScopedLogCapture& log, const char* record = "")
{
    int count = 0;
    for (const auto& entry : log.GetEntries())
    {
        // Both texts have to be in the same message, so an error about another record does not
        // count when a record is named.
        if (entry.message.find("Avatar constant is damaged") != std::string::npos &&
            entry.message.find(record) != std::string::npos)
        {
            // Checked here so that a matching message logged at a lower level fails the test
            // instead of merely being counted.
            EXPECT_EQ(entry.mode & kLogModeError, std::uint32_t(kLogModeError));
            ++count;
        }
    }
    return count;
}

// An avatar's records, and its skeleton pose after one humanoid frame.
struct Evaluated
{
    // Keeps only a pointer to the avatar, which has to outlive this object. The workspace and the
    // output are created from that avatar, so they must not be used with another one.
    explicit Evaluated(const AvatarConstant* constant) : constant(constant)
    {
        input = CreateAvatarInput(heap);
        memory = CreateAvatarMemory(heap);
        workspace = CreateAvatarWorkspace(constant, heap);
        output = CreateAvatarOutput(constant, true, heap);
    }
    ~Evaluated()
    {
        DestroyAvatarOutput(output, heap);
        DestroyAvatarWorkspace(workspace, heap);
        ReleaseIfSet(memory, heap);
        ReleaseIfSet(input, heap);
    }
    // Sets up one pose, runs the three humanoid steps on it and returns the skeleton pose. The
    // result belongs to the output and is valid only as long as this object. The inputs are fixed,
    // so two avatars with equal data must give equal poses.
    const SkeletonPose* Frame()
    {
        HumanPose& pose = *output->humanPose;
        pose.m_RootX.t = {0.1f, 0.95f, 0.2f, 0.f};
        pose.m_RootX.q = AxisAngle(0.f, 1.f, 0.f, 0.4f);
        pose.m_DoFArray[21] = -0.3f; // a bent left knee
        pose.m_DoFArray[18] = 0.2f;
        pose.m_DoFArray[39] = 0.4f;
        pose.m_DoFArray[0] = 0.1f;
        for (std::uint32_t g = 0; g < 2; ++g)
            pose.m_GoalArray[g].m_X.t = {g == 0 ? 0.2f : -0.1f, 0.1f, 0.3f, 0.f};
        // Puts the avatar away from the origin, so that its own placement takes part in the result
        // as well as the body's.
        memory->m_AvatarX.t = {1.f, 0.f, -2.f, 0.f};
        input->footIK = 1;
        // The three steps share the same output, memory and workspace, so their order matters: the
        // human pose is retargeted, then the limbs are solved, and only then is the skeleton pose
        // written for the caller.
        RetargetHumanPose(constant, input, output, memory, workspace, true);
        EvaluateHumanIK(constant, input, output, memory, workspace, true);
        WriteHumanSkeletonPose(constant, input, output, memory, workspace);
        return output->skeletonPose;
    }

    memory::RotavexAllocator heap{kMemAnimation};
    const AvatarConstant* constant;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
};
} // namespace

TEST(AvatarTransfer, TheBuiltHumanoidRoundTripsInEveryReader)
{
    Supplied supplied;
    ASSERT_EQ(ValidateAvatarConstant(*supplied.constant), nullptr);
    const Bytes bytes = supplied.Write();

    ScopedLogCapture log;
    Loaded streamed;
    // The position must equal the size: a reader that stopped early or ran on would have lost step
    // with the layout even if the fields checked below looked right.
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(bytes, streamed.stored).position, bytes.size());
    ASSERT_NE(streamed.constant, nullptr);
    // Writing the avatar again compares every stored field at once. The single checks that follow
    // only make a failure easier to place.
    EXPECT_EQ(Write(streamed), bytes);
    const AvatarConstant& c = *streamed.constant;
    ASSERT_TRUE(AvatarHasHuman(&c));
    const HumanConstant& human = *c.m_HumanDescription;
    EXPECT_EQ(human.m_Skeleton->m_Count, HumanoidBuilder::kNodeCount);
    EXPECT_EQ(human.m_Skeleton->m_AxesCount, HumanoidBuilder::kNodeCount);
    EXPECT_EQ(human.m_Skeleton->m_AxesArray[HumanoidBuilder::Node(5)].length, 0.12f);
    EXPECT_EQ(human.m_BoneToNode[18], HumanoidBuilder::Node(18));
    EXPECT_EQ(human.m_LeftHand->m_FingerBoneIndex[4], -1);
    EXPECT_EQ(c.m_HumanToAvatarCount, HumanoidBuilder::kNodeCount);
    EXPECT_EQ(c.m_AvatarToHumanIndices[7], 7);
    EXPECT_EQ(c.m_MotionNodeIndex, -1);
    // Records that were none read back empty.
    ASSERT_FALSE(c.m_AvatarExtraPose.IsNull());
    EXPECT_EQ(c.m_AvatarExtraPose->m_Count, 0u);
    EXPECT_EQ(supplied.constant->m_AvatarExtraPose.Get(), nullptr) << "the writer made nothing";

    TypeTree tree;
    BuildTree(streamed.stored, tree);
    // The conversion changes its buffer in place, so it works on a copy and leaves the original
    // bytes for the comparisons.
    Bytes big(bytes);
    ASSERT_TRUE(ConvertObjectDataByTypeTree(tree, big, true, true));
    Loaded swapped;
    EXPECT_EQ(ReadFromBytes<StreamReadSwapTransfer>(big, swapped.stored).position, big.size());
    ASSERT_NE(swapped.constant, nullptr);
    // The swapped reader takes converted bytes, but writing produces the normal order again, so
    // the result is compared with the original and not with big.
    EXPECT_EQ(Write(swapped), bytes);
    Loaded safe;
    EXPECT_FALSE(SafeReadBytes(tree, bytes, safe.stored).outOfBounds);
    ASSERT_NE(safe.constant, nullptr);
    EXPECT_EQ(Write(safe), bytes);
    Loaded safeSwapped;
    EXPECT_FALSE(SafeReadBytes(tree, big, safeSwapped.stored, kSwapEndianess).outOfBounds);
    ASSERT_NE(safeSwapped.constant, nullptr);
    EXPECT_EQ(Write(safeSwapped), bytes);
    // The capture was opened before the first read, so this covers all four readers: none of them
    // may even warn about a sound avatar.
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(AvatarTransfer, StoredSkeletonFieldsLoadUnderTheirCurrentNames)
{
    // Has to come before the safe read below, which relies on the registered conversion to match
    // the older names to the current fields.
    RegisterAvatarConstantConversion();
    Supplied supplied;
    const Bytes bytes = supplied.Write();
    Loaded layout;
    TypeTree tree;
    // The tree describes the layout only, so it can be built from an empty Loaded whose constant
    // is null.
    BuildTree(layout.stored, tree);
    const TypeTreeIterator avatar = FindChild(tree.Root(), "m_Avatar");
    ASSERT_FALSE(avatar.IsNull());
    // Only the names in the tree change and the bytes stay as written, so the safe reader has to
    // find these two fields by their older names.
    tree.SetName(FindChild(avatar, "m_AvatarSkeleton"), "m_Skeleton");
    tree.SetName(FindChild(avatar, "m_AvatarSkeletonPose"), "m_SkeletonPose");
    // Confirms that the rename reached the tree. Otherwise the read would succeed under the
    // current names and prove nothing.
    ASSERT_FALSE(FindChild(avatar, "m_Skeleton").IsNull());

    Loaded old;
    EXPECT_FALSE(SafeReadBytes(tree, bytes, old.stored).outOfBounds);
    ASSERT_NE(old.constant, nullptr);
    ASSERT_FALSE(old.constant->m_AvatarSkeleton.IsNull());
    EXPECT_EQ(old.constant->m_AvatarSkeleton->m_Count, HumanoidBuilder::kNodeCount);
    ASSERT_FALSE(old.constant->m_AvatarSkeletonPose.IsNull());
    EXPECT_EQ(old.constant->m_AvatarSkeletonPose->m_X[HumanoidBuilder::Node(3)].t.y, -0.45f);
    EXPECT_EQ(Write(old), bytes);
}

TEST(AvatarTransfer, TheReadHumanoidPosesItsSkeletonAsTheBuiltOneDoes)
{
    Supplied supplied;
    Loaded loaded;
    ReadFromBytes<StreamReadTransfer>(supplied.Write(), loaded.stored);
    ASSERT_NE(loaded.constant, nullptr);

    // Each avatar gets records of its own, so the first frame cannot affect the second.
    Evaluated built(supplied.constant), read(loaded.constant);
    const SkeletonPose* expected = built.Frame();
    const SkeletonPose* actual = read.Frame();
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(actual, nullptr);
    ASSERT_EQ(actual->m_Count, expected->m_Count);
    for (std::uint32_t i = 0; i < expected->m_Count; ++i)
        ExpectXform(expected->m_X[i], actual->m_X[i], 0.f);
    // The frame moved the skeleton: the knee bent and the body went to the
    // root.
    const xform& knee = actual->m_X[HumanoidBuilder::Node(3)];
    // A quaternion without rotation has x, y and z all 0, so a sum above 0.05 shows a real bend.
    // Without this check two poses that never moved would also compare equal.
    EXPECT_GT(std::fabs(knee.q.x) + std::fabs(knee.q.y) + std::fabs(knee.q.z), 0.05f);
    EXPECT_NE(actual->m_X[HumanoidBuilder::Node(0)].t.x, supplied.builder.defaultPose()->m_X[1].t.x);
}

TEST(AvatarTransfer, AvatarsTheSolversCannotReadSafelyAreRejected)
{
    // Being constexpr, these two can be used by the lambdas below without a capture, since only
    // their values are read.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        HumanoidShape shape;
        std::function<void(Supplied&)> damage;
        const char* record; // null: accepted
    };
    HumanoidShape bare;
    bare.noChest = bare.noNeck = bare.noShoulders = bare.noEyes = true;
    HumanoidShape noNeck;
    noNeck.noNeck = true;
    // The index cases fit a skeleton of 25 nodes: 25 is the first index out of range, and a count
    // of 24 is one short. For axes and optional bones -1 means none and is accepted, while -2 is
    // not.
    const std::vector<Case> cases = {
        {"the built humanoid", {}, [](Supplied&) {}, nullptr},
        {"no chest, neck, shoulders or eyes", bare, [](Supplied&) {}, nullptr},
        {"no head with the neck", {}, [](Supplied& s) { s.Human().m_BoneToNode[10] = -1; }, "HumanConstant"},
        // The look-at pass turns the head whether or not there is a neck.
        {"no head without a neck", noNeck, [](Supplied& s) { s.Human().m_BoneToNode[10] = -1; }, "HumanConstant"},
        {"a parent after its child", {}, [](Supplied& s) { s.Node(4).m_ParentId = 6; }, "SkeletonNode"},
        {"a node its own parent", {}, [](Supplied& s) { s.Node(4).m_ParentId = 4; }, "SkeletonNode"},
        {"a second root", {}, [](Supplied& s) { s.Node(9).m_ParentId = -1; }, "SkeletonNode"},
        {"a root with a parent", {}, [](Supplied& s) { s.Node(0).m_ParentId = 3; }, "SkeletonNode"},
        {"axes past the axes", {}, [](Supplied& s) { s.Node(6).m_AxesId = 25; }, "SkeletonNode"},
        {"no axes", {}, [](Supplied& s) { s.Node(6).m_AxesId = -1; }, nullptr},
        {"an optional bone on a missing node", {}, [](Supplied& s) { s.Human().m_BoneToNode[21] = 25; },
         "HumanConstant"},
        {"a bone below -1", {}, [](Supplied& s) { s.Human().m_BoneToNode[12] = -2; }, "HumanConstant"},
        {"a finger on a missing node", {}, [](Supplied& s) { s.Human().m_LeftHand->m_FingerBoneIndex[3] = 40; },
         "HandConstant"},
        {"a human node past the avatar", {},
         [](Supplied& s) { s.constant->m_HumanToAvatarIndices[3] = 25; }, "AvatarConstant"},
        {"an avatar node past the human", {},
         [](Supplied& s) { s.constant->m_AvatarToHumanIndices[3] = 30; }, "AvatarConstant"},
        {"a map shorter than its skeleton", {}, [](Supplied& s) { s.constant->m_HumanToAvatarCount = 24; },
         "AvatarConstant"},
        {"a motion node past the avatar", {}, [](Supplied& s) { s.constant->m_MotionNodeIndex = 25; },
         "AvatarConstant"},
        {"a short default pose", {},
         [](Supplied& s) { const_cast<SkeletonPose*>(s.builder.defaultPose())->m_Count = 24; }, "HumanConstant"},
        {"a default pose that is not a number", {},
         [](Supplied& s) { const_cast<SkeletonPose*>(s.builder.defaultPose())->m_X[7].q.y = nan; },
         "HumanConstant"},
        {"an infinite axes limit", {},
         [](Supplied& s) { const_cast<Axes&>(s.builder.skeleton()->m_AxesArray[2]).limitMax.x = inf; }, "Axes"},
        {"a human scale that is not a number", {}, [](Supplied& s) { s.Human().m_Scale = nan; }, "HumanConstant"},
        {"an infinite bone mass", {}, [](Supplied& s) { s.Human().m_BoneMass[3] = inf; }, "HumanConstant"},
    };
    for (const Case& c : cases)
    {
        // A new humanoid for each case, so damage never carries over. It is applied after the
        // constant is built, so construction itself sees only good data.
        Supplied supplied(c.shape);
        c.damage(supplied);
        const char* detail = nullptr;
        const char* record = ValidateAvatarConstant(*supplied.constant, &detail);
        if (c.record == nullptr)
        {
            EXPECT_EQ(record, nullptr) << c.what << ": " << (detail != nullptr ? detail : "");
            continue;
        }
        EXPECT_STREQ(record, c.record) << c.what;
        // Through the reader: one error, and no constant.
        const Bytes bytes = supplied.Write();
        // Opened after the write, so only messages from the reader are counted.
        ScopedLogCapture log;
        Loaded loaded;
        ReadFromBytes<StreamReadTransfer>(bytes, loaded.stored);
        EXPECT_EQ(loaded.constant, nullptr) << c.what;
        EXPECT_EQ(AvatarErrors(log, c.record), 1) << c.what;
    }

    // Every bone the solvers read unchecked.
    for (std::int32_t bone : {0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18})
    {
        Supplied supplied;
        // One bone at a time is set to none, so each must be refused by itself. The head, bone 10,
        // has its own cases in the table above.
        supplied.Human().m_BoneToNode[bone] = -1;
        EXPECT_STREQ(ValidateAvatarConstant(*supplied.constant), "HumanConstant") << bone;
    }
}

TEST(AvatarTransfer, DataCutShortOrAskingForMoreThanItHoldsIsRejected)
{
    Supplied supplied;
    const Bytes bytes = supplied.Write();
    Bytes huge = bytes;
    // The first count (the avatar skeleton's nodes) asking for far more
    // than the data holds.
    const std::uint32_t count = 0x10000000u;
    // Overwrites the first four bytes in the machine's own byte order, which is the order
    // StreamReadTransfer expects. The count becomes 268,435,456 while the buffer keeps its size.
    std::memcpy(huge.data(), &count, sizeof count);
    // The cuts are nothing at all, the first count alone, a third of the data, and all but the
    // last byte. The last shows that even a loss at the very end rejects the whole avatar.
    for (const Bytes& damaged : {Bytes(), Bytes(bytes.begin(), bytes.begin() + 4),
                                 Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 3)),
                                 Bytes(bytes.begin(), bytes.end() - 1), huge})
    {
        ScopedLogCapture log;
        Loaded loaded;
        ReadFromBytes<StreamReadTransfer>(damaged, loaded.stored);
        EXPECT_EQ(loaded.constant, nullptr) << damaged.size();
        // Exactly one, although every field after the cut is missing too: the reader has to report
        // the avatar once, not once per field.
        EXPECT_EQ(AvatarErrors(log), 1) << damaged.size();
    }
}
} // namespace rotavex::test
