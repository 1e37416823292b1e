#include "Platform/NetKit/Peer.h"

#include <gtest/gtest.h>

using namespace NetKit;

namespace
{

// Pumps both peers until 'peer' hands out a packet. Loopback delivers at
// once; the bound is on rounds, not on time.
std::unique_ptr<Packet> Await(Peer& peer, Peer& other)
{
    for (int round = 0; round < 200000; ++round)
    {
        if (auto packet = peer.Receive())
            return packet;
        if (auto packet = other.Receive())
            other.PushBackPacket(std::move(packet));
    }
    return nullptr;
}

struct LoopbackPair : testing::Test
{
    Peer server;
    Peer client;

    void SetUp() override
    {
        ASSERT_EQ(server.Startup(0, 4, 4, "127.0.0.1"), StartupResult::Started);
        ASSERT_EQ(client.Startup(0, 1, 0), StartupResult::Started);
        ASSERT_NE(server.GetBoundPort(), 0);
        server.SetIncomingPassword("secret");
    }
};

} // namespace

TEST_F(LoopbackPair, HandshakeExchangesGuidsThenCarriesMessages)
{
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetBoundPort(), "secret"), ConnectionAttemptResult::Started);
    auto accepted = Await(client, server);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->data[0], ID_CONNECTION_REQUEST_ACCEPTED);
    EXPECT_EQ(accepted->guid, server.GetMyGUID());
    auto incoming = Await(server, client);
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->data[0], ID_NEW_INCOMING_CONNECTION);
    EXPECT_EQ(incoming->guid, client.GetMyGUID());
    EXPECT_EQ(server.GetConnectionState(incoming->systemAddress), ConnectionState::Connected);

    const std::uint8_t message[] = {131, 0, 0, 0, 1};
    ASSERT_TRUE(client.Send(message, sizeof message, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                            accepted->systemAddress, false));
    auto received = Await(server, client);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->data, std::vector<std::uint8_t>(message, message + sizeof message));
    EXPECT_EQ(received->systemAddress, incoming->systemAddress);

    client.CloseConnection(accepted->systemAddress, true);
    auto gone = Await(server, client);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->data[0], ID_DISCONNECTION_NOTIFICATION);
    EXPECT_EQ(server.NumberOfConnections(), 0);
}

TEST_F(LoopbackPair, WrongPasswordIsRefusedAndNothingReachesTheServer)
{
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetBoundPort(), "guess"), ConnectionAttemptResult::Started);
    auto refused = Await(client, server);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->data[0], ID_INVALID_PASSWORD);
    EXPECT_EQ(server.Receive(), nullptr);
    EXPECT_EQ(server.NumberOfConnections(), 0);
}

TEST(NetKitPeer, ParametersAndAddresses)
{
    Peer idle;
    EXPECT_EQ(idle.Connect("127.0.0.1", 1, ""), ConnectionAttemptResult::NotStarted);
    ASSERT_EQ(idle.Startup(0, 1, 0), StartupResult::Started);
    EXPECT_EQ(idle.Startup(0, 1, 0), StartupResult::AlreadyStarted);
    EXPECT_EQ(idle.Connect("", 1, ""), ConnectionAttemptResult::InvalidParameter);
    EXPECT_EQ(idle.Connect("127.0.0.1", 0, ""), ConnectionAttemptResult::InvalidParameter);
    const std::uint8_t byte = 1;
    EXPECT_FALSE(idle.Send(&byte, 1, PacketPriority::High, PacketReliability::Reliable, 0, {0x7F000001u, 5}, false));

    SystemAddress address;
    ASSERT_TRUE(address.SetBinaryAddress("127.0.0.1"));
    address.port = 25000;
    EXPECT_EQ(address.ToString(), "127.0.0.1:25000");
    EXPECT_EQ(address.ToString(false), "127.0.0.1");
    EXPECT_TRUE(SystemAddress{}.IsUnassigned());
    EXPECT_EQ(GUID{42}.ToString(), "42");
}
