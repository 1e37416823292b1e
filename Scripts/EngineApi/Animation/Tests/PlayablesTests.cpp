// The playable handles and node kinds over a stand-in graph: the script
// side's input bookkeeping, bounds checks and equality.

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/Animation/Playables.h"
#include "Scripts/EngineApi/Animation/Tests/PlayableGraphFake.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace OrvanEngine::Experimental::Director;
using Scripting::Ref;

namespace
{
    // An empty port stays in the list with handle 0 and version 10 as its source, so the port
    // count doesn't fall when an input is disconnected.
    struct Port
    {
        Playable source;
        float weight;
    };

    struct Node
    {
        // Starts at the version MakeNode puts into its handle. Destroy raises it, which makes the
        // handles given out earlier stale.
        std::int32_t version = 1;
        std::vector<Port> inputs;
        bool refusesInputs = false;
    };

    // Nodes never move, so their addresses serve as handles.
    std::deque<Node> s_Nodes;
    // Counts calls to InputCount, so a test can show that the script side skipped the native
    // query.
    std::int32_t s_InputListings = 0;

    Node* Find(const Playable* playable)
    {
        // The handle is the node's address, so it must come from the current s_Nodes. A zero
        // handle or an outdated version gives null.
        auto* node = reinterpret_cast<Node*>(playable->m_Handle.m_Value);
        return node != nullptr && node->version == playable->m_Version ? node : nullptr;
    }

    // For natives that need a live node. IsValid and the source check in GetInput use Find
    // instead, because there a stale handle is an answer and not an error.
    Node& Checked(const Playable* playable)
    {
        Node* node = Find(playable);
        if (node == nullptr)
            ThrowScriptingException(
                NewScriptingException(System::InvalidOperationException::s_ScriptingClass, "stale playable"));
        return *node;
    }

    Playable MakeNode()
    {
        // Adding at the end of a deque leaves the addresses of existing nodes valid. A vector
        // could reallocate and break the handles already given out.
        s_Nodes.emplace_back();
        return Playable{Scripting::NativeInt{reinterpret_cast<std::intptr_t>(&s_Nodes.back())}, 1};
    }

    std::int32_t IsValid(Playable* playable) { return Find(playable) != nullptr ? 1 : 0; }
    std::int32_t InputCount(Playable* playable)
    {
        ++s_InputListings;
        return std::int32_t(Checked(playable).inputs.size());
    }
    void GetInput(Playable* playable, std::int32_t index, Playable* result)
    {
        const Node& node = Checked(playable);
        *result = Playable{Scripting::NativeInt{0}, 10};
        // The result is already set to the empty playable, so an index out of range, an empty port
        // and a destroyed source all read as "no input".
        if (index >= 0 && index < std::int32_t(node.inputs.size()) && Find(&node.inputs[std::size_t(index)].source))
            *result = node.inputs[std::size_t(index)].source;
    }
    float GetWeight(Playable* playable, std::int32_t index)
    {
        const Node& node = Checked(playable);
        // An index out of range reads as weight 0, whereas SetWeight below uses at(), which
        // throws.
        return index >= 0 && index < std::int32_t(node.inputs.size()) ? node.inputs[std::size_t(index)].weight : 0.0f;
    }
    void SetWeight(Playable* playable, std::int32_t index, float weight)
    {
        // The at() call throws std::out_of_range, which Raised doesn't catch. The tests depend on
        // the script side checking the index first and raising its own exception.
        Checked(playable).inputs.at(std::size_t(index)).weight = weight;
    }
    std::int32_t Connect(Playable* source, Playable* target, std::int32_t, std::int32_t targetPort)
    {
        // Port -1 appends a new port with weight 0, and other values replace the source of an
        // existing port and keep its weight. Returning 0 reports a refusal, and the list is then
        // unchanged.
        Node& node = Checked(target);
        if (node.refusesInputs)
            return 0;
        if (targetPort == -1)
            node.inputs.push_back(Port{*source, 0.0f});
        else
            node.inputs.at(std::size_t(targetPort)).source = *source;
        return 1;
    }
    void Disconnect(Playable* target, std::int32_t port)
    {
        // Clears just the source: the port and its weight remain.
        Checked(target).inputs.at(std::size_t(port)).source = Playable{Scripting::NativeInt{0}, 10};
    }
    // The node stays in the deque. Going from version 1 to 2 is enough for Find to reject the old
    // handles.
    void Destroy(Playable* playable) { ++Checked(playable).version; }
    void CreateMixer(GenericMixerPlayable* result) { result->handle = MakeNode(); }

    template <class F>
    void Fake(const char* name, F* function)
    {
        RegisterInternalCall(name, reinterpret_cast<InternalCallFunction>(function));
    }

    // Gives "Class: message", so a test can compare the whole text or cut out the class name. A
    // null message becomes empty text.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            const ScriptingExceptionPtr exception = thrown.GetException();
            const std::string message = exception->m_Message.Get() != nullptr ? ScriptingStringToUTF8(exception->m_Message.Get()) : "";
            return std::string(ScriptingClassGetName(GetScriptingObjectClass(exception))) + ": " + message;
        }
        return "<nothing raised>";
    }

    // A mixer with count inputs, each its own node, at weight 0.5.
    Playable MixerWithInputs(std::int32_t count)
    {
        const Playable mixer = GenericMixerPlayable::Create().handle;
        for (std::int32_t i = 0; i < count; ++i)
        {
            // The port has to exist before its weight is set, since SetInputWeight raises for an
            // index not below the input count.
            mixer.AddInput(MakeNode());
            // 0.5 differs from the 0 of a new port and from the 1 and 0 that SetInputs writes, so
            // a changed weight shows up.
            mixer.SetInputWeight(i, 0.5f);
        }
        return mixer;
    }

    class PlayablesTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // This frees the nodes, so no playable may be kept from one test to the next.
            s_Nodes.clear();
            s_InputListings = 0;
        }
    };
}

void RegisterPlayableGraphFakes()
{
    // The text must match the script method's full name exactly, as it is the key under which the
    // runtime finds the function.
    Fake("OrvanEngine.Experimental.Director.Playable::INTERNAL_CALL_IsValidInternal", &IsValid);
    Fake("OrvanEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputCountInternal", &InputCount);
    Fake("OrvanEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputInternal", &GetInput);
    Fake("OrvanEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputWeightInternal", &GetWeight);
    Fake("OrvanEngine.Experimental.Director.Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal", &SetWeight);
    Fake("OrvanEngine.Experimental.Director.Playables::INTERNAL_CALL_ConnectInternal", &Connect);
    Fake("OrvanEngine.Experimental.Director.Playables::INTERNAL_CALL_DisconnectInternal", &Disconnect);
    Fake("OrvanEngine.Experimental.Director.Playables::INTERNAL_CALL_InternalDestroy", &Destroy);
    Fake("OrvanEngine.Experimental.Director.GenericMixerPlayable::InternalCreate", &CreateMixer);
}

TEST_F(PlayablesTest, CheckInputBoundsAcceptsOnlyExistingPortsAndTheNextFreeOneWhenAsked)
{
    const Playable mixer = MixerWithInputs(2);
    // Building the mixer may already have listed inputs, so the count starts again just before the
    // call being checked.
    s_InputListings = 0;
    EXPECT_TRUE(mixer.CheckInputBounds(-1, true));
    EXPECT_EQ(s_InputListings, 0) << "-1 with accept-any lists nothing";

    struct Case
    {
        std::int32_t index;
        bool acceptAny;
        std::string raised;
    };
    // With two ports, 0 and 1 pass and 2, equal to the count, is refused. Accept-any lets through
    // -1 alone: -2 still raises.
    const Case cases[] = {
        {-1, false, "IndexOutOfRangeException: Input index must not be negative."},
        {-2, true, "IndexOutOfRangeException: Input index must not be negative."},
        {0, false, "<nothing raised>"},
        {1, true, "<nothing raised>"},
        {2, false, "IndexOutOfRangeException: Input index 2 is not below the number of inputs (2)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised([&] { mixer.CheckInputBounds(c.index, c.acceptAny); }), c.raised) << c.index;
    // The first 24 characters are the exception's class name, so the message text isn't compared
    // here.
    EXPECT_EQ(Raised([&] { mixer.SetInputWeight(5, 1.0f); }).substr(0, 24), "IndexOutOfRangeException");
    EXPECT_EQ(Raised([&] { Playables::Disconnect(mixer, 2); }).substr(0, 24), "IndexOutOfRangeException");
}

TEST_F(PlayablesTest, AddInputReportsItsPortAndARefusalKeepsTheCount)
{
    const Playable mixer = MixerWithInputs(1);
    // The mixer had one input at port 0, so the new one is reported at port 1.
    EXPECT_EQ(mixer.AddInput(MakeNode()), 1);
    EXPECT_EQ(mixer.get_inputCount(), 2);

    // No script call sets this switch, so the test reaches the fake node through its handle.
    // Connect then returns 0, which AddInput turns into an exception.
    reinterpret_cast<Node*>(mixer.m_Handle.m_Value)->refusesInputs = true;
    EXPECT_EQ(Raised([&] { mixer.AddInput(MakeNode()); }).substr(0, 25), "InvalidOperationException");
    EXPECT_EQ(mixer.get_inputCount(), 2);
}

TEST_F(PlayablesTest, SetInputsZeroesThePortsBeyondTheSources)
{
    const Playable mixer = MixerWithInputs(3);
    const Playable first = MakeNode();
    auto sources = Playable::PlayableArray::New(1);
    sources[0] = first;
    EXPECT_TRUE(mixer.SetInputs(sources));

    EXPECT_EQ(mixer.get_inputCount(), 3);
    EXPECT_TRUE(mixer.GetInput(0).Equals(Ref<System::Object>(BoxScriptingValue(Playable::s_ScriptingClass, &first))));
    // The helper gave all three ports weight 0.5. SetInputs sets 1 for the port that got a source
    // and 0 for the two left over.
    EXPECT_EQ((std::vector<float>{mixer.GetInputWeight(0), mixer.GetInputWeight(1), mixer.GetInputWeight(2)}),
              (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(mixer.GetInput(1).IsValid());
    // Version 10 is what the fake returns for an empty port, so port 2 was disconnected and not
    // just given weight 0.
    EXPECT_EQ(mixer.GetInput(2).m_Version, 10);

    // More sources than ports: the extra ones are added.
    auto more = Playable::PlayableArray::New(4);
    for (std::int32_t i = 0; i < 4; ++i)
        more[i] = MakeNode();
    EXPECT_TRUE(mixer.SetInputs(more));
    EXPECT_EQ(mixer.get_inputCount(), 4);
    // Connect adds a port with weight 0, so the 1 shows that SetInputs also sets the weight of the
    // ports it adds.
    EXPECT_EQ(mixer.GetInputWeight(3), 1.0f);

    // SetInput replaces one port; RemoveAllInputs empties every port.
    const Playable replacement = MakeNode();
    EXPECT_TRUE(mixer.SetInput(replacement, 2));
    EXPECT_EQ(mixer.GetInput(2).m_Handle.m_Value, replacement.m_Handle.m_Value);
    EXPECT_TRUE(mixer.RemoveAllInputs());
    // Removing the inputs disconnects them but keeps the ports, so the list still has four
    // entries, none of them valid.
    EXPECT_EQ(mixer.GetInputs().Length(), 4);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(mixer.GetInput(i).IsValid()) << i;
}

TEST_F(PlayablesTest, EqualityComparesHandleAndVersionNotHashes)
{
    const Playable node = MakeNode();
    Playable copy = node;
    // Takes the playable by value, so boxing copies from a local and the caller's variable isn't
    // touched.
    auto box = [](Playable playable) {
        return Ref<System::Object>(BoxScriptingValue(Playable::s_ScriptingClass, &playable));
    };
    EXPECT_TRUE(node.Equals(box(copy)));
    EXPECT_EQ(node.GetHashCode(), copy.GetHashCode());

    // A node kind with the same handle is the same playable.
    GenericMixerPlayable kind{node};
    EXPECT_TRUE(node.Equals(Ref<System::Object>(BoxScriptingValue(GenericMixerPlayable::s_ScriptingClass, &kind))));

    // After destruction the old handle names another playable.
    Playables::Destroy(node);
    EXPECT_FALSE(node.IsValid());
    // Same address with version 2, which is the node's present version. Equality has to compare
    // both fields to tell it from the old handle.
    Playable current{node.m_Handle, node.m_Version + 1};
    EXPECT_FALSE(node.Equals(box(current)));

    // An unrelated object whose hash collides is not equal.
    std::int32_t sameHash = node.GetHashCode();
    // A boxed integer holding the node's own hash: Equals has to check the object's type before it
    // compares anything.
    EXPECT_FALSE(node.Equals(Ref<System::Object>(BoxScriptingValue(Scripting::ClassOf<std::int32_t>::Get(), &sameHash))));
    EXPECT_FALSE(node.Equals(nullptr));
}

TEST_F(PlayablesTest, CustomNodesNeedTheEnginesHandleBeforeConstruction)
{
    // Allocation doesn't run the constructor, so this object reaches it with no handle set and the
    // constructor raises.
    auto* direct = static_cast<CustomAnimationPlayable*>(NewScriptingObject(CustomAnimationPlayable::s_ScriptingClass));
    EXPECT_EQ(Raised([&] { RunScriptingDefaultConstructor(direct); }).substr(0, 51),
              "InvalidOperationException: CustomAnimationPlayable ");

    // Native creation stores the handle first.
    auto* made = static_cast<CustomAnimationPlayable*>(NewScriptingObject(CustomAnimationPlayable::s_ScriptingClass));
    const Playable node = MakeNode();
    // SetHandle takes the version first and then the handle, the reverse of the order in a
    // Playable initializer. It has to come before the constructor, which checks for the handle.
    made->SetHandle(node.m_Version, node.m_Handle);
    EXPECT_EQ(Raised([&] { RunScriptingDefaultConstructor(made); }), "<nothing raised>");
    EXPECT_EQ(CustomAnimationPlayable::op_Implicit(made).m_Handle.m_Value, node.m_Handle.m_Value);
    // The node has no inputs yet, so the first one gets port 0. The call goes through the handle
    // stored above.
    EXPECT_EQ(made->AddInput(MakeNode()), 0);
    // The custom node is an object itself and is passed without boxing. It equals the plain
    // playable with the same handle and version.
    EXPECT_TRUE(node.Equals(Ref<System::Object>(made)));
}
