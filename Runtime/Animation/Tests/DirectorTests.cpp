#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animation/Playable.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/Tests/RaisedException.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Scripts/EngineApi/Animation/Playables.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace DirectorScripts
{
using namespace OrvanEngine::Experimental::Director;

// A script node that records each callback the director makes.
class RecordingScript : public CustomAnimationPlayable
{
    ORVAN_SCRIPTING_CLASS(RecordingScript)
public:
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> s_Calls;
        return s_Calls;
    }
    void PrepareFrame(FrameData data) override { Calls().push_back("prepare " + std::to_string(data.updateId)); }
    void ProcessFrame(FrameData data, Scripting::Ref<System::Object>) override
    {
        Calls().push_back("process " + std::to_string(data.updateId));
    }
    void OnSetTime(float time) override { Calls().push_back("time " + std::to_string(time)); }
    void OnSetPlayState(PlayState state) override { Calls().push_back("state " + std::to_string(int(state))); }
    void OnDestroy() override { Calls().push_back("destroy"); }
};

ScriptingClassPtr Register()
{
    static ScriptingClassPtr s_Class = [] {
        const ScriptingImagePtr image = CreateScriptingImage("DirectorScripts.dll");
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        using C = RecordingScript;
        Scripting::ClassBuilder<C> builder(image, "DirectorScripts", "RecordingScript",
                                           CustomAnimationPlayable::s_ScriptingClass);
        builder.Method<&C::PrepareFrame>("PrepareFrame", kVirtual);
        builder.Method<&C::ProcessFrame>("ProcessFrame", kVirtual);
        builder.Method<&C::OnSetTime>("OnSetTime", kVirtual);
        builder.Method<&C::OnSetPlayState>("OnSetPlayState", kVirtual);
        builder.Method<&C::OnDestroy>("OnDestroy", kVirtual);
        return builder.Register();
    }();
    return s_Class;
}
} // namespace DirectorScripts

namespace
{
std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

// A node that records its calls and holds a value; a mixer's value is the
// weighted sum of its inputs' values, worked out in its ProcessFrame (an input
// of another kind, such as a script's node, adds nothing).
class ValuePlayable : public Playable
{
public:
    ValuePlayable(std::string name, double value)
        : Playable(nullptr, nullptr, 0), m_Name(std::move(name)), m_Value(value)
    {
    }

    void PrepareFrame(const FrameInfo& frame) override
    {
        Trace().push_back("prepare " + m_Name);
        if (std::function<void()>* once = onPrepare)
        {
            onPrepare = nullptr;
            (*once)();
        }
        Playable::PrepareFrame(frame);
    }
    void ProcessFrame(std::int32_t outputIndex, const FrameInfo& frame, DirectorPlayer* player, void* extra) override
    {
        Trace().push_back("process " + m_Name);
        if (GetInputCount() > 0)
        {
            m_Value = 0.0;
            for (std::int32_t i = 0; i < GetInputCount(); ++i)
                if (auto* input = dynamic_cast<ValuePlayable*>(GetInput(i)))
                    m_Value += GetInputWeight(i) * input->m_Value;
        }
        Playable::ProcessFrame(outputIndex, frame, player, extra);
    }
    double Value() const { return m_Value; }

    // Run by the next PrepareFrame alone; the caller keeps it.
    std::function<void()>* onPrepare = nullptr;

private:
    std::string m_Name;
    double m_Value;
};

// A node whose class sets its play state itself, as the controller
// playable does, without Playable's SetPlayState.
class OwnStatePlayable : public ValuePlayable
{
public:
    using ValuePlayable::ValuePlayable;
    void SetPlayState(std::int32_t state) override { m_PlayState = state; }
};

// Concrete players under the director player's class: the default one, and
// one that processes in the fixed stages and counts its runs.
class TestDirectorPlayer : public DirectorPlayer
{
public:
    static Object* Produce(MemoryLabel label, ObjectCreationMode)
    {
        void* memory = LabelledNew(sizeof(TestDirectorPlayer), label, 16, "", 0);
        return memory != nullptr ? new (memory) TestDirectorPlayer(label) : nullptr;
    }

    void AddProcessCallbacks(dynamic_array<ProcessCallbackEntry>& callbacks) override
    {
        if (!fixedStages)
        {
            DirectorPlayer::AddProcessCallbacks(callbacks);
            callbacks.push_back(ProcessCallbackEntry{&CountStage2, 2});
            return;
        }
        callbacks.push_back(ProcessCallbackEntry{&CountStage0, 0});
        callbacks.push_back(ProcessCallbackEntry{&CountStage1, 1});
    }
    void OnGraphTopologyChanged(FrameInfo& frame, Playable*, std::int32_t) override
    {
        topologyChanges += (frame.flags & FrameInfo::kTopologyChanged) != 0 ? 1 : 0;
    }
    void ApplyUpdateStage() override
    {
        if (GetRecord() != nullptr)
            GetRecord()->SetStage(fixedStages ? 0 : 2);
    }

    static void CountStage0(dynamic_array<PrepareFrameItem>& items) { Count(items, 0); }
    static void CountStage1(dynamic_array<PrepareFrameItem>& items) { Count(items, 1); }
    static void CountStage2(dynamic_array<PrepareFrameItem>& items) { Count(items, 2); }
    static void Count(dynamic_array<PrepareFrameItem>& items, int stage)
    {
        for (PrepareFrameItem& item : items)
        {
            auto* player = static_cast<TestDirectorPlayer*>(item.player);
            player->runs[stage] += 1;
            if (stage == 2 && player->onStage2)
                player->onStage2();
        }
    }

    bool fixedStages = false;
    int runs[3] = {};
    int topologyChanges = 0;
    std::function<void()> onStage2;

protected:
    explicit TestDirectorPlayer(MemoryLabel label) : DirectorPlayer(label) {}
    ~TestDirectorPlayer() override = default;
};

std::uint64_t s_Now = 0;
std::uint64_t TestClock(void*)
{
    return s_Now;
}
constexpr std::uint64_t kFixedStepNanoseconds = 20'000'000;

// The object model with the managers a frame reads, the script runtime, a
// recording device, a hand-moved clock and the director's hooks alone.
class DirectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetScriptingInternalCallRegistration(&RegisterEngineInternalCalls);
        static const char* const kArgs[] = {"AnimationTests"};
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        Trace().clear();
        s_Now = 0;
        SetTimeSinceStartupClock(&TestClock, nullptr);
        StartObjectModel();
        RTTI* record = FindRTTIByClassID(DirectorPlayer::kClassID);
        ASSERT_NE(record, nullptr);
        record->factory = &TestDirectorPlayer::Produce;
        record->size = static_cast<int>(sizeof(TestDirectorPlayer));
        for (int slot : {ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kTimeManager,
                         ManagerContext::kDelayedCallManager, ManagerContext::kBuildSettings})
        {
            auto* manager =
                static_cast<GameManager*>(ProduceObjectOfClass(GetManagerContext().m_ManagerClassIDs[slot]));
            ASSERT_NE(manager, nullptr) << slot;
            manager->Reset();
            SetGlobalManager(slot, manager);
        }
        GetTimeManager()->ResetTime(true);
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        ResetPlayerLoopState();
        SetGfxDevice(&m_Device);
        CreateDirectorModule();
        // The frame after the reset and the first stepped one run one fixed
        // step whatever their length; frames from here on step as they last.
        Frame();
        Frame();
    }

    void TearDown() override
    {
        StopObjectModel();
        DestroyDirectorModule();
        SetGfxDevice(nullptr);
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        ResetPlayerLoopState();
        SetTimeSinceStartupClock(nullptr, nullptr);
        CleanupScriptingRuntime();
    }

    void Frame(std::uint64_t elapsed = kFixedStepNanoseconds)
    {
        s_Now += elapsed;
        PlayerLoop(true);
    }

    static TestDirectorPlayer& NewPlayer()
    {
        auto* player = static_cast<TestDirectorPlayer*>(ProduceObjectOfClass(DirectorPlayer::kClassID));
        EXPECT_NE(player, nullptr);
        return *player;
    }

    RecordingGfxDevice m_Device;
};
} // namespace

// A mixer over values 2 and 4 at weights 0.3 and 0.7 reads 3.4; with the
// first input at weight 0 that input is neither prepared nor processed and
// the mixer reads 2.8. Parents run before their inputs, and the player's
// time is 0 after Play and one scaled frame delta after a frame.
TEST_F(DirectorTest, APlayerPlaysAMixerOverItsWeightedInputsOnceAFrame)
{
    auto* mixer = NewPlayable<ValuePlayable>("mixer", 0.0);
    auto* two = NewPlayable<ValuePlayable>("two", 2.0);
    auto* four = NewPlayable<ValuePlayable>("four", 4.0);
    ASSERT_TRUE(Playable::Connect(two, mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(four, mixer, -1, -1));
    mixer->SetInputWeight(0, 0.3f);
    mixer->SetInputWeight(1, 0.7f);
    GetTimeManager()->SetTimeScale(0.5f);

    TestDirectorPlayer& player = NewPlayer();
    player.Play(mixer, nullptr);
    EXPECT_EQ(player.GetTime(), 0.0);
    Trace().clear();
    Frame();
    EXPECT_NEAR(mixer->Value(), 3.4, 1e-6);
    EXPECT_GT(GetTimeManager()->GetDeltaTime(), 0.0f);
    EXPECT_DOUBLE_EQ(player.GetTime(), double(GetTimeManager()->GetDeltaTime()));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"prepare mixer", "prepare two", "prepare four", "process mixer",
                                                 "process two", "process four"}));

    mixer->SetInputWeight(0, 0.0f);
    Trace().clear();
    Frame();
    EXPECT_NEAR(mixer->Value(), 2.8, 1e-6);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"prepare mixer", "prepare four", "process mixer", "process four"}));

    // A new input tells the player once, at the next PrepareFrame pass.
    auto* eight = NewPlayable<ValuePlayable>("eight", 8.0);
    ASSERT_TRUE(Playable::Connect(eight, mixer, -1, -1));
    Frame();
    Frame();
    EXPECT_EQ(player.topologyChanges, 1);
    EXPECT_NEAR(mixer->Value(), 10.8, 1e-6);

    {
        ScopedLogCapture log;
        TestDirectorPlayer& empty = NewPlayer();
        empty.Play(nullptr, nullptr);
        ASSERT_EQ(log.GetMessages().size(), 1u);
        EXPECT_EQ(log.GetMessages()[0], "The playable you are trying to bind is null.");
        DestroyObjectHighLevel(&empty);
    }
    DestroyObjectHighLevel(&player);
    GetDirectorModule().DestroyPlayable(mixer);
    Frame();
}

// The player's footprint holds the lines of the nodes the last walk of a
// new shape reached, and is gathered again only when the shape moves: a new
// input (the topology hash moves), and a paused leaf let in by a weight
// (only the count of nodes visited moves), whether or not the leaf has
// anything to prepare, and a playing leaf with nothing to prepare paused at
// weight 0. A steady graph keeps it.
TEST_F(DirectorTest, AGraphFootprintIsGatheredAgainWhenTheWalkReachesAnotherShape)
{
    // The nodes a step lets in lie on lines of their own, so that no
    // neighbour on the heap covers them beforehand.
    std::vector<std::pair<void*, Playable*>> isolated;
    const auto place = [&](auto* node, void* memory) {
        isolated.push_back({memory, node});
        return node;
    };
    const auto memory = [] { return LabelledAlloc(256, 64, kMemDirector, 0, __FILE__, __LINE__); };
    const auto isolate = [&](const char* name, double value) {
        void* block = memory();
        return place(new (static_cast<char*>(block) + 64) ValuePlayable(name, value), block);
    };
    // A node of Playable's own class, which has nothing to prepare.
    const auto isolateBare = [&] {
        void* block = memory();
        return place(new (static_cast<char*>(block) + 64) Playable(nullptr, nullptr, 0), block);
    };
    static_assert(sizeof(ValuePlayable) <= 128);
    auto* mixer = NewPlayable<ValuePlayable>("mixer", 0.0);
    auto* two = NewPlayable<ValuePlayable>("two", 2.0);
    ValuePlayable* paused = isolate("paused", 4.0);
    ASSERT_TRUE(Playable::Connect(two, mixer, -1, -1));
    Playable* bare = isolateBare();
    Playable* playingBare = isolateBare();
    ASSERT_TRUE(Playable::Connect(paused, mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(bare, mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(playingBare, mixer, -1, -1));
    paused->SetPlayState(0);
    bare->SetPlayState(0);
    for (std::int32_t i = 1; i < mixer->GetInputCount(); ++i)
        mixer->SetInputWeight(i, 0.0f);
    TestDirectorPlayer& player = NewPlayer();
    player.Play(mixer, nullptr);
    const AccessFootprint& footprint = player.GetGraphFootprint();
    // A line too far from the footprint is not held (a sanitizer's heap
    // keeps each size of block in a region of its own, terabytes apart):
    // only the lines it can hold are asked of it.
    const auto gathered = [&](const void* address) {
        return !footprint.CanHold(address) || footprint.Covers(address);
    };
    Frame();
    ASSERT_TRUE(footprint.IsKeyed());
    EXPECT_TRUE(gathered(mixer));
    EXPECT_TRUE(gathered(mixer->GetPorts()));
    EXPECT_TRUE(gathered(two));
    const int lines = footprint.GetLineCount();
    Frame();
    EXPECT_TRUE(footprint.IsKeyed());
    EXPECT_EQ(footprint.GetLineCount(), lines);

    struct Step
    {
        const char* what;
        std::function<Playable*()> change;
    };
    const Step steps[] = {
        {"a new input",
         [&]() -> Playable* {
             ValuePlayable* eight = isolate("eight", 8.0);
             EXPECT_TRUE(Playable::Connect(eight, mixer, -1, -1));
             return eight;
         }},
        {"a paused leaf given a weight",
         [&]() -> Playable* {
             mixer->SetInputWeight(1, 0.5f);
             return paused;
         }},
        {"a paused leaf with nothing to prepare given a weight",
         [&]() -> Playable* {
             mixer->SetInputWeight(2, 0.5f);
             return bare;
         }},
        // Nothing new is reached.
        {"a playing leaf with nothing to prepare paused",
         [&]() -> Playable* {
             playingBare->SetPlayState(0);
             return nullptr;
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        Playable* reached = step.change();
        if (reached != nullptr)
        {
            ASSERT_FALSE(footprint.Covers(reached));
        }
        // The walk that finds the new shape lets the footprint go; the next
        // one gathers it.
        Frame();
        EXPECT_FALSE(footprint.IsKeyed());
        Frame();
        EXPECT_TRUE(footprint.IsKeyed());
        if (reached != nullptr)
        {
            EXPECT_TRUE(gathered(reached));
        }
        EXPECT_TRUE(gathered(mixer->GetPorts()->inputs.data()));
    }

    DestroyObjectHighLevel(&player);
    for (std::int32_t i = mixer->GetInputCount(); i-- > 1;)
        Playable::Disconnect(mixer, i);
    for (auto [memory, node] : isolated)
    {
        node->~Playable();
        LabelledFree(memory, kMemDirector);
    }
    GetDirectorModule().DestroyPlayable(mixer);
    Frame();
}

// A shape the walk reached before takes back the footprint gathered for it
// in the very frame the walk finds it again, with no frame let go for a
// walk that gathers: a state machine's graph goes back and forth between a
// state playing and two blending.
TEST_F(DirectorTest, AShapeThatComesBackTakesBackItsFootprint)
{
    // The leaf lies on lines of its own, so that no neighbour on the heap
    // covers it.
    void* memory = LabelledAlloc(256, 64, kMemDirector, 0, __FILE__, __LINE__);
    auto* leaf = new (static_cast<char*>(memory) + 64) ValuePlayable("leaf", 4.0);
    auto* mixer = NewPlayable<ValuePlayable>("mixer", 0.0);
    auto* two = NewPlayable<ValuePlayable>("two", 2.0);
    ASSERT_TRUE(Playable::Connect(two, mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(leaf, mixer, -1, -1));
    leaf->SetPlayState(0);
    mixer->SetInputWeight(1, 0.0f);
    TestDirectorPlayer& player = NewPlayer();
    player.Play(mixer, nullptr);
    const AccessFootprint& footprint = player.GetGraphFootprint();
    // Only the lines it can hold are asked of it (see above).
    const auto gathered = [&](const void* address) {
        return !footprint.CanHold(address) || footprint.Covers(address);
    };
    Frame();
    ASSERT_TRUE(footprint.IsKeyed());
    ASSERT_FALSE(footprint.Covers(leaf));
    // Both shapes met once: the second gathered the frame after the walk
    // found it.
    mixer->SetInputWeight(1, 0.5f);
    Frame();
    EXPECT_FALSE(footprint.IsKeyed());
    Frame();
    ASSERT_TRUE(footprint.IsKeyed());
    EXPECT_TRUE(gathered(leaf));
    // A footprint taken back was kept aside in a record of its own, and
    // holds only the lines within that record's reach too: a sanitizer's
    // heap keeps each size of block in a region of its own, terabytes
    // apart, and the copy taken back may hold none of them there.
#if defined(ORVAN_SANITIZE)
    constexpr bool kKeptCopiesReachEveryLine = false;
#else
    constexpr bool kKeptCopiesReachEveryLine = true;
#endif
    const auto retaken = [&](const void* address) { return !kKeptCopiesReachEveryLine || gathered(address); };
    for (int turn = 0; turn < 2; ++turn)
    {
        SCOPED_TRACE(turn);
        mixer->SetInputWeight(1, 0.0f);
        Frame();
        EXPECT_TRUE(footprint.IsKeyed());
        EXPECT_FALSE(footprint.Covers(leaf));
        EXPECT_TRUE(retaken(two));
        EXPECT_TRUE(retaken(mixer->GetPorts()->inputs.data()));
        mixer->SetInputWeight(1, 0.5f);
        Frame();
        EXPECT_TRUE(footprint.IsKeyed());
        EXPECT_TRUE(retaken(leaf));
    }

    DestroyObjectHighLevel(&player);
    Playable::Disconnect(mixer, 1);
    leaf->~ValuePlayable();
    LabelledFree(memory, kMemDirector);
    GetDirectorModule().DestroyPlayable(mixer);
    GetDirectorModule().DestroyPlayable(two);
    Frame();
}

// Ports placed beside their node by its owner: the pooled block goes back,
// connections stay in the owner's memory while they fit, and one past its
// room moves them, weights and all, to a pooled block the node then gives
// back like any other.
TEST_F(DirectorTest, PortsPlacedBesideTheirNodeStayOutOfThePoolUntilTheyOutgrowTheirRoom)
{
    DirectorModule& module = GetDirectorModule();
    const std::int32_t pooled = module.GetPortBlocksInUse(0);
    const std::size_t nodeBytes = (sizeof(ValuePlayable) + 15) & ~std::size_t(15);
    const std::size_t bytes = nodeBytes + Playable::PlacedPortsSize(3);
    void* memory = LabelledAlloc(bytes, 16, kMemDirector, 0, __FILE__, __LINE__);
    auto* root = new (memory) ValuePlayable("root", 0.0);
    auto* parent = NewPlayable<ValuePlayable>("parent", 0.0);
    ASSERT_TRUE(Playable::Connect(root, parent, -1, -1));
    root->PlacePorts(static_cast<char*>(memory) + nodeBytes, 3);
    EXPECT_EQ(module.GetPortBlocksInUse(0), pooled + 1);
    EXPECT_EQ(root->GetPorts()->sizeClass, PortBlock::kPlacedClass);
    EXPECT_EQ(root->GetPortCapacity(), 3);
    EXPECT_EQ(root->GetOutput(0), parent);

    ValuePlayable* sources[3];
    for (int i = 0; i < 3; ++i)
        sources[i] = NewPlayable<ValuePlayable>("source", double(i));
    const auto inMemory = [&](const void* p) {
        return p >= memory && static_cast<const char*>(p) < static_cast<const char*>(memory) + bytes;
    };
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Playable::Connect(sources[i], root, -1, -1));
    root->SetInputWeight(1, 0.25f);
    EXPECT_TRUE(inMemory(root->GetPorts()->inputs.data()));
    EXPECT_EQ(module.GetPortBlocksInUse(0), pooled + 4);

    ASSERT_TRUE(Playable::Connect(sources[2], root, -1, -1));
    EXPECT_EQ(root->GetPorts()->sizeClass, 0);
    EXPECT_FALSE(inMemory(root->GetPorts()));
    EXPECT_EQ(module.GetPortBlocksInUse(0), pooled + 5);
    ASSERT_EQ(root->GetInputCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(root->GetInput(i), sources[i]);
    EXPECT_EQ(root->GetInputWeight(1), 0.25f);
    EXPECT_EQ(root->GetOutput(0), parent);

    for (int i = 0; i < 3; ++i)
        Playable::Disconnect(root, i);
    Playable::Disconnect(parent, 0);
    root->~ValuePlayable();
    LabelledFree(memory, kMemDirector);
    EXPECT_EQ(module.GetPortBlocksInUse(0), pooled + 4);
    for (ValuePlayable* source : sources)
        module.DestroyPlayable(source);
    module.DestroyPlayable(parent);
    Frame();
    EXPECT_EQ(module.GetPortBlocksInUse(0), pooled);
}

// A steady graph is walked from the layout its last walk left, which a
// node's own PrepareFrame may change under the walk: the walk goes on over
// the graph as the call left it (inputs added, swapped or let go, weights
// set), tells the player of a new shape once, and the next frame walks the
// new graph.
TEST_F(DirectorTest, AWalkFollowsTheChangesItsOwnCallsMake)
{
    struct Graph
    {
        ValuePlayable* root;
        ValuePlayable* first;
        ValuePlayable* second;
        ValuePlayable* leaf;
        ValuePlayable* spare;
        std::function<void()> call;
        void During(ValuePlayable* node, std::function<void()> what)
        {
            call = std::move(what);
            node->onPrepare = &call;
        }
    };
    using Names = std::vector<std::string>;
    struct Case
    {
        const char* name;
        std::function<void(Graph&)> change;
        Names during;
        Names after;
        int topologyChanges;
    };
    const Case cases[] = {
        {"the root connects a new input",
         [](Graph& g) { g.During(g.root, [&g] { ASSERT_TRUE(Playable::Connect(g.spare, g.root, -1, -1)); }); },
         {"root", "first", "leaf", "second", "spare"},
         {"root", "first", "leaf", "second", "spare"},
         1},
        {"an input swaps its parent's next input",
         [](Graph& g) {
             g.During(g.first, [&g] {
                 Playable::Disconnect(g.root, 1);
                 ASSERT_TRUE(Playable::Connect(g.spare, g.root, -1, 1));
             });
         },
         {"root", "first", "leaf", "spare"},
         {"root", "first", "leaf", "spare"},
         1},
        {"an input lets go of the input below it",
         [](Graph& g) { g.During(g.first, [&g] { Playable::Disconnect(g.first, 0); }); },
         {"root", "first", "second"},
         {"root", "first", "second"},
         1},
        {"an input weighs its sibling out",
         [](Graph& g) { g.During(g.leaf, [&g] { g.root->SetInputWeight(1, 0.0f); }); },
         {"root", "first", "leaf"},
         {"root", "first", "leaf"},
         0},
        {"the root weighs an input back in",
         [](Graph& g) {
             g.root->SetInputWeight(1, 0.0f);
             g.During(g.root, [&g] { g.root->SetInputWeight(1, 0.5f); });
         },
         {"root", "first", "leaf", "second"},
         {"root", "first", "leaf", "second"},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Graph g{NewPlayable<ValuePlayable>("root", 0.0), NewPlayable<ValuePlayable>("first", 0.0),
                NewPlayable<ValuePlayable>("second", 2.0), NewPlayable<ValuePlayable>("leaf", 1.0),
                NewPlayable<ValuePlayable>("spare", 4.0), {}};
        ASSERT_TRUE(Playable::Connect(g.first, g.root, -1, -1));
        ASSERT_TRUE(Playable::Connect(g.second, g.root, -1, -1));
        ASSERT_TRUE(Playable::Connect(g.leaf, g.first, -1, -1));
        TestDirectorPlayer& player = NewPlayer();
        player.Play(g.root, nullptr);
        Frame();
        Frame();
        const auto prepared = [] {
            Names names;
            for (const std::string& call : Trace())
                if (call.rfind("prepare ", 0) == 0)
                    names.push_back(call.substr(8));
            Trace().clear();
            return names;
        };
        const int changes = player.topologyChanges;
        c.change(g);
        Trace().clear();
        Frame();
        EXPECT_EQ(prepared(), c.during);
        Frame();
        EXPECT_EQ(prepared(), c.after);
        EXPECT_EQ(player.topologyChanges - changes, c.topologyChanges);

        DestroyObjectHighLevel(&player);
        GetDirectorModule().DestroyPlayable(g.root);
        for (ValuePlayable* node : {g.first, g.second, g.leaf, g.spare})
            GetDirectorModule().DestroyPlayable(node);
        Frame();
    }
}

// A graph whose inputs swap back and forth, as a state machine's mixers do
// at each transition's end, is walked as its ports say at every turn, the
// swap made between frames or by the root's own call; a layout that comes
// back with a node made anew where another was, of a class with a call the
// other had not, has that call made.
TEST_F(DirectorTest, AGraphGoingBackAndForthBetweenTwoLayoutsIsWalkedAsItsPortsSay)
{
    using Names = std::vector<std::string>;
    const auto prepared = [] {
        Names names;
        for (const std::string& call : Trace())
            if (call.rfind("prepare ", 0) == 0)
                names.push_back(call.substr(8));
        Trace().clear();
        return names;
    };
    auto* root = NewPlayable<ValuePlayable>("root", 0.0);
    auto* first = NewPlayable<ValuePlayable>("first", 0.0);
    auto* second = NewPlayable<ValuePlayable>("second", 0.0);
    auto* leaf = NewPlayable<ValuePlayable>("leaf", 1.0);
    // A node of Playable's own class, which the walk does not call, in
    // memory of its own so that another may be made in its place.
    void* memory = LabelledAlloc(256, 64, kMemDirector, 0, __FILE__, __LINE__);
    Playable* bare = new (memory) Playable(nullptr, nullptr, 0);
    ASSERT_TRUE(Playable::Connect(first, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(second, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(leaf, first, -1, -1));
    ASSERT_TRUE(Playable::Connect(bare, second, -1, -1));
    const auto swap = [root] {
        Playable* zero = root->GetInput(0);
        Playable* one = root->GetInput(1);
        Playable::Disconnect(root, 0);
        Playable::Disconnect(root, 1);
        ASSERT_TRUE(Playable::Connect(one, root, -1, 0));
        ASSERT_TRUE(Playable::Connect(zero, root, -1, 1));
        root->SetInputWeight(0, 1.0f);
        root->SetInputWeight(1, 1.0f);
    };
    TestDirectorPlayer& player = NewPlayer();
    player.Play(root, nullptr);
    Frame();
    Trace().clear();
    const Names firstAhead = {"root", "first", "leaf", "second"};
    const Names secondAhead = {"root", "second", "first", "leaf"};
    std::function<void()> call = swap;
    for (int turn = 0; turn < 6; ++turn)
    {
        SCOPED_TRACE(turn);
        // Every third swap is the root's own.
        const int changes = player.topologyChanges;
        if (turn % 3 == 2)
            root->onPrepare = &call;
        else
            swap();
        Frame();
        EXPECT_EQ(prepared(), turn % 2 == 0 ? secondAhead : firstAhead);
        EXPECT_EQ(player.topologyChanges - changes, 1);
        Frame();
        EXPECT_EQ(prepared(), turn % 2 == 0 ? secondAhead : firstAhead);
    }

    // Another node in the bare one's place, from the same block if the pool
    // hands it back, as the layout before comes back.
    swap();
    Frame();
    ASSERT_EQ(prepared(), secondAhead);
    const PortBlock* ports = bare->GetPorts();
    Playable::Disconnect(second, 0);
    bare->~Playable();
    auto* made = new (memory) ValuePlayable("made", 3.0);
    EXPECT_EQ(made->GetPorts(), ports);
    ASSERT_TRUE(Playable::Connect(made, second, -1, 0));
    second->SetInputWeight(0, 1.0f);
    swap();
    Frame();
    EXPECT_EQ(prepared(), (Names{"root", "first", "leaf", "second", "made"}));
    Frame();
    EXPECT_EQ(prepared(), (Names{"root", "first", "leaf", "second", "made"}));

    DestroyObjectHighLevel(&player);
    Playable::Disconnect(second, 0);
    made->~ValuePlayable();
    LabelledFree(memory, kMemDirector);
    for (ValuePlayable* node : {root, first, second, leaf})
        GetDirectorModule().DestroyPlayable(node);
    Frame();
}

// A zero-weight input is walked, its inputs with it, only while it plays:
// pausing it shows as a change of the topology in the very frame the walk
// meets it paused, whether the pause came between frames or from an
// earlier node's call in the same walk, and whichever class sets the state.
TEST_F(DirectorTest, AWalkSeesEachPlayStateOfAZeroWeightInputAsItMeetsIt)
{
    struct Case
    {
        const char* name;
        bool ownState;
        bool duringWalk;
    };
    const Case cases[] = {
        {"paused between frames", false, false},
        {"paused by the root's call", false, true},
        {"paused by its own class between frames", true, false},
        {"paused by its own class in the root's call", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* root = NewPlayable<ValuePlayable>("root", 0.0);
        ValuePlayable* held = c.ownState ? NewPlayable<OwnStatePlayable>("held", 0.0)
                                         : NewPlayable<ValuePlayable>("held", 0.0);
        auto* leaf = NewPlayable<ValuePlayable>("leaf", 1.0);
        ASSERT_TRUE(Playable::Connect(held, root, -1, -1));
        ASSERT_TRUE(Playable::Connect(leaf, held, -1, -1));
        root->SetInputWeight(0, 0.0f);
        TestDirectorPlayer& player = NewPlayer();
        player.Play(root, nullptr);
        // The second frame walks the graph as the first one found it.
        Frame();
        Frame();
        const int changes = player.topologyChanges;
        std::function<void()> pause = [held] { held->SetPlayState(0); };
        if (c.duringWalk)
            root->onPrepare = &pause;
        else
            pause();
        Frame();
        EXPECT_EQ(player.topologyChanges - changes, 1) << "paused";
        Frame();
        EXPECT_EQ(player.topologyChanges - changes, 1) << "still paused";
        held->SetPlayState(1);
        Frame();
        EXPECT_EQ(player.topologyChanges - changes, 2) << "playing again";

        DestroyObjectHighLevel(&player);
        GetDirectorModule().DestroyPlayable(root);
        Frame();
    }
}

// A node of Playable's own class has nothing to prepare, and a walk may pass
// it by; not the weight it hands down: an input below it is prepared only
// while the product of the weights above it, as floats multiply, is above 0.
TEST_F(DirectorTest, ANodeWithNothingToPrepareStillWeighsItsInputs)
{
    struct Case
    {
        const char* name;
        float middleWeight;
        float leafWeight;
        std::int32_t middlePlayState;
        bool prepared;
    };
    const Case cases[] = {
        {"both weighted", 0.5f, 0.5f, 1, true},
        {"middle at weight 0", 0.0f, 1.0f, 1, false},
        {"leaf at weight 0", 1.0f, 0.0f, 1, false},
        {"a product too small for a float", 1e-30f, 1e-30f, 1, false},
        {"middle paused but weighted", 1.0f, 1.0f, 0, true},
    };
    auto* root = NewPlayable<ValuePlayable>("root", 0.0);
    auto* middle = NewPlayable<Playable>(nullptr, nullptr, 0);
    auto* leaf = NewPlayable<ValuePlayable>("leaf", 1.0);
    ASSERT_TRUE(Playable::Connect(middle, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(leaf, middle, -1, -1));
    TestDirectorPlayer& player = NewPlayer();
    player.Play(root, nullptr);
    Frame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        root->SetInputWeight(0, c.middleWeight);
        middle->SetInputWeight(0, c.leafWeight);
        middle->SetPlayState(c.middlePlayState);
        for (int frame = 0; frame < 2; ++frame)
        {
            Trace().clear();
            Frame();
            const bool prepared = std::find(Trace().begin(), Trace().end(), "prepare leaf") != Trace().end();
            EXPECT_EQ(prepared, c.prepared) << "frame " << frame;
        }
    }
    DestroyObjectHighLevel(&player);
    GetDirectorModule().DestroyPlayable(root);
    Frame();
}

// Leaves whose class does nothing while paused, under nodes of Playable's
// own class: while every leaf is paused nothing below the root is called,
// and the walk still hashes what a zero-weight paused subtree leaves out,
// and calls a leaf from the frame it plays again, even when the root's own
// call plays it. Each step holds for two frames, the second walking the
// plan as the first left it.
TEST_F(DirectorTest, LeavesQuietWhilePausedArePreparedFromTheFrameTheyPlay)
{
    class PausableLeaf : public ValuePlayable
    {
    public:
        using ValuePlayable::ValuePlayable;
        bool HasQuietPausedPrepareFrame() const override { return true; }
        void PrepareFrame(const FrameInfo& frame) override
        {
            if (GetPlayState() != 0)
                ValuePlayable::PrepareFrame(frame);
        }
    };
    // root -> middle -> (first, inner -> second), root -> third.
    auto* root = NewPlayable<ValuePlayable>("root", 0.0);
    auto* middle = NewPlayable<Playable>(nullptr, nullptr, 0);
    auto* inner = NewPlayable<Playable>(nullptr, nullptr, 0);
    auto* first = NewPlayable<PausableLeaf>("first", 1.0);
    auto* second = NewPlayable<PausableLeaf>("second", 2.0);
    auto* third = NewPlayable<PausableLeaf>("third", 3.0);
    ASSERT_TRUE(Playable::Connect(middle, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(third, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(first, middle, -1, -1));
    ASSERT_TRUE(Playable::Connect(inner, middle, -1, -1));
    ASSERT_TRUE(Playable::Connect(second, inner, -1, -1));
    TestDirectorPlayer& player = NewPlayer();
    player.Play(root, nullptr);
    Frame();
    Frame();
    std::function<void()> playThird = [third] { third->SetPlayState(1); };
    using Names = std::vector<std::string>;
    struct Step
    {
        const char* name;
        std::function<void()> change;
        Names prepared;
        int topologyChanges;
    };
    const Step steps[] = {
        {"all playing", [] {}, {"root", "first", "second", "third"}, 0},
        {"the leaves paused",
         [&] {
             for (Playable* leaf : {first, second, third})
                 leaf->SetPlayState(0);
         },
         {"root"},
         0},
        {"the middle paused at weight 0",
         [&] {
             root->SetInputWeight(0, 0.0f);
             middle->SetPlayState(0);
         },
         {"root"},
         1},
        {"a leaf played by the root's call", [&] { root->onPrepare = &playThird; }, {"root", "third"}, 1},
        {"the middle weighted in again", [&] { root->SetInputWeight(0, 1.0f); }, {"root", "third"}, 2},
        {"a leaf in the inner subtree played", [&] { second->SetPlayState(1); }, {"root", "second", "third"}, 2},
    };
    const int changes = player.topologyChanges;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change();
        for (int frame = 0; frame < 2; ++frame)
        {
            Trace().clear();
            Frame();
            Names prepared;
            for (const std::string& call : Trace())
                if (call.rfind("prepare ", 0) == 0)
                    prepared.push_back(call.substr(8));
            EXPECT_EQ(prepared, step.prepared) << "frame " << frame;
        }
        EXPECT_EQ(player.topologyChanges - changes, step.topologyChanges);
    }
    DestroyObjectHighLevel(&player);
    GetDirectorModule().DestroyPlayable(root);
    Frame();
}

// A node tells a walk plan the lines its call reads once, when the plan is
// made, within the room the plan has left: here the first node claims all
// of it, and the second is offered none. A new connection makes the plan
// again, and asks again; the calls stay those of a walk by the ports.
TEST_F(DirectorTest, ANodeGivesTheLinesOfItsCallOncePerPlanWithinThePlansRoom)
{
    class GreedyPlayable : public ValuePlayable
    {
    public:
        using ValuePlayable::ValuePlayable;
        std::size_t GetPrepareFrameLines(std::uintptr_t* runs, std::size_t capacity) const override
        {
            offered.push_back(capacity);
            for (std::size_t r = 0; r < capacity; ++r)
                runs[r] = LineRun(this, this);
            return capacity;
        }
        mutable std::vector<std::size_t> offered;
    };
    auto* root = NewPlayable<ValuePlayable>("root", 0.0);
    auto* first = NewPlayable<GreedyPlayable>("first", 1.0);
    auto* second = NewPlayable<GreedyPlayable>("second", 2.0);
    ASSERT_TRUE(Playable::Connect(first, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(second, root, -1, -1));
    TestDirectorPlayer& player = NewPlayer();
    player.Play(root, nullptr);
    for (int frame = 0; frame < 3; ++frame)
    {
        Trace().clear();
        Frame();
        EXPECT_EQ(Trace(), (std::vector<std::string>{"prepare root", "prepare first", "prepare second",
                                                     "process root", "process first", "process second"}))
            << "frame " << frame;
    }
    ASSERT_EQ(first->offered.size(), 1u);
    EXPECT_GT(first->offered[0], 0u);
    EXPECT_EQ(second->offered, (std::vector<std::size_t>{0}));

    ASSERT_TRUE(Playable::Connect(NewPlayable<ValuePlayable>("third", 3.0), root, -1, -1));
    Frame();
    Frame();
    EXPECT_EQ(first->offered.size(), 2u);
    EXPECT_EQ(second->offered.size(), 2u);
    DestroyObjectHighLevel(&player);
    GetDirectorModule().DestroyPlayable(root);
    Frame();
}

// The ports and handles of a node: growth into a larger block, a second
// connection of an output, weights out of range, stale and default handles,
// the topology hash and loops.
TEST_F(DirectorTest, PortsHandlesAndConnectionsKeepTheGraphSound)
{
    DirectorModule& module = GetDirectorModule();
    auto* root = NewPlayable<ValuePlayable>("root", 0.0);
    ValuePlayable* sources[5];
    for (int i = 0; i < 5; ++i)
        sources[i] = NewPlayable<ValuePlayable>("source", double(i));
    EXPECT_EQ(root->GetInputCount(), 0);
    EXPECT_EQ(root->GetOutputCount(), 1);

    // A fourth input moves the ports to a block of class 1; the old block
    // goes back to the pool.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Playable::Connect(sources[i], root, -1, -1));
    EXPECT_EQ(root->GetPortCapacity(), 4);
    EXPECT_EQ(root->GetInputWeight(2), 1.0f);
    const std::int32_t classZeroInUse = module.GetPortBlocksInUse(0);
    ASSERT_TRUE(Playable::Connect(sources[3], root, -1, -1));
    EXPECT_EQ(root->GetPortCapacity(), 8);
    EXPECT_EQ(root->GetPorts()->sizeClass, 1);
    EXPECT_EQ(module.GetPortBlocksInUse(0), classZeroInUse - 1);
    EXPECT_EQ(root->GetInput(3), sources[3]);

    {
        // An output connected twice.
        ScopedLogCapture log;
        auto* other = NewPlayable<ValuePlayable>("other", 0.0);
        EXPECT_FALSE(Playable::Connect(sources[0], other, -1, -1));
        EXPECT_EQ(other->GetInputCount(), 0);
        ASSERT_EQ(log.GetMessages().size(), 1u);
        EXPECT_EQ(log.GetMessages()[0], "Cannot connect output 0, it is already connected, the tree topology will be "
                                        "invalid. Disconnect it first");
        GetDirectorModule().DestroyPlayable(other);
    }

    // Weights: negative and out-of-range indexes are ignored, and read -1.
    root->SetInputWeight(1, -0.5f);
    root->SetInputWeight(root->GetInputCount(), 0.5f);
    EXPECT_EQ(root->GetInputWeight(1), 1.0f);
    EXPECT_EQ(root->GetInputWeight(-1), -1.0f);
    EXPECT_EQ(root->GetInputWeight(root->GetInputCount()), -1.0f);

    // Swapping two inputs' sources changes the hash.
    PlayableVisitor before;
    before.Visit(root, nullptr, 1.0f);
    ASSERT_TRUE(root->ConnectInput(sources[1], 0));
    ASSERT_TRUE(root->ConnectInput(sources[0], 1));
    PlayableVisitor after;
    after.Visit(root, nullptr, 1.0f);
    EXPECT_NE(before.topologyHash, after.topologyHash);

    {
        // A node fed into its own upstream, or into itself, is refused.
        ScopedLogCapture log;
        EXPECT_FALSE(Playable::Connect(root, sources[2], -1, -1));
        EXPECT_FALSE(Playable::Connect(sources[4], sources[4], -1, -1));
        EXPECT_EQ(sources[2]->GetInputCount(), 0);
        EXPECT_EQ(sources[4]->GetInputCount(), 0);
        EXPECT_EQ(log.GetMessages().size(), 2u);
        EXPECT_EQ(root->GetOutput(0), nullptr);
    }

    // Handles: a destroyed node's copies are stale; a default one names the
    // Create method.
    const PlayableHandle handle = sources[4]->GetHandle();
    const PlayableHandle copy = handle;
    EXPECT_TRUE(IsValidHandle(copy));
    EXPECT_TRUE(ValidatePlayableHandle(copy));
    DestroyPlayableThroughHandle(handle);
    EXPECT_FALSE(IsValidHandle(copy));
    EXPECT_EQ(Raised([&] { ValidatePlayableHandle(copy); }),
              "InvalidOperationException: This playable is invalid. It may have been deleted.");
    EXPECT_EQ(Raised([&] {
                  ValidatePlayableHandle(PlayableHandle{copy.node, 0});
              }),
              "InvalidOperationException: This playable is invalid. To create a valid playable, please use the Create "
              "method for your playable "
              "type");
    EXPECT_EQ(Raised([&] { ValidatePlayableHandle(PlayableHandle{}); }),
              "NullReferenceException: This playable is null. Call IsValid() on playables to verify that they are "
              "valid before calling "
              "methods on them.");
    EXPECT_EQ(Raised([&] { ValidatePlayableArgument(copy, true); }),
              "InvalidOperationException: The playable passed as an argument is invalid. It may have been deleted.");
    EXPECT_TRUE(ValidatePlayableArgument(PlayableHandle{}, true));

    {
        ScopedLogCapture log;
        Playable::Disconnect(root, root->GetInputCount());
        ASSERT_EQ(log.GetMessages().size(), 1u);
        EXPECT_EQ(log.GetMessages()[0], "Attempt to disconnect invalid input (4)");
    }
    Playable::Disconnect(root, 0);
    EXPECT_EQ(root->GetInput(0), nullptr);
    EXPECT_EQ(sources[1]->GetOutput(0), nullptr);
    EXPECT_EQ(root->GetInputWeight(0), 1.0f);
    module.DestroyPlayable(root);
    module.DestroyPlayable(sources[1]);
    module.DestroyPlayable(root);
    Frame();
}

// When records are scheduled: a stage-0 record steps with the fixed step and
// runs its stage-0 and stage-1 work once per step; Play twice in a frame
// leaves one record; a player started during stage 2 runs from the next
// hook; a class without callbacks is searched once until exit-play-mode.
TEST_F(DirectorTest, RecordsAreScheduledByStageAndChangesWaitForTheNextHook)
{
    auto* root = NewPlayable<ValuePlayable>("root", 1.0);
    TestDirectorPlayer& fixed = NewPlayer();
    fixed.fixedStages = true;
    fixed.Play(root, nullptr);
    ASSERT_EQ(GetDirectorModule().GetFixedRecords().size(), 1u);
    Frame(3 * kFixedStepNanoseconds);
    EXPECT_EQ(fixed.runs[0], 3);
    EXPECT_EQ(fixed.runs[1], 3);
    EXPECT_NEAR(fixed.GetTime(), 3.0 * GetTimeManager()->GetFixedDeltaTime(), 1e-9);
    fixed.Stop();
    Frame();
    EXPECT_TRUE(GetDirectorModule().GetFixedRecords().empty());

    auto* other = NewPlayable<ValuePlayable>("other", 1.0);
    TestDirectorPlayer& twice = NewPlayer();
    twice.Play(other, nullptr);
    twice.Play(other, nullptr);
    Frame();
    EXPECT_EQ(GetDirectorModule().GetFrameRecords().size(), 1u);
    EXPECT_EQ(twice.runs[2], 1);

    auto* late = NewPlayable<ValuePlayable>("late", 1.0);
    TestDirectorPlayer& added = NewPlayer();
    twice.onStage2 = [&] {
        if (added.GetRecord() == nullptr)
            added.Play(late, nullptr);
    };
    Frame();
    EXPECT_EQ(added.runs[2], 0);
    EXPECT_EQ(GetDirectorModule().GetFrameRecords().size(), 2u);
    Frame();
    EXPECT_EQ(added.runs[2], 1);
    twice.onStage2 = nullptr;

    DirectorModule& module = GetDirectorModule();
    ScriptingClassPtr plain = ScriptingClassFromName(GetCorlibImage(), "System", "Exception");
    ASSERT_NE(plain, nullptr);
    const int searches = module.GetCallbackSearchCount();
    EXPECT_EQ(module.CacheScriptCallbacks(plain), -1);
    EXPECT_EQ(module.CacheScriptCallbacks(plain), -1);
    EXPECT_EQ(module.GetCallbackSearchCount(), searches + 1);
    GlobalCallbacks::Get().exitPlayMode.Invoke();
    EXPECT_EQ(module.CacheScriptCallbacks(plain), -1);
    EXPECT_EQ(module.GetCallbackSearchCount(), searches + 2);

    DestroyObjectHighLevel(&fixed);
    DestroyObjectHighLevel(&twice);
    DestroyObjectHighLevel(&added);
    EXPECT_TRUE(GetDirectorModule().GetFrameRecords().empty());
    for (Playable* node : {static_cast<Playable*>(root), static_cast<Playable*>(other), static_cast<Playable*>(late)})
        GetDirectorModule().DestroyPlayable(node);
    Frame();
}

// A script node's callbacks: PrepareFrame at bind and with every frame's
// update id, ProcessFrame after it, the time and play state reaching it
// from its parent, and "OnDestroy" when the director frees it. A graph with
// a script node is walked on the main thread.
TEST_F(DirectorTest, AScriptNodeIsCalledBackWithTheFrame)
{
    ScriptingClassPtr scriptClass = DirectorScripts::Register();
    ASSERT_NE(scriptClass, nullptr);
    std::vector<std::string>& calls = DirectorScripts::RecordingScript::Calls();
    calls.clear();
    auto* root = NewPlayable<ValuePlayable>("root", 0.0);
    auto* script = NewPlayable<Playable>(scriptClass, nullptr, 0);
    EXPECT_GE(script->GetCallbackIndex(), 1);
    EXPECT_FALSE(script->IsScriptless());
    ASSERT_TRUE(Playable::Connect(script, root, -1, -1));

    TestDirectorPlayer& player = NewPlayer();
    player.Play(root, nullptr);
    EXPECT_EQ(GetDirectorModule().GetMainThreadItems(2).size(), 1u);
    EXPECT_TRUE(GetDirectorModule().GetParallelItems(2).empty());
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"prepare 0", "prepare 1", "process 1"}));

    calls.clear();
    root->SetTime(2.5);
    root->SetPlayState(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"time " + std::to_string(2.5f), "state 0"}));
    EXPECT_EQ(script->GetPlayState(), 0);

    calls.clear();
    DestroyObjectHighLevel(&player);
    GetDirectorModule().DestroyPlayable(root);
    EXPECT_TRUE(calls.empty());
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy"}));
}

// A node destroyed while a living mixer still reads it: the mixer's input
// is left empty, as after Disconnect (its weight and the port stay), so the
// next frame's walks and weighted sum never reach the freed node, and a
// stale handle to it stays stale.
TEST_F(DirectorTest, DestroyingAMixersInputLeavesThatInputEmpty)
{
    auto* mixer = NewPlayable<ValuePlayable>("mixer", 0.0);
    auto* two = NewPlayable<ValuePlayable>("two", 2.0);
    auto* four = NewPlayable<ValuePlayable>("four", 4.0);
    auto* below = NewPlayable<ValuePlayable>("below", 1.0);
    ASSERT_TRUE(Playable::Connect(two, mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(four, mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(below, two, -1, -1));
    mixer->SetInputWeight(0, 0.25f);
    TestDirectorPlayer& player = NewPlayer();
    player.Play(mixer, nullptr);
    Frame();
    ASSERT_NEAR(mixer->Value(), 0.25 * 2.0 + 4.0, 1e-6);

    const PlayableHandle handle = two->GetHandle();
    DestroyPlayableThroughHandle(handle);
    EXPECT_EQ(mixer->GetInput(0), nullptr);
    EXPECT_EQ(mixer->GetInputCount(), 2);
    EXPECT_EQ(mixer->GetInputWeight(0), 0.25f);
    EXPECT_EQ(mixer->GetInput(1), four);
    Trace().clear();
    Frame();
    Frame();
    EXPECT_NEAR(mixer->Value(), 4.0, 1e-6);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"prepare mixer", "prepare four", "process mixer", "process four",
                                                 "prepare mixer", "prepare four", "process mixer", "process four"}));
    EXPECT_EQ(player.topologyChanges, 1);
    EXPECT_FALSE(IsValidHandle(handle));

    // The freed slot takes a new source again.
    auto* eight = NewPlayable<ValuePlayable>("eight", 8.0);
    ASSERT_TRUE(Playable::Connect(eight, mixer, -1, 0));
    Frame();
    EXPECT_NEAR(mixer->Value(), 0.25 * 8.0 + 4.0, 1e-6);

    DestroyObjectHighLevel(&player);
    GetDirectorModule().DestroyPlayable(mixer);
    Frame();
}

// A player whose root is destroyed stops, as with no graph: the director
// never walks the freed root.
TEST_F(DirectorTest, APlayerWhoseRootIsDestroyedStops)
{
    auto* root = NewPlayable<ValuePlayable>("root", 1.0);
    TestDirectorPlayer& player = NewPlayer();
    player.Play(root, nullptr);
    Frame();
    EXPECT_EQ(player.runs[2], 1);
    DestroyPlayableThroughHandle(root->GetHandle());
    EXPECT_EQ(player.GetRecord(), nullptr);
    Trace().clear();
    Frame();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(player.runs[2], 1);
    EXPECT_TRUE(GetDirectorModule().GetFrameRecords().empty());
    DestroyObjectHighLevel(&player);
}

// A playable destroyed after the last frame is freed with the module: no
// frame comes to free it.
TEST_F(DirectorTest, APlayableDestroyedAfterTheLastFrameIsFreedWithTheModule)
{
    class FreedPlayable final : public ValuePlayable
    {
    public:
        FreedPlayable(bool& freed) : ValuePlayable("doomed", 1.0), m_Freed(freed) {}
        ~FreedPlayable() override { m_Freed = true; }

    private:
        bool& m_Freed;
    };
    bool freed = false;
    GetDirectorModule().DestroyPlayable(NewPlayable<FreedPlayable>(freed));
    EXPECT_FALSE(freed) << "freed at the next frame";
    DestroyDirectorModule();
    EXPECT_TRUE(freed);
}
