/*
 * Runs a NetworkManager server over loopback against scripted kit peers and checks which calls it
 * runs, relays, buffers or refuses. The fixture publishes the server as the global manager. Join
 * then takes a client through the handshake, Call sends a headed call with the argument 42, and
 * Pump gives the packets time to settle before a test looks at the results. Calls that reach a
 * client land in that client's own Calls, those that reach the server's scripts in the file-wide
 * s_ServerCalls. Built-in calls such as the destroy and instantiate ones have their own payloads,
 * so tests send them through the peer directly.
 */
#include "Runtime/Networking/NetworkManager.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Networking/NetworkStatePacker.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace NetKit;

namespace
{

// What reached a scripted kit client or the server's scripts.
struct Calls
{
    std::vector<std::string> names;
    // Runs parallel to names, one entry per call. A client stores its whole payload bit by bit,
    // while the server stores a single bit that says whether the argument came back as 42.
    std::vector<std::vector<bool>> payloads;
};

void RecordKitCall(RPCParameters& call)
{
    // The Calls to fill arrives through the user pointer given at registration, which lets one
    // callback serve several clients without mixing their records.
    auto* calls = static_cast<Calls*>(call.user);
    calls->names.push_back(call.functionName);
    // Built from the bit count rather than a byte count, so padding in the last byte is not
    // recorded and two payloads can be compared exactly.
    BitStream in = BitStream::FromBits(call.input, call.numberOfBitsOfData);
    std::vector<bool> bits;
    bool bit = false;
    while (in.ReadBit(bit))
        bits.push_back(bit);
    calls->payloads.push_back(bits);
}

// The invoker gets no user pointer, so its record has to be file-wide. SetUp must empty it, or a
// test would start with the calls of the one before.
Calls s_ServerCalls;
// Receives the payload already positioned at the argument: the header that Call writes in front
// has been taken off, or the first 32 bits would not read as 42.
bool RecordServerCall(NetworkView&, const std::string& name, BitStream& payload, const SystemAddress&, std::uint64_t)
{
    s_ServerCalls.names.push_back(name);
    std::uint32_t argument = 0;
    // A payload with fewer than 32 bits left fails the read, and the short circuit then records
    // false without looking at the value.
    s_ServerCalls.payloads.push_back({payload.ReadU32(argument) && argument == 42});
    return true;
}

// A scripted client: a kit peer that joined the server (131 answered by
// 129) and records the calls it gets under the names it registered.
struct KitClient
{
    Peer peer;
    SystemAddress server;
    Calls calls;
    // Stays -1 until a player ID message has been read to its end. Tests use it as a target and
    // compare it with owners and buffered senders.
    int playerIndex = -1;
    bool gotPlayerID = false;
    // Cleared by a call that arrives ahead of the player ID and not set again afterwards, so one
    // early call anywhere in the session is enough to fail the check.
    bool callAfterPlayerID = true;
};

struct RPCFixture : testing::Test
{
    NetworkManager* server = nullptr;
    // Held by pointer so that a client keeps its address while the vector grows. The references
    // Join hands out and the &calls pointers registered with the peers both depend on that.
    std::vector<std::unique_ptr<KitClient>> clients;
    NetworkView* view = nullptr;

    void SetUp() override
    {
        StartObjectModel();
        s_ServerCalls = {};
        SetRPCInvoker(&RecordServerCall);
        // Produce needs a running object model, so this cannot move above StartObjectModel.
        server = static_cast<NetworkManager*>(
            Produce(NetworkManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        server->RegisterRPC("Hit");
        // Port 0 lets the system pick a free port, so runs do not collide. Join asks the server's
        // peer which port it got.
        ASSERT_EQ(server->InitializeServer(4, 0, "127.0.0.1"), 0);
        // The engine's manager: views made meanwhile (instantiated ones too)
        // join it.
        SetGlobalManager(ManagerContext::kNetworkManager, server);
        GameObject& object = CreateGameObject("Networked", {"Transform", "NetworkView"});
        view = object.QueryComponent<NetworkView>();
        // Call writes this id into its headers, so calls made through it are addressed to this
        // view.
        view->SetViewID(NetworkViewID::Scene(3, 0));
    }

    void TearDown() override
    {
        // The invoker and the global manager are cleared before the server goes, so neither refers
        // to a destroyed object. The clients are dropped while the server still exists, and the
        // object model stops last because destroying the server needs it.
        SetRPCInvoker(nullptr);
        SetGlobalManager(ManagerContext::kNetworkManager, nullptr);
        clients.clear();
        DestroyObjectHighLevel(server);
        StopObjectModel();
    }

    void Pump()
    {
        // A fixed number of rounds instead of a condition, because several tests check that
        // nothing arrived and have no event to wait for.
        for (int round = 0; round < 3000; ++round)
        {
            server->NetworkUpdate();
            // Each client is drained completely in a round, so packets are taken in the order they
            // arrived, which callAfterPlayerID relies on.
            for (auto& client : clients)
                while (auto packet = client->peer.Receive())
                    Take(*client, *packet);
        }
    }

    void Take(KitClient& client, const Packet& packet)
    {
        // The branches below read the first byte, which an empty packet does not have.
        if (packet.data.empty())
            return;
        if (packet.data[0] == NetworkManager::kMsgSetPlayerID)
        {
            BitStream in(packet.data.data(), packet.data.size());
            std::uint8_t id;
            std::uint32_t version, serverIndex, own;
            // The words must be read in order to get to the last one, the client's own index. A
            // short message stops the chain and leaves playerIndex at -1.
            if (in.ReadU8(id) && in.ReadU32(version) && in.ReadU32(serverIndex) && in.ReadU32(own))
                client.playerIndex = static_cast<int>(own);
            client.gotPlayerID = true;
        }
        else if (packet.data[0] == ID_RPC)
        {
            if (!client.gotPlayerID)
                client.callAfterPlayerID = false;
            std::string error;
            // Dispatches to the callback registered under the call's name. The error text is not
            // examined: a relayed name that Join did not register, such as
            // __RPCNetworkInstantiate, simply leaves no record.
            client.peer.HandleRPCPacket(packet.data.data(), packet.data.size(), packet.systemAddress, error);
        }
    }

    // Returns once the join has settled, including any buffered calls replayed to the new client.
    // Checks use EXPECT because a function that returns a value cannot use ASSERT; a client that
    // was never accepted is returned unjoined, with the test already marked failed.
    KitClient& Join()
    {
        auto client = std::make_unique<KitClient>();
        // The names are registered before Connect, so that calls replayed during the join find
        // their callback.
        client->peer.RegisterAsRemoteProcedureCall("Hit", &RecordKitCall, &client->calls);
        client->peer.RegisterAsRemoteProcedureCall("__RPCNetworkDestroy", &RecordKitCall, &client->calls);
        client->peer.RegisterAsRemoteProcedureCall("__RPCReceiveViewIDBatch", &RecordKitCall, &client->calls);
        EXPECT_EQ(client->peer.Startup(0, 1, 0), StartupResult::Started);
        EXPECT_EQ(client->peer.Connect("127.0.0.1", server->GetPeer().GetBoundPort(), ""),
                  ConnectionAttemptResult::Started);
        // The unique_ptr is empty after the move on the next line, so the rest of the function
        // works through this reference.
        KitClient& joined = *client;
        clients.push_back(std::move(client));
        std::unique_ptr<Packet> accepted;
        // Ends at the first packet the new client gets, which is taken as the acceptance. Earlier
        // clients are not read here; what they receive waits for the next Pump.
        for (int round = 0; round < 200000 && !accepted; ++round)
        {
            server->NetworkUpdate();
            accepted = joined.peer.Receive();
        }
        EXPECT_TRUE(accepted);
        if (!accepted)
            return joined;
        joined.server = accepted->systemAddress;
        // The message id followed by four bytes that hold 1, most significant byte first.
        const std::uint8_t init[] = {131, 0, 0, 0, 1};
        EXPECT_TRUE(joined.peer.Send(init, sizeof init, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                                     joined.server, false));
        Pump();
        EXPECT_TRUE(joined.gotPlayerID);
        return joined;
    }

    // A call from a kit client on the server's view with argument 42.
    void Call(KitClient& client, const std::string& name, int mode, int target = -1)
    {
        // The header goes in first, because the server has to know view, mode and target before it
        // can decide what to do with the argument behind them.
        BitStream payload;
        NetworkManager::WriteRPCHeader(payload, view->GetViewID(), mode, target);
        payload.WriteU32(42);
        EXPECT_TRUE(client.peer.RPC(name, payload, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                                    client.server, false, 5000));
        Pump();
    }
};

} // namespace

TEST_F(RPCFixture, BufferedCallToAllIsRelayedAndReachesALaterPlayerFirst)
{
    KitClient& a = Join();
    KitClient& b = Join();
    Call(a, "Hit", NetworkManager::kRPCAll | NetworkManager::kRPCBuffered);
    EXPECT_EQ(s_ServerCalls.names, std::vector<std::string>{"Hit"});
    EXPECT_EQ(s_ServerCalls.payloads, std::vector<std::vector<bool>>{{true}});
    // The sender is left out of the relay: the server runs the call and b gets it, but it does not
    // come back to a.
    EXPECT_TRUE(a.calls.names.empty());
    EXPECT_EQ(b.calls.names, std::vector<std::string>{"Hit"});
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer()[0].player, a.playerIndex);

    // c joins after the call was made, so the Hit it records can only come from the server's
    // buffer.
    KitClient& c = Join();
    EXPECT_EQ(c.calls.names, std::vector<std::string>{"Hit"});
    EXPECT_TRUE(c.callAfterPlayerID);
    // Relayed and replayed payloads are the sender's, bit for bit.
    EXPECT_EQ(c.calls.payloads, b.calls.payloads);

    // A name nobody registered reaches no script.
    ScopedLogCapture capture;
    Call(a, "Unknown", NetworkManager::kRPCAll);
    // Both counts stay at the 1 left by the first call, so the unknown name neither ran on the
    // server nor reached b.
    EXPECT_EQ(s_ServerCalls.names.size(), 1u);
    EXPECT_EQ(b.calls.names.size(), 1u);
}

TEST_F(RPCFixture, SpecificTargetWithTheForwardBitReachesOnlyThatPlayer)
{
    KitClient& a = Join();
    KitClient& b = Join();
    KitClient& c = Join();
    Call(a, "Hit", NetworkManager::kRPCSpecificTarget, c.playerIndex);
    // The server only passes the call on: its own scripts do not see it, and b is skipped although
    // it is connected.
    EXPECT_TRUE(s_ServerCalls.names.empty());
    EXPECT_TRUE(b.calls.names.empty());
    ASSERT_EQ(c.calls.names, std::vector<std::string>{"Hit"});
    // The forwarded payload: view id (16 bits), mode 3, a clear forward bit,
    // then the argument.
    const std::vector<bool>& bits = c.calls.payloads[0];
    ASSERT_EQ(bits.size(), 16u + 3u + 1u + 32u);
    // Bits 0 to 15 are the view id and 16 to 18 the mode, which makes index 19 the forward bit.
    EXPECT_FALSE(bits[19]);
}

TEST_F(RPCFixture, RemovalKeepsEntriesWhoseGroupBitIsClear)
{
    // Stays empty, since removal selects by player, view and group and does not depend on what a
    // call carries.
    const BitStream payload;
    struct Case
    {
        const char* name;
        int player;
        NetworkViewID viewID;
        std::uint32_t mask;
        std::size_t left;
    };
    // A player of -1 and an unassigned view match any entry. Clearing bit 1 of the mask protects
    // B, which is in group 1, while A in group 0 and C in group 2 go, so 1 is left. Player 7 and
    // view 9 each match A alone, so B and C stay.
    const Case kCases[] = {
        {"everything", -1, NetworkViewID::GetUnassigned(), ~0u, 0},
        {"group 1 cleared in the mask", -1, NetworkViewID::GetUnassigned(), ~0u & ~2u, 1},
        {"player 7 only", 7, NetworkViewID::GetUnassigned(), ~0u, 2},
        {"view 9 only", -1, NetworkViewID::Allocated(9), ~0u, 2},
    };
    for (const Case& c : kCases)
    {
        // Empties the buffer, or the entries left by one case would be counted in the next.
        server->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), ~0u);
        server->AddRPC("A", 7, NetworkViewID::Allocated(9), 0, payload);
        server->AddRPC("B", 8, NetworkViewID::Allocated(10), 1, payload);
        server->AddRPC("C", 8, NetworkViewID::Allocated(11), 2, payload);
        server->RemoveRPCs(c.player, c.viewID, c.mask);
        EXPECT_EQ(server->GetRPCBuffer().size(), c.left) << c.name;
    }
}

TEST_F(RPCFixture, OnlyTheOwnerOfAViewMayDestroyIt)
{
    ScopedLogCapture capture;
    KitClient& a = Join();
    KitClient& b = Join();
    BitStream payload;
    // A destroy payload is the bare view id without an RPC header, which is why Call is not used
    // for it.
    view->GetViewID().Write(payload);
    // Scene views are the server's: a client's destroy is refused.
    ASSERT_TRUE(a.peer.RPC("__RPCNetworkDestroy", payload, PacketPriority::High,
                           PacketReliability::ReliableOrdered, 0, a.server, false, 0));
    Pump();
    EXPECT_NE(view->GetGameObjectPtr(), nullptr);
    EXPECT_TRUE(b.calls.names.empty());

    // A view whose id is in a's batch is a's to destroy, and b hears of it.
    GameObject& owned = CreateGameObject("Owned", {"Transform", "NetworkView"});
    // Taken while the object exists. After the destroy the reference is dead, but the instance ID
    // can still be looked up and then gives null.
    const int ownedID = owned.GetInstanceID();
    // a joined first and so holds batches 0 and 1. With 50 ids to a batch, 60 lies in batch 1.
    const NetworkViewID id = NetworkViewID::Allocated(60);
    ASSERT_EQ(server->GetOwner(id), a.playerIndex);
    owned.QueryComponent<NetworkView>()->SetViewID(id);
    BitStream ownedPayload;
    id.Write(ownedPayload);
    ASSERT_TRUE(b.peer.RPC("__RPCNetworkDestroy", ownedPayload, PacketPriority::High,
                           PacketReliability::ReliableOrdered, 0, b.server, false, 0));
    Pump();
    // b is connected but does not own the id, so its request must leave the object in place before
    // a tries the same payload.
    EXPECT_NE(DereferenceInstanceID(ownedID), nullptr);
    ASSERT_TRUE(a.peer.RPC("__RPCNetworkDestroy", ownedPayload, PacketPriority::High,
                           PacketReliability::ReliableOrdered, 0, a.server, false, 0));
    Pump();
    EXPECT_EQ(DereferenceInstanceID(ownedID), nullptr);
    EXPECT_EQ(b.calls.names, std::vector<std::string>{"__RPCNetworkDestroy"});
    EXPECT_TRUE(a.calls.names.empty());
}

TEST_F(RPCFixture, InstantiationWithMoreIdsThanViewsLogsAndStillCreatesTheObject)
{
    KitClient& a = Join();
    KitClient& b = Join();
    GameObject& prefab = CreateGameObject("Crate", {"Transform", "NetworkView"});
    // Gives the prefab a second view, so the three ids sent below are one more than it needs.
    AddComponent(prefab, NetworkView::kClassID);
    const ::GUID guid(1, 2, 3, 4);
    server->SetAssetToPrefab({{guid, PPtr<GameObject>(&prefab)}});

    BitStream payload;
    {
        // The fields have to go out in the order the server reads them: group, the four GUID
        // words, the component byte, position, rotation, the id count and then that many ids.
        NetworkStatePacker packer(payload, NetworkStatePacker::Direction::Writing);
        int group = 0;
        packer.Serialize(group);
        for (std::uint32_t word : guid.data)
        {
            int value = static_cast<int>(word);
            packer.Serialize(value);
        }
        char component = static_cast<char>(255);
        packer.Serialize(component);
        Vector3f position(5, 6, 7);
        Quaternionf rotation(0, 0, 0, 1);
        packer.Serialize(position, 0.0f);
        packer.Serialize(rotation, 0.0f);
        int count = 3;
        packer.Serialize(count);
        // All three fall in batch 1, ids 50 to 99, which a received with its join.
        for (std::uint32_t id : {51u, 52u, 53u})
        {
            NetworkViewID viewID = NetworkViewID::Allocated(id);
            packer.Serialize(viewID);
        }
    }
    ScopedLogCapture capture;
    ASSERT_TRUE(a.peer.RPC("__RPCNetworkInstantiate", payload, PacketPriority::High,
                           PacketReliability::ReliableOrdered, 0, a.server, false, 0));
    Pump();
    EXPECT_TRUE(capture.Contains("Network.Instantiate received non-matching number of view id's as contained in prefab"));
    NetworkView* first = server->ViewIDToNetworkView(NetworkViewID::Allocated(51));
    NetworkView* second = server->ViewIDToNetworkView(NetworkViewID::Allocated(52));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The two views share one object, so the ids were handed to the views of a single copy. The
    // third id stays unused.
    EXPECT_EQ(first->GetGameObjectPtr(), second->GetGameObjectPtr());
    // The views must belong to a new object and not to the prefab, which carries the same two
    // components.
    EXPECT_NE(first->GetGameObjectPtr(), &prefab);
    EXPECT_EQ(first->GetGameObjectPtr()->QueryComponent<Transform>()->GetPosition(), Vector3f(5, 6, 7));
    // Relayed to the others and kept for later players.
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer()[0].name, "__RPCNetworkInstantiate");
    (void)b;
}

TEST_F(RPCFixture, ABatchRequestIsAnsweredWithTheNextBatchOwnedByTheAsker)
{
    KitClient& a = Join();
    ASSERT_TRUE(a.peer.RPC("__RPCRequestViewIDBatch", BitStream(), PacketPriority::High,
                           PacketReliability::ReliableOrdered, 0, a.server, false, 0));
    Pump();
    ASSERT_EQ(a.calls.names, std::vector<std::string>{"__RPCReceiveViewIDBatch"});
    // Batches 0 and 1 came with the join; the request gets batch 2.
    std::uint32_t batch = 0;
    // The recorded bits come most significant first, so shifting each one in rebuilds the number:
    // zeros followed by 1 and 0 give 2.
    for (bool bit : a.calls.payloads[0])
        batch = (batch << 1) | (bit ? 1u : 0u);
    EXPECT_EQ(batch, 2u);
    // 2 * 50 + 7 is 107, inside batch 2, which covers 100 to 149.
    EXPECT_EQ(server->GetOwner(NetworkViewID::Allocated(2 * 50 + 7)), a.playerIndex);
}
