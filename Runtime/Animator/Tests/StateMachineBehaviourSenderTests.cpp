// State machine behaviour messages through a live controller playable, to
// script behaviours over the real "OrvanEngine.dll": which behaviours of a
// state get a message, which overload, and what the playable keeps of the
// controller's behaviours.

#include "Runtime/Animator/StateMachineBehaviourSender.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tests/Support/ControllerBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace SenderScripts
{
using Scripting::Ref;
using OrvanEngine::Animator;
using Info = OrvanEngine::AnimatorStateInfo;
using Controller = OrvanEngine::Experimental::Director::AnimatorControllerPlayable;

// Callbacks append here in the order they run, so comparing the whole vector checks order and
// count as well as text. Tests that send more than once clear it in between.
inline std::vector<std::string> s_Calls;
// The playable whose handle the four-parameter overloads must receive, and
// the one the invalidating behaviour takes its controller from.
inline ::AnimatorControllerPlayable* s_Playable = nullptr;

// Both the node address and the version have to agree, so a handle to the right node with another
// version still counts as a mismatch. s_Playable is dereferenced unchecked, so NewPlayable has to
// have run before a message reaches a script that calls this.
bool IsPlayable(const Controller& controller)
{
    const PlayableHandle handle = s_Playable->GetHandle();
    return controller.handle.m_Handle.m_Value == reinterpret_cast<std::intptr_t>(handle.node) &&
           controller.handle.m_Version == handle.version;
}

// The fixture's Entered builds the same text from the native ids, so a change to the format here
// has to be made there too.
std::string Describe(const char* what, const Info& info, std::int32_t layer)
{
    return std::string(what) + " " + std::to_string(info.m_Name) + " layer " + std::to_string(layer);
}

// Overrides only the overload that takes a controller. A wrong handle changes the recorded text,
// so it shows up as a failed comparison in the test.
class FourEnter : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(FourEnter)
public:
    void OnStateEnter(Ref<Animator>, Info info, std::int32_t layer, Controller controller) override
    {
        s_Calls.push_back(Describe(IsPlayable(controller) ? "four" : "four with another node", info, layer));
    }
};

// Overrides only the overload without a controller, so a recorded "three" proves that the sender
// chose the overload by what the class defines.
class ThreeEnter : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(ThreeEnter)
public:
    void OnStateEnter(Ref<Animator>, Info info, std::int32_t layer) override
    {
        s_Calls.push_back(Describe("three", info, layer));
    }
};

// Takes the controller away from the playable that sends to it.
class Invalidating : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(Invalidating)
public:
    void OnStateEnter(Ref<Animator>, Info info, std::int32_t layer) override
    {
        s_Calls.push_back(Describe("invalidating", info, layer));
        // This runs inside the callback, while the sender is still going through the behaviours of
        // the state. The call is recorded first, so the test can tell that the behaviour was
        // reached.
        s_Playable->SetController(nullptr);
    }
};

// The callback is the same as in ThreeEnter; what sets this class apart is the attribute that
// Register adds, which makes the playables use the asset itself instead of a clone.
class Shared : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(Shared)
public:
    void OnStateEnter(Ref<Animator>, Info info, std::int32_t layer) override
    {
        s_Calls.push_back(Describe("shared", info, layer));
    }
};

// State machine messages carry only the hash of the machine, with no state info or layer, so the
// text holds just that signed number.
class MachineEnter : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(MachineEnter)
public:
    void OnStateMachineEnter(Ref<Animator>, std::int32_t hash, Controller controller) override
    {
        s_Calls.push_back(std::string(IsPlayable(controller) ? "machine" : "machine with another node") + " " +
                          std::to_string(hash));
    }
};

// Takes the controller away while the state machines run.
class InvalidatingMachine : public OrvanEngine::StateMachineBehaviour
{
    ORVAN_SCRIPTING_CLASS(InvalidatingMachine)
public:
    void OnStateMachineEnter(Ref<Animator>, std::int32_t hash) override
    {
        s_Calls.push_back("invalidating machine " + std::to_string(hash));
        // In the test this happens inside UpdateGraph, so the playable loses its controller and
        // its memory while its own update is still on the stack.
        s_Playable->SetController(nullptr);
    }
};

// SetUp calls this for each test, after OrvanEngine.dll is loaded, since each class here takes the
// engine's StateMachineBehaviour class as its parent.
void Register()
{
    // The initializer of a function-local static runs once per process, so the later calls
    // register nothing a second time.
    static const bool s_Done = [] {
        using SMB = OrvanEngine::StateMachineBehaviour;
        const ScriptingImagePtr image = CreateScriptingImage("SenderScripts.dll");
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        // Each class declares one overload of its callback, the one the
        // member pointer names.
        {
            Scripting::ClassBuilder<FourEnter> builder(image, "SenderScripts", "FourEnter", SMB::s_ScriptingClass);
            builder.Method<&FourEnter::OnStateEnter>("OnStateEnter", kVirtual);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<ThreeEnter> builder(image, "SenderScripts", "ThreeEnter", SMB::s_ScriptingClass);
            builder.Method<&ThreeEnter::OnStateEnter>("OnStateEnter", kVirtual);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Invalidating> builder(image, "SenderScripts", "Invalidating",
                                                          SMB::s_ScriptingClass);
            builder.Method<&Invalidating::OnStateEnter>("OnStateEnter", kVirtual);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Shared> builder(image, "SenderScripts", "Shared", SMB::s_ScriptingClass);
            // The attribute belongs to the class, not to a behaviour, so it has to be given before
            // Register closes the description.
            builder.ClassAttribute<OrvanEngine::SharedBetweenAnimatorsAttribute>();
            builder.Method<&Shared::OnStateEnter>("OnStateEnter", kVirtual);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<MachineEnter> builder(image, "SenderScripts", "MachineEnter",
                                                          SMB::s_ScriptingClass);
            builder.Method<&MachineEnter::OnStateMachineEnter>("OnStateMachineEnter",
                                                                                          kVirtual);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<InvalidatingMachine> builder(image, "SenderScripts", "InvalidatingMachine",
                                                                 SMB::s_ScriptingClass);
            builder.Method<&InvalidatingMachine::OnStateMachineEnter>("OnStateMachineEnter", kVirtual);
            builder.Register();
        }
        return true;
    }();
    (void)s_Done;
}
} // namespace SenderScripts

namespace
{
using namespace SenderScripts;

// The same hashes serve as state names, as range keys and in the expected text, so a test never
// depends on their actual values.
const std::uint32_t kA = rotavex::CRC32("A");
const std::uint32_t kB = rotavex::CRC32("B");
const std::uint32_t kGo = rotavex::CRC32("Go");

// The order matters: entry n is registered under kScriptingMethodOnStateEnter + n. The loops in
// SetUp and TearDown run to 7, the length of this list.
constexpr const char* kMessageNames[] = {"OnStateEnter",  "OnStateExit",         "OnStateUpdate",     "OnStateMove",
                                         "OnStateIK",     "OnStateMachineEnter", "OnStateMachineExit"};

// Every state machine callback is kept, whichever overload the script has.
ScriptingMethod AcceptMethod(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr, Object*)
{
    // The flag is passed on as it came; the class and the object play no part in the decision.
    return ScriptingMethod(method, flag);
}

// Fixture that brings up the scripting runtime, the scene and the director module for each test
// and takes them down in roughly the reverse order. It also owns the playables that the tests make
// through NewPlayable.
class BehaviourSenderTest : public SceneScriptTest
{
protected:
    void SetUp() override
    {
        // Stand-ins for the animation module's own registration, where the
        // start-up has not made it.
        m_OwnSlots = GetScriptingMethodSlotName(kScriptingMethodOnStateEnter) == nullptr;
        // m_OwnSlots is settled before the loop, from the first slot alone, and kept for TearDown.
        // Asking again inside the loop could give another answer once the first slot has its name.
        for (int slot = 0; m_OwnSlots && slot < 7; ++slot)
            RegisterScriptingMethodSlot(kScriptingMethodOnStateEnter + slot, &AcceptMethod, kMessageNames[slot]);
        SetScriptingInternalCallRegistration(&RegisterEngineInternalCalls);
        static const char* const kArgs[] = {"AnimatorTests"};
        // A fatal failure here leaves SetUp at once, and googletest then skips the body of the
        // test.
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        SceneScriptTest::SetUp();
        Register();
        CreateDirectorModule();
        // The list outlives a single test, so entries of an earlier one would spoil the first
        // comparison.
        s_Calls.clear();
    }

    void TearDown() override
    {
        // The behaviour instances go first, then the controller, then the playable itself. Some
        // tests have already destroyed the behaviours or removed the controller, so both calls
        // have to stand being repeated.
        for (AnimatorControllerPlayable* playable : m_Playables)
        {
            playable->DestroyBehaviours();
            playable->SetController(nullptr);
            FreePlayable(playable);
        }
        s_Playable = nullptr;
        DestroyDirectorModule();
        SceneScriptTest::TearDown();
        CleanupScriptingRuntime();
        // The same condition as in SetUp, so slots that the start-up registered keep their
        // registration.
        for (int slot = 0; m_OwnSlots && slot < 7; ++slot)
            RegisterScriptingMethodSlot(kScriptingMethodOnStateEnter + slot, nullptr, nullptr);
    }

    // Finds the class by name in the image that Register made, so it works only after SetUp.
    static ScriptingClassPtr Script(const char* name)
    {
        return ScriptingClassFromName(FindScriptingImage("SenderScripts.dll"), "SenderScripts", name);
    }

    // A behaviour asset of the script class.
    static MonoBehaviour& NewBehaviour(const char* script, bool enabled = true)
    {
        MonoBehaviour& behaviour = *ProduceObject<MonoBehaviour>();
        behaviour.SetClass(Script(script), nullptr);
        behaviour.SetEnabled(enabled);
        return behaviour;
    }

    // A and B with "Go" between them (and an entry selector in front of B
    // when asked), the behaviours listed, the ranges keyed as given.
    AnimatorController& NewController(const std::vector<MonoBehaviour*>& behaviours,
                                      const std::vector<std::pair<StateKey, StateRange>>& ranges,
                                      const std::vector<std::uint32_t>& indices, bool throughSelector = false)
    {
        ControllerBuilder builder;
        // One machine, whose states are numbered by the order they are added: A is 0 and B is 1.
        builder.machines.push_back({});
        for (std::uint32_t name : {kA, kB})
        {
            ControllerBuilder::State state;
            state.nameID = name;
            builder.machines[0].states.push_back(state);
        }
        builder.parameters.push_back({kGo, rotavex::kTriggerType, 0.f});
        ControllerBuilder::Transition go;
        // A plain 1 is the index of B. The selector base instead names the first selector, whose
        // single unconditional entry leads on to state 1, so both ways end in B but only the
        // second passes through "Sub".
        go.destination = throughSelector ? rotavex::kSelectorStateBase : 1;
        go.conditions = {{1, kGo, 0.f}};
        builder.machines[0].states[0].transitions.push_back(go);
        // The selector is present in every controller but reached only with throughSelector. Its
        // hash of "Sub" is the key under which the behaviours of the sub state machine are listed.
        builder.machines[0].selectors.push_back({rotavex::CRC32("Sub"), true, {{1, {}}}});
        builder.layers.push_back({});

        AnimatorController& controller = *ProduceObject<AnimatorController>();
        // The constant is built with the controller's own allocator, as the controller takes it
        // over.
        controller.SetControllerConstant(builder.Build(controller.GetAllocator()));
        for (MonoBehaviour* behaviour : behaviours)
            controller.GetStateMachineBehaviours().push_back(PPtr<MonoBehaviour>(behaviour->GetInstanceID()));
        // Delivery goes through three steps: the key of state and layer gives a range of start and
        // count, the range selects entries of the index list, and each entry is a position in the
        // behaviour list filled above.
        StateMachineBehaviourVectorDescription& description = controller.GetStateMachineBehaviourVectorDescription();
        // Stored sorted by key, as the writer leaves them.
        std::vector<std::pair<StateKey, StateRange>> sorted = ranges;
        // Only the keys are compared, so the tests should give each key once; the order of two
        // equal keys would be unspecified.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& range : sorted)
            description.m_StateMachineBehaviourRanges.push_back(range);
        for (std::uint32_t index : indices)
            description.m_StateMachineBehaviourIndices.push_back(index);
        // Called last, when the constant, the behaviours, the ranges and the indices are all in
        // place.
        controller.FinishLoad(AwakeFromLoadMode::Default);
        return controller;
    }

    AnimatorControllerPlayable& NewPlayable(AnimatorController& controller)
    {
        // The leading colons are needed: this member function hides the global template of the
        // same name.
        AnimatorControllerPlayable* playable = ::NewPlayable<AnimatorControllerPlayable>();
        // Recorded before anything else is done with it, so TearDown frees the playable even if
        // the test stops early.
        m_Playables.push_back(playable);
        // The controller has to be set before the behaviours are instantiated, as they come from
        // its list.
        playable->SetController(&controller);
        playable->InstantiateBehaviours(nullptr);
        // The last playable made is the one the scripts compare with. A test with two playables
        // therefore has to send through the second if its scripts check the handle.
        s_Playable = playable;
        return *playable;
    }

    // Both ids hold the same hash, which is also the one in the range key for A.
    static AnimatorStateInfo StateA()
    {
        AnimatorStateInfo info;
        info.nameID = kA;
        info.fullPathID = kA;
        return info;
    }

    static std::string Entered(const char* what, std::uint32_t state = kA, int layer = 0)
    {
        // Scripts see the hash as a signed 32-bit number, hence the cast: 0xFFFFFFFF has to read
        // -1 here, not 4294967295.
        return std::string(what) + " " + std::to_string(std::int32_t(state)) + " layer " + std::to_string(layer);
    }

    // Released by TearDown, so the tests must not free them.
    std::vector<AnimatorControllerPlayable*> m_Playables;
    bool m_OwnSlots = false;
};

// Follows one controller through four sends. Range {0, 4} of A covers the indices 0, 7, 2, 1:
// FourEnter gets the message, 7 has no instance among the three, 2 is disabled, and ThreeEnter
// gets it last. The order of calls is that of the index list, not that of the behaviour list.
TEST_F(BehaviourSenderTest, EachEnabledBehaviourOfTheStateGetsTheOverloadItDefines)
{
    MonoBehaviour& four = NewBehaviour("FourEnter");
    MonoBehaviour& three = NewBehaviour("ThreeEnter");
    MonoBehaviour& disabled = NewBehaviour("FourEnter", false);
    // A's range names an index past the instances; B's runs past the index
    // list.
    AnimatorController& controller =
        NewController({&four, &three, &disabled},
                      {{StateKey{kA, 0}, StateRange{0, 4}}, {StateKey{kB, 0}, StateRange{2, 9}}}, {0, 7, 2, 1});
    AnimatorControllerPlayable& playable = NewPlayable(controller);
    const BehaviourMessageContext& context = playable.GetMessageContext();
    // The disabled behaviour is instantiated like the others; it is left out only when a message
    // is sent.
    ASSERT_EQ(playable.GetBehaviourInstances().size(), 3u);

    EXPECT_TRUE(SendStateMessage(context, StateA(), 0, kOnStateEnter));
    EXPECT_EQ(s_Calls, (std::vector<std::string>{Entered("four"), Entered("three")}));

    s_Calls.clear();
    AnimatorStateInfo stateB;
    stateB.nameID = kB;
    stateB.fullPathID = kB;
    EXPECT_TRUE(SendStateMessage(context, stateB, 0, kOnStateEnter));
    // Range {2, 9} starts at the third index and stops at the end of the list, so it covers 2,
    // which is disabled, and 1, which is ThreeEnter.
    EXPECT_EQ(s_Calls, std::vector<std::string>{Entered("three", kB)});

    // No range for the key: nothing, and false.
    s_Calls.clear();
    // The state is the same but the layer is 1, and the ranges have keys for layer 0 only.
    EXPECT_FALSE(SendStateMessage(context, StateA(), 1, kOnStateEnter));
    EXPECT_TRUE(s_Calls.empty());

    // An id outside the table: one warning per behaviour that would get it.
    ScopedLogCapture capture;
    EXPECT_FALSE(SendStateMessage(context, StateA(), 0, 3));
    EXPECT_TRUE(s_Calls.empty());
    // The two warnings stand for FourEnter and ThreeEnter; the index without an instance and the
    // disabled behaviour add none.
    EXPECT_EQ(capture.GetMessages(), (std::vector<std::string>{"Unknow Message ID: 3", "Unknow Message ID: 3"}));
    for (const ScopedLogCapture::Entry& entry : capture.GetEntries())
        EXPECT_EQ(entry.mode, 0x200u);
}

TEST_F(BehaviourSenderTest, ABehaviourThatInvalidatesThePlayableStopsTheDelivery)
{
    MonoBehaviour& invalidating = NewBehaviour("Invalidating");
    MonoBehaviour& three = NewBehaviour("ThreeEnter");
    AnimatorController& controller =
        NewController({&invalidating, &three}, {{StateKey{kA, 0}, StateRange{0, 2}}}, {0, 1});
    AnimatorControllerPlayable& playable = NewPlayable(controller);
    // The result is true even though the second behaviour in the range is never called: the first
    // one did get the message.
    EXPECT_TRUE(SendStateMessage(playable.GetMessageContext(), StateA(), 0, kOnStateEnter));
    EXPECT_EQ(s_Calls, std::vector<std::string>{Entered("invalidating")});
    EXPECT_FALSE(playable.IsValid());
}

// Two playables over one controller. The shared behaviour appears in both lists under the id of
// the asset, while the other one has a clone of its own in each, different from the asset and from
// the other playable's clone.
TEST_F(BehaviourSenderTest, EachPlayableClonesItsBehavioursButSharesASharedOne)
{
    MonoBehaviour& shared = NewBehaviour("Shared");
    MonoBehaviour& own = NewBehaviour("ThreeEnter");
    AnimatorController& controller = NewController({&shared, &own}, {{StateKey{kA, 0}, StateRange{0, 2}}}, {0, 1});
    AnimatorControllerPlayable& first = NewPlayable(controller);
    AnimatorControllerPlayable& second = NewPlayable(controller);
    const dynamic_array<std::int32_t>& firstList = first.GetBehaviourInstances();
    const dynamic_array<std::int32_t>& secondList = second.GetBehaviourInstances();
    ASSERT_EQ(firstList.size(), 2u);
    ASSERT_EQ(secondList.size(), 2u);
    EXPECT_EQ(firstList[0], shared.GetInstanceID());
    EXPECT_EQ(secondList[0], shared.GetInstanceID());
    EXPECT_NE(firstList[1], own.GetInstanceID());
    EXPECT_NE(secondList[1], own.GetInstanceID());
    EXPECT_NE(firstList[1], secondList[1]);
    // Copied by value, since firstList refers to the playable's own list, which DestroyBehaviours
    // empties further down.
    const std::int32_t firstClone = firstList[1];
    Object* clone = FindObjectInIDMap(firstClone);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetHideFlags(), 61);
    // The shared asset keeps its flags at 0; only clones are given hide flags.
    EXPECT_EQ(shared.GetHideFlags(), 0);

    SendStateMessage(second.GetMessageContext(), StateA(), 0, kOnStateEnter);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{Entered("shared"), Entered("three")}));

    first.DestroyBehaviours();
    second.DestroyBehaviours();
    EXPECT_FALSE(first.HasBehaviourInstances());
    // The clone goes with its playable, while the shared asset and the asset that was cloned both
    // stay, as the playable made neither of them.
    EXPECT_EQ(FindObjectInIDMap(firstClone), nullptr);
    EXPECT_EQ(FindObjectInIDMap(shared.GetInstanceID()), &shared);
    EXPECT_EQ(FindObjectInIDMap(own.GetInstanceID()), &own);
}

TEST_F(BehaviourSenderTest, EnteringASubStateMachineThroughItsSelectorTellsItsBehaviours)
{
    MonoBehaviour& machine = NewBehaviour("MachineEnter");
    const std::uint32_t sub = rotavex::CRC32("Sub");
    // The range is keyed by the hash of the selector, not by that of a state, and the last
    // argument sends the transition through that selector.
    AnimatorController& controller = NewController({&machine}, {{StateKey{sub, 0}, StateRange{0, 1}}}, {0}, true);
    AnimatorControllerPlayable& playable = NewPlayable(controller);
    // The trigger has to be set before the update, which then starts the transition and passes the
    // selector in one step.
    playable.SetTrigger(kGo);
    playable.UpdateGraph(1.f / 32.f);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"machine " + std::to_string(std::int32_t(sub))});
    // The short step starts the transition without finishing it, so the playable is still on its
    // way to B.
    EXPECT_TRUE(playable.IsInTransition(0));
}

// The controller disappears in the middle of UpdateGraph. The update has to end without touching
// the memory that went with it, and the playable has to be usable again once it gets a controller.
TEST_F(BehaviourSenderTest, ABehaviourThatInvalidatesThePlayableDuringTheUpdateEndsIt)
{
    MonoBehaviour& machine = NewBehaviour("InvalidatingMachine");
    MonoBehaviour& three = NewBehaviour("ThreeEnter");
    const std::uint32_t sub = rotavex::CRC32("Sub");
    AnimatorController& controller = NewController(
        {&machine, &three}, {{StateKey{sub, 0}, StateRange{0, 2}}}, {0, 1}, true);
    AnimatorControllerPlayable& playable = NewPlayable(controller);
    playable.SetTrigger(kGo);
    playable.UpdateGraph(1.f / 32.f);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"invalidating machine " + std::to_string(std::int32_t(sub))});
    EXPECT_FALSE(playable.IsValid());
    // Not only the controller is gone: the evaluation memory and the layer mixer have been given
    // up too.
    EXPECT_EQ(playable.GetMemory().memory, nullptr);
    EXPECT_EQ(playable.GetLayerMixer(), nullptr);
    // An update without a controller has to pass without doing anything.
    playable.UpdateGraph(1.f / 32.f);

    // Given a controller again, it plays from the start.
    playable.SetController(&controller);
    EXPECT_TRUE(playable.IsValid());
    playable.UpdateGraph(1.f / 32.f);
    AnimatorStateInfo info;
    // Fatal on failure, because info is read right after and would hold nothing useful.
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(info.nameID, kA);
}
} // namespace
