/*
 * Drives NetworkManager over loopback, as a server facing a bare kit peer that sends hand-built
 * packets, and once as a server and a client manager together. Waiting means alternating
 * NetworkUpdate on the manager with Receive on the peer, up to a fixed number of rounds. Joining
 * takes two steps: the kit connection is accepted first, and packet 131 then makes the server add
 * a player row and answer with the player index and its batches of view ids. Until that second
 * step the connection count stays 0. Messages meant for scripts are captured by a Recorder and
 * compared as text.
 */
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/Tests/NetworkTestFixtures.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/MessageHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace NetKit;

namespace
{

// Matches part of a line, so the text looked for may be surrounded by other output.
bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A server manager on 127.0.0.1 and a scripted kit client that speaks raw
// packets to it. Pumping is bounded by rounds; loopback delivers at once.
struct ServerFixture : testing::Test
{
    ObjectModelScope model;
    ManagerHandle<NetworkManager> serverHandle;
    NetworkManager& server = serverHandle.Get();
    Recorder serverMessages;
    Peer kitClient;
    SystemAddress serverAddress;

    // Leaves the peer connected but not yet joined: it has its acceptance, while 131 is left for
    // each test to send. Port 0 lets the system choose, so the port is read back from the server's
    // peer. A fatal failure in here keeps the test body from running.
    void SetUp() override
    {
        server.SetMessageSink(&Recorder::Record, &serverMessages);
        ASSERT_EQ(server.InitializeServer(4, 0, "127.0.0.1"), 0);
        ASSERT_TRUE(server.IsServer());
        ASSERT_EQ(kitClient.Startup(0, 1, 0), StartupResult::Started);
        ASSERT_EQ(kitClient.Connect("127.0.0.1", server.GetPeer().GetBoundPort(), ""), ConnectionAttemptResult::Started);
        auto accepted = AwaitKit(kitClient);
        ASSERT_TRUE(accepted);
        ASSERT_EQ(accepted->data[0], ID_CONNECTION_REQUEST_ACCEPTED);
        serverAddress = accepted->systemAddress;
    }

    // Looks for a packet before each server update and returns the first one of whatever kind, so
    // the caller checks its id. Null means the rounds ran out; test it before using the result.
    std::unique_ptr<Packet> AwaitKit(Peer& peer)
    {
        for (int round = 0; round < 200000; ++round)
        {
            if (auto packet = peer.Receive())
                return packet;
            server.NetworkUpdate();
        }
        return nullptr;
    }

    void SendRaw(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_TRUE(kitClient.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered,
                                   0, serverAddress, false));
    }

    // Sends a marker the server answers with nothing, then pumps until the
    // server took everything sent before it.
    template <typename Done>
    void PumpUntil(Done done)
    {
        // Ends either on the condition or after the last round and does not tell which, so callers
        // check the condition again afterwards.
        for (int round = 0; round < 200000 && !done(); ++round)
        {
            server.NetworkUpdate();
            // What the peer receives here is put back, so a reply that arrives during this wait
            // can still be picked up by a later AwaitKit.
            if (auto packet = kitClient.Receive())
                kitClient.PushBackPacket(std::move(packet));
        }
    }
};

// Returns the player index followed by the batch numbers, so the result's size is one more than
// the number of batches. The batch size comes back through the parameter.
std::vector<std::uint32_t> ReadPlayerID(const Packet& packet, std::uint32_t& batchSize)
{
    BitStream in(packet.data.data(), packet.data.size());
    std::uint8_t id = 0;
    std::uint32_t one, serverIndex, player, count;
    EXPECT_TRUE(in.ReadU8(id) && in.ReadU32(one) && in.ReadU32(serverIndex) && in.ReadU32(player) &&
                in.ReadU32(batchSize) && in.ReadU32(count));
    EXPECT_EQ(id, NetworkManager::kMsgSetPlayerID);
    std::vector<std::uint32_t> values{player};
    std::uint32_t batch;
    // Stops at the first failed read as well, so a count larger than the packet gives a shorter
    // result instead of invented batches.
    for (std::uint32_t i = 0; i < count && in.ReadU32(batch); ++i)
        values.push_back(batch);
    return values;
}

} // namespace

TEST_F(ServerFixture, ClientInitBringsPlayerIDWithBatches)
{
    SendRaw({131, 0, 0, 0, 1});
    auto reply = AwaitKit(kitClient);
    ASSERT_TRUE(reply);
    std::uint32_t batchSize = 0;
    const auto values = ReadPlayerID(*reply, batchSize);
    EXPECT_EQ(batchSize, 50u);
    // Player 1 receives batches 0 and 1, two batches of 50 being enough for the default minimum of
    // 100.
    EXPECT_EQ(values, (std::vector<std::uint32_t>{1, 0, 1}));
    EXPECT_TRUE(serverMessages.Has("OnPlayerConnected 1"));
    // 60 / 50 is 1, and batch 1 belongs to player 1.
    EXPECT_EQ(server.GetOwner(NetworkViewID::Allocated(60)), 1);

    // The script player queries over the new row, and for an index no row has.
    EXPECT_EQ(server.GetIPAddress(1), "127.0.0.1");
    EXPECT_EQ(server.GetPort(1), kitClient.GetBoundPort());
    EXPECT_EQ(server.GetGUID(1), kitClient.GetMyGUID().ToString());
    EXPECT_EQ(server.GetIPAddress(7), "");
    EXPECT_EQ(server.GetPort(7), 0);
    EXPECT_EQ(server.GetGUID(7), "0");
    EXPECT_EQ(server.GetLocalPort(), server.GetPeer().GetBoundPort());
    EXPECT_TRUE(server.MayReceiveFrom(server.GetPlayerAddress(1), 3));
    EXPECT_FALSE(server.MaySendTo({0x0A000001u, 1}, 0));
}

TEST_F(ServerFixture, MinimumOf101TakesThreeBatches)
{
    server.SetMinimumViewIDs(101);
    SendRaw({131, 0, 0, 0, 1});
    auto reply = AwaitKit(kitClient);
    ASSERT_TRUE(reply);
    std::uint32_t batchSize = 0;
    // Two batches of 50 give 100, one short of 101, so a third is added: one player index plus
    // three batches make four values.
    EXPECT_EQ(ReadPlayerID(*reply, batchSize).size(), 4u);
}

// Tells the two numbers of a player apart. The slot is reused, so the next player gets slot 0
// again, while the player index keeps counting and becomes 2.
TEST_F(ServerFixture, DisconnectFreesTheSlotForTheNextPlayer)
{
    SendRaw({131, 0, 0, 0, 1});
    ASSERT_TRUE(AwaitKit(kitClient));
    ASSERT_EQ(server.GetPlayerTable().at(0).slotIndex, 0);
    kitClient.CloseConnection(serverAddress, true);
    // The row is removed once the server has processed the close, so the test waits for the
    // message before it looks at the count.
    PumpUntil([&] { return serverMessages.Has("OnPlayerDisconnected 1"); });
    EXPECT_TRUE(serverMessages.Has("OnPlayerDisconnected 1"));
    EXPECT_EQ(server.GetConnectionCount(), 0);

    Peer next;
    ASSERT_EQ(next.Startup(0, 1, 0), StartupResult::Started);
    ASSERT_EQ(next.Connect("127.0.0.1", server.GetPeer().GetBoundPort(), ""), ConnectionAttemptResult::Started);
    auto accepted = AwaitKit(next);
    ASSERT_TRUE(accepted);
    const std::uint8_t init[] = {131, 0, 0, 0, 1};
    ASSERT_TRUE(next.Send(init, sizeof init, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                          accepted->systemAddress, false));
    ASSERT_TRUE(AwaitKit(next));
    ASSERT_EQ(server.GetConnectionCount(), 1);
    EXPECT_EQ(server.GetPlayerTable()[0].playerIndex, 2);
    EXPECT_EQ(server.GetPlayerTable()[0].slotIndex, 0);
}

TEST_F(ServerFixture, MalformedAndUnexpectedPacketsAreLoggedAndDropped)
{
    ScopedLogCapture capture;
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> packet;
        const char* log;
    };
    const Case kCases[] = {
        {"short timestamp", {27, 1, 2, 3}, "Unhandled message 27"},
        {"relay from a stranger", {135, 0xFF, 0xFF, 0xFF, 0xFE, 0x61, 0xA8, 131, 0, 0, 0, 1}, "Unhandled message 135"},
        {"unknown id", {200}, "Unhandled message 200"},
    };
    for (const Case& c : kCases)
    {
        SendRaw(c.packet);
        // One capture serves all the cases. This works because each case expects a different
        // number in its log line, so an earlier line cannot satisfy a later wait.
        PumpUntil([&] { return Contains(capture.GetMessages(), c.log); });
        EXPECT_TRUE(Contains(capture.GetMessages(), c.log)) << c.name;
    }
    EXPECT_EQ(server.GetConnectionCount(), 0);
    EXPECT_TRUE(serverMessages.messages.empty());
}

TEST_F(ServerFixture, RelayFromTheProxyInUseIsAnsweredBehindARelayHeader)
{
    // The scripted client plays the proxy this server connected to.
    server.SetConnectedProxy({0x7F000001u, kitClient.GetBoundPort()});
    // Source 10.0.0.7:5000 complemented; relayed 131.
    SendRaw({135, 0xF5, 0xFF, 0xFF, 0xF8, 0x13, 0x88, 131, 0, 0, 0, 1});
    auto reply = AwaitKit(kitClient);
    ASSERT_TRUE(reply);
    ASSERT_GE(reply->data.size(), 8u);
    EXPECT_EQ(reply->data[0], NetworkManager::kMsgRelayHeader);
    // The relay header takes 7 bytes, one for its id, four for the address and two for the port,
    // so the wrapped message's own id is at index 7.
    EXPECT_EQ(reply->data[7], NetworkManager::kMsgSetPlayerID);
    ASSERT_EQ(server.GetConnectionCount(), 1);
    EXPECT_TRUE(server.GetPlayerTable()[0].proxied);
    EXPECT_EQ(server.GetPlayerTable()[0].address, (SystemAddress{0x0A000007u, 5000}));
}

TEST_F(ServerFixture, StoppedQueueLeavesPacketsForTheNextFrame)
{
    server.SetMessageQueueRunning(false);
    SendRaw({131, 0, 0, 0, 1});
    // Gives the packet ample time to arrive while the queue is stopped. It is sent just once, so
    // the reply after the restart shows that it was kept and not dropped.
    for (int i = 0; i < 1000; ++i)
        server.NetworkUpdate();
    EXPECT_EQ(server.GetConnectionCount(), 0);
    server.SetMessageQueueRunning(true);
    ASSERT_TRUE(AwaitKit(kitClient));
    EXPECT_EQ(server.GetConnectionCount(), 1);
}

TEST_F(ServerFixture, ResetOnQuitActsOnlyWhenQuitting)
{
    // The call without quitting has to come first, since the second one ends the server.
    server.ResetOnQuit(false);
    EXPECT_TRUE(server.IsServer());
    server.ResetOnQuit(true);
    EXPECT_FALSE(server.IsServer());
    EXPECT_EQ(server.GetPlayerID(), -1);
}

TEST(NetworkManager, ClientJoinsAServerManager)
{
    ObjectModelScope model;
    ManagerPair<NetworkManager> pair;
    NetworkManager& server = pair.server;
    NetworkManager& client = pair.client;
    Recorder& serverMessages = pair.serverMessages;
    Recorder& clientMessages = pair.clientMessages;
    ASSERT_EQ(server.InitializeServer(2, 0, "127.0.0.1"), 0);
    ASSERT_EQ(client.ConnectToServer("127.0.0.1", server.GetPeer().GetBoundPort(), ""), 0);
    // Waits on the client, which finishes last: the server has already added the player when its
    // answer makes the client one.
    for (int round = 0; round < 200000 && !client.IsClient(); ++round)
    {
        server.NetworkUpdate();
        client.NetworkUpdate();
    }
    ASSERT_TRUE(client.IsClient());
    EXPECT_EQ(clientMessages.messages, (std::vector<std::string>{"OnConnectedToServer"}));
    EXPECT_TRUE(serverMessages.Has("OnPlayerConnected 1"));
    EXPECT_EQ(client.GetPlayerID(), 1);
    // The client was given batches 0 and 1, ids 0 to 99. 60 lies inside them, while 120 falls in
    // batch 2.
    EXPECT_TRUE(client.IsMine(NetworkViewID::Allocated(60)));
    EXPECT_FALSE(client.IsMine(NetworkViewID::Allocated(120)));

    client.Disconnect(0, true);
    EXPECT_EQ(clientMessages.messages.back(), "OnDisconnectedFromServer 19");
}

namespace
{
// Kept at file level because the handler below is a plain function and cannot carry state. The
// test clears it before use, so that entries from an earlier run do not count.
std::vector<int> s_ConnectedPlayers;

void RecordConnected(Object*, int, MessageData& data)
{
    s_ConnectedPlayers.push_back(data.GetInt());
}
} // namespace

TEST(NetworkManager, PlayerConnectedReachesActiveGameObjects)
{
    // The handler is registered from the callback passed to StartObjectModel, before any game
    // object exists to receive the message.
    StartObjectModel([] { RegisterMessageHandler(108, kOnPlayerConnected, &RecordConnected, kMessageArgInt); });
    InstallTestComponentFactories();
    s_ConnectedPlayers.clear();
    CreateGameObject("Listener", {"Transform", "Light"});
    {
        ManagerHandle<NetworkManager> serverHandle;
        NetworkManager& server = serverHandle.Get();
        ASSERT_EQ(server.InitializeServer(2, 0, "127.0.0.1"), 0);
        Peer kit;
        ASSERT_EQ(kit.Startup(0, 1, 0), StartupResult::Started);
        ASSERT_EQ(kit.Connect("127.0.0.1", server.GetPeer().GetBoundPort(), ""), ConnectionAttemptResult::Started);
        std::unique_ptr<Packet> accepted;
        for (int round = 0; round < 200000 && !accepted; ++round)
        {
            server.NetworkUpdate();
            accepted = kit.Receive();
        }
        ASSERT_TRUE(accepted);
        const std::uint8_t init[] = {131, 0, 0, 0, 1};
        ASSERT_TRUE(kit.Send(init, sizeof init, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                             accepted->systemAddress, false));
        // Waits for the handler itself rather than for a reply, so the loop ends once the message
        // has reached the game object.
        for (int round = 0; round < 200000 && s_ConnectedPlayers.empty(); ++round)
        {
            server.NetworkUpdate();
            if (auto packet = kit.Receive())
                kit.PushBackPacket(std::move(packet));
        }
    }
    EXPECT_EQ(s_ConnectedPlayers, std::vector<int>{1});
    StopObjectModel();
}

// Errors log from debug level 0 up; the context form carries its object.
TEST(NetworkManager, ErrorsLogFromLevelZeroAndTheContextFormNamesItsObject)
{
    ObjectModelScope model;
    ManagerHandle<NetworkManager> handle;
    NetworkManager& manager = handle.Get();
    GameObject& context = CreateGameObject("Context");
    ScopedLogCapture capture;
    // Level -1 is below the threshold of 0, so both forms stay silent, with or without a context.
    manager.SetDebugLevel(-1);
    manager.LogNetworkError("quiet %d", 1);
    manager.LogNetworkErrorWithContext(&context, "quiet %d", 2);
    EXPECT_TRUE(capture.GetEntries().empty());
    manager.SetDebugLevel(0);
    manager.LogNetworkError("plain %d", 3);
    manager.LogNetworkErrorWithContext(&context, "with %s", "context");
    // A null context is allowed and logs like the plain form, with instance id 0.
    manager.LogNetworkErrorWithContext(nullptr, "without");
    const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "plain 3");
    EXPECT_EQ(entries[0].instanceID, 0);
    EXPECT_EQ(entries[1].message, "with context");
    EXPECT_EQ(entries[1].type, LogType::Error);
    EXPECT_EQ(entries[1].instanceID, context.GetInstanceID());
    EXPECT_EQ(entries[2].instanceID, 0);
    DestroyObjectHighLevel(&context);
}

TEST(NetworkManager, QueuedPingRunsOnThePingThreadAndFinishesByQuit)
{
    ObjectModelScope model;
    ManagerHandle<NetworkManager> handle;
    NetworkManager& manager = handle.Get();
    EXPECT_STREQ(GetObjectClassName(&manager), "NetworkManager");
    auto* ping = new PingTime("127.0.0.1");
    manager.QueuePing(ping);
    // Queueing by itself starts no thread; that is left to the next NetworkUpdate.
    EXPECT_FALSE(manager.IsPingThreadRunning());
    manager.NetworkUpdate();
    // Quitting joins the thread, so the answer (or the receive time-out) is in.
    manager.ResetOnQuit(true);
    EXPECT_FALSE(manager.IsPingThreadRunning());
    EXPECT_TRUE(ping->IsDone());
    EXPECT_GE(ping->GetTime(), 0);
    // Gives up the test's own reference, held until now so that the result could be read after the
    // manager was done with the ping.
    ping->Release();
}

TEST(NetworkManager, DestroyingReleasesPingsStillQueued)
{
    ObjectModelScope model;
    auto* ping = new PingTime("127.0.0.1");
    {
        ManagerHandle<NetworkManager> handle;
        handle.Get().QueuePing(ping);
        // Queued twice on purpose: destroying the manager has to drop one reference for each
        // entry, and the ping must survive that for the check below.
        handle.Get().QueuePing(ping);
    }
    // Only the requester's reference is left; never started, never done.
    EXPECT_FALSE(ping->IsDone());
    ping->Release();
}
