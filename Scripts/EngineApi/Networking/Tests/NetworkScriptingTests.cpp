// Scripts on the network: an RPC from a client reaching a script method of
// the server's view with its arguments, sender and time; the calls that must
// never reach a method; and a script view's state packed by its own
// "OnSerializeNetworkView" on one side and unpacked on the other.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkScripting.h"
#include "Runtime/Networking/NetworkStatePacker.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"
#include "Scripts/EngineApi/Networking/NetworkApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NetKit;
using Scripting::Ref;

namespace
{
    // Record of what reached the script methods. The sender starts at -2, which is neither the
    // index 1 expected of the client nor the -1 of an unassigned player, so a sender that was not
    // filled in shows up.
    struct Seen
    {
        std::vector<std::string> calls;
        std::int32_t number = 0;
        std::string text;
        double timestamp = 0;
        std::int32_t sender = -2;
    };
    // Shared by all Receiver methods and outlives each test, so SetUp and each table case must
    // reset it before calling anything.
    Seen s_Seen;

    // A script with RPC methods and a synchronised value.
    class Receiver : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Receiver)
    public:
        // The number and the text come from the payload in parameter order; the info is supplied
        // by the receiving side and carries the sender and time.
        void Hit(std::int32_t number, Scripting::StringRef text, OrvanEngine::NetworkMessageInfo info)
        {
            s_Seen.calls.push_back("Hit");
            s_Seen.number = number;
            s_Seen.text = ScriptingStringToUTF8(text.Get());
            s_Seen.timestamp = info.m_TimeStamp;
            s_Seen.sender = info.m_Sender.index;
        }
        // The unnamed info parameter still matters: it must be filled in without taking any data
        // from the payload.
        void Count(std::int32_t number, OrvanEngine::NetworkMessageInfo)
        {
            s_Seen.calls.push_back("Count");
            s_Seen.number = number;
        }
        // Its parameter would match a payload of one word, so the missing attribute is the only
        // reason to refuse it.
        void Plain(std::int32_t) { s_Seen.calls.push_back("Plain"); }
        // One body serves both packing and unpacking, so the order of these two calls is the
        // layout of the state and both sides must keep it.
        void OnSerializeNetworkView(Ref<OrvanEngine::BitStream> stream, OrvanEngine::NetworkMessageInfo)
        {
            stream->Serialize(m_Health);
            stream->Serialize(m_Name);
        }

        // The two fields are also registered with the runtime under these names, so a rename here
        // must be made in RegisterReceiver too.
        std::int32_t m_Health;
        Scripting::StringRef m_Name;
    };

    // The fixture calls this before each test, but the class stays registered with the runtime.
    // The lookup returns the existing class from the second call on, so it is built only once.
    ScriptingClassPtr RegisterReceiver()
    {
        ScriptingImagePtr image = FindScriptingImage("OrvanEngine.dll");
        if (ScriptingClassPtr known = ScriptingClassFromName(image, "NetTests", "Receiver"))
            return known;
        const ScriptingClassPtr base = ScriptingClassFromName(image, "OrvanEngine", "MonoBehaviour");
        Scripting::ClassBuilder<Receiver> builder(image, "NetTests", "Receiver", base);
        ORVAN_SCRIPTING_FIELD(builder, m_Health);
        ORVAN_SCRIPTING_FIELD(builder, m_Name);
        ORVAN_SCRIPTING_METHOD(builder, Hit).Attribute<OrvanEngine::RPC>();
        ORVAN_SCRIPTING_METHOD(builder, Count).Attribute<OrvanEngine::RPC>();
        ORVAN_SCRIPTING_METHOD(builder, Plain);
        ORVAN_SCRIPTING_METHOD(builder, OnSerializeNetworkView);
        return builder.Register();
    }

    class NetworkScriptingTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            {
                ScopedLogCapture quiet;
                SceneScriptTest::SetUp();
            }
            // Clears what the previous test recorded; without this, the loop waiting for the first
            // call could end at once.
            s_Seen = {};
            m_Server = static_cast<NetworkManager*>(
                Produce(NetworkManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
            SetGlobalManager(ManagerContext::kNetworkManager, m_Server);
            // The class must exist before AddComponent below, which takes it to make the script
            // instance.
            const ScriptingClassPtr receiver = RegisterReceiver();
            for (const char* name : {"Hit", "Count", "Plain"})
                m_Server->RegisterRPC(name);
            m_Object = &CreateGameObject("Networked", {"Transform", "NetworkView"});
            m_Script = static_cast<MonoBehaviour*>(AddComponent(*m_Object, MonoBehaviour::kClassID, receiver));
            m_View = m_Object->QueryComponent<NetworkView>();
            // A fixed scene id gives the view an identity that a sender can write into an RPC
            // header.
            m_View->SetViewID(NetworkViewID::Scene(4, 0));
        }
        void TearDown() override
        {
            // Undoes SetUp backwards: the global pointer goes before the manager it names, and the
            // base fixture, set up first, is taken down last.
            SetGlobalManager(ManagerContext::kNetworkManager, nullptr);
            DestroyObjectHighLevel(m_Server);
            SceneScriptTest::TearDown();
        }

        NetworkManager* m_Server = nullptr;
        GameObject* m_Object = nullptr;
        MonoBehaviour* m_Script = nullptr;
        NetworkView* m_View = nullptr;
    };
}

// Runs a real connection over the loopback address with both ends on this thread. Nothing moves
// unless the loops pump the server with NetworkUpdate and the client with Receive. Every wait is
// bounded by a number of rounds, so a lost message fails an assertion instead of hanging.
TEST_F(NetworkScriptingTest, ClientRPCArrivesWithItsValuesSenderAndTime)
{
    ASSERT_EQ(m_Server->InitializeServer(2, 0, "127.0.0.1"), 0);
    Peer client;
    ASSERT_EQ(client.Startup(0, 1, 0), StartupResult::Started);
    ASSERT_EQ(client.Connect("127.0.0.1", m_Server->GetPeer().GetBoundPort(), ""), ConnectionAttemptResult::Started);
    std::unique_ptr<Packet> accepted;
    // Connect only starts the attempt; the server has to be updated for the client to get an
    // answer. The packet is kept because its address is the target of the later sends.
    for (int round = 0; round < 200000 && !accepted; ++round)
    {
        m_Server->NetworkUpdate();
        accepted = client.Receive();
    }
    ASSERT_TRUE(accepted);
    const std::uint8_t init[] = {131, 0, 0, 0, 1};
    ASSERT_TRUE(client.Send(init, sizeof init, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                            accepted->systemAddress, false));
    // Client packets are drained and dropped on each round while the server works through the
    // message just sent.
    for (int round = 0; round < 3000 && m_Server->GetConnectionCount() == 0; ++round)
    {
        m_Server->NetworkUpdate();
        while (client.Receive())
        {
        }
    }
    ASSERT_EQ(m_Server->GetConnectionCount(), 1);

    BitStream payload;
    // The header comes first and names the view. The arguments follow in the order of Hit's
    // parameters, 12 and then "twelve"; the info parameter is not written.
    NetworkManager::WriteRPCHeader(payload, m_View->GetViewID(), NetworkManager::kRPCServer, -1);
    payload.WriteU32(12);
    ASSERT_TRUE(payload.WriteString("twelve"));
    ASSERT_TRUE(client.RPC("Hit", payload, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                           accepted->systemAddress, false, 45250));
    for (int round = 0; round < 3000 && s_Seen.calls.empty(); ++round)
    {
        m_Server->NetworkUpdate();
        while (client.Receive())
        {
        }
    }
    // Exactly one call is expected, so a second delivery by then or another method would fail
    // here. It is asserted before the recorded values are looked at.
    ASSERT_EQ(s_Seen.calls, std::vector<std::string>{"Hit"});
    EXPECT_EQ(s_Seen.number, 12);
    EXPECT_EQ(s_Seen.text, "twelve");
    // The RPC was sent with time 45250 in milliseconds and the script sees seconds: 45250 / 1000 =
    // 45.25, which a double holds exactly.
    EXPECT_EQ(s_Seen.timestamp, 45.25);
    // The server is player 0, so the first client to connect is player 1.
    EXPECT_EQ(s_Seen.sender, 1);
}

TEST_F(NetworkScriptingTest, OnlyMatchingRPCMethodsAreInvoked)
{
    // One direct invocation: the argument words to pack, the methods expected to run and a part of
    // the expected log. A null log means that messages are not checked.
    struct Case
    {
        const char* name;
        const char* method;
        std::vector<std::uint32_t> words;
        std::vector<std::string> calls;
        const char* log;
    };
    // The three refusals differ in cause: the method lacks the attribute, the payload is too short
    // for its parameters, or no script has the name. In each of them the list of calls must stay
    // empty.
    const Case kCases[] = {
        {"int and info read one word", "Count", {7}, {"Count"}, nullptr},
        {"no RPC attribute", "Plain", {7}, {}, "does not have the RPC attribute"},
        {"arguments cut short", "Count", {}, {}, "parameters didn't match"},
        {"no such method", "Missing", {7}, {}, "does not exist in any script"},
    };
    for (const Case& c : kCases)
    {
        s_Seen = {};
        ScopedLogCapture capture;
        BitStream payload;
        for (std::uint32_t word : c.words)
            payload.WriteU32(word);
        // Built from the exact bit count: {7} gives 32 bits and an empty list gives 0, so the
        // third case runs out of data at Count's first parameter.
        BitStream arguments = BitStream::FromBits(payload.GetData(), payload.GetNumberOfBitsUsed());
        (void)FindAndInvokeRPC(*m_View, c.method, arguments, SystemAddress{}, 0);
        EXPECT_EQ(s_Seen.calls, c.calls) << c.name;
        if (c.log != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.log)) << c.name;
        }
    }
}

// Packs a script's fields through its view, wipes them, and unpacks the same bytes into the same
// instance.
TEST_F(NetworkScriptingTest, ScriptViewRoundTripsThroughItsOwnSerializer)
{
    // The view must observe the script, since that is how packing and unpacking reach its
    // serializer.
    m_View->SetObserved(m_Script);
    auto* receiver = static_cast<Receiver*>(m_Script->GetInstance());
    receiver->m_Health = 73;
    receiver->m_Name = Scripting::NewString("Ada");
    BitStream stream;
    std::vector<std::uint8_t> state;
    const std::vector<std::uint8_t> empty;
    EXPECT_TRUE(m_View->PackState(stream, &state, &empty, NetworkManager::kMsgStateUpdateInitial));

    // Both fields are overwritten after packing, so 73 and "Ada" can come back only from the
    // stream.
    receiver->m_Health = 0;
    receiver->m_Name = Scripting::NewString("");
    BitStream received(stream.GetData(), stream.GetNumberOfBytesUsed());
    std::uint8_t marker = 0, id = 0;
    std::uint64_t time = 0;
    NetworkViewID viewID;
    // PackState puts a marker byte, a 64-bit time, a message id byte and the view id before the
    // state. ReceiveState expects the cursor after them. The && chain reads them strictly in this
    // order and stops at the first failure.
    ASSERT_TRUE(received.ReadU8(marker) && received.ReadU64(time) && received.ReadU8(id) && viewID.Read(received));
    // The message id is the one used for packing, so both sides treat the data as an initial
    // update.
    m_View->ReceiveState(received, NetworkMessageInfo{}, NetworkManager::kMsgStateUpdateInitial);
    EXPECT_EQ(receiver->m_Health, 73);
    EXPECT_EQ(ScriptingStringToUTF8(receiver->m_Name.Get()), "Ada");
}
