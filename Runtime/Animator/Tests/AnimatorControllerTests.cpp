#include "Runtime/Animator/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tests/Support/ControllerBuilder.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Instance IDs in order of delivery. It is global because the handler is a plain function with no
// fixture to reach, and so it outlives a test and SetUp has to clear it.
std::vector<int> g_Modified;

// Registered for StandInAnimator only, so the list shows which users were told and in what order.
// The message's argument and data play no part.
void RecordModified(Object* receiver, int, MessageData&)
{
    g_Modified.push_back(receiver->GetInstanceID());
}

class AnimatorControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Modified.clear();
        StartObjectModel([] {
            RegisterMessageHandler(StandInAnimator::kClassID, kOnDidModifyAnimatorController, &RecordModified,
                                   kMessageArgNone);
        });
    }
    void TearDown() override { StopObjectModel(); }

    static AnimatorController& NewController() { return *ProduceObject<AnimatorController>(); }

    // A clip with runtime data: one animated float.
    static AnimationClip& NewClip()
    {
        // The two keys of the one float give the clip a single float binding, which the clip set
        // tests later expect as a floatBindingCount of 1.
        AnimationClip& clip = *ProduceObject<AnimationClip>();
        GenericBinding binding;
        binding.attribute = 321;
        binding.classID = 95;
        ClipBuilder().SetTiming(0.0f, 1.0f, true).AddFloat(ClipBuilder::Encoding::Dense, binding, {{0.0f, 1.0f}, {1.0f, 2.0f}}).Build(clip);
        return clip;
    }

    // One layer, one state that plays clip 0.
    static void GiveConstant(AnimatorController& controller)
    {
        // The constant is built in the controller's own allocator, so its memory can be measured
        // and its release checked through GetAllocator(). Because its state plays clip 0, a
        // controller without clips loses this constant when it is read back.
        ControllerBuilder builder;
        builder.machines.push_back({});
        builder.machines[0].states.push_back({});
        builder.layers.push_back({});
        controller.SetControllerConstant(builder.Build(controller.GetAllocator()));
    }

    // Every stored field, the ranges out of key order.
    static void Fill(AnimatorController& controller)
    {
        controller.SetName("Locomotion");
        GiveConstant(controller);
        controller.GetTOS()[5] = "Base Layer";
        controller.GetTOS()[9] = "Run";
        // The clip and behaviour IDs 40, 42, 50 and 52 name no objects. They are all different, so
        // a lost, swapped or reordered reference shows up by its number alone.
        controller.GetAnimationClips().push_back(PPtr<AnimationClip>(40));
        controller.GetAnimationClips().push_back(PPtr<AnimationClip>(42));
        StateMachineBehaviourVectorDescription& description = controller.GetStateMachineBehaviourVectorDescription();
        // Key (9, 0) goes in before (2, 0) on purpose: a reader that sorted the ranges would be
        // caught by ExpectFilled, and the search test relies on this order as well.
        description.m_StateMachineBehaviourRanges.push_back({StateKey{9, 0}, StateRange{1, 1}});
        description.m_StateMachineBehaviourRanges.push_back({StateKey{2, 0}, StateRange{0, 1}});
        description.m_StateMachineBehaviourIndices.push_back(1);
        description.m_StateMachineBehaviourIndices.push_back(0);
        controller.GetStateMachineBehaviours().push_back(PPtr<MonoBehaviour>(50));
        controller.GetStateMachineBehaviours().push_back(PPtr<MonoBehaviour>(52));
        // False can be told apart from the reset state, as the flag reads true after
        // CleanupBeforeDestroy.
        controller.SetMultiThreadedStateMachine(false);
    }

    // Compares against the values of Fill, so the two have to change together. A failed ASSERT
    // here leaves only this helper; the calling test carries on with its next line.
    static void ExpectFilled(const AnimatorController& controller, const char* reader)
    {
        // Four reads share these checks, and the trace names the one that failed.
        SCOPED_TRACE(reader);
        EXPECT_STREQ(controller.GetName(), "Locomotion");
        const rotavex::ControllerConstant* constant = controller.GetControllerConstant();
        ASSERT_NE(constant, nullptr);
        EXPECT_EQ(constant->m_LayerCount, 1u);
        EXPECT_EQ(constant->m_StateMachineCount, 1u);
        EXPECT_EQ(controller.NameFromHash(5), "Base Layer");
        EXPECT_EQ(controller.NameFromHash(9), "Run");
        // Hash 6 was never stored; an unknown hash gives an empty string, not an error.
        EXPECT_EQ(controller.NameFromHash(6), "");
        ASSERT_EQ(controller.GetAnimationClips().size(), 2u);
        EXPECT_EQ(controller.GetAnimationClips()[1].GetInstanceID(), 42);
        const StateMachineBehaviourVectorDescription& description =
            controller.GetStateMachineBehaviourVectorDescription();
        ASSERT_EQ(description.m_StateMachineBehaviourRanges.size(), 2u);
        // The entry stored first must still be first, which shows that loading does not sort by
        // key.
        EXPECT_EQ(description.m_StateMachineBehaviourRanges[0].first, (StateKey{9, 0}));
        EXPECT_EQ(description.m_StateMachineBehaviourRanges[1].second, (StateRange{0, 1}));
        EXPECT_EQ(description.m_StateMachineBehaviourIndices.size(), 2u);
        ASSERT_EQ(controller.GetStateMachineBehaviours().size(), 2u);
        EXPECT_EQ(controller.GetStateMachineBehaviours()[0].GetInstanceID(), 50);
        EXPECT_FALSE(controller.GetMultiThreadedStateMachine());
    }
};

// "type name(children)" of a node and everything below it, with the meta
// flags where they are set.
std::string Describe(TypeTreeIterator node)
{
    std::string text = std::string(node.Type()) + " " + node.Name();
    if (node.GetNode().m_MetaFlag != 0)
        text += " #" + std::to_string(node.GetNode().m_MetaFlag);
    // A leaf ends here without parentheses; a node with children appends each child's own
    // description by recursion, separated by commas.
    TypeTreeIterator child = node.Children();
    if (child.IsNull())
        return text;
    text += "(";
    for (bool first = true; !child.IsNull(); child = child.Next(), first = false)
        text += (first ? "" : ", ") + Describe(child);
    return text + ")";
}

// Looks only at the direct children of the root, not at nested fields. An unknown name gives a
// default iterator, and the callers here use the result without testing it, so the name has to
// exist.
TypeTreeIterator FindField(const TypeTree& tree, const char* name)
{
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    return {};
}

// Adds 1000 to every ID, so a reference that was written back differs from one that was merely
// visited: 40 becomes 1040.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int MapInstanceID(int instanceID, std::uint32_t) override
    {
        // Keeps the ID as it was before mapping, in visiting order.
        seen.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<int> seen;
};

// One stored controller is read back four ways: streamed and by type tree, each in native and in
// swapped byte order. Every copy must then write the original native bytes again, which also
// covers fields that ExpectFilled does not look at.
TEST_F(AnimatorControllerTest, LoadsThroughEveryReaderAndWritesTheSameBytes)
{
    AnimatorController& stored = NewController();
    Fill(stored);
    TypeTree tree;
    BuildObjectTypeTree(stored, tree);
    EXPECT_STREQ(tree.Root().Type(), "AnimatorController");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    std::string fields;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields += std::string(child.Name()) + " ";
    // This is the stored field order, so adding, moving or renaming a serialized field has to be
    // matched here. The trailing space comes from the loop, which appends one after every name.
    EXPECT_EQ(fields, "m_Name m_ControllerSize m_Controller m_TOS m_AnimationClips "
                      "m_StateMachineBehaviourVectorDescription m_StateMachineBehaviours m_MultiThreadedStateMachine ");
    // Only a fragment is searched for, so the nodes below the string are left open.
    EXPECT_NE(Describe(FindField(tree, "m_TOS")).find("pair data #32768(unsigned int first, string second"),
              std::string::npos);
    EXPECT_EQ(Describe(FindField(tree, "m_StateMachineBehaviourVectorDescription")),
              "StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription("
              "map m_StateMachineBehaviourRanges(Array Array(int size, pair data("
              "StateKey first(unsigned int m_StateID, int m_LayerIndex), "
              "StateRange second(unsigned int m_StartIndex, unsigned int m_Count)))), "
              "vector m_StateMachineBehaviourIndices(Array Array(int size, unsigned int data)))");
    // Steps from the vector to its Array, then to the Array's first child, the size, and on to the
    // sibling that describes an element.
    EXPECT_EQ(std::string(FindField(tree, "m_StateMachineBehaviours").Children().Children().Next().Type()),
              "PPtr<MonoBehaviour>");
    EXPECT_EQ(FindField(tree, "m_MultiThreadedStateMachine").GetNode().m_MetaFlag & kHiddenMetaFlag, kHiddenMetaFlag);
    const Bytes bytes = WriteObjectToBytes(stored);
    // The conversion changes its buffer in place, so it works on a copy and the native bytes stay
    // available for the comparisons below.
    std::vector<std::uint8_t> big(bytes);
    ASSERT_TRUE(ConvertObjectDataByTypeTree(tree, big, true, true));

    {
        // The clips referenced do not exist here: the constant's clip index
        // 0 still lies inside the clip list.
        AnimatorController& streamed = NewController();
        // Ending exactly at the buffer's size shows that the reader consumed as many bytes as the
        // writer produced.
        EXPECT_EQ(ReadObjectFromBytes<StreamReadTransfer>(bytes, streamed).position, bytes.size());
        ExpectFilled(streamed, "stream");
        EXPECT_EQ(WriteObjectToBytes(streamed), bytes);
    }
    {
        AnimatorController& swapped = NewController();
        EXPECT_EQ(ReadObjectFromBytes<StreamReadSwapTransfer>(big, swapped).position, big.size());
        ExpectFilled(swapped, "swapped stream");
        EXPECT_EQ(WriteObjectToBytes(swapped), bytes);
    }
    for (bool swap : {false, true})
    {
        AnimatorController& safe = NewController();
        // This reader follows the stored type tree, and the swap flag has to agree with the buffer
        // passed: set for the converted bytes, zero for the native ones.
        EXPECT_FALSE(SafeReadObjectBytes(tree, swap ? big : bytes, safe, swap ? kSwapEndianess : 0).outOfBounds);
        ExpectFilled(safe, swap ? "swapped type tree" : "type tree");
        EXPECT_EQ(WriteObjectToBytes(safe), bytes);
    }
}

// Find expects ranges in ascending key order and does not check for it; on unsorted data it
// returns null even for a key that is present.
TEST_F(AnimatorControllerTest, RangesKeepTheirStoredOrderSoTheSearchCanMissThem)
{
    AnimatorController& controller = NewController();
    Fill(controller);
    const StateMachineBehaviourVectorDescription& description = controller.GetStateMachineBehaviourVectorDescription();
    // Stored (9, 0) before (2, 0): the bisection steps past the key it wants.
    EXPECT_EQ(description.Find(StateKey{2, 0}), nullptr);
    // Even the first entry is missed. A bisection that probes index 1 first sees (2, 0) below (9,
    // 0), moves right and runs off the end.
    EXPECT_EQ(description.Find(StateKey{9, 0}), nullptr);

    StateMachineBehaviourVectorDescription sorted;
    // Ascending order means state ID first, then layer index. The layer is signed, so -1 comes
    // before 1, while the state ID is unsigned, so 0x80000000 comes last; compared as signed it
    // would belong before 2.
    for (const StateKey& key : {StateKey{2, 0}, StateKey{9, -1}, StateKey{9, 1}, StateKey{0x80000000u, 0}})
        sorted.m_StateMachineBehaviourRanges.push_back({key, StateRange{key.m_StateID, 1}});
    ASSERT_NE(sorted.Find(StateKey{9, 1}), nullptr);
    // Both entries of state 9 hold the same range {9, 1}, so only the address proves that the one
    // for layer 1, at index 2, was found.
    EXPECT_EQ(sorted.Find(StateKey{9, 1}), &sorted.m_StateMachineBehaviourRanges[2].second);
    ASSERT_NE(sorted.Find(StateKey{0x80000000u, 0}), nullptr);
    // Key (9, 0) would sit between layers -1 and 1 of state 9; a near neighbour must not be
    // returned for it.
    EXPECT_EQ(sorted.Find(StateKey{9, 0}), nullptr);
    EXPECT_EQ(StateMachineBehaviourRanges::value_type().first, (StateKey{0, -1}));
}

TEST_F(AnimatorControllerTest, FirstOfTwoStoredEntriesOfOneHashWins)
{
    AnimatorController& stored = NewController();
    GiveConstant(stored);
    // Gives the constant's clip index 0 an entry to point at, so the constant is not dropped on
    // reading.
    stored.GetAnimationClips().push_back(PPtr<AnimationClip>(40));
    stored.GetTOS()[5] = "A";
    stored.GetTOS()[7] = "B";
    Bytes bytes = WriteObjectToBytes(stored);
    // The second entry's key 7 becomes 5.
    const std::uint8_t entry[] = {7, 0, 0, 0, 1, 0, 0, 0, 'B'};
    // The pattern is key 7 as four little-endian bytes, the string length 1 in the same form, then
    // the character. Its first byte is the key's lowest, so changing that single byte turns 7 into
    // 5 and leaves the layout intact.
    auto found = std::search(bytes.begin(), bytes.end(), std::begin(entry), std::end(entry));
    ASSERT_NE(found, bytes.end());
    *found = 5;
    TypeTree tree;
    BuildObjectTypeTree(stored, tree);

    AnimatorController& streamed = NewController();
    // An entry from before the load; its absence afterwards shows that reading replaces the table
    // instead of merging into it.
    streamed.GetTOS()[11] = "old";
    ReadObjectFromBytes<StreamReadTransfer>(bytes, streamed);
    AnimatorController& safe = NewController();
    SafeReadObjectBytes(tree, bytes, safe);
    for (AnimatorController* loaded : {&streamed, &safe})
    {
        // Two entries were stored under hash 5, "A" and then "B"; one remains and it is the first,
        // so a later duplicate does not overwrite it.
        EXPECT_EQ(loaded->GetTOS().size(), 1u);
        EXPECT_EQ(loaded->NameFromHash(5), "A");
        EXPECT_EQ(loaded->NameFromHash(11), "");
    }
}

// The state plays clip 0 but the clip list is empty, so index 0 is already out of range. The load
// itself goes on: the constant is discarded and one error is logged.
TEST_F(AnimatorControllerTest, ConstantWhoseClipIndexLiesOutsideTheClipListIsDropped)
{
    AnimatorController& stored = NewController();
    GiveConstant(stored);
    const Bytes bytes = WriteObjectToBytes(stored);
    AnimatorController& loaded = NewController();
    ScopedLogCapture log;
    ReadObjectFromBytes<StreamReadTransfer>(bytes, loaded);
    EXPECT_EQ(loaded.GetControllerConstant(), nullptr);
    const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    // The error belongs to the controller being read, not to the one that was stored.
    EXPECT_EQ(entries[0].instanceID, loaded.GetInstanceID());
    EXPECT_EQ(entries[0].mode & kLogModeError, kLogModeError);
    // Without a constant FinishLoad builds no clip set, and it has to cope with that.
    loaded.FinishLoad(AwakeFromLoadMode::Default);
    EXPECT_EQ(loaded.GetClipSet(), nullptr);
}

// The stored size only asks for memory: a dropped constant keeps none of
// it, so writing the controller back reserves nothing and stores 0.
TEST_F(AnimatorControllerTest, DroppedConstantKeepsNoStoredSizeToReserveOnWriting)
{
    AnimatorController& stored = NewController();
    // The name stays empty and takes up only its four-byte length, which puts the size at offset
    // 4. Naming this controller would move the size and break the patch below.
    GiveConstant(stored);
    Bytes bytes = WriteObjectToBytes(stored);
    // The empty name's length, then the size.
    const std::uint32_t huge = 4294966172u;
    ASSERT_GT(bytes.size(), 8u);
    // The patched size is only 1123 below the 32-bit maximum, so taking it at its word would ask
    // for almost 4 GiB.
    std::memcpy(bytes.data() + 4, &huge, 4);

    AnimatorController& loaded = NewController();
    {
        ScopedLogCapture log;
        ReadObjectFromBytes<StreamReadTransfer>(bytes, loaded);
        EXPECT_EQ(loaded.GetControllerConstant(), nullptr);
        EXPECT_EQ(log.GetEntries().size(), 1u);
    }
    const Bytes written = WriteObjectToBytes(loaded);
    // Starts at 1 so that the expected 0 can only come from the written bytes.
    std::uint32_t size = 1;
    std::memcpy(&size, written.data() + 4, 4);
    EXPECT_EQ(size, 0u);
    // Adds up the capacity of every block the allocator holds after both the read and the write.
    // The limit of 1 MiB leaves room for ordinary blocks and is far below the stored size.
    std::size_t reserved = 0;
    for (const auto* block = loaded.GetAllocator().GetFirstBlock(); block != nullptr; block = block->m_Next)
        reserved += block->m_Capacity;
    EXPECT_LT(reserved, std::size_t(1) << 20);
}

// The functor sees clips 40 and 42, then behaviours 50 and 52, and nothing else, so the state
// ranges and their indices are not treated as references.
TEST_F(AnimatorControllerTest, RemapVisitsClipsThenBehavioursAndWritesBack)
{
    AnimatorController& controller = NewController();
    Fill(controller);
    RecordingFunctor functor;
    // Write-back has to be on for the mapped IDs to replace the old ones in the controller.
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::On, &functor);
    controller.TransferRemap(remap);
    EXPECT_EQ(functor.seen, (std::vector<int>{40, 42, 50, 52}));
    EXPECT_EQ(controller.GetAnimationClips()[0].GetInstanceID(), 1040);
    EXPECT_EQ(controller.GetStateMachineBehaviours()[1].GetInstanceID(), 1052);
}

TEST_F(AnimatorControllerTest, FinishLoadLinksResolvedClipsAndBuildsTheClipSetOnce)
{
    AnimationClip& clip = NewClip();
    AnimatorController& empty = NewController();
    empty.GetAnimationClips().push_back(PPtr<AnimationClip>(clip.GetInstanceID()));
    // The clip resolves, but there is no constant, so FinishLoad neither builds a set nor links
    // the clip.
    empty.FinishLoad(AwakeFromLoadMode::Default);
    EXPECT_EQ(empty.GetClipSet(), nullptr);
    EXPECT_EQ(empty.GetDependencyList().GetCount(), 0u);
    // Called directly, relinking does not need a constant and links the clip.
    empty.RebuildClipLinks();
    empty.GetAnimationClips().clear();
    empty.FinishLoad(AwakeFromLoadMode::Default);
    // The link survives although the clip list is now empty: without a constant FinishLoad leaves
    // existing links alone.
    EXPECT_EQ(empty.GetDependencyList().GetCount(), 1u);
    DestroyObjectHighLevel(&empty);
    // A link has two ends, the controller's dependency list and the clip's user list; destroying
    // the controller must clear the clip's end too.
    EXPECT_EQ(clip.GetUserList().GetCount(), 0u);

    AnimatorController& controller = NewController();
    GiveConstant(controller);
    controller.GetAnimationClips().push_back(PPtr<AnimationClip>(clip.GetInstanceID()));
    // No object has this ID. The unresolved clip gets no link, so two references give one
    // dependency, and it does not stop the set from being built.
    controller.GetAnimationClips().push_back(PPtr<AnimationClip>(987654));
    controller.FinishLoad(AwakeFromLoadMode::Default);
    const AnimationSetBindings* set = controller.GetClipSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->floatBindingCount, 1u);
    ASSERT_NE(set->clipSet, nullptr);
    EXPECT_EQ(controller.GetDependencyList().GetCount(), 1u);
    EXPECT_EQ(clip.GetUserList().GetCount(), 1u);

    controller.FinishLoad(AwakeFromLoadMode::Default);
    // The same pointer and unchanged counts show that a second FinishLoad neither rebuilds the set
    // nor links the clip again.
    EXPECT_EQ(controller.GetClipSet(), set);
    EXPECT_EQ(controller.GetDependencyList().GetCount(), 1u);
    EXPECT_EQ(clip.GetUserList().GetCount(), 1u);

    // Relinking replaces the links rather than adding to them.
    controller.RebuildClipLinks();
    EXPECT_EQ(clip.GetUserList().GetCount(), 1u);
    // The copy has an entry for the unresolved reference as well, so it is longer than the
    // dependency list.
    EXPECT_EQ(controller.CopyAnimationClips().size(), 2u);
}

TEST_F(AnimatorControllerTest, ClipChangesReachTheUsersAndDestructionReleasesEverything)
{
    AnimationClip& clip = NewClip();
    AnimatorController& controller = NewController();
    Fill(controller);
    // Replaces the placeholder reference 40 with a real clip, as only a resolved clip can be
    // linked and pass on its changes. Reference 42 stays unresolved.
    controller.GetAnimationClips()[0] = PPtr<AnimationClip>(clip.GetInstanceID());
    controller.FinishLoad(AwakeFromLoadMode::Default);
    Object& first = *ProduceObject<StandInAnimator>();
    Object& second = *ProduceObject<StandInAnimator>();
    ObjectUserList firstLinks(&first);
    ObjectUserList secondLinks(&second);
    ObjectUserList::Link(controller.GetUserList(), firstLinks);
    ObjectUserList::Link(controller.GetUserList(), secondLinks);

    clip.FinishLoad(AwakeFromLoadMode::Default);
    // Finishing the clip again reaches the animators through the controller. The one linked last
    // is told first, hence second before first.
    EXPECT_EQ(g_Modified, (std::vector<int>{second.GetInstanceID(), first.GetInstanceID()}));

    g_Modified.clear();
    // Users have to be told while they are still linked: both IDs are recorded here, yet the user
    // list is empty afterwards.
    controller.CleanupBeforeDestroy();
    EXPECT_EQ(g_Modified, (std::vector<int>{second.GetInstanceID(), first.GetInstanceID()}));
    EXPECT_EQ(controller.GetControllerConstant(), nullptr);
    EXPECT_EQ(controller.GetClipSet(), nullptr);
    EXPECT_TRUE(controller.GetMultiThreadedStateMachine());
    EXPECT_EQ(controller.NameFromHash(5), "");
    EXPECT_TRUE(controller.GetAnimationClips().empty());
    EXPECT_TRUE(controller.GetStateMachineBehaviours().empty());
    EXPECT_TRUE(controller.GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges.empty());
    // No block is left, so the constant's memory has gone back along with the pointer to it.
    EXPECT_EQ(controller.GetAllocator().GetFirstBlock(), nullptr);
    EXPECT_EQ(controller.GetUserList().GetCount(), 0u);
    // The cleanup emptied the animator's end of the link too, which lets firstLinks be linked to
    // another controller below.
    EXPECT_EQ(firstLinks.GetCount(), 0u);
    EXPECT_EQ(clip.GetUserList().GetCount(), 0u);
    DestroyObjectHighLevel(&controller);

    // A deleted clip tells its controller's users too.
    AnimatorController& other = NewController();
    GiveConstant(other);
    other.GetAnimationClips().push_back(PPtr<AnimationClip>(clip.GetInstanceID()));
    other.FinishLoad(AwakeFromLoadMode::Default);
    ObjectUserList::Link(other.GetUserList(), firstLinks);
    g_Modified.clear();
    DestroyObjectHighLevel(&clip);
    // Only the first animator was linked to this controller, so exactly one message arrives.
    EXPECT_EQ(g_Modified, (std::vector<int>{first.GetInstanceID()}));
    EXPECT_EQ(other.GetDependencyList().GetCount(), 0u);
}

TEST_F(AnimatorControllerTest, ControllerWrittenToAFileLoadsBackEqual)
{
    // The async read manager is created before the persistent manager and destroyed after it; the
    // end of the test keeps that reverse order.
    CreateAsyncReadManager();
    CreatePersistentManager();
    const std::string path = TestTempDir() + "/orvan_animator_controller.assets";
    {
        AnimationClip& clip = NewClip();
        clip.SetName("Walk");
        AnimatorController& stored = NewController();
        Fill(stored);
        // The IDs from Fill name no objects, so the behaviours are emptied and the clip list is
        // cut down to the one clip that is written to the same file.
        stored.GetStateMachineBehaviours().clear();
        stored.GetAnimationClips().clear();
        stored.GetAnimationClips().push_back(PPtr<AnimationClip>(clip.GetInstanceID()));
        SerializedFileWriter writer;
        // The clip gets local ID 2 and the controller 1; the lookup by path below depends on that
        // 1.
        ASSERT_TRUE(writer.AddObject(clip, 2));
        ASSERT_TRUE(writer.AddObject(stored, 1));
        ASSERT_TRUE(writer.WriteToFile(path));
        // With both originals gone, whatever is found afterwards has to come from the file.
        DestroyObjectHighLevel(&stored);
        DestroyObjectHighLevel(&clip);
    }
    const int id = GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), 1);
    AnimatorController* loaded = ObjectCast<AnimatorController>(DereferenceInstanceID(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Locomotion");
    EXPECT_EQ(loaded->NameFromHash(9), "Run");
    ASSERT_NE(loaded->GetControllerConstant(), nullptr);
    EXPECT_EQ(loaded->GetControllerConstant()->m_LayerCount, 1u);
    ASSERT_EQ(loaded->GetAnimationClips().size(), 1u);
    // The reference now leads to the clip from the file, recognised by its name "Walk".
    AnimationClip* clip = loaded->GetAnimationClips()[0].Dereference();
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Walk");
    // The ranges come back although the behaviour list was stored empty; loading does not check
    // one against the other.
    EXPECT_EQ(loaded->GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges.size(), 2u);
    EXPECT_FALSE(loaded->GetMultiThreadedStateMachine());
    // Loading finished it: the clip is linked and the clip set built.
    loaded->FinishLoad(AwakeFromLoadMode::Default);
    ASSERT_NE(loaded->GetClipSet(), nullptr);
    EXPECT_EQ(loaded->GetClipSet()->floatBindingCount, 1u);
    // Still a single link, even though FinishLoad has just been called by hand on an object that
    // loading had already finished.
    EXPECT_EQ(clip->GetUserList().GetCount(), 1u);
    // The loaded objects are destroyed while the persistent manager that supplied them still
    // exists.
    DestroyObjectHighLevel(loaded);
    DestroyObjectHighLevel(clip);
    CleanupPersistentManager();
    DestroyAsyncReadManager();
}
} // namespace
