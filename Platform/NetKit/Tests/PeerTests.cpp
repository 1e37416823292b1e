#include "Platform/NetKit/Peer.h"
#include "Platform/NetKit/BitStream.h"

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

namespace
{
struct RecordedCall
{
    std::string name;
    std::vector<bool> bits;
    std::uint64_t timestamp = 0;
    NetKit::SystemAddress sender;
    int calls = 0;
};

void RecordCall(NetKit::RPCParameters& parameters)
{
    auto* call = static_cast<RecordedCall*>(parameters.user);
    ++call->calls;
    call->name = parameters.functionName;
    call->timestamp = parameters.remoteTimestamp;
    call->sender = parameters.sender;
    NetKit::BitStream in = NetKit::BitStream::FromBits(parameters.input, parameters.numberOfBitsOfData);
    bool bit = false;
    while (in.ReadBit(bit))
        call->bits.push_back(bit);
}
} // namespace

TEST(PeerRPC, RegisteredNameIsCalledWithItsBitsAndOthersNever)
{
    NetKit::Peer peer;
    RecordedCall call;
    peer.RegisterAsRemoteProcedureCall("Move", &RecordCall, &call);
    NetKit::BitStream parameters;
    parameters.WriteBit(true);
    parameters.WriteBits(5, 3);
    NetKit::BitStream packet;
    NetKit::WriteRPCPacket(packet, "Move", parameters, 123456789012ull);
    const NetKit::SystemAddress sender{0x7F000001u, 4000};
    std::string error;
    ASSERT_TRUE(peer.HandleRPCPacket(packet.GetData(), packet.GetNumberOfBytesUsed(), sender, error)) << error;
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.name, "Move");
    EXPECT_EQ(call.timestamp, 123456789012ull);
    EXPECT_EQ(call.sender, sender);
    EXPECT_EQ(call.bits, (std::vector<bool>{true, true, false, true}));

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    NetKit::BitStream other;
    NetKit::WriteRPCPacket(other, "Teleport", parameters, 1);
    std::vector<std::uint8_t> unregistered(other.GetData(), other.GetData() + other.GetNumberOfBytesUsed());
    std::vector<std::uint8_t> tooManyBits(packet.GetData(), packet.GetData() + packet.GetNumberOfBytesUsed());
    // The bit count (after id, name and timestamp) claims more than follows.
    tooManyBits[1 + 2 + 4 + 8 + 3] = 0xFF;
    const Case kCases[] = {
        {"unregistered name", unregistered},
        {"bit count beyond the packet", tooManyBits},
        {"cut in the name", {11, 0, 4, 'M'}},
        {"not an RPC", {12}},
    };
    for (const Case& c : kCases)
    {
        error.clear();
        EXPECT_FALSE(peer.HandleRPCPacket(c.bytes.data(), c.bytes.size(), sender, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_EQ(call.calls, 1);
}
