// The director's playables as scripts reach them: the engine's script API of
// "OrvanEngine.dll" over the engine's own internal calls and the director's
// nodes and handles.

#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animation/Playable.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Animation/Tests/RaisedException.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/Animation/Playables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace OrvanEngine::Experimental::Director;

namespace
{
::Playable* NodeOf(const OrvanEngine::Experimental::Director::Playable& playable)
{
    // The script handle's value is the address of a HandleNode, whose target is the engine's node.
    // Nothing is checked, so pass only handles of live nodes, never a null or destroyed one.
    return reinterpret_cast<HandleNode*>(playable.m_Handle.m_Value)->target;
}

// Gives each test a running script runtime with the engine's assembly loaded and a director module
// on top. TearDown takes them down in the reverse order, so the director's nodes go while the
// runtime is still up.
class PlayableScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Handed over before the runtime starts, so that the engine's internal calls are known to
        // it from the beginning.
        SetScriptingInternalCallRegistration(&RegisterEngineInternalCalls);
        static const char* const kArgs[] = {"AnimationTests"};
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        CreateDirectorModule();
    }
    void TearDown() override
    {
        // Nodes left by a test are freed with the module's queues.
        GetDirectorModule().ProcessStage(2);
        DestroyDirectorModule();
        CleanupScriptingRuntime();
    }
};
} // namespace

// Stale, default and null handles, ports out of range, a restriction bit, a
// null source and an unrelated cast, each as a script sees it.
TEST_F(PlayableScriptTest, HandlesAreValidatedAndRefusalsChangeNothing)
{
    const std::string kDeleted = "InvalidOperationException: This playable is invalid. It may have been deleted.";
    const GenericMixerPlayable doomed = GenericMixerPlayable::Create();
    // A plain copy of the handle and its version. It keeps the old version after the node is
    // destroyed, which is how the later calls can tell that it is stale.
    const OrvanEngine::Experimental::Director::Playable old = doomed.ToPlayable();
    EXPECT_TRUE(old.IsValid());
    old.Destroy();
    // The handle turns invalid with Destroy itself; no director stage has run in between.
    EXPECT_FALSE(old.IsValid());
    // Reads, writes and a second Destroy all raise the same error, so destroying twice is refused
    // and not ignored.
    const std::function<void()> calls[] = {
        [&] { old.get_inputCount(); },  [&] { old.get_outputCount(); }, [&] { old.GetInput(0); },
        [&] { old.GetInputWeight(0); }, [&] { old.get_time(); },        [&] { old.set_time(1.0); },
        [&] { old.get_duration(); },    [&] { old.get_state(); },       [&] { old.set_state(PlayState::Paused); },
        [&] { old.Destroy(); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(Raised(call), kDeleted);

    // A handle that was never made raises another message than one whose node is gone, which tells
    // the script's writer which of the two happened.
    const OrvanEngine::Experimental::Director::Playable unmade{};
    EXPECT_EQ(Raised([&] { unmade.get_inputCount(); }),
              "InvalidOperationException: This playable is invalid. To create a valid playable, please use the Create "
              "method for your playable type");
    EXPECT_FALSE(unmade.IsValid());

    const GenericMixerPlayable mixer = GenericMixerPlayable::Create();
    EXPECT_EQ(NodeOf(mixer.ToPlayable())->GetKind(), 3);
    const GenericMixerPlayable input = GenericMixerPlayable::Create();
    EXPECT_EQ(mixer.AddInput(input.ToPlayable()), 0);
    // The mixer has one input, at port 0, so these are the nearest indices outside on both sides.
    // They answer the null playable, value 0 with version 10, and raise nothing.
    for (std::int32_t index : {-1, 1})
    {
        EXPECT_EQ(mixer.GetInput(index).m_Version, 10) << index;
        EXPECT_EQ(mixer.GetInput(index).m_Handle.m_Value, 0) << index;
    }
    EXPECT_EQ(mixer.GetInput(0).m_Version, input.ToPlayable().m_Version);
    // Nothing is connected behind the mixer, so even port 0 gives the null playable here.
    EXPECT_EQ(mixer.GetOutput(0).m_Version, 10);
    // One AddInput shows on both ends: the mixer lists the input, and the input lists the mixer as
    // its output.
    EXPECT_EQ(input.GetOutput(0).m_Handle.m_Value, mixer.ToPlayable().m_Handle.m_Value);

    // The lock is set on the engine's node directly, past the script API.
    NodeOf(mixer.ToPlayable())->SetAccessLocks(::Playable::kLockWeights);
    {
        ScopedLogCapture log;
        mixer.SetInputWeight(0, 0.25f);
        // The refused 0.25 leaves the 1.0 that AddInput gave the port. This refusal is logged as a
        // message and not raised as an exception.
        EXPECT_EQ(mixer.GetInputWeight(0), 1.0f);
        ASSERT_EQ(log.GetMessages().size(), 1u);
        EXPECT_EQ(log.GetMessages()[0], "Cannot change weights on playables where canSetWeights is false.");
    }
    NodeOf(mixer.ToPlayable())->SetAccessLocks(0);

    // The same pair of values that GetInput answers for a port out of range.
    const OrvanEngine::Experimental::Director::Playable none{Scripting::NativeInt{0}, 10};
    EXPECT_EQ(Raised([&] { EXPECT_TRUE(Playables::Connect(none, mixer.ToPlayable(), -1, -1)); }), "<nothing raised>");
    // Connecting the null playable succeeds and still adds a port, an empty one, so the count goes
    // from 1 to 2. A stale source, in contrast, raises.
    EXPECT_EQ(mixer.get_inputCount(), 2);
    EXPECT_EQ(Raised([&] { Playables::Connect(old, mixer.ToPlayable(), -1, -1); }),
              "InvalidOperationException: The playable passed as an argument is invalid. It may have been deleted.");

    const auto type = Scripting::Ref<System::Type>(
        static_cast<System::Type*>(ScriptingClassGetSystemType(CustomAnimationPlayable::s_ScriptingClass)));
    EXPECT_EQ(Raised([&] { Playables::CastTo(type, mixer.ToPlayable()); }),
              "InvalidCastException: Invalid cast between unrelated Playable types");
    // Casting a stale handle answers null, while casting a live node to an unrelated class raises.
    EXPECT_EQ(Playables::CastTo(type, old).Get(), nullptr);
    mixer.Destroy();
}

// A node the engine makes for a script class hands its object the handle
// before the constructor runs; a mixer over two inputs reads their weights.
TEST_F(PlayableScriptTest, EngineMadeScriptNodesAndMixerWeightsReachScripts)
{
    ::Playable* node = NewPlayable<::Playable>(CustomAnimationPlayable::s_ScriptingClass, nullptr, 0);
    // The engine's handle is an address and a version. The script-side playable below is put
    // together from the same two values, so both sides refer to one node.
    const PlayableHandle handle = node->GetHandle();
    const auto type = Scripting::Ref<System::Type>(
        static_cast<System::Type*>(ScriptingClassGetSystemType(CustomAnimationPlayable::s_ScriptingClass)));
    const OrvanEngine::Experimental::Director::Playable script{
        Scripting::NativeInt{reinterpret_cast<std::intptr_t>(handle.node)}, handle.version};
    // Declared outside the lambda so that the object can still be examined after Raised returns.
    Scripting::Ref<System::Object> cast;
    EXPECT_EQ(Raised([&] { cast = Playables::CastTo(type, script); }), "<nothing raised>");
    ASSERT_NE(cast.Get(), nullptr);
    const auto* custom = static_cast<const CustomAnimationPlayable*>(cast.Get());
    // Equal versions show that the object carries the node's handle, although no script code
    // called Create for it.
    EXPECT_EQ(custom->m_Version, handle.version);
    EXPECT_TRUE(custom->IsValid());

    const GenericMixerPlayable mixer = GenericMixerPlayable::Create();
    const GenericMixerPlayable first = GenericMixerPlayable::Create();
    const GenericMixerPlayable second = GenericMixerPlayable::Create();
    mixer.AddInput(first.ToPlayable());
    mixer.AddInput(second.ToPlayable());
    // Two different weights, so that mixed-up ports would show.
    mixer.SetInputWeight(0, 0.3f);
    mixer.SetInputWeight(1, 0.7f);
    EXPECT_FLOAT_EQ(mixer.GetInputWeight(0), 0.3f);
    EXPECT_FLOAT_EQ(mixer.GetInputWeight(1), 0.7f);
    // With ports 0 and 1 in use, 2 is the first one past the end. Out of range, a weight reads as
    // 0 and nothing is raised.
    EXPECT_EQ(mixer.GetInputWeight(2), 0.0f);
    EXPECT_EQ(mixer.GetInputWeight(-1), 0.0f);
    mixer.Destroy();
    // The script node was never connected to the mixer, so it is destroyed separately.
    GetDirectorModule().DestroyPlayable(node);
}

// A script destroys a node that a mixer still has as an input: once the
// director has freed it, the mixer answers an empty input there (the port
// and its weight stay) and takes a new source at that port.
TEST_F(PlayableScriptTest, DestroyingAnInputEmptiesTheMixersPort)
{
    const GenericMixerPlayable mixer = GenericMixerPlayable::Create();
    const GenericMixerPlayable doomed = GenericMixerPlayable::Create();
    const GenericMixerPlayable kept = GenericMixerPlayable::Create();
    mixer.AddInput(doomed.ToPlayable());
    mixer.AddInput(kept.ToPlayable());
    // Differs from the 1.0 a new input gets, so finding 0.4 later proves that the weight was kept
    // and not reset.
    mixer.SetInputWeight(0, 0.4f);
    doomed.Destroy();
    // The checks on the emptied port depend on this stage, which frees the destroyed node.
    GetDirectorModule().ProcessStage(2);

    // Ports are not closed up: the count stays 2 and the kept input is still at port 1. The input
    // array counts the empty port as well.
    EXPECT_EQ(mixer.get_inputCount(), 2);
    EXPECT_EQ(mixer.GetInput(0).m_Handle.m_Value, 0);
    EXPECT_EQ(mixer.GetInput(0).m_Version, 10);
    EXPECT_FLOAT_EQ(mixer.GetInputWeight(0), 0.4f);
    EXPECT_EQ(mixer.GetInput(1).m_Handle.m_Value, kept.ToPlayable().m_Handle.m_Value);
    EXPECT_EQ(mixer.GetInputs().Length(), 2);

    const GenericMixerPlayable next = GenericMixerPlayable::Create();
    // Fills the empty port in place, and again the connection can be read from both ends.
    EXPECT_TRUE(mixer.SetInput(next.ToPlayable(), 0));
    EXPECT_EQ(mixer.GetInput(0).m_Handle.m_Value, next.ToPlayable().m_Handle.m_Value);
    EXPECT_EQ(next.GetOutput(0).m_Handle.m_Value, mixer.ToPlayable().m_Handle.m_Value);
    mixer.Destroy();
}
