#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/BitStream.h"
#include "Tests/Support/NetServicePeers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace NetKit;

namespace
{

// The kit's clock, stepped by the test.
struct FakeKitClock
{
    std::uint64_t now = 5000000;
    FakeKitClock() { SetTimeSource([](void* self) { return static_cast<FakeKitClock*>(self)->now; }, this); }
    ~FakeKitClock() { SetTimeSource(nullptr, nullptr); }
};

// Pumps every party until 'peer' hands out a packet with 'id' (others it
// sees are dropped). The bound is on rounds; loopback delivers at once.
std::unique_ptr<Packet> AwaitID(Peer& peer, std::uint8_t id, const std::function<void()>& pumpOthers)
{
    for (int round = 0; round < 200000; ++round)
    {
        while (auto packet = peer.Receive())
            if (packet->data[0] == id)
                return packet;
        pumpOthers();
    }
    return nullptr;
}

// A facilitator with a client and a target peer connected to it, each with
// a punch-through client attached.
struct PunchFixture : testing::Test
{
    FakeKitClock clock;
    ScriptedFacilitator facilitator;
    Peer client;
    Peer target;
    NatPunchthroughClient clientNat;
    NatPunchthroughClient targetNat;

    void SetUp() override
    {
        ASSERT_EQ(client.Startup(0, 4, 0), StartupResult::Started);
        ASSERT_EQ(target.Startup(0, 4, 4), StartupResult::Started);
        client.AttachPlugin(&clientNat);
        target.AttachPlugin(&targetNat);
        for (Peer* peer : {&client, &target})
        {
            ASSERT_EQ(peer->Connect("127.0.0.1", facilitator.GetPort(), ""), ConnectionAttemptResult::Started);
            ASSERT_TRUE(AwaitID(*peer, ID_CONNECTION_REQUEST_ACCEPTED, [&] { Pump(); }));
        }
    }
    void Pump()
    {
        facilitator.Pump();
        for (Peer* peer : {&client, &target})
            if (auto packet = peer->Receive())
                peer->PushBackPacket(std::move(packet));
    }
};

} // namespace

TEST_F(PunchFixture, BothSidesLearnTheOtherAndReportSuccess)
{
    ASSERT_TRUE(clientNat.OpenNAT(target.GetMyGUID(), facilitator.GetAddress()));
    auto asked = AwaitID(client, ID_NAT_PUNCHTHROUGH_SUCCEEDED, [&] {
        facilitator.Pump();
        if (auto packet = target.Receive())
            target.PushBackPacket(std::move(packet));
    });
    ASSERT_TRUE(asked);
    ASSERT_EQ(asked->length(), 2u);
    EXPECT_EQ(asked->data[1], 1);
    EXPECT_EQ(asked->guid, target.GetMyGUID());
    EXPECT_EQ(asked->systemAddress.port, target.GetBoundPort());

    auto answered = AwaitID(target, ID_NAT_PUNCHTHROUGH_SUCCEEDED, [&] { facilitator.Pump(); (void)client.Receive(); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->data[1], 0);
    EXPECT_EQ(answered->guid, client.GetMyGUID());
    EXPECT_EQ(answered->systemAddress.port, client.GetBoundPort());
}

TEST_F(PunchFixture, UnknownTargetIsReportedWithItsGuid)
{
    ASSERT_TRUE(clientNat.OpenNAT(GUID{12345}, facilitator.GetAddress()));
    auto missing = AwaitID(client, ID_NAT_TARGET_NOT_CONNECTED, [&] { facilitator.Pump(); });
    ASSERT_TRUE(missing);
    BitStream in(missing->data.data(), missing->data.size());
    std::uint8_t id = 0;
    std::uint64_t guid = 0;
    ASSERT_TRUE(in.ReadU8(id) && in.ReadU64(guid));
    EXPECT_EQ(guid, 12345u);
    EXPECT_EQ(missing->systemAddress, facilitator.GetAddress());
}

TEST_F(PunchFixture, LosingTheFacilitatorBeforeItAnswersReportsTheTargetLost)
{
    // The facilitator is not pumped: the request stays unanswered.
    ASSERT_TRUE(clientNat.OpenNAT(target.GetMyGUID(), facilitator.GetAddress()));
    facilitator.GetPeer().Shutdown(100);
    clock.now += 1;
    // ENet notices the close by its own notice or its own timeout.
    auto lost = AwaitID(client, ID_NAT_CONNECTION_TO_TARGET_LOST, [] {});
    ASSERT_TRUE(lost);
    ASSERT_EQ(lost->length(), 9u);
}

TEST_F(PunchFixture, AnUnansweredRequestFailsAfterTheTimeoutNotBefore)
{
    ScriptedServicePeer silent;
    ASSERT_EQ(client.Connect("127.0.0.1", silent.GetPort(), ""), ConnectionAttemptResult::Started);
    ASSERT_TRUE(AwaitID(client, ID_CONNECTION_REQUEST_ACCEPTED, [&] { silent.Pump(); }));
    ASSERT_TRUE(clientNat.OpenNAT(target.GetMyGUID(), silent.GetAddress()));
    clock.now += NatPunchthroughClient::kAttemptTimeoutMs;
    for (int i = 0; i < 100; ++i)
    {
        silent.Pump();
        auto packet = client.Receive();
        ASSERT_FALSE(packet && packet->data[0] == ID_NAT_PUNCHTHROUGH_FAILED);
    }
    clock.now += 1;
    auto failed = AwaitID(client, ID_NAT_PUNCHTHROUGH_FAILED, [&] { silent.Pump(); });
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->length(), 2u);
    EXPECT_EQ(failed->data[1] & 0x80, 0x80);
}

TEST_F(PunchFixture, ARemoteCannotPoseAsAKitEvent)
{
    // A connected system sends what would read as a punch-through success
    // and as an accepted connection; neither reaches the queue, the message
    // behind them does.
    const SystemAddress toClient = facilitator.FirstClient();
    ASSERT_TRUE(facilitator.Send({ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1}, toClient));
    ASSERT_TRUE(facilitator.Send({ID_CONNECTION_REQUEST_ACCEPTED}, toClient));
    ASSERT_TRUE(facilitator.Send({200, 0, 0, 0, 1}, toClient));
    std::vector<std::uint8_t> ids;
    for (int round = 0; round < 200000 && (ids.empty() || ids.back() != 200); ++round)
    {
        facilitator.Pump();
        if (auto packet = client.Receive())
            ids.push_back(packet->data[0]);
    }
    EXPECT_EQ(ids, std::vector<std::uint8_t>{200});
}

TEST(Ping, AStartedPeerAnswersWithAPongFromItsAddress)
{
    Peer pinger, answerer;
    ASSERT_EQ(pinger.Startup(0, 1, 0), StartupResult::Started);
    ASSERT_EQ(answerer.Startup(0, 1, 0, "127.0.0.1"), StartupResult::Started);
    ASSERT_TRUE(pinger.Ping("127.0.0.1", answerer.GetBoundPort()));
    auto pong = AwaitID(pinger, ID_PONG, [&] { (void)answerer.Receive(); });
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->systemAddress, (SystemAddress{0x7F000001u, answerer.GetBoundPort()}));
    EXPECT_EQ(pong->guid, answerer.GetMyGUID());
    EXPECT_EQ(pong->length(), 9u);
}
